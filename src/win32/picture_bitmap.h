// The picture bytes of a dialog model (BMP, ICO, PNG, JPEG, GIF files as
// the designer stores them) decoded by the system's imaging component into
// a 32-bit bitmap with premultiplied alpha, ready to be blended onto a
// window.
#ifndef QUILLMARK_WIN32_PICTURE_BITMAP_H
#define QUILLMARK_WIN32_PICTURE_BITMAP_H

#include <cstdint>
#include <string_view>

#include "win32/windows_api.h"

namespace qm::platform::win32 {

class PictureBitmap {
 public:
  PictureBitmap() = default;
  // Empty when the bytes are no picture the system can decode, or one too
  // large to hold (a broken header may claim any size).
  explicit PictureBitmap(std::string_view bytes);
  ~PictureBitmap();
  PictureBitmap(PictureBitmap&& other) noexcept;
  PictureBitmap& operator=(PictureBitmap&& other) noexcept;
  PictureBitmap(const PictureBitmap&) = delete;
  PictureBitmap& operator=(const PictureBitmap&) = delete;

  explicit operator bool() const { return bitmap_ != nullptr; }
  HBITMAP Handle() const { return bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Blends the whole picture into `target` (scaled to fit it exactly), or
  // only the part `source` of it.
  void Draw(HDC dc, const RECT& target) const;
  void Draw(HDC dc, const RECT& target, const RECT& source) const;
  // Glyphs of buttons are bitmaps whose bottom-left pixel gives the colour
  // that is not drawn.
  void ClearCornerColour();

 private:
  void Reset();

  HBITMAP bitmap_ = nullptr;
  uint32_t* pixels_ = nullptr;  // the section's, top row first
  int width_ = 0;
  int height_ = 0;
};

// The most pixels a decoded picture may have.
inline constexpr long long kMaxPicturePixels = 16LL * 1024 * 1024;

}  // namespace qm::platform::win32

#endif
