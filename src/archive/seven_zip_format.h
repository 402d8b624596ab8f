// The numbers the container format defines, in one place for the reader
// here and the package builder's writer: header property ids, method ids,
// attribute bits and the time base.
#ifndef QUILLMARK_ARCHIVE_SEVEN_ZIP_FORMAT_H
#define QUILLMARK_ARCHIVE_SEVEN_ZIP_FORMAT_H

#include <cstdint>

namespace qm::archive {

// An archive starts with these six bytes, the format version (0, 4) and
// the start header: 32 bytes in all.
constexpr uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr uint64_t kSignatureHeaderSize = 32;

// Record and property ids of the header. The reader compares them with the
// header's variable-length numbers, the writer stores them as single bytes.
enum PropertyId : uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kAdditionalStreamsInfo = 0x03,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kAnti = 0x10,
  kName = 0x11,
  kCTime = 0x12,
  kATime = 0x13,
  kMTime = 0x14,
  kWinAttributes = 0x15,
  kEncodedHeader = 0x17,
  kDummy = 0x19,
};

// Method identifiers as the container stores them (big-endian byte strings
// read as one number).
enum class MethodId : uint64_t {
  kCopy = 0x00,
  kDelta = 0x03,
  kX86 = 0x03030103,
  kPowerPc = 0x03030205,
  kIa64 = 0x03030401,
  kArm = 0x03030501,
  kArmThumb = 0x03030701,
  kSparc = 0x03030805,
  kArm64 = 0x0A,
  kRiscV = 0x0B,
  kBcj2 = 0x0303011B,
  kLzma = 0x030101,
  kLzma2 = 0x21,
  kPpmd = 0x030401,
  kDeflate = 0x040108,
  kDeflate64 = 0x040109,
  kBzip2 = 0x040202,
  kAes = 0x06F10701,
};

constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;
// Set when the high 16 bits hold a POSIX mode (archives made on POSIX).
constexpr uint32_t kAttributeUnixExtension = 0x8000;

// Times are FILETIMEs: 100 ns units since 1601; this is 1970 in them.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ull;

}  // namespace qm::archive

#endif
