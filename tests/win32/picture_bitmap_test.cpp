// Picture bytes of dialog models through the system's image decoding: the
// formats definitions carry, and bytes that are no picture.
#include "win32/picture_bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dialog_test_support.h"
// After windows.h, which it builds on.
#include <wincodec.h>

namespace qm::platform::win32 {
namespace {

using testing::EncodeImage;

// Writes value as `bytes` little-endian bytes, lowest first, and drops any higher bytes. For
// example, Le(22, 4) gives the bytes 22, 0, 0, 0.
std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// An icon file with one 32-bit image of one colour.
std::string Icon(int size, COLORREF color) {
  // For size 16 the pixels take 16*16*4 = 1024 bytes. The AND mask pads each row to 32 bits:
  // ((16+31)/32)*4 = 4 bytes a row, 64 bytes in all.
  const uint32_t pixels = static_cast<uint32_t>(size * size * 4);
  const uint32_t mask = static_cast<uint32_t>(((size + 31) / 32) * 4 * size);
  // The 6-byte directory header: reserved 0, type 1 for an icon, and one image.
  std::string file = Le(0, 2) + Le(1, 2) + Le(1, 2);
  // The 16-byte directory entry: width and height as single bytes, no palette, one plane, 32 bits,
  // the image's byte count, and offset 22, just past the header and entry.
  file += std::string(1, static_cast<char>(size)) + std::string(1, static_cast<char>(size)) +
          Le(0, 2) + Le(1, 2) + Le(32, 2) + Le(40 + pixels + mask, 4) + Le(22, 4);
  // The 40-byte bitmap header gives twice the height because colour rows and mask rows are counted
  // together. The 16 zero bytes fill the resolution and colour-count fields.
  file += Le(40, 4) + Le(static_cast<uint32_t>(size), 4) + Le(static_cast<uint32_t>(size * 2), 4) +
          Le(1, 2) + Le(32, 2) + Le(0, 4) + Le(pixels + mask, 4) + Le(0, 16);
  // Pixels are written in blue, green, red, alpha order, fully opaque.
  for (int i = 0; i < size * size; ++i) {
    file += static_cast<char>(GetBValue(color));
    file += static_cast<char>(GetGValue(color));
    file += static_cast<char>(GetRValue(color));
    file += '\xFF';
  }
  return file + std::string(mask, '\0');
}

// Selects the bitmap into a memory DC to read its middle pixel, (3, 2) for a 7 by 5 picture. The
// DC's previous object is put back before the DC is deleted.
COLORREF CentreOf(const PictureBitmap& picture) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, picture.Handle());
  const COLORREF color = GetPixel(dc, picture.Width() / 2, picture.Height() / 2);
  SelectObject(dc, previous);
  DeleteDC(dc);
  return color;
}

// Each channel may differ by up to 11, leaving room for JPEG's lossy encoding. The BYTE channels
// promote to int, so a difference can go negative before abs.
bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) < 12 && std::abs(GetGValue(a) - GetGValue(b)) < 12 &&
         std::abs(GetBValue(a) - GetBValue(b)) < 12;
}

TEST(PictureBitmapTest, TheFormatsOfDefinitionsDecode) {
  const COLORREF color = RGB(200, 40, 90);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"PNG", EncodeImage(GUID_ContainerFormatPng, 7, 5, color)},
      {"JPEG", EncodeImage(GUID_ContainerFormatJpeg, 7, 5, color)},
      {"BMP", EncodeImage(GUID_ContainerFormatBmp, 7, 5, color)},
      {"ICO", Icon(16, color)},
  };
  // The icon is built at 16 by 16, every other format at 7 by 5.
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.name;
    const PictureBitmap picture(c.bytes);
    ASSERT_TRUE(picture) << c.name;
    EXPECT_EQ(picture.Width(), c.name == std::string("ICO") ? 16 : 7) << c.name;
    EXPECT_EQ(picture.Height(), c.name == std::string("ICO") ? 16 : 5) << c.name;
    // On failure the decoded centre colour is printed in hex beside the format name.
    EXPECT_TRUE(Near(CentreOf(picture), color)) << c.name << " " << std::hex << CentreOf(picture);
  }
}

