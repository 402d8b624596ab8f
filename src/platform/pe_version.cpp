#include "platform/pe_version.h"

#include <algorithm>
#include <array>
#include <vector>

#include "text/byte_order.h"
#include "text/text.h"

namespace qm::platform {
namespace {

constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr size_t kFixedInfoSize = 52;
// A version resource's own length field is 16 bits wide.
constexpr size_t kMaxVersionResource = 0xFFFF;
// Sections a loader accepts at most; more means a damaged header.
constexpr uint16_t kMaxSections = 96;

uint16_t Get16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(ReadLittleEndian(b, at, 2));
}

uint32_t Get32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(ReadLittleEndian(b, at, 4));
}

// Reads exactly `count` bytes or nothing.
std::optional<std::string> Exactly(const ByteRangeReader& read, uint64_t offset, size_t count) {
  std::string bytes = read(offset, count);
  if (bytes.size() != count) return std::nullopt;
  return bytes;
}

struct Section {
  uint32_t virtualAddress;
  uint32_t virtualSize;
  uint32_t rawSize;
  uint32_t rawOffset;
};

// Where the image's sections and resource directory are.
struct ImageLayout {
  std::vector<Section> sections;
  uint32_t resourceRva = 0;

  // The file offset of an address and how many bytes of its section's raw
  // data follow it; nothing for an address outside every section's data.
  std::optional<std::pair<uint64_t, uint64_t>> FileOffset(uint32_t rva) const {
    for (const Section& s : sections) {
      uint64_t span = std::max(s.virtualSize, s.rawSize);
      if (rva < s.virtualAddress || rva - s.virtualAddress >= span) continue;
      uint64_t into = rva - s.virtualAddress;
      if (into >= s.rawSize) return std::nullopt;
      return std::make_pair(static_cast<uint64_t>(s.rawOffset) + into, s.rawSize - into);
    }
    return std::nullopt;
  }
};

std::optional<ImageLayout> ReadLayout(const ByteRangeReader& read) {
  auto dos = Exactly(read, 0, 64);
  if (!dos || (*dos)[0] != 'M' || (*dos)[1] != 'Z') return std::nullopt;
  uint32_t peOffset = Get32(*dos, 0x3C);
  auto coff = Exactly(read, peOffset, 24);
  if (!coff || coff->compare(0, 4, std::string("PE\0\0", 4)) != 0) return std::nullopt;
  uint16_t sectionCount = Get16(*coff, 6);
  uint16_t optionalSize = Get16(*coff, 20);
  if (sectionCount > kMaxSections) return std::nullopt;
  uint64_t optionalOffset = static_cast<uint64_t>(peOffset) + 24;
  auto optional = Exactly(read, optionalOffset, optionalSize);
  if (!optional || optionalSize < 2) return std::nullopt;
  // The data directories follow the fixed fields, whose length depends on
  // the image's word size.
  size_t directories;
  switch (Get16(*optional, 0)) {
    case 0x10B:
      directories = 96;
      break;
    case 0x20B:
      directories = 112;
      break;
    default:
      return std::nullopt;
  }
  if (optionalSize < directories) return std::nullopt;
  uint32_t directoryCount = Get32(*optional, directories - 4);
  size_t resourceEntry = directories + 2 * 8;
  if (directoryCount < 3 || optionalSize < resourceEntry + 8) return std::nullopt;
  ImageLayout layout;
  layout.resourceRva = Get32(*optional, resourceEntry);
  if (layout.resourceRva == 0) return std::nullopt;
  auto table = Exactly(read, optionalOffset + optionalSize, size_t{40} * sectionCount);
  if (!table) return std::nullopt;
  for (size_t i = 0; i < sectionCount; ++i) {
    size_t at = 40 * i;
    layout.sections.push_back({Get32(*table, at + 12), Get32(*table, at + 8),
                               Get32(*table, at + 16), Get32(*table, at + 20)});
  }
  return layout;
}

// A resource directory's entries: identifier (or name offset with the high
// bit) and the offset of what it leads to (a subdirectory with the high bit).
struct DirectoryEntry {
  uint32_t name;
  uint32_t target;
  bool IsDirectory() const { return (target & 0x80000000u) != 0; }
  uint32_t Offset() const { return target & 0x7FFFFFFFu; }
};

