// Screenshots of dialog windows for people to look at: the screen's pixels
// under a window, encoded as PNG.
#include "dialog_test_support.h"
// After windows.h, which they build on.
#include <objbase.h>
#include <wincodec.h>

#include <vector>

namespace qm::platform::win32::testing {

// Captures the window into a PNG file at path. It returns false when the window has no area or any
// imaging step fails. The frame and caption are drawn into an offscreen 32-bit bitmap, the client
// area is copied from the screen into it, and the result is encoded with WIC.
bool SaveScreenshot(HWND window, const std::wstring& path) {
  // Forces a full repaint of the window, its frame and its child windows, and Pump lets the paint
  // messages run, so the screen shows current content before it is copied.
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  Pump();
  RECT frame;
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 is the top row, which is the row order
  // WritePixels takes.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP shot = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(memory, shot);
  // A desktop without a window manager draws no frames: the frame and the
  // caption are drawn as the system draws them, then the client area is
  // taken as the screen shows it.
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  RECT outer = {0, 0, width, height};
  FillRect(memory, &outer, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(memory, &outer, EDGE_RAISED, BF_RECT);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // The client origin's distance from the frame's left edge is the border width. For example, a
    // frame at x=100 with its client at x=104 gives border 4. The caption then spans from the
    // border down to one pixel above the client's top.
    const int border = origin.x - frame.left;
    RECT caption = {border, border, width - border, origin.y - frame.top - 1};
    DrawCaption(window, memory, &caption, DC_ACTIVE | DC_TEXT | DC_GRADIENT | DC_ICON);
  }
  // Copies the client area, client.right by client.bottom pixels, from its place on screen to the
  // same offset inside the frame image.
  BitBlt(memory, origin.x - frame.left, origin.y - frame.top, client.right, client.bottom, screen,
         origin.x, origin.y, SRCCOPY);
  // Completes pending GDI drawing before the DIB's memory is read through bits.
  GdiFlush();
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  bool saved = false;
  // S_FALSE, meaning COM was already set up on this thread, still counts as success and is
  // balanced by CoUninitialize. A failure such as a different apartment mode leaves COM as it was
  // and skips the uninitialize.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* page = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
      SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&page, nullptr)) && SUCCEEDED(page->Initialize(nullptr)) &&
      SUCCEEDED(page->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)))) {
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    // A copy, so the alpha bytes can be set without touching the DIB, which is freed along with
    // shot at the end.
    std::vector<BYTE> pixels(static_cast<BYTE*>(bits),
                             static_cast<BYTE*>(bits) + width * height * 4);
    // The screen has no alpha: every pixel is opaque.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
    // SetPixelFormat may replace the format with one the encoder prefers. Any format other than
    // 32-bit BGRA is rejected because the pixels are written as they are, with a stride of width*4
    // bytes.
    saved = SUCCEEDED(page->SetPixelFormat(&format)) &&
            IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
            SUCCEEDED(page->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width * 4),
                                        static_cast<UINT>(pixels.size()), pixels.data())) &&
            SUCCEEDED(page->Commit()) && SUCCEEDED(encoder->Commit());
  }
  if (page) page->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  DeleteObject(shot);
  return saved;
}

}  // namespace qm::platform::win32::testing

namespace qm::platform::win32::testing {

// Returns the bytes of a width by height image in one solid color, encoded in the given WIC
// container format, or an empty string if any step fails. COLORREF keeps red in its low byte, so
// the channels are unpacked and stored in blue, green, red, alpha order to match 32-bit BGRA.
std::string EncodeImage(const GUID& container, int width, int height, COLORREF color) {
  // Converting to size_t before multiplying keeps the byte count from being computed in int.
  std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = GetBValue(color);
    pixels[i + 1] = GetGValue(color);
    pixels[i + 2] = GetRValue(color);
    pixels[i + 3] = 0xFF;
  }
  std::string bytes;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  IStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* page = nullptr;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) &&
      SUCCEEDED(factory->CreateEncoder(container, nullptr, &encoder)) &&
      SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
      SUCCEEDED(encoder->CreateNewFrame(&page, nullptr)) && SUCCEEDED(page->Initialize(nullptr)) &&
      SUCCEEDED(page->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
      SUCCEEDED(page->SetPixelFormat(&format))) {
    // The encoder may want another layout (JPEG has no alpha): converted.
    IWICBitmap* source = nullptr;
    IWICFormatConverter* converter = nullptr;
    // The pixels are wrapped as a bitmap and passed through a converter into whatever format
    // SetPixelFormat settled on, so the encoder receives data in the layout it asked for.
    if (SUCCEEDED(factory->CreateBitmapFromMemory(
            static_cast<UINT>(width), static_cast<UINT>(height), GUID_WICPixelFormat32bppBGRA,
            static_cast<UINT>(width * 4), static_cast<UINT>(pixels.size()), pixels.data(),
            &source)) &&
        SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(source, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(page->WriteSource(converter, nullptr)) && SUCCEEDED(page->Commit()) &&
        SUCCEEDED(encoder->Commit())) {
      HGLOBAL memory = nullptr;
      if (SUCCEEDED(GetHGlobalFromStream(stream, &memory))) {
        STATSTG stat{};
        // The encoded length is taken from the stream's reported size rather than from the memory
        // block.
        stream->Stat(&stat, STATFLAG_NONAME);
        const auto* data = static_cast<const char*>(GlobalLock(memory));
        bytes.assign(data, static_cast<size_t>(stat.cbSize.QuadPart));
        GlobalUnlock(memory);
      }
    }
    // Released in reverse order of creation. Each pointer is only set if its creation call
    // succeeded, so the null checks cover every early failure.
    if (converter) converter->Release();
    if (source) source->Release();
  }
  if (page) page->Release();
  if (encoder) encoder->Release();
  if (stream) stream->Release();
  if (factory) factory->Release();
  if (SUCCEEDED(com)) CoUninitialize();
  return bytes;
}

}  // namespace qm::platform::win32::testing
