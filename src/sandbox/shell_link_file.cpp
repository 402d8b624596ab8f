/*
 * Writes and reads Windows shell link files. EncodeShellLink builds the fixed header and then, as
 * the flags say, the target's item list, the link information, the counted strings and a property
 * store; its Writer appends little-endian values and patches sizes back once a part is complete.
 * DecodeShellLink walks the same parts in the same order with a Reader that fails on any read past
 * its range. It takes the target from the link information first, the item list second and the
 * environment block last. Texts pass through the given code page between 8-bit strings and UTF-16.
 */
#include "sandbox/shell_link_file.h"

#include <array>

#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

using Guid = std::array<uint8_t, 16>;

// {00021401-0000-0000-C000-000000000046}: the shell link class.
constexpr Guid kShellLinkClass = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// {20D04FE0-3AEA-1069-A2D8-08002B30309D}: the computer, root of the drives.
constexpr Guid kMyComputer = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                              0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
// {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}: the application model properties.
constexpr Guid kAppUserModel = {0x55, 0x28, 0x4C, 0x9F, 0x79, 0x9F, 0x39, 0x4B,
                                0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3};

// The fixed header is 76 bytes: size, class, flags, attributes, three file times, file size, icon
// index, show command, hot key and ten reserved bytes.
constexpr uint32_t kHeaderSize = 0x4C;
// Header flag bits saying which optional parts follow and whether strings are UTF-16.
enum LinkFlag : uint32_t {
  kHasIdList = 0x1,
  kHasLinkInfo = 0x2,
  kHasName = 0x4,
  kHasRelativePath = 0x8,
  kHasWorkingDir = 0x10,
  kHasArguments = 0x20,
  kHasIconLocation = 0x40,
  kIsUnicode = 0x80,
};
enum LinkInfoFlag : uint32_t { kVolumeIdAndLocalBasePath = 0x1, kNetworkRelativeLink = 0x2 };
// Size, header size, flags and four offsets make 28 bytes; a header of 0x24 adds the two UTF-16
// offsets that LinkInfoPath reads.
constexpr uint32_t kLinkInfoHeader = 0x1C;
constexpr uint32_t kLinkInfoUnicodeHeader = 0x24;
constexpr uint32_t kVolumeIdHeader = 0x10;
constexpr uint32_t kNetworkLinkHeader = 0x14;
constexpr uint32_t kNetworkLinkValidNetType = 0x2;
constexpr uint32_t kLanManProvider = 0x00020000;

constexpr uint32_t kEnvironmentBlock = 0xA0000001;
// Size, signature, a 260-byte 8-bit target and a 520-byte UTF-16 one.
constexpr uint32_t kEnvironmentBlockSize = 0x314;
constexpr uint32_t kPropertyStoreBlock = 0xA0000009;
constexpr uint32_t kPropertyStorageVersion = 0x53505331;  // "1SPS"

// Shell item types of the target's item list.
constexpr uint8_t kItemRoot = 0x1F;
constexpr uint8_t kRootSortComputer = 0x50;
constexpr uint8_t kItemDrive = 0x2F;
constexpr uint8_t kItemFolder = 0x31;
constexpr uint8_t kItemFile = 0x32;
constexpr uint8_t kItemUnicodeName = 0x04;
// Each drive item takes 25 bytes: size, type and the root text padded with zeros.
constexpr size_t kDriveItemSize = 0x19;
constexpr uint32_t kFileExtension = 0xBEEF0004;
// Version 3 puts the long name at 0x14 in the extension, where IdListPath also looks for versions
// below 7.
constexpr uint16_t kFileExtensionVersion = 3;
constexpr uint16_t kFileExtensionNameOffset = 0x14;

// Property identifiers and types of the application model properties.
constexpr uint32_t kPropertyAppId = 5;
constexpr uint32_t kPropertyExcludeFromNew = 8;
constexpr uint32_t kPropertyPreventPinning = 9;
constexpr uint32_t kPropertyStartPinOption = 12;
// A true bool is stored as 0xFFFF; reading accepts the pin option as a signed or unsigned 32-bit
// value.
constexpr uint16_t kVtI4 = 0x03;
constexpr uint16_t kVtBool = 0x0B;
constexpr uint16_t kVtUi4 = 0x13;
constexpr uint16_t kVtLpwstr = 0x1F;

