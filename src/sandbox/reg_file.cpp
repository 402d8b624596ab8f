/*
 * Reads and writes registry export text against an in-memory tree of RegKey nodes. Reading decodes
 * the bytes to UTF-8 and splits them into logical lines, joining hex continuations. Each line is
 * then either a key header or a value line. A key header moves a cursor through the tree, creating
 * keys or deleting a subtree for "[-...]". A value line is parsed by LineReader and stored on the
 * current key. Writing walks the tree depth-first, parents first, emitting a header and the values
 * of each key. Names in the tree are code-page text while the export is UTF-8, so every crossing
 * goes through the CodePage.
 */
#include "sandbox/reg_file.h"

#include <algorithm>
#include <cstdio>

#include "text/byte_order.h"
#include "text/text.h"
#include "text/unicode.h"

namespace qm::platform::sandbox {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

// The export as UTF-8, whatever form it came in.
std::string DecodeExport(std::string_view bytes, const CodePage& cp) {
  // Two leading bytes 0xFF, 0xFE select little-endian UTF-16 and are dropped before decoding;
  // otherwise text that is valid UTF-8 is kept as is and anything else is read in the machine's
  // code page.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return Utf16ToUtf8(Utf16FromBytes(bytes.substr(2), ByteOrder::kLittleEndian));
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return cp.ToUtf8(bytes);  // an old ANSI export
}

// Writes each UTF-16 unit low byte first, so 'A' (0x0041) becomes the bytes 0x41, 0x00.
std::string BytesFromUtf16(const std::u16string& u) {
  std::string bytes;
  for (char16_t c : u) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// The data of a string type as the engine holds it (see RegistryValue).
std::string StringFromFileBytes(uint32_t type, const std::string& bytes, bool wide,
                                const CodePage& cp) {
  // Wide data is UTF-16LE; REGEDIT4 data is code-page bytes. One terminating zero is dropped, but
  // a multi-string keeps each item's terminator: units a,0,b,0,0 become a,0,b,0, while a lone 0 or
  // 0,0 becomes empty. Link data keeps every unit.
  std::u16string u = wide ? Utf16FromBytes(bytes, ByteOrder::kLittleEndian) : cp.ToUtf16(bytes);
  if (type == kRegMultiSz) {
    if (u.size() >= 2 && u[u.size() - 1] == 0 && u[u.size() - 2] == 0) u.pop_back();
    if (u.size() == 1 && u[0] == 0) u.clear();
  } else if (type != kRegLink && !u.empty() && u.back() == 0) {
    u.pop_back();
  }
  return cp.FromUtf16(u);
}

std::string FileBytesFromString(const RegistryValue& value, const CodePage& cp) {
  // The inverse of StringFromFileBytes, always producing UTF-16LE: a,0,b,0 gets one more zero, a,b
  // gets two, an empty list becomes a single zero, and link data gets no terminator.
  std::u16string u = cp.ToUtf16(value.data);
  if (value.type == kRegMultiSz) {
    // Items each end with a zero and the list with one more; an empty list
    // is the single zero the system writes for it.
    if (!u.empty() && u.back() != 0) u += char16_t{0};
    u += char16_t{0};
  } else if (value.type != kRegLink) {
    u += char16_t{0};
  }
  return BytesFromUtf16(u);
}

bool IsWideStringType(uint32_t type) {
  return type == kRegSz || type == kRegExpandSz || type == kRegLink || type == kRegMultiSz;
}

// A cursor over one logical line; Take and TakeWord skip spaces and tabs and advance only on a
// match, so a failed attempt lets the caller try the next form from the same place.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : s_(line) {}
  void SkipBlanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool AtEnd() {
    SkipBlanks();
    return i_ >= s_.size();
  }
  bool Take(char c) {
    SkipBlanks();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view word) {
    SkipBlanks();
    if (s_.size() - i_ >= word.size() && SameAscii(s_.substr(i_, word.size()), word)) {
      i_ += word.size();
      return true;
    }
    return false;
  }
  // A double-quoted text with '\' escapes; the reader is past the opening
  // quote check.
  std::optional<std::string> Quoted() {
    // A backslash makes the next character literal, so an escaped quote does not end the text; a
    // line that ends before the closing quote gives nothing.
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') return out;
      if (c == '\\' && i_ < s_.size()) c = s_[i_++];
      out += c;
    }
    return std::nullopt;
  }
  // More than maxDigits digits fails instead of wrapping: with 8, "ffffffff" gives 4294967295 but
  // "100000000" is rejected. No digits at all fails too.
  std::optional<uint32_t> HexNumber(size_t maxDigits) {
    SkipBlanks();
    uint64_t v = 0;
    size_t n = 0;
    while (i_ < s_.size() && DigitValue(s_[i_], 16) >= 0) {
      if (++n > maxDigits) return std::nullopt;
      v = v * 16 + static_cast<uint64_t>(DigitValue(s_[i_++], 16));
    }
    if (n == 0) return std::nullopt;
    return static_cast<uint32_t>(v);
  }
  // Bytes of two hex digits each, separated by commas. A trailing comma is
  // a value cut after it: damage, not a shorter value.
  std::optional<std::string> HexBytes() {
    // Nothing left after "hex:" is a value with no bytes. Each byte must be exactly two digits, so
    // "1,02" fails at "1,", and every comma must be followed by another byte.
    std::string out;
    if (AtEnd()) return out;
    for (;;) {
      SkipBlanks();
      if (s_.size() - i_ < 2) return std::nullopt;
      auto byte = HexByte(s_[i_], s_[i_ + 1]);
      if (!byte) return std::nullopt;
      out += static_cast<char>(*byte);
      i_ += 2;
      if (AtEnd()) return out;
      if (!Take(',')) return std::nullopt;
      if (AtEnd()) return std::nullopt;
    }
  }

