#include "sandbox/sandbox_ini_files.h"

#include <algorithm>

#include "text/byte_order.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The file's text in the machine's code page.
std::string Decode(std::string_view bytes, const CodePage& cp) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
    return cp.FromUtf16(Utf16FromBytes(bytes.substr(2), ByteOrder::kLittleEndian));
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
    return cp.FromUtf16(Utf16FromBytes(bytes.substr(2), ByteOrder::kBigEndian));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    return cp.FromUtf8(bytes.substr(3));
  return std::string(bytes);
}

}  // namespace

std::optional<std::string> FindProfileValue(std::string_view fileBytes, std::string_view section,
                                            std::string_view key, const CodePage& cp) {
  const std::string text = Decode(fileBytes, cp);
  const std::string_view wantedSection = TrimBlanks(section);
  const std::string_view wantedKey = TrimBlanks(key);
  bool inSection = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\r\n");
    std::string_view line = TrimBlanks(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        // Only the first section of a name is searched.
        if (inSection) return std::nullopt;
        inSection = SameText(TrimBlanks(line.substr(1, close - 1)), wantedSection, cp);
        continue;
      }
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (SameText(TrimBlanks(line.substr(0, equals)), wantedKey, cp)) {
      return std::string(TrimBlanks(line.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

std::string CopyProfileValue(std::string_view value, size_t bufferSize) {
  if (bufferSize == 0) return {};
  bool quoted = value.size() > 1 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front();
  if (quoted) value.remove_prefix(1);
  std::string copy(value.substr(0, bufferSize - 1));
  // The closing quote goes only when the whole value fitted.
  if (quoted && copy.size() == value.size()) copy.pop_back();
  return copy;
}

std::string SandboxIniFiles::ReadString(const std::string& file, const std::string& section,
                                        const std::string& key, const std::string& defaultValue,
                                        size_t bufferSize) {
  const bool bare = file.find_first_of("\\/") == std::string::npos &&
                    ParseRoot(file).kind == PathRoot::Kind::kNone;
  std::string path = bare ? JoinPath(windowsFolder_, file) : file;
  std::optional<std::string> value;
  if (auto bytes = ReadWholeFile(files_, path)) value = FindProfileValue(*bytes, section, key, cp_);
  return CopyProfileValue(value ? *value : defaultValue, bufferSize);
}

}  // namespace qm::platform::sandbox