// Appends little-endian values to a byte string; a size known only after its part is written gets
// a zero first and Patch16 or Patch32 later.
class Writer {
 public:
  void U8(uint8_t v) { bytes_ += static_cast<char>(v); }
  // Low byte first: U16(0x1234) appends 0x34, then 0x12.
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Bytes(std::string_view b) { bytes_ += b; }
  void Guid(const Guid& g) {
    for (uint8_t b : g) U8(b);
  }
  void Utf16(std::u16string_view text) {
    for (char16_t c : text) U16(static_cast<uint16_t>(c));
  }
  void Zeros(size_t n) { bytes_.append(n, '\0'); }
  // Overwrites a 16- or 32-bit size written before.
  void Patch16(size_t at, size_t v) {
    // Overwrites bytes already appended, so at + 1 must lie within them.
    bytes_[at] = static_cast<char>(v);
    bytes_[at + 1] = static_cast<char>(v >> 8);
  }
  void Patch32(size_t at, size_t v) {
    Patch16(at, v & 0xFFFF);
    Patch16(at + 2, v >> 16);
  }
  size_t Size() const { return bytes_.size(); }
  std::string& Text() { return bytes_; }

 private:
  std::string bytes_;
};

// Reads within a range of the file; every read past its end fails.
class Reader {
 public:
  // Keeps only a view, so the bytes must outlive the Reader.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  size_t Pos() const { return pos_; }
  size_t Left() const { return bytes_.size() - pos_; }
  bool Skip(size_t n) {
    if (n > Left()) return false;
    pos_ += n;
    return true;
  }
  std::optional<std::string_view> Take(size_t n) {
    if (n > Left()) return std::nullopt;
    std::string_view part = bytes_.substr(pos_, n);
    pos_ += n;
    return part;
  }
  std::optional<uint32_t> Number(size_t width) {
    auto part = Take(width);
    if (!part) return std::nullopt;
    uint32_t v = 0;
    // The last byte read becomes the highest: bytes 34 12 give 0x1234; widths above four would
    // overflow the 32-bit result.
    for (size_t i = width; i-- > 0;) v = v << 8 | static_cast<uint8_t>((*part)[i]);
    return v;
  }
  std::optional<uint16_t> U16() {
    auto v = Number(2);
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(*v);
  }
  std::optional<uint32_t> U32() { return Number(4); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// Reads without bounds checks; every caller keeps at + 4 within the bytes.
uint32_t Le32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

bool SameGuid(std::string_view bytes, const Guid& guid) {
  // Only the first 16 bytes are compared; a shorter view never matches.
  if (bytes.size() < guid.size()) return false;
  for (size_t i = 0; i < guid.size(); ++i) {
    if (static_cast<uint8_t>(bytes[i]) != guid[i]) return false;
  }
  return true;
}

// A zero-terminated 8-bit text at `at` of `bytes`; nothing without its end.
std::optional<std::string> AnsiAt(std::string_view bytes, size_t at) {
  // An offset at or past the end gives nothing, as does text whose terminating zero lies outside
  // the view.
  if (at >= bytes.size()) return std::nullopt;
  size_t end = bytes.find('\0', at);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(bytes.substr(at, end - at));
}

std::optional<std::u16string> Utf16At(std::string_view bytes, size_t at) {
  std::u16string text;
  // Reads 16-bit little-endian units until a zero unit; without one inside the bytes, or from an
  // offset past them, nothing is returned.
  for (size_t i = at; i + 1 < bytes.size(); i += 2) {
    auto c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                   static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (c == 0) return text;
    text.push_back(c);
  }
  return std::nullopt;
}

// The FAT date (high half) and time (low half) of a file time, as the
// item list keeps them; 0 before 1980.
uint32_t DosDateTime(FileTime time) {
  // File times count 100-ns units from 1601; subtracting 11644473600 seconds makes them count from
  // 1970.
  const int64_t seconds = static_cast<int64_t>(time / 10000000ULL) - 11644473600LL;
  if (seconds < 315532800) return 0;  // 1980-01-01
  int64_t days = seconds / 86400;
  const int64_t rest = seconds % 86400;
  // Civil date from days since 1970-01-01.
  days += 719468;
  const int64_t era = days / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2);
  // FAT keeps the year in seven bits from 1980, so 2107 is the last year it holds.
  if (year > 2107) return 0;
  // Year - 1980 goes from bit 9 and month from bit 5, with day below, so 1980-01-01 packs to 0x21;
  // the time puts hours from bit 11, minutes from bit 5 and halved seconds below, so 13:45:31
  // packs to 13<<11 | 45<<5 | 15.
  const auto date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
  const auto clock =
      static_cast<uint32_t>((rest / 3600) << 11 | (rest % 3600 / 60) << 5 | (rest % 60) / 2);
  return date << 16 | clock;
}

// FAT date and time as the item list stores them: the date first.
void DosStamp(Writer& w, FileTime time) {
  const uint32_t stamp = DosDateTime(time);
  w.U16(static_cast<uint16_t>(stamp >> 16));
  w.U16(static_cast<uint16_t>(stamp));
}

void FileItem(Writer& w, const LinkPathItem& item, const CodePage& cp) {
  // The item's size starts as zero and is patched at the end; then come type, a zero byte, file
  // size (0 for a folder), date and time, attributes, short name and extension.
  const size_t start = w.Size();
  w.U16(0);
  w.U8(item.folder ? kItemFolder : kItemFile);
  w.U8(0);
  w.U32(item.folder ? 0 : static_cast<uint32_t>(item.size));
  DosStamp(w, item.write);
  w.U16(static_cast<uint16_t>(item.attributes));
  // The primary name is the short one; the extension holds the long one.
  w.Bytes(item.shortName);
  w.U8(0);
  // One zero of padding makes the extension start at an even offset from the item's start.
  if ((w.Size() - start) % 2) w.U8(0);
  const size_t extension = w.Size() - start;
  const std::u16string longName = cp.ToUtf16(item.name);
  // The extension's 20 fixed bytes come before the name, then the UTF-16 name with its zero and
  // the 2-byte offset at the end: "Tool.exe" gives 22 + 18 = 40.
  w.U16(static_cast<uint16_t>(22 + 2 * (longName.size() + 1)));
  w.U16(kFileExtensionVersion);
  w.U32(kFileExtension);
  DosStamp(w, item.creation);
  DosStamp(w, item.access);
  w.U16(kFileExtensionNameOffset);
  w.U16(0);
  w.Utf16(longName);
  w.U16(0);
  // The item ends with the extension's offset from its start, which IdListPath reads back from the
  // last two bytes.
  w.U16(static_cast<uint16_t>(extension));
  // The item's size counts every byte from its own size field on.
  w.Patch16(start, w.Size() - start);
}

// The target as the shell's items: the computer, the drive, then each
// folder and the file.
bool WriteIdList(Writer& w, const LinkTargetFacts& target, const CodePage& cp) {
  // The list's size field counts everything after itself, the terminating zero included, and is
  // patched at the end.
  const size_t start = w.Size();
  w.U16(0);
  // The root item is 20 bytes: size, type, sort byte and the computer's class.
  w.U16(20);
  w.U8(kItemRoot);
  w.U8(kRootSortComputer);
  w.Guid(kMyComputer);
  w.U16(kDriveItemSize);
  w.U8(kItemDrive);
  w.Bytes(target.root);
  // A root of "C:\" is followed by 19 zeros to fill the 25 bytes.
  w.Zeros(kDriveItemSize - 3 - target.root.size());
  for (const LinkPathItem& item : target.items) FileItem(w, item, cp);
  w.U16(0);
  const size_t size = w.Size() - start - 2;
  // A list too long for its 16-bit size makes the whole encoding fail.
  if (size > 0xFFFF) return false;
  w.Patch16(start, size);
  return true;
}

// The link information: the volume and the full path for a local target,
// the share and the rest of the path for a network one.
void WriteLinkInfo(Writer& w, const std::string& target, const LinkTargetFacts& facts) {
  // A root starting with two backslashes is a network share.
  const bool network = StartsWith(facts.root, "\\\\");
  const size_t start = w.Size();
  w.U32(0);
  w.U32(kLinkInfoHeader);
  w.U32(network ? kNetworkRelativeLink : kVolumeIdAndLocalBasePath);
  // Four offsets from the block's start follow, for the volume, the local base path, the network
  // link and the path suffix; those left zero name no part.
  const size_t offsets = w.Size();
  w.Zeros(16);
  if (network) {
    // Root "\\srv\share\" and target "\\srv\share\a\b.exe" give share "\\srv\share" and suffix
    // "a\b.exe".
    const std::string share = ExcludeTrailingBackslash(facts.root);
    w.Patch32(offsets + 8, w.Size() - start);
    w.U32(kNetworkLinkHeader + static_cast<uint32_t>(share.size()) + 1);
    w.U32(kNetworkLinkValidNetType);
    w.U32(kNetworkLinkHeader);
    w.U32(0);
    w.U32(kLanManProvider);
    w.Bytes(share);
    w.U8(0);
    w.Patch32(offsets + 12, w.Size() - start);
    w.Bytes(target.size() > facts.root.size() ? target.substr(facts.root.size()) : "");
    w.U8(0);
  } else {
    w.Patch32(offsets, w.Size() - start);
    // The volume record is its 16-byte header plus a one-byte empty label, whose offset of 16
    // points just past that header.
    w.U32(kVolumeIdHeader + 1);
    w.U32(facts.driveType);
    w.U32(0);  // serial number: the sandbox's volumes have none
    w.U32(kVolumeIdHeader);
    w.U8(0);  // no label
    w.Patch32(offsets + 4, w.Size() - start);
    // A local target is stored whole as the base path with an empty suffix, so reading joins it
    // with nothing.
    w.Bytes(target);
    w.U8(0);
    w.Patch32(offsets + 12, w.Size() - start);
    w.U8(0);
  }
  // The block size covers everything from its own size field on.
  w.Patch32(start, w.Size() - start);
}

// Each value begins with 13 bytes: its size, its id, a zero byte, the variant type and two zero
// bytes.
void ValueHeader(Writer& w, uint32_t size, uint32_t id, uint16_t type) {
  w.U32(size);
  w.U32(id);
  w.U8(0);
  w.U16(type);
  w.U16(0);
}

// The property store block with the properties that are given.
void WritePropertyStore(Writer& w, const ShellLink& link, const CodePage& cp) {
  const size_t block = w.Size();
  w.U32(0);
  w.U32(kPropertyStoreBlock);
  const size_t storage = w.Size();
  w.U32(0);
  w.U32(kPropertyStorageVersion);
  w.Guid(kAppUserModel);
  if (link.appUserModelId) {
    const std::u16string id = cp.ToUtf16(*link.appUserModelId);
    const size_t bytes = 2 * (id.size() + 1);
    // A 32-bit character count, zero included, then UTF-16 padded to four bytes: "A.B" takes 8
    // bytes, making a value of 13 + 4 + 8 = 25.
    const size_t padded = (bytes + 3) / 4 * 4;
    ValueHeader(w, static_cast<uint32_t>(13 + 4 + padded), kPropertyAppId, kVtLpwstr);
    w.U32(static_cast<uint32_t>(id.size() + 1));
    w.Utf16(id);
    w.U16(0);
    w.Zeros(padded - bytes);
  }
  auto flag = [&w](const std::optional<bool>& value, uint32_t id) {
    if (!value) return;
    // 13 header bytes, a 16-bit value and 2 padding bytes make 17.
    ValueHeader(w, 17, id, kVtBool);
    w.U16(*value ? 0xFFFF : 0);
    w.U16(0);
  };
  flag(link.excludeFromShowInNewInstall, kPropertyExcludeFromNew);
  flag(link.preventPinning, kPropertyPreventPinning);
  if (link.startPinOption) {
    ValueHeader(w, 17, kPropertyStartPinOption, kVtUi4);
    w.U32(*link.startPinOption);
  }
  // A zero value size ends the storage, whose size counts from its own field through this zero;
  // the zero after it ends the storages and lies inside the block size.
  w.U32(0);
  w.Patch32(storage, w.Size() - storage);
  w.U32(0);
  w.Patch32(block, w.Size() - block);
}

bool HasProperties(const ShellLink& link) {
  // An optional that is set counts even when it holds false, so a false flag still writes a store.
  return link.appUserModelId || link.preventPinning || link.excludeFromShowInNewInstall ||
         link.startPinOption;
}

bool ValidShowCommand(int show) {
  // Any other show command is written and read as kShowNormal.
  return show == kShowNormal || show == kShowMaximized || show == kShowMinimizedNoActive;
}

// --- Reading ---

// The path the item list names, when it is one of drive and file items.
std::optional<std::string> IdListPath(std::string_view list, const CodePage& cp) {
  std::string path;
  Reader r(list);
  // Items follow until a zero size or fewer than two bytes remain; an unknown item kind, or a root
  // that is not the computer, gives nothing.
  while (r.Left() >= 2) {
    const uint16_t size = *r.U16();
    if (size == 0) break;
    // The size counts its own two bytes, so size - 2 remain; a size below 3 leaves no type byte
    // and fails.
    auto item = r.Take(size - 2u);
    if (size < 3 || !item) return std::nullopt;
    const auto type = static_cast<uint8_t>((*item)[0]);
    if (type == kItemRoot) {
      if (!SameGuid(item->substr(std::min<size_t>(2, item->size())), kMyComputer)) {
        return std::nullopt;
      }
    } else if ((type & 0x70) == 0x20) {
      // The root text follows the type byte, as WriteIdList writes it.
      auto drive = AnsiAt(*item, 1);
      if (!drive) return std::nullopt;
      path = IncludeTrailingBackslash(*drive);
    } else if ((type & 0x70) == 0x30 && !path.empty()) {
      // size, type, byte, file size, date, time, attributes: the name at 12
      // of the item's data.
      const bool unicode = type & kItemUnicodeName;
      std::optional<std::string> name;
      size_t nameEnd = 12;
      if (unicode) {
        auto wide = Utf16At(*item, 12);
        if (wide) {
          name = cp.FromUtf16(*wide);
          nameEnd += 2 * (wide->size() + 1);
        }
      } else {
        name = AnsiAt(*item, 12);
        if (name) nameEnd += name->size() + 1;
      }
      if (!name) return std::nullopt;
      // The long name of the extension block, when there is one.
      if (item->size() >= 2 + 2) {
        // The last two bytes give the extension's offset from the item's start, size field
        // included, hence the 2 subtracted to index the view.
        const size_t offset = static_cast<uint8_t>((*item)[item->size() - 2]) |
                              static_cast<uint8_t>((*item)[item->size() - 1]) << 8;
        const size_t at = offset >= 2 ? offset - 2 : 0;  // from the item's start
        // The extension must lie after the primary name and carry its signature at 4; otherwise
        // the short name stays.
        if (at >= nameEnd && at + 20 <= item->size() && Le32(*item, at + 4) == kFileExtension) {
          const uint16_t version = static_cast<uint8_t>((*item)[at + 2]);
          // The long name moves with the extension version: 0x14 before 7, 0x26 for 7, 0x2A for 8,
          // 0x2E from 9.
          const size_t nameOffset = version >= 9   ? 0x2E
                                    : version == 8 ? 0x2A
                                    : version == 7 ? 0x26
                                                   : 0x14;
          // The trailing offset is cut off, so a long name reaching into it finds no zero and the
          // short name stays.
          if (auto longName = Utf16At(item->substr(0, item->size() - 2), at + nameOffset)) {
            name = cp.FromUtf16(*longName);
          }
        }
      }
      path = JoinPath(path, *name);
    } else {
      return std::nullopt;
    }
  }
  // A list without a drive item names no path.
  if (path.empty()) return std::nullopt;
  return path;
}

// The path of the link information; nothing for malformed information, an
// empty text when it names no path.
std::optional<std::string> LinkInfoPath(std::string_view info, const CodePage& cp) {
  // Offsets count from the block's start, size field included, which is why DecodeShellLink passes
  // the whole block.
  if (info.size() < kLinkInfoHeader) return std::nullopt;
  const uint32_t headerSize = Le32(info, 4);
  const uint32_t flags = Le32(info, 8);
  if (headerSize < kLinkInfoHeader || headerSize > info.size()) return std::nullopt;
  // A header of 0x24 bytes or more holds UTF-16 offsets; a zero one there falls back to the 8-bit
  // offset.
  const bool unicode = headerSize >= kLinkInfoUnicodeHeader;
  auto text = [&](size_t offsetAt, size_t unicodeOffsetAt) -> std::optional<std::string> {
    if (unicode && unicodeOffsetAt + 4 <= headerSize) {
      const uint32_t at = Le32(info, unicodeOffsetAt);
      if (at != 0) {
        auto wide = Utf16At(info, at);
        if (!wide) return std::nullopt;
        return cp.FromUtf16(*wide);
      }
    }
    return AnsiAt(info, Le32(info, offsetAt));
  };
  // The suffix sits at offsets 24 and 32, the base path at 16 and 28, the volume at 12 and the
  // network link at 20.
  auto suffix = text(24, 32);
  if (!suffix) return std::nullopt;
  if (flags & kVolumeIdAndLocalBasePath) {
    const uint32_t volume = Le32(info, 12);
    // The volume record is only checked to fit; its contents are not read.
    if (volume > info.size() || info.size() - volume < kVolumeIdHeader) return std::nullopt;
    auto base = text(16, 28);
    if (!base) return std::nullopt;
    return *base + *suffix;
  }
  if (flags & kNetworkRelativeLink) {
    const uint32_t at = Le32(info, 20);
    if (at > info.size() || info.size() - at < kNetworkLinkHeader) return std::nullopt;
    std::string_view link = info.substr(at);
    const uint32_t size = Le32(link, 0);
    if (size < kNetworkLinkHeader || size > link.size()) return std::nullopt;
    // The share's offset is taken within the network record, and the record's size bounds the
    // read.
    auto share = AnsiAt(link.substr(0, size), Le32(link, 8));
    if (!share) return std::nullopt;
    return suffix->empty() ? *share : JoinPath(*share, *suffix);
  }
  // With neither kind of path the result is empty text, which lets the item list's path fill the
  // target.
  return std::string();
}

bool ReadStringData(Reader& r, bool unicode, const CodePage& cp, std::string* out) {
  // For UTF-16 the count is in units, so twice as many bytes are taken.
  auto count = r.U16();
  if (!count) return false;
  auto bytes = r.Take(unicode ? 2u * *count : *count);
  if (!bytes) return false;
  if (unicode) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<uint8_t>((*bytes)[i]) |
                                           static_cast<uint8_t>((*bytes)[i + 1]) << 8));
    }
    *out = cp.FromUtf16(text);
  } else {
    *out = std::string(*bytes);
  }
  // Some writers count the text's terminating zero too.
  while (!out->empty() && out->back() == '\0') out->pop_back();
  return true;
}