 private:
  std::string_view s_;
  size_t i_ = 0;
};

// A line of the export: hex continuation lines ("\" at the end) joined,
// with the number of its first line in the file.
struct LogicalLine {
  std::string text;
  int number = 0;
  bool cut = false;  // a continuation that never came
};

// Whether a line can continue a hex value: it starts with a hex digit.
bool ContinuesHex(std::string_view trimmed) {
  return !trimmed.empty() && DigitValue(trimmed[0], 16) >= 0;
}

// Physical lines are numbered from 1 and lose trailing CR, spaces and tabs. A value line ending in
// a backslash has it removed and the trimmed following lines appended until one has no trailing
// backslash. A line that cannot continue closes the pending value as cut and is then handled as a
// line of its own. End of file while continuing does the same.
std::vector<LogicalLine> LogicalLines(const std::string& text, const CodePage& cp) {
  std::vector<LogicalLine> lines;
  LogicalLine pending;
  bool continuing = false;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // Split on LF only: a last line without LF still counts, and a final LF adds no empty line.
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    if (continuing) {
      const std::string trimmed = Trim(line);
      if (ContinuesHex(trimmed)) {
        // Appended in place: a long binary value spans thousands of lines.
        pending.text += trimmed;
        if (pending.text.back() == '\\') {
          pending.text.pop_back();
          continue;
        }
        lines.push_back(std::move(pending));
        pending = LogicalLine();
        continuing = false;
        continue;
      }
      // The value was cut: what follows is a line of its own.
      pending.cut = true;
      lines.push_back(std::move(pending));
      pending = LogicalLine();
      continuing = false;
    }
    // Only non-header lines containing "=hex" start a join, so a quoted string whose text ends in
    // an escaped backslash stays one line.
    if (!line.empty() && line.back() == '\\' && line[0] != '[' &&
        FindText(line, "=hex", cp) != std::string::npos) {
      line.pop_back();
      pending = LogicalLine{std::move(line), number, false};
      continuing = true;
      continue;
    }
    lines.push_back(LogicalLine{std::move(line), number, false});
  }
  if (continuing) {
    pending.cut = true;
    lines.push_back(std::move(pending));
  }
  return lines;
}

