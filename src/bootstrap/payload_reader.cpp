#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "script/setup_payload.h"
#include "script/variable_store.h"
#include "text/code_page.h"
#include "text/text.h"

namespace qm {
namespace {

// Hands out the payload's lines one at a time. A line ends at CR LF; a lone
// LF is taken as a line end too, since a payload edited or transferred on a
// POSIX machine may have lost its CRs. A last line without a line end is
// still a line.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line without its line end, or nothing once the data is used up.
  std::optional<std::string_view> Next() {
    if (pos_ >= text_.size()) return std::nullopt;
    const size_t lf = text_.find('\n', pos_);
    const size_t stop = lf == std::string_view::npos ? text_.size() : lf;
    std::string_view line = text_.substr(pos_, stop - pos_);
    // A CR right before the LF, or as the last byte of the data (a CR LF cut
    // in half), belongs to the line end.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
    return line;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The integer at the start of a number line: blanks, an optional sign and
// decimal digits; whatever follows is ignored. A line that does not start
// that way, or whose number does not fit between `min` and `max`, reads as 0.
int64_t LeadingInteger(std::string_view line, int64_t min, int64_t max) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  const size_t firstDigit = i;
  // Accumulated as a negative number, whose range is the larger one.
  int64_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
    const int digit = line[i] - '0';
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return 0;
    value = value * 10 - digit;
  }
  if (i == firstDigit) return 0;
  if (!negative) {
    if (value == std::numeric_limits<int64_t>::min()) return 0;
    value = -value;
  }
  return value < min || value > max ? 0 : value;
}

// Each reader below returns false when the data ended before its section was
// complete. Entries read before that point are kept.

bool ReadList(LineReader& reader, StringList& entries) {
  while (auto line = reader.Next()) {
    if (*line == "$") return true;
    entries.emplace_back(*line);
  }
  return false;
}

bool ReadList(LineReader& reader, HashedStringList& entries) {
  StringList lines;
  const bool complete = ReadList(reader, lines);
  entries.Assign(std::move(lines));
  return complete;
}

bool ReadLine(LineReader& reader, std::string& value) {
  auto line = reader.Next();
  if (!line) return false;
  value.assign(*line);
  return true;
}

bool ReadInt32(LineReader& reader, int64_t& value) {
  auto line = reader.Next();
  if (!line) return false;
  value = LeadingInteger(*line, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max());
  return true;
}

bool ReadInt64(LineReader& reader, int64_t& value) {
  auto line = reader.Next();
  if (!line) return false;
  value = LeadingInteger(*line, std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max());
  return true;
}

using SectionReader = bool (*)(LineReader&, SetupPayload&);

// The sections in the order they are written; entry i reads section i + 1.
constexpr std::array<SectionReader, 27> kSections = {
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.commands); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.identifiers); },
    [](LineReader& r, SetupPayload& p) {
      const bool complete = ReadList(r, p.parameters);
      ReplaceParameterEscapes(p.parameters);
      return complete;
    },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.commentFlags); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.productCode); },
    [](LineReader& r, SetupPayload& p) {
      const bool complete = ReadLine(r, p.productTitle);
      p.matrixTitle = p.productTitle;
      return complete;
    },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.pluginCommands); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.publisher); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.contact); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.supportLink); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.updateLink); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.comments); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.productVersion); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.mediaPasswords); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.mediaFolders); },
    [](LineReader& r, SetupPayload& p) { return ReadInt32(r, p.buildMode); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.componentSizes); },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.revisionCode); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.mediaFiles); },
    [](LineReader& r, SetupPayload& p) {
      std::string flag;
      const bool complete = ReadLine(r, flag);
      p.languagePrompt = IsExactlyTrue(flag);
      return complete;
    },
    [](LineReader& r, SetupPayload& p) { return ReadLine(r, p.defaultLanguage); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.commandHeaders); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.compilerVariables); },
    [](LineReader& r, SetupPayload& p) { return ReadInt32(r, p.codePage); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.sourceMap); },
    [](LineReader& r, SetupPayload& p) { return ReadInt64(r, p.totalSize); },
    [](LineReader& r, SetupPayload& p) { return ReadList(r, p.nativeFiles); },
};

// The hashed lists fold case with the package's own code page, which is only
// known once section 24 has been read.
void UseCodePage(SetupPayload& payload, const CodePage& cp) {
  for (HashedStringList* list :
       {&payload.commands, &payload.identifiers, &payload.parameters, &payload.commentFlags,
        &payload.mediaFolders, &payload.sourceMap}) {
    HashedStringList rebound(cp);
    rebound.Assign(list->Lines());
    *list = std::move(rebound);
  }
}

// The scrambling's second step is its own inverse.
std::string XorWithPosition(std::string_view text) {
  std::string result(text);
  for (size_t i = 0; i < result.size(); ++i) {
    result[i] = static_cast<char>(static_cast<unsigned char>(result[i]) ^ (i & 0xFF));
  }
  return result;
}

}  // namespace

PayloadReadResult ReadPayload(std::string_view text, SetupPayload& payload) {
  // Until section 24 names the package's code page, the lists fold with
  // the one packages are built for unless they say otherwise.
  payload = SetupPayload(CodePage::Windows1252());
  LineReader reader(text);
  PayloadReadResult result;
  for (size_t i = 0; i < kSections.size(); ++i) {
    if (!kSections[i](reader, payload)) {
      result.status = PayloadStatus::kTruncated;
      result.truncatedInSection = static_cast<int>(i) + 1;
      break;
    }
  }
  constexpr int kCodePageSection = 24;
  if (result.status == PayloadStatus::kComplete || result.truncatedInSection > kCodePageSection) {
    UseCodePage(payload, CodePage::ForNumber(static_cast<int>(payload.codePage)));
  }
  return result;
}

void ReplaceParameterEscapes(HashedStringList& parameters) {
  // All "$WILD_DOLLAR$" entries first, then all "$DOLLAR$" entries; as both
  // become "$", the order only matters to a reader of the code.
  for (std::string_view escape : {"$WILD_DOLLAR$", "$DOLLAR$"}) {
    for (size_t i = 0; i < parameters.Count(); ++i) {
      if (SameAscii(parameters[i], escape)) parameters.Set(i, "$");
    }
  }
}

std::string ScramblePassword(std::string_view password) {
  std::string hex;
  hex.reserve(password.size() * 2);
  for (unsigned char byte : password) {
    hex += HexDigit(byte & 0x0F);
    hex += HexDigit(byte >> 4);
  }
  return XorWithPosition(hex);
}

std::string UnscramblePassword(std::string_view scrambled) {
  const std::string hex = XorWithPosition(scrambled);
  std::string password;
  password.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const std::optional<uint8_t> byte = HexByte(hex[i + 1], hex[i]);
    if (!byte) break;
    password += static_cast<char>(*byte);
  }
  return password;
}

std::optional<std::string> FindMediaPassword(const StringList& passwords,
                                             std::string_view blockName, const CodePage& cp) {
  for (size_t i = 0; i + 1 < passwords.size(); i += 2) {
    if (SameText(passwords[i], blockName, cp)) return passwords[i + 1];
  }
  return std::nullopt;
}

}  // namespace qm