// One value of the application model properties.
bool ReadProperty(std::string_view value, ShellLink& link, const CodePage& cp) {
  Reader r(value);
  const uint32_t id = *r.U32();
  // Skips the reserved byte after the id; the type is followed by two padding bytes.
  r.Skip(1);
  auto type = r.U16();
  if (!type || !r.Skip(2)) return false;
  if (id == kPropertyAppId && *type == kVtLpwstr) {
    auto count = r.U32();
    // The count must fit in what is left; the text stops at its first zero, or is empty when none
    // lies within the count.
    if (!count || *count > r.Left() / 2) return false;
    auto chars = r.Take(2u * *count);
    auto text = Utf16At(*chars, 0);
    link.appUserModelId = cp.FromUtf16(text.value_or(std::u16string()));
  } else if ((id == kPropertyPreventPinning || id == kPropertyExcludeFromNew) && *type == kVtBool) {
    auto flag = r.U16();
    if (!flag) return false;
    (id == kPropertyPreventPinning ? link.preventPinning : link.excludeFromShowInNewInstall) =
        *flag != 0;
  } else if (id == kPropertyStartPinOption && (*type == kVtUi4 || *type == kVtI4)) {
    auto option = r.U32();
    if (!option) return false;
    link.startPinOption = *option;
  }
  // Values of other ids or types are passed over without failing.
  return true;
}

