/*
 * Decodes picture bytes into a top-down 32-bit DIB section with premultiplied alpha, and blends it
 * onto device contexts. The constructor tries the imaging component first and falls back to OLE
 * picture loading. Both decoders refuse sizes that fail Acceptable, and they fill width, height
 * and pixels only once the bitmap is complete, so a failed first attempt leaves the outputs clean
 * for the second. PictureBitmap owns the section: moves hand it over, Reset deletes it, and Draw
 * and ClearCornerColour work on its pixels.
 */
#include "win32/picture_bitmap.h"

// After windows.h, which they build on.
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>
#include <wincodec.h>

#include <cstring>
#include <utility>

#include "win32/com_ptr.h"

namespace qm::platform::win32 {
namespace {

// A top-down 32-bit section of this size; its pixels through `bits`.
HBITMAP CreateSection(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows top-down, so pixel (x, y) sits at index y × width + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

bool Acceptable(long long width, long long height) {
  // Bounds the pixel count before any memory is taken. For example, 4096 × 4096 is accepted and
  // 4097 × 4096 is not; a zero or negative side fails.
  return width > 0 && height > 0 && width * height <= kMaxPicturePixels;
}

// The imaging component: every format it has a decoder for, alpha kept.
HBITMAP DecodeWithImaging(std::string_view bytes, int& width, int& height, void*& pixels) {
  ComScope com;
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, factory.OutVoid()))) {
    return nullptr;
  }
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size())))) {
    return nullptr;
  }
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.Out())) ||
      FAILED(decoder->GetFrame(0, frame.Out())) ||
      FAILED(factory->CreateFormatConverter(converter.Out())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return nullptr;
  }
  UINT w = 0, h = 0;
  if (FAILED(converter->GetSize(&w, &h)) || !Acceptable(w, h)) return nullptr;
  void* bits = nullptr;
  HBITMAP bitmap = CreateSection(static_cast<int>(w), static_cast<int>(h), &bits);
  if (!bitmap) return nullptr;
  // 32-bit rows need no padding, so the stride is the width times four and the whole buffer is
  // stride × height bytes.
  const UINT stride = w * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * h, static_cast<BYTE*>(bits)))) {
    // The section is deleted on a failed copy, and the caller's outputs stay untouched for the OLE
    // attempt.
    DeleteObject(bitmap);
    return nullptr;
  }
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  pixels = bits;
  return bitmap;
}

// Systems without the imaging component still load bitmaps, icons, JPEG
// and GIF pictures through OLE; the result is opaque.
HBITMAP DecodeWithOle(std::string_view bytes, int& width, int& height, void*& pixels) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!memory) return nullptr;
  if (void* target = GlobalLock(memory)) {
    std::memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(memory);
  }
  ComScope com;
  ComPtr<IStream> stream;
  // With TRUE the stream frees the memory when it is released, which is why only this failure path
  // frees it by hand.
  if (FAILED(CreateStreamOnHGlobal(memory, TRUE, stream.Out()))) {
    GlobalFree(memory);
    return nullptr;
  }
  ComPtr<IPicture> picture;
  if (FAILED(OleLoadPicture(stream.Get(), static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                            picture.OutVoid()))) {
    return nullptr;
  }
  OLE_XSIZE_HIMETRIC himetricWidth = 0;
  OLE_YSIZE_HIMETRIC himetricHeight = 0;
  picture->get_Width(&himetricWidth);
  picture->get_Height(&himetricHeight);
  HDC screen = GetDC(nullptr);
  // The picture's size comes in hundredths of a millimetre, 2540 to the inch. For example, 846 of
  // them at 96 dots per inch give MulDiv(846, 96, 2540) = 32 pixels after rounding.
  const long long w = MulDiv(himetricWidth, GetDeviceCaps(screen, LOGPIXELSX), 2540);
  const long long h = MulDiv(himetricHeight, GetDeviceCaps(screen, LOGPIXELSY), 2540);
  ReleaseDC(nullptr, screen);
  if (!Acceptable(w, h)) return nullptr;
  void* bits = nullptr;
  HBITMAP bitmap = CreateSection(static_cast<int>(w), static_cast<int>(h), &bits);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  // The source starts at the bottom with a negative height because the picture's units run upward;
  // this draws it upright in the top-down section.
  picture->Render(dc, 0, 0, static_cast<LONG>(w), static_cast<LONG>(h), 0, himetricHeight,
                  himetricWidth, -himetricHeight, nullptr);
  SelectObject(dc, previous);
  DeleteDC(dc);
  // GDI leaves the alpha bytes zero: the picture is opaque.
  auto* pixel = static_cast<uint8_t*>(bits);
  for (long long i = 0; i < w * h; ++i) pixel[i * 4 + 3] = 0xFF;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  pixels = bits;
  return bitmap;
}

}  // namespace