std::vector<std::string> KeyParts(std::string_view path, const CodePage& cp) {
  std::vector<std::string> parts;
  for (auto& part : Split(path, "\\")) {
    if (!part.empty()) parts.push_back(cp.FromUtf8(part));
  }
  return parts;
}

// The name is '@' or a quoted text, followed by '=' and then one of: '-' to delete, a quoted
// string, "dword:" with up to eight hex digits, or "hex:" or "hex(type):" with bytes. Leftover
// text fails the line before SetValue runs, so the key stays unchanged.
bool ApplyValueLine(const std::string& line, RegKey& key, bool wideStrings, const CodePage& cp) {
  LineReader r(line);
  std::string name;
  if (r.Take('@')) {
    name.clear();
  } else if (auto quoted = r.Quoted()) {
    name = cp.FromUtf8(*quoted);
  } else {
    return false;
  }
  if (!r.Take('=')) return false;
  if (r.Take('-')) {
    if (!r.AtEnd()) return false;
    key.RemoveValue(name, cp);
    return true;
  }
  RegistryValue value;
  if (auto text = r.Quoted()) {
    value = RegistryValue::String(cp.FromUtf8(*text));
  } else if (r.TakeWord("dword:")) {
    auto n = r.HexNumber(8);
    if (!n) return false;
    value = RegistryValue::Dword(*n);
  } else if (r.TakeWord("hex")) {
    // Plain "hex:" is binary; the type in parentheses is read as hex digits, so "hex(b):" gives
    // type 11.
    uint32_t type = kRegBinary;
    if (r.Take('(')) {
      auto t = r.HexNumber(8);
      if (!t || !r.Take(')')) return false;
      type = *t;
    }
    if (!r.Take(':')) return false;
    auto bytes = r.HexBytes();
    if (!bytes) return false;
    value.type = type;
    // String types are converted from their file bytes to engine text; every other type keeps the
    // bytes exactly as read.
    value.data =
        IsWideStringType(type) ? StringFromFileBytes(type, *bytes, wideStrings, cp) : *bytes;
  } else {
    return false;
  }
  if (!r.AtEnd()) return false;
  key.SetValue(name, value, cp);
  return true;
}

// Escapes exactly the two characters LineReader::Quoted treats specially, so a written name or
// string reads back unchanged.
std::string QuoteText(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// A quoted string cannot carry a zero or a line break, so such text is written as hex(1) bytes
// instead.
bool NeedsHexForm(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == '\0' || c == '\r' || c == '\n'; });
}

// Each byte is written as two lower-case digits, joined by commas. Once a line reaches 76
// characters after a comma, it ends with a backslash and continues on a line indented by two
// spaces, which LogicalLines joins again. The last byte gets no comma, so no written line ends in
// one.
void AppendHex(std::string& out, const std::string& prefix, const std::string& bytes) {
  std::string line = prefix;
  for (size_t i = 0; i < bytes.size(); ++i) {
    line += HexText(std::string_view(bytes).substr(i, 1), HexCase::kLower);
    if (i + 1 < bytes.size()) {
      line += ',';
      // Wrapped like the system's exports, under 80 columns.
      if (line.size() >= 76) {
        out += line + "\\\n";
        line = "  ";
      }
    }
  }
  out += line + "\n";
}