// The serialized property storages of a property store block.
bool ReadPropertyStore(std::string_view store, ShellLink& link, const CodePage& cp) {
  Reader r(store);
  while (r.Left() >= 4) {
    const uint32_t size = *r.U32();
    if (size == 0) return true;
    // A storage needs at least its size, version and 16-byte format id, 24 bytes.
    if (size < 24) return false;
    auto storage = r.Take(size - 4);
    if (!storage) return false;
    if (Le32(*storage, 0) != kPropertyStorageVersion) return false;
    // Storages of other formats are skipped whole.
    if (!SameGuid(storage->substr(4), kAppUserModel)) continue;
    Reader values(storage->substr(20));
    while (values.Left() >= 4) {
      const uint32_t valueSize = *values.U32();
      if (valueSize == 0) break;
      // A value needs at least its size, id and reserved byte, 9 bytes.
      if (valueSize < 9) return false;
      auto value = values.Take(valueSize - 4);
      if (!value || !ReadProperty(*value, link, cp)) return false;
    }
  }
  return true;
}

bool ReadExtraData(Reader& r, DecodedShellLink& out, const CodePage& cp) {
  while (true) {
    // A file may end without its terminal block, not within a block's size.
    if (r.Left() == 0) return true;
    if (r.Left() < 4) return false;
    const uint32_t size = *r.U32();
    // A size below 4, the zero terminal block in particular, ends the extra data.
    if (size < 4) return true;
    auto block = r.Take(size - 4);
    // Blocks under 8 bytes have no signature; blocks with unknown signatures are skipped.
    if (size < 8 || !block) return false;
    const uint32_t signature = Le32(*block, 0);
    std::string_view data = block->substr(4);
    if (signature == kPropertyStoreBlock) {
      if (!ReadPropertyStore(data, out.link, cp)) return false;
    } else if (signature == kEnvironmentBlock && size == kEnvironmentBlockSize &&
               out.link.target.empty()) {
      // The target as written, before its variables were expanded.
      auto wide = Utf16At(data.substr(260), 0);
      auto ansi = AnsiAt(data.substr(0, 260), 0);
      out.link.target = wide && !wide->empty() ? cp.FromUtf16(*wide) : ansi.value_or("");
    }
  }
}

}  // namespace

