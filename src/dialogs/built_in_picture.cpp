#include "dialogs/built_in_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qm {
namespace {

constexpr int kSize = kBuiltInPictureSize;
// Samples per pixel along each axis: edges come out smooth.
constexpr int kSamples = 4;

struct Rgba {
  double r, g, b, a;  // 0..1, not premultiplied
};

// A rounded square holding a white ring with a stroke through its lower
// right: a "Q" on a blue tile.
bool InTile(double x, double y) {
  constexpr double kInset = 1.5, kRadius = 7.0;
  const double lo = kInset + kRadius, hi = kSize - kInset - kRadius;
  const double dx = std::max({lo - x, 0.0, x - hi});
  const double dy = std::max({lo - y, 0.0, y - hi});
  return dx * dx + dy * dy <= kRadius * kRadius;
}

bool InLetter(double x, double y) {
  const double cx = 14.5, cy = 14.5;
  const double d = std::hypot(x - cx, y - cy);
  if (d >= 5.2 && d <= 8.6) return true;
  // The tail: a thick stroke from inside the ring out to the lower right.
  const double ax = 17.0, ay = 17.0, bx = 23.0, by = 23.0;
  const double vx = bx - ax, vy = by - ay;
  const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  return std::hypot(x - (ax + t * vx), y - (ay + t * vy)) <= 1.7;
}

Rgba PixelAt(int px, int py) {
  int tile = 0, letter = 0;
  for (int sy = 0; sy < kSamples; ++sy) {
    for (int sx = 0; sx < kSamples; ++sx) {
      const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
      if (!InTile(x, y)) continue;
      ++tile;
      if (InLetter(x, y)) ++letter;
    }
  }
  const double all = kSamples * kSamples;
  if (tile == 0) return {0, 0, 0, 0};
  // Lighter blue at the top, deeper at the bottom.
  const double shade = static_cast<double>(py) / (kSize - 1);
  const Rgba blue = {0.23 - 0.12 * shade, 0.48 - 0.17 * shade, 0.84 - 0.22 * shade, 1};
  const double white = static_cast<double>(letter) / tile;
  return {blue.r + (1 - blue.r) * white, blue.g + (1 - blue.g) * white,
          blue.b + (1 - blue.b) * white, tile / all};
}

uint8_t Byte(double value) {
  return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}();

uint32_t Crc32(const std::string& bytes, size_t from) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc = kCrcTable[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png += type;
  png += data;
  PutBigEndian(png, Crc32(png, start));
}

// The image data as a zlib stream of stored blocks: a picture this small
// needs no compression, and no library is needed to write it.
std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  constexpr size_t kBlock = 65535;
  size_t at = 0;
  do {
    const size_t length = std::min(kBlock, raw.size() - at);
    out += static_cast<char>(at + length == raw.size() ? 1 : 0);
    PutLittleEndian(out, static_cast<uint32_t>(length), 2);
    PutLittleEndian(out, static_cast<uint32_t>(~length & 0xFFFF), 2);
    out.append(raw, at, length);
    at += length;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string BuiltInPicturePng() {
  std::string raw;
  for (int y = 0; y < kSize; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < kSize; ++x) {
      const Rgba p = PixelAt(x, y);
      for (double channel : {p.r, p.g, p.b, p.a}) raw += static_cast<char>(Byte(channel));
    }
  }
  std::string header;
  PutBigEndian(header, kSize);
  PutBigEndian(header, kSize);
  header += "\x08\x06";  // 8 bits per channel, red, green, blue and alpha
  header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", StoredZlib(raw));
  PutChunk(png, "IEND", "");
  return png;
}


std::string BuiltInPictureBitmap(uint32_t background) {
  const double back[3] = {((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                          (background & 0xFF) / 255.0};
  constexpr uint32_t kHeaders = 14 + 40;
  constexpr uint32_t kRow = kSize * 3;  // a multiple of four: no padding
  std::string bmp = "BM";
  PutLittleEndian(bmp, kHeaders + kRow * kSize, 4);
  PutLittleEndian(bmp, 0, 4);
  PutLittleEndian(bmp, kHeaders, 4);
  PutLittleEndian(bmp, 40, 4);
  PutLittleEndian(bmp, kSize, 4);
  PutLittleEndian(bmp, kSize, 4);  // positive: the bottom row first
  PutLittleEndian(bmp, 1, 2);
  PutLittleEndian(bmp, 24, 2);
  for (int i = 0; i < 6; ++i) PutLittleEndian(bmp, 0, 4);
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x) {
      const Rgba p = PixelAt(x, y);
      const double rgb[3] = {p.r, p.g, p.b};
      for (int channel = 2; channel >= 0; --channel) {
        bmp += static_cast<char>(Byte(rgb[channel] * p.a + back[channel] * (1 - p.a)));
      }
    }
  }
  return bmp;
}

}  // namespace qm