std::vector<DirectoryEntry> ReadDirectory(const ByteRangeReader& read, const ImageLayout& layout,
                                          uint32_t offsetInResources) {
  auto where = layout.FileOffset(layout.resourceRva + offsetInResources);
  if (!where) return {};
  auto header = Exactly(read, where->first, 16);
  if (!header) return {};
  size_t count = static_cast<size_t>(Get16(*header, 12)) + Get16(*header, 14);
  count = std::min<uint64_t>(count, (where->second - std::min<uint64_t>(where->second, 16)) / 8);
  auto entries = Exactly(read, where->first + 16, 8 * count);
  if (!entries) return {};
  std::vector<DirectoryEntry> out;
  for (size_t i = 0; i < count; ++i)
    out.push_back({Get32(*entries, 8 * i), Get32(*entries, 8 * i + 4)});
  return out;
}

// The entry with this identifier; with `orFirst`, the first entry when no
// entry has it (as the loader takes the first language, and the first name
// when the usual identifier 1 is missing). Nothing when the entry found is
// not of the wanted kind.
std::optional<DirectoryEntry> Pick(const std::vector<DirectoryEntry>& entries, uint32_t id,
                                   bool orFirst, bool directory) {
  auto found = std::find_if(entries.begin(), entries.end(),
                            [id](const DirectoryEntry& e) { return e.name == id; });
  if (found == entries.end() && orFirst && !entries.empty()) found = entries.begin();
  if (found == entries.end() || found->IsDirectory() != directory) return std::nullopt;
  return *found;
}

std::optional<std::string> ReadVersionResource(const ByteRangeReader& read) {
  auto layout = ReadLayout(read);
  if (!layout) return std::nullopt;
  auto type = Pick(ReadDirectory(read, *layout, 0), kResourceTypeVersion, false, true);
  if (!type) return std::nullopt;
  auto name = Pick(ReadDirectory(read, *layout, type->Offset()), 1, true, true);
  if (!name) return std::nullopt;
  auto language = Pick(ReadDirectory(read, *layout, name->Offset()), 0, true, false);
  if (!language) return std::nullopt;
  auto dataEntryAt = layout->FileOffset(layout->resourceRva + language->Offset());
  if (!dataEntryAt) return std::nullopt;
  auto dataEntry = Exactly(read, dataEntryAt->first, 16);
  if (!dataEntry) return std::nullopt;
  auto data = layout->FileOffset(Get32(*dataEntry, 0));
  if (!data) return std::nullopt;
  size_t size = std::min<uint64_t>({Get32(*dataEntry, 4), data->second, kMaxVersionResource});
  return read(data->first, size);
}

// One block of the version resource: length, value length, type, key and
// where its value and children start.
struct Block {
  size_t start = 0;
  size_t end = 0;  // start + its length, within the resource
  uint16_t valueLength = 0;
  uint16_t type = 0;
  std::u16string key;
  size_t value = 0;  // offset of the value, 32-bit aligned after the key
};

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

std::optional<Block> ReadBlock(std::string_view b, size_t at, size_t limit) {
  if (at + 6 > limit) return std::nullopt;
  Block block;
  block.start = at;
  size_t length = Get16(b, at);
  if (length < 6 || at + length > limit) return std::nullopt;
  block.end = at + length;
  block.valueLength = Get16(b, at + 2);
  block.type = Get16(b, at + 4);
  size_t p = at + 6;
  while (p + 2 <= block.end && Get16(b, p) != 0) {
    block.key.push_back(static_cast<char16_t>(Get16(b, p)));
    p += 2;
  }
  block.value = std::min(Align4(p + 2), block.end);
  return block;
}

// Children of a block start after its value; a text value counts its
// length in characters, a binary one in bytes.
size_t FirstChild(const Block& block) {
  size_t valueBytes = block.type == 1 ? size_t{block.valueLength} * 2 : block.valueLength;
  return std::min(Align4(block.value + valueBytes), block.end);
}