std::optional<std::string> EncodeShellLink(const ShellLink& link, const LinkTargetFacts& target,
                                           const CodePage& cp) {
  // The strings follow the link information in this order, and DecodeShellLink reads them in the
  // same order.
  const std::pair<uint32_t, const std::string*> strings[] = {
      {kHasName, &link.description},         {kHasRelativePath, &target.relativePath},
      {kHasWorkingDir, &link.workingFolder}, {kHasArguments, &link.arguments},
      {kHasIconLocation, &link.iconFile},
  };
  const bool local = !target.root.empty() && !StartsWith(target.root, "\\\\");
  // Structure bits are computed here, and strings are always UTF-16; only bits outside
  // kLinkStructureFlags come from extraFlags.
  uint32_t flags = kIsUnicode | (link.extraFlags & ~kLinkStructureFlags);
  // Only a local target gets an item list; a network one is described by link information alone.
  if (local) flags |= kHasIdList;
  if (!target.root.empty()) flags |= kHasLinkInfo;
  for (const auto& [flag, text] : strings) {
    if (!text->empty()) flags |= flag;
  }
  // The header's attributes, times and size come from the last path item; without items the header
  // describes a directory with zero times.
  const LinkPathItem* last = target.items.empty() ? nullptr : &target.items.back();

  Writer w;
  w.U32(kHeaderSize);
  w.Guid(kShellLinkClass);
  w.U32(flags);
  w.U32(last ? last->attributes : kAttrDirectory);
  w.U64(last ? last->creation : 0);
  w.U64(last ? last->access : 0);
  w.U64(last ? last->write : 0);
  w.U32(last && !last->folder ? static_cast<uint32_t>(last->size) : 0);
  w.U32(static_cast<uint32_t>(link.iconIndex));
  w.U32(static_cast<uint32_t>(ValidShowCommand(link.showCommand) ? link.showCommand : kShowNormal));
  w.U16(0);  // no hot key
  w.Zeros(10);
  if (local && !WriteIdList(w, target, cp)) return std::nullopt;
  if (!target.root.empty()) WriteLinkInfo(w, link.target, target);
  // Each string is a 16-bit count of UTF-16 units with no terminating zero; more than 0xFFFF units
  // fails.
  for (const auto& [flag, text] : strings) {
    if (text->empty()) continue;
    const std::u16string wide = cp.ToUtf16(*text);
    if (wide.size() > 0xFFFF) return std::nullopt;
    w.U16(static_cast<uint16_t>(wide.size()));
    w.Utf16(wide);
  }
  if (HasProperties(link)) WritePropertyStore(w, link, cp);
  // A zero size ends the extra data.
  w.U32(0);
  return std::move(w.Text());
}

