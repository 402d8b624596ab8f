/*
 * Builds a random version-4 identifier: sixteen bytes drawn from the system's random source, with
 * the version and variant bits forced, written as upper-case hex inside braces.
 */
#include "platform/guid.h"

#include <array>
#include <cstdint>
#include <random>

namespace qm::platform {

std::string NewGuidText() {
  std::random_device source;
  std::array<uint8_t, 16> bytes;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const uint32_t value = source();
    // Each 32-bit draw fills four bytes, lowest byte first.
    for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<uint8_t>(value >> (8 * j));
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "{";
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 digit groups.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text + "}";
}

}  // namespace qm::platform
