#include "line_identifier.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace qm::pack {
namespace {

// Two FNV-1a lanes with different starting values, each finished with the
// splitmix64 mixer: 128 well-spread bits without a cryptographic library.
// Identifiers only need to be stable and distinct; the builder still checks
// that no two lines share one.
class Hash128 {
 public:
  void Add(std::string_view text) {
    for (unsigned char c : text) AddByte(c);
    // A terminator keeps ("ab", "c") and ("a", "bc") apart.
    AddByte(0xFF);
    AddByte(0x00);
  }

  std::array<uint8_t, 16> Digest() const {
    std::array<uint8_t, 16> bytes{};
    const uint64_t lanes[2] = {Mix(low_), Mix(high_ ^ low_)};
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(lanes[i / 8] >> (8 * (i % 8)));
    return bytes;
  }

 private:
  static constexpr uint64_t kPrime = 0x100000001B3ULL;

  void AddByte(uint8_t c) {
    low_ = (low_ ^ c) * kPrime;
    high_ = (high_ ^ static_cast<uint8_t>(c + 0x5B)) * kPrime;
    high_ = (high_ << 7) | (high_ >> 57);
  }

  static uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
  }

  uint64_t low_ = 0xCBF29CE484222325ULL;
  uint64_t high_ = 0x84222325CBF29CE4ULL;
};

}  // namespace

std::string DeriveLineIdentifier(const LineIdentity& identity) {
  Hash128 hash;
  hash.Add("quillmark script line");
  hash.Add(identity.productCode);
  hash.Add(identity.scriptFile);
  hash.Add(identity.command);
  if (identity.parameters) {
    hash.Add(std::to_string(identity.parameters->size()));
    for (const std::string& parameter : *identity.parameters) hash.Add(parameter);
  }
  hash.Add(std::to_string(identity.occurrence));
  std::array<uint8_t, 16> bytes = hash.Digest();
  // Version 5 and the standard variant, as name-based GUIDs carry.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  const std::string_view digest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return "{" + HexText(digest.substr(0, 4)) + "-" + HexText(digest.substr(4, 2)) + "-" +
         HexText(digest.substr(6, 2)) + "-" + HexText(digest.substr(8, 2)) + "-" +
         HexText(digest.substr(10)) + "}";
}

}  // namespace qm::pack