void FormatValue(std::string& out, const std::string& name, const RegistryValue& value,
                 const CodePage& cp) {
  std::string prefix = (name.empty() ? std::string("@") : QuoteText(cp.ToUtf8(name))) + "=";
  switch (value.type) {
    case kRegSz:
      if (!NeedsHexForm(value.data)) {
        out += prefix + QuoteText(cp.ToUtf8(value.data)) + "\n";
        return;
      }
      AppendHex(out, prefix + "hex(1):", FileBytesFromString(value, cp));
      return;
    case kRegDword:
      // Dword data that is not exactly four bytes falls through to the generic hex(type) form
      // below, so no byte is lost.
      if (value.data.size() == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value.Number()));
        out += prefix + buf + "\n";
        return;
      }
      break;
    case kRegBinary:
      AppendHex(out, prefix + "hex:", value.data);
      return;
    default:
      break;
  }
  // Every other type and the dword fallback are written as hex(type) with the type in lower-case
  // hex; string types are first turned into their UTF-16 file bytes.
  char type[24];
  std::snprintf(type, sizeof type, "hex(%x):", value.type);
  AppendHex(out, prefix + type,
            IsWideStringType(value.type) ? FileBytesFromString(value, cp) : value.data);
}

// The root gets a header only when it has values; every other key is written even when empty, so
// empty keys survive a round trip. Children are sorted by upper-cased name, so the output does not
// depend on insertion order.
void FormatKey(std::string& out, const RegKey& key, const std::string& path, bool isRoot,
               const CodePage& cp) {
  if (!isRoot || !key.Values().empty()) {
    out += "\n[" + path + "]\n";
    for (const auto& [name, value] : key.Values()) FormatValue(out, name, value, cp);
  }
  std::vector<const RegKey*> children;
  for (const auto& child : key.Children()) children.push_back(child.get());
  std::sort(children.begin(), children.end(), [&cp](const RegKey* a, const RegKey* b) {
    return UpperCase(a->Name(), cp) < UpperCase(b->Name(), cp);
  });
  for (const RegKey* child : children) {
    FormatKey(out, *child, path + "\\" + cp.ToUtf8(child->Name()), false, cp);
  }
}

}  // namespace

// An empty list, meaning the root itself, passes; each part must be non-empty, at most
// kMaxKeyNameLength bytes, and free of bytes below 0x20.
bool KeyPathAllowed(const std::vector<std::string>& parts) {
  if (parts.size() > kMaxKeyDepth) return false;
  return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
    return !part.empty() && part.size() <= kMaxKeyNameLength &&
           std::none_of(part.begin(), part.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  });
}

RegKey* RegKey::Find(std::string_view name, const CodePage& cp) const {
  auto it = index_.find(UpperCase(name, cp));
  return it == index_.end() ? nullptr : it->second;
}

// An existing child is returned with *added left untouched; a new child keeps the spelling given
// and goes into both children_ and index_, which must always list the same keys.
RegKey& RegKey::FindOrAdd(std::string_view name, const CodePage& cp, bool* added) {
  std::string key = UpperCase(name, cp);
  if (auto it = index_.find(key); it != index_.end()) return *it->second;
  children_.push_back(std::make_unique<RegKey>(std::string(name)));
  index_.emplace(std::move(key), children_.back().get());
  if (added) *added = true;
  return *children_.back();
}

// Erasing the owning pointer from children_ destroys the child and its whole subtree, so pointers
// into it must not be used afterwards.
bool RegKey::Remove(std::string_view name, const CodePage& cp) {
  auto it = index_.find(UpperCase(name, cp));
  if (it == index_.end()) return false;
  RegKey* child = it->second;
  index_.erase(it);
  children_.erase(std::find_if(children_.begin(), children_.end(),
                               [child](const auto& c) { return c.get() == child; }));
  return true;
}

// Values are a list searched linearly with SameText: the first case-insensitive match wins and
// insertion order is kept for output.
const RegistryValue* RegKey::Value(std::string_view name, const CodePage& cp) const {
  for (const auto& [n, v] : values_) {
    if (SameText(n, name, cp)) return &v;
  }
  return nullptr;
}

// An existing value gets the new type and data but keeps its original spelling and place; a new
// name is appended at the end.
void RegKey::SetValue(std::string_view name, const RegistryValue& value, const CodePage& cp) {
  for (auto& [n, v] : values_) {
    if (SameText(n, name, cp)) {
      v = value;
      return;
    }
  }
  values_.emplace_back(std::string(name), value);
}