PictureBitmap::PictureBitmap(std::string_view bytes) {
  // The upper limit keeps the size within the DWORD and LONG the decoders cast it to; empty bytes
  // leave an empty picture.
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return;
  void* bits = nullptr;
  bitmap_ = DecodeWithImaging(bytes, width_, height_, bits);
  // The imaging decoder leaves width_ and height_ alone when it fails, so the OLE attempt starts
  // from zero.
  if (!bitmap_) bitmap_ = DecodeWithOle(bytes, width_, height_, bits);
  pixels_ = static_cast<uint32_t*>(bits);
}

PictureBitmap::~PictureBitmap() { Reset(); }

// The source keeps its width and height but loses its bitmap, so it tests false afterwards.
PictureBitmap::PictureBitmap(PictureBitmap&& other) noexcept
    : bitmap_(std::exchange(other.bitmap_, nullptr)),
      pixels_(std::exchange(other.pixels_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

PictureBitmap& PictureBitmap::operator=(PictureBitmap&& other) noexcept {
  // Without this check, Reset would delete the very bitmap that is about to be taken over.
  if (this != &other) {
    Reset();
    bitmap_ = std::exchange(other.bitmap_, nullptr);
    pixels_ = std::exchange(other.pixels_, nullptr);
    width_ = other.width_;
    height_ = other.height_;
  }
  return *this;
}

void PictureBitmap::Reset() {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  pixels_ = nullptr;
  width_ = height_ = 0;
}

void PictureBitmap::ClearCornerColour() {
  if (!pixels_ || width_ <= 0 || height_ <= 0) return;
  // Pending GDI drawing is flushed so the pixels read below are current.
  GdiFlush();
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  // Rows run top first, so the first pixel of the last row is the bottom-left one. For a 16 × 16
  // glyph that is index 256 − 16 = 240.
  const uint32_t corner = pixels_[count - static_cast<size_t>(width_)];
  // Premultiplied: a pixel that is not drawn is zero in every channel.
  for (size_t i = 0; i < count; ++i) {
    // Only exact matches in all four bytes are cleared; a near shade of the corner colour stays
    // drawn.
    if (pixels_[i] == corner) pixels_[i] = 0;
  }
}

void PictureBitmap::Draw(HDC dc, const RECT& target) const {
  Draw(dc, target, {0, 0, width_, height_});
}

void PictureBitmap::Draw(HDC dc, const RECT& target, const RECT& part) const {
  // An empty or inverted part draws nothing, and so does an empty picture.
  if (!bitmap_ || part.right <= part.left || part.bottom <= part.top) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(source, bitmap_);
  // A constant alpha of 255 leaves each pixel's own alpha alone to decide how much it covers.
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // HALFTONE averages source pixels when a picture is shrunk, instead of dropping whole rows and
  // columns.
  SetStretchBltMode(dc, HALFTONE);
  GdiAlphaBlend(dc, target.left, target.top, target.right - target.left, target.bottom - target.top,
                source, part.left, part.top, part.right - part.left, part.bottom - part.top, blend);
  SelectObject(source, previous);
  DeleteDC(source);
}

}  // namespace qm::platform::win32