TEST(PictureBitmapTest, BytesThatAreNoPictureGiveNone) {
  std::string hugePng = EncodeImage(GUID_ContainerFormatPng, 2, 2, 0);
  ASSERT_GT(hugePng.size(), 24u);
  // The header claims a picture of 2^31 - 1 pixels square.
  hugePng.replace(16, 8, "\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF");
  // The cases are: empty input, plain text, zeros, a bitmap signature with no usable header, the
  // oversized PNG, and a PNG cut to its first 40 bytes.
  const std::string cases[] = {"",
                               "not a picture at all",
                               std::string(1000, '\0'),
                               std::string("BM") + std::string(60, '\xFF'),
                               hugePng,
                               EncodeImage(GUID_ContainerFormatPng, 8, 8, 0).substr(0, 40)};
  // Each case must give a PictureBitmap that tests false. The streamed size tells which case
  // failed.
  for (const std::string& bytes : cases) EXPECT_FALSE(PictureBitmap(bytes)) << bytes.size();
}

TEST(PictureBitmapTest, AnImageOfTheModelShowsItsPicture) {
  const std::string png = EncodeImage(GUID_ContainerFormatPng, 4, 4, RGB(0, 128, 255));
  // Banner covers 20..60 by 10..50. Glyph has a caption and Bare has none, which decides who draws
  // each glyph below.
  auto form = testing::FormFrom(
      "object Test: TPoolTemplate\n  ClientWidth = 200\n  ClientHeight = 100\n"
      "  object Banner: TImage\n    Left = 20\n    Top = 10\n    Width = 40\n    Height = 40\n"
      "    Stretch = True\n  end\n"
      "  object Glyph: TBitBtn\n    Left = 100\n    Top = 10\n    Width = 60\n    Height = 25\n"
      "    Caption = 'OK'\n  end\n"
      "  object Bare: TSpeedButton\n    Left = 100\n    Top = 40\n    Width = 25\n    Height = 25\n"
      "  end\nend\n");
  // The 4 by 4 PNG is stretched over the 40 by 40 banner.
  form->FindComponent("Banner")->SetPicture("Picture.Data", {"TPngImage", png});
  const std::string glyph = EncodeImage(GUID_ContainerFormatBmp, 16, 16, RGB(0, 255, 0));
  form->FindComponent("Glyph")->SetPicture("Glyph.Data", {"TBitmap", glyph});
  form->FindComponent("Bare")->SetPicture("Glyph.Data", {"TBitmap", glyph});
  testing::RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  dialog.Show(false);
  testing::Pump();
  // (40, 30) lies inside the stretched banner. (70, 30) lies in the gap between the banner and
  // Glyph, where the dialog's face colour shows.
  EXPECT_EQ(testing::PixelAt(dialog.Window(), 40, 30), RGB(0, 128, 255));
  EXPECT_EQ(testing::PixelAt(dialog.Window(), 70, 30), GetSysColor(COLOR_BTNFACE));
  // A glyph beside a caption is drawn by the dialog, one alone by the system.
  const HWND button = dialog.ControlWindow(*form->FindComponent("Glyph"));
  // BS_TYPEMASK isolates the button type from the other style bits.
  EXPECT_EQ(GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(testing::TextOf(button), "OK");
  const HWND bare = dialog.ControlWindow(*form->FindComponent("Bare"));
  EXPECT_TRUE(GetWindowLongPtrW(bare, GWL_STYLE) & BS_BITMAP);
  EXPECT_NE(SendMessageW(bare, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

}  // namespace
}  // namespace qm::platform::win32