std::optional<DecodedShellLink> DecodeShellLink(std::string_view bytes, const CodePage& cp) {
  Reader r(bytes);
  auto header = r.Take(kHeaderSize);
  // The header must give its own size, 0x4C, and the link class.
  if (!header || Le32(*header, 0) != kHeaderSize || !SameGuid(header->substr(4), kShellLinkClass)) {
    return std::nullopt;
  }
  DecodedShellLink out;
  ShellLink& link = out.link;
  const uint32_t flags = Le32(*header, 20);
  // Structure bits are dropped so that EncodeShellLink recomputes them from the decoded parts.
  link.extraFlags = flags & ~kLinkStructureFlags;
  link.iconIndex = static_cast<int32_t>(Le32(*header, 56));
  const auto show = static_cast<int>(Le32(*header, 60));
  link.showCommand = ValidShowCommand(show) ? show : kShowNormal;

  std::optional<std::string> listPath;
  if (flags & kHasIdList) {
    auto size = r.U16();
    if (!size) return std::nullopt;
    // The item list's size counts only what follows it, unlike the link information's.
    auto list = r.Take(*size);
    if (!list) return std::nullopt;
    listPath = IdListPath(*list, cp);
  }
  if (flags & kHasLinkInfo) {
    auto size = r.U32();
    if (!size || *size < 4) return std::nullopt;
    auto info = r.Take(*size - 4);
    if (!info) return std::nullopt;
    // The whole block, size field included, is passed because its offsets count from the block's
    // start.
    auto path = LinkInfoPath(bytes.substr(r.Pos() - *size, *size), cp);
    if (!path) return std::nullopt;
    link.target = *path;
  }
  // Link information wins; the item list's path only fills an empty target, as the environment
  // block may later.
  if (link.target.empty() && listPath) link.target = *listPath;
  const bool unicode = flags & kIsUnicode;
  const std::pair<uint32_t, std::string*> strings[] = {
      {kHasName, &link.description},         {kHasRelativePath, &out.relativePath},
      {kHasWorkingDir, &link.workingFolder}, {kHasArguments, &link.arguments},
      {kHasIconLocation, &link.iconFile},
  };
  for (const auto& [flag, text] : strings) {
    if ((flags & flag) && !ReadStringData(r, unicode, cp, text)) return std::nullopt;
  }
  if (!ReadExtraData(r, out, cp)) return std::nullopt;
  return out;
}

}  // namespace qm::platform::sandbox