std::vector<uint32_t> Translations(std::string_view b, const Block& root) {
  std::vector<uint32_t> out;
  for (size_t at = FirstChild(root); at < root.end;) {
    auto child = ReadBlock(b, at, root.end);
    if (!child) break;
    if (child->key == u"VarFileInfo") {
      for (size_t v = FirstChild(*child); v < child->end;) {
        auto var = ReadBlock(b, v, child->end);
        if (!var) break;
        if (var->key == u"Translation") {
          size_t stop = std::min<size_t>(var->value + var->valueLength, var->end);
          for (size_t t = var->value; t + 4 <= stop; t += 4) out.push_back(Get32(b, t));
          return out;
        }
        v = Align4(var->end);
      }
    }
    at = Align4(child->end);
  }
  return out;
}

std::optional<FileVersionInfo> ParseVersionResource(std::string_view b) {
  auto root = ReadBlock(b, 0, b.size());
  if (!root || root->key != u"VS_VERSION_INFO" || root->valueLength < kFixedInfoSize ||
      root->value + kFixedInfoSize > root->end) {
    return std::nullopt;
  }
  size_t f = root->value;
  if (Get32(b, f) != kFixedInfoSignature) return std::nullopt;
  FileVersionInfo info;
  info.fileVersionMs = Get32(b, f + 8);
  info.fileVersionLs = Get32(b, f + 12);
  info.productVersionMs = Get32(b, f + 16);
  info.productVersionLs = Get32(b, f + 20);
  info.translations = Translations(b, *root);
  return info;
}

// ---- Writing ----------------------------------------------------------------

void Put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v & 0xFFFF));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

void Set32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PadTo4(std::string& b) {
  while (b.size() % 4 != 0) b.push_back('\0');
}

// A block of the version resource with its key, value and children.
std::string MakeBlock(std::u16string_view key, uint16_t type, const std::string& value,
                      uint16_t valueLength, const std::string& children) {
  std::string b;
  Put16(b, 0);  // length, set below
  Put16(b, valueLength);
  Put16(b, type);
  for (char16_t c : key) Put16(b, static_cast<uint16_t>(c));
  Put16(b, 0);
  PadTo4(b);
  b += value;
  PadTo4(b);
  b += children;
  b[0] = static_cast<char>(b.size() & 0xFF);
  b[1] = static_cast<char>(b.size() >> 8);
  return b;
}

std::string MakeVersionResource(const FileVersionInfo& info) {
  std::string fixed;
  for (uint32_t v :
       {kFixedInfoSignature, 0x00010000u, info.fileVersionMs, info.fileVersionLs,
        info.productVersionMs, info.productVersionLs, 0x3Fu, 0u, 0x40004u, 1u, 0u, 0u, 0u}) {
    Put32(fixed, v);
  }
  std::string children;
  if (!info.translations.empty()) {
    std::string table;
    for (uint32_t t : info.translations) Put32(table, t);
    std::string var =
        MakeBlock(u"Translation", 0, table, static_cast<uint16_t>(table.size()), std::string());
    children = MakeBlock(u"VarFileInfo", 1, std::string(), 0, var);
  }
  return MakeBlock(u"VS_VERSION_INFO", 0, fixed, kFixedInfoSize, children);
}

}  // namespace

std::optional<FileVersionInfo> ReadPeVersion(const ByteRangeReader& read) {
  auto resource = ReadVersionResource(read);
  if (!resource) return std::nullopt;
  return ParseVersionResource(*resource);
}

std::optional<FileVersionInfo> ReadPeVersion(std::string_view image) {
  return ReadPeVersion([image](uint64_t offset, size_t count) -> std::string {
    if (offset >= image.size()) return {};
    return std::string(image.substr(static_cast<size_t>(offset), count));
  });
}