bool RegKey::RemoveValue(std::string_view name, const CodePage& cp) {
  auto it = std::find_if(values_.begin(), values_.end(),
                         [&](const auto& entry) { return SameText(entry.first, name, cp); });
  if (it == values_.end()) return false;
  values_.erase(it);
  return true;
}

// Lines are classified in this order: cut values, blank and ';' lines, the header, REGEDIT4, key
// headers, and finally value lines. Each skipped line is reported by unread under the number of
// its logical line's first physical line.
int ApplyRegText(std::string_view bytes, const std::string& rootName, RegKey& root,
                 const CodePage& cp, std::vector<int>* unreadable) {
  std::string text = DecodeExport(bytes, cp);
  int skipped = 0;
  // Hex strings count as UTF-16LE until a REGEDIT4 line appears; the switch affects only the lines
  // after it.
  bool wideStrings = true;
  RegKey* current = nullptr;
  // Values of a key of another root, or of one deleted, are skipped on
  // purpose; values before any key line belong to no key.
  bool keySeen = false;
  int number = 0;
  auto unread = [&skipped, &unreadable, &number] {
    ++skipped;
    if (unreadable) unreadable->push_back(number);
  };
  for (const LogicalLine& logical : LogicalLines(text, cp)) {
    number = logical.number;
    std::string trimmed = Trim(logical.text);
    if (logical.cut) {
      unread();
      continue;
    }
    if (trimmed.empty() || trimmed[0] == ';') continue;
    if (trimmed == kHeader) continue;
    if (trimmed == "REGEDIT4") {
      wideStrings = false;  // hex strings of the old form are ANSI
      continue;
    }
    if (trimmed[0] == '[') {
      current = nullptr;
      keySeen = true;
      if (trimmed.back() != ']') {
        unread();
        continue;
      }
      // The brackets are removed and a leading '-' marks a deletion. The first component must
      // equal rootName, ignoring case. With rootName HKEY_LOCAL_MACHINE,
      // [HKEY_LOCAL_MACHINE\Software\X] gives the parts Software and X, and [HKEY_LOCAL_MACHINE]
      // alone gives no parts and selects the root.
      std::string_view path = std::string_view(trimmed).substr(1, trimmed.size() - 2);
      bool remove = !path.empty() && path[0] == '-';
      if (remove) path.remove_prefix(1);
      size_t sep = path.find('\\');
      if (!SameText(path.substr(0, sep), rootName, cp)) continue;
      auto parts = KeyParts(sep == std::string_view::npos ? "" : path.substr(sep + 1), cp);
      if (!KeyPathAllowed(parts)) {
        unread();
        continue;
      }
      // The walk to the parent creates no keys. A missing ancestor, or a path with no parts,
      // deletes nothing and is not counted as unreadable.
      if (remove) {
        RegKey* parent = &root;
        for (size_t i = 0; parent && i + 1 < parts.size(); ++i) parent = parent->Find(parts[i], cp);
        if (parent && !parts.empty()) parent->Remove(parts.back(), cp);
        continue;
      }
      // Opening a key creates every missing key along its path.
      current = &root;
      for (const auto& part : parts) current = &current->FindOrAdd(part, cp);
      continue;
    }
    if (!current) {
      if (!keySeen) unread();  // a value of no key
      continue;                // a value of a key of another root
    }
    if (!ApplyValueLine(trimmed, *current, wideStrings, cp)) unread();
  }
  return skipped;
}

std::string FormatValueLine(const std::string& name, const RegistryValue& value,
                            const CodePage& cp) {
  std::string out;
  FormatValue(out, name, value, cp);
  return out;
}

std::string RegTextHeader() { return std::string(kHeader) + "\n"; }

// FormatKey starts each key with a newline, so a blank line follows the header and separates each
// key from the one before.
std::string FormatRegText(const RegKey& root, const std::string& rootName, const CodePage& cp) {
  std::string out = std::string(kHeader) + "\n";
  FormatKey(out, root, rootName, true, cp);
  return out;
}

}  // namespace qm::platform::sandbox