std::string MakeVersionedPe(const FileVersionInfo& info, bool dll, PeFormat format) {
  constexpr uint32_t kFileAlignment = 0x200;
  constexpr uint32_t kSectionAlignment = 0x1000;
  constexpr uint32_t kResourceRva = 0x1000;
  const bool wide = format == PeFormat::kPe32Plus;

  // The resource section: three directory levels (type, name, language),
  // one data entry and the version resource.
  std::string version = MakeVersionResource(info);
  uint16_t language = info.translations.empty() ? 0 : static_cast<uint16_t>(info.translations[0]);
  std::string rsrc;
  auto directory = [&rsrc](uint32_t id, uint32_t target) {
    for (int i = 0; i < 3; ++i) Put32(rsrc, 0);  // characteristics, time stamp, version
    Put16(rsrc, 0);                              // named entries
    Put16(rsrc, 1);                              // identified entries
    Put32(rsrc, id);
    Put32(rsrc, target);
  };
  directory(kResourceTypeVersion, 0x80000000u | 0x18);
  directory(1, 0x80000000u | 0x30);
  directory(language, 0x48);
  Put32(rsrc, kResourceRva + 0x58);
  Put32(rsrc, static_cast<uint32_t>(version.size()));
  Put32(rsrc, 0);
  Put32(rsrc, 0);
  rsrc += version;
  uint32_t rsrcSize = static_cast<uint32_t>(rsrc.size());
  uint32_t rawSize = (rsrcSize + kFileAlignment - 1) & ~(kFileAlignment - 1);
  rsrc.resize(rawSize, '\0');

  std::string image(kFileAlignment, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Set32(image, 0x3C, 0x40);
  std::string headers("PE\0\0", 4);
  Put16(headers, wide ? 0x8664 : 0x14C);
  Put16(headers, 1);  // one section
  Put32(headers, 0);  // time stamp
  Put32(headers, 0);  // symbols
  Put32(headers, 0);
  Put16(headers, wide ? 240 : 224);  // optional header size
  Put16(headers, static_cast<uint16_t>((wide ? 0x0022 : 0x0102) | (dll ? 0x2000 : 0)));
  Put16(headers, wide ? 0x20B : 0x10B);
  Put16(headers, 0);                              // linker version
  for (int i = 0; i < 3; ++i) Put32(headers, 0);  // code, data, bss sizes
  Put32(headers, 0);                              // entry point: none
  Put32(headers, kResourceRva);                   // base of code
  if (wide) {
    Put32(headers, dll ? 0x80000000u : 0x40000000u);
    Put32(headers, 1);  // image base 0x1'40000000 or 0x1'80000000
  } else {
    Put32(headers, kResourceRva);  // base of data
    Put32(headers, dll ? 0x10000000u : 0x00400000u);
  }
  Put32(headers, kSectionAlignment);
  Put32(headers, kFileAlignment);
  for (uint16_t v : {4, 0, 0, 0, 4, 0}) Put16(headers, v);  // OS, image, subsystem versions
  Put32(headers, 0);
  Put32(headers, kResourceRva + ((rsrcSize + kSectionAlignment - 1) & ~(kSectionAlignment - 1)));
  Put32(headers, kFileAlignment);  // size of headers
  Put32(headers, 0);               // checksum
  Put16(headers, 2);               // GUI subsystem
  Put16(headers, 0);
  for (uint32_t v : {0x100000u, 0x1000u, 0x100000u, 0x1000u}) {
    Put32(headers, v);  // stack and heap, reserved and committed
    if (wide) Put32(headers, 0);
  }
  Put32(headers, 0);   // loader flags
  Put32(headers, 16);  // data directories
  for (int i = 0; i < 16; ++i) {
    Put32(headers, i == 2 ? kResourceRva : 0);
    Put32(headers, i == 2 ? rsrcSize : 0);
  }
  headers += std::string(".rsrc\0\0\0", 8);
  Put32(headers, rsrcSize);
  Put32(headers, kResourceRva);
  Put32(headers, rawSize);
  Put32(headers, kFileAlignment);
  for (int i = 0; i < 3; ++i) Put32(headers, 0);
  Put32(headers, 0x40000040u);  // initialised data, readable
  image.replace(0x40, headers.size(), headers);
  return image + rsrc;
}

FileVersionInfo VersionFromText(std::string_view text, uint32_t translation) {
  std::array<uint32_t, 4> parts{};
  std::vector<std::string> items = Split(text, ".");
  for (size_t i = 0; i < parts.size() && i < items.size(); ++i) {
    parts[i] = static_cast<uint32_t>(ParseInteger(items[i]).value_or(0)) & 0xFFFF;
  }
  FileVersionInfo info;
  info.fileVersionMs = info.productVersionMs = parts[0] << 16 | parts[1];
  info.fileVersionLs = info.productVersionLs = parts[2] << 16 | parts[3];
  if (translation != 0) info.translations.push_back(translation);
  return info;
}

}  // namespace qm::platform
