#include "commands/text_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "script/engine.h"
#include "script/expression.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

// ---- Mathematics ----------------------------------------------------------

// The operations of "Mathematics", by the number a script passes.
enum class MathOperation : int {
  kAdd = 0,
  kSubtract = 1,
  kMultiply = 2,
  kDivide = 3,     // truncated toward zero
  kRemainder = 4,  // with the sign of A
  kAnd = 5,        // bitwise, as are the two after it
  kOr = 6,
  kXor = 7,
  kShiftLeft = 8,
  kShiftRight = 9,  // zeros shifted in
  kNot = 10,
  kCharacterCode = 11,  // of the first character of A's text
  kCharacter = 12,      // whose code is A's low 8 bits
  kSeedRandom = 13,     // multiplier A, increment B
  kSetRandomState = 14,
  kNextRandom = 15,
};

// The operation a script's number names; nothing for any other number.
std::optional<MathOperation> OperationOf(int64_t number) {
  if (number < 0 || number > static_cast<int64_t>(MathOperation::kNextRandom)) return std::nullopt;
  return static_cast<MathOperation>(number);
}

// Operand B is read only for the operations that use it.
bool TakesOperandB(MathOperation op) {
  return op <= MathOperation::kShiftRight || op == MathOperation::kSeedRandom;
}

int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The arithmetic wraps in 64 bits, as two's complement machines do; the
// unsigned forms keep the overflow defined.
std::optional<int64_t> Arithmetic(MathOperation op, int64_t a, int64_t b) {
  const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  switch (op) {
    case MathOperation::kAdd:
      return static_cast<int64_t>(ua + ub);
    case MathOperation::kSubtract:
      return static_cast<int64_t>(ua - ub);
    case MathOperation::kMultiply:
      return static_cast<int64_t>(ua * ub);
    case MathOperation::kDivide:
      if (b == 0) return std::nullopt;
      return (a == kMin && b == -1) ? kMin : a / b;
    case MathOperation::kRemainder:
      if (b == 0) return std::nullopt;
      return b == -1 ? 0 : a % b;
    case MathOperation::kAnd:
      return a & b;
    case MathOperation::kOr:
      return a | b;
    case MathOperation::kXor:
      return a ^ b;
    // A shift by the width or more moves every bit out.
    case MathOperation::kShiftLeft:
      return (b < 0 || b > 63) ? 0 : static_cast<int64_t>(ua << b);
    case MathOperation::kShiftRight:
      return (b < 0 || b > 63) ? 0 : static_cast<int64_t>(ua >> b);
    default:
      return std::nullopt;
  }
}

// The generator's state stays below this in size.
constexpr int32_t kRandomStateModulus = 32767;

std::optional<int64_t> NextRandom(MathRandomState& random, int64_t a) {
  const uint32_t product =
      static_cast<uint32_t>(random.multiplier) * static_cast<uint32_t>(random.state);
  const int32_t x = static_cast<int32_t>(product + static_cast<uint32_t>(random.increment));
  random.state = x % kRandomStateModulus;
  if (a == 0) return std::nullopt;
  return a == -1 ? 0 : x % a;
}

// The result text, or nothing when the computation fails in any way.
std::optional<std::string> Compute(ScriptLine& line) {
  auto number = ParseInteger(line.Raw(3));
  if (!number) return std::nullopt;
  const std::optional<MathOperation> op = OperationOf(*number);
  if (!op) return std::nullopt;
  if (*op == MathOperation::kCharacterCode) {
    std::string text = line.Expanded(1);
    if (text.empty()) return std::nullopt;
    return std::to_string(static_cast<unsigned char>(text[0]));
  }
  auto a = ParseInteger(line.Expanded(1));
  if (!a) return std::nullopt;
  std::optional<int64_t> b;
  if (TakesOperandB(*op)) {
    b = ParseInteger(line.Expanded(2));
    if (!b) return std::nullopt;
  }
  MathRandomState& random = line.engine.random;
  std::optional<int64_t> result;
  switch (*op) {
    case MathOperation::kNot:
      result = ~*a;
      break;
    case MathOperation::kCharacter:
      return std::string(1, static_cast<char>(*a & 0xFF));
    case MathOperation::kSeedRandom:
      random.multiplier = Low32(*a);
      random.increment = Low32(*b);
      result = static_cast<int64_t>(static_cast<uint64_t>(*a) + static_cast<uint64_t>(*b));
      break;
    case MathOperation::kSetRandomState:
      random.state = Low32(*a);
      result = random.state;
      break;
    case MathOperation::kNextRandom:
      result = NextRandom(random, *a);
      break;
    default:
      result = b ? Arithmetic(*op, *a, *b) : std::nullopt;
  }
  if (!result) return std::nullopt;
  return std::to_string(*result);
}

// ---- Parse String ---------------------------------------------------------

// Where "Parse String" splits, by the mode number a script passes.
enum class SplitMode : int32_t {
  kAtFirstDelimiter = 0,
  kAtLastDelimiter = 1,
  kAfterFirstCount = 2,  // after the first N characters
  kBeforeLastCount = 3,  // before the last N characters
};

// The search for a delimiter may ignore case; a count has no case. (A number
// below 0 counts as a search; its split fails all the same.)
bool SearchesDelimiter(SplitMode mode) { return mode <= SplitMode::kAtLastDelimiter; }

struct SplitPoint {
  int64_t p = 0;  // split position, 1-based; 0 when the split failed
  int64_t g = 1;  // characters dropped between the parts
  int64_t k = 1;  // the left part ends k characters before p
};

// Where to split `source`; `delimiter` is the separator or the character
// count.
SplitPoint FindSplit(SplitMode mode, const std::string& source, const std::string& delimiter) {
  const int64_t length = static_cast<int64_t>(source.size());
  SplitPoint s;
  // Both counted modes give "left empty, right whole" the same way.
  auto wholeRight = [&s] { s.p = 1, s.k = 1, s.g = -1; };
  switch (mode) {
    case SplitMode::kAtFirstDelimiter: {
      s.g = static_cast<int64_t>(delimiter.size());
      size_t at = delimiter.empty() ? std::string::npos : source.find(delimiter);
      s.p = at == std::string::npos ? length + 1 : static_cast<int64_t>(at) + 1;
      break;
    }
    case SplitMode::kAtLastDelimiter: {
      s.g = static_cast<int64_t>(delimiter.size());
      size_t at = delimiter.empty() ? std::string::npos : source.rfind(delimiter);
      if (at == std::string::npos) {
        s.p = 1, s.g = 0;
      } else {
        s.p = static_cast<int64_t>(at) + 1;
      }
      break;
    }
    case SplitMode::kAfterFirstCount:
    case SplitMode::kBeforeLastCount: {
      s.k = 0;
      auto count = ParseInt32(delimiter);
      if (!count) break;
      s.p = mode == SplitMode::kAfterFirstCount ? *count : length - *count;
      if (s.p == 0) wholeRight();
      break;
    }
    default:
      break;
  }
  return s;
}

// Characters `first` to `last` (1-based, inclusive), cut to the text.
std::string Characters(const std::string& text, int64_t first, int64_t last) {
  first = std::max<int64_t>(first, 1);
  last = std::min<int64_t>(last, static_cast<int64_t>(text.size()));
  if (first > last) return std::string();
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

// ---- Paths ----------------------------------------------------------------

// Extract Path takes names apart at backslashes and drive colons only.
size_t NameStart(std::string_view path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string FolderPart(std::string_view path) {
  std::string folder(path.substr(0, NameStart(path)));
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// "C:" or "\\server\share", without a backslash after it; "" otherwise.
std::string DrivePart(std::string_view path) {
  return std::string(path.substr(0, ParseRoot(path).end));
}

// The parts "Extract Path" takes out, by the number a script passes; any
// other number leaves the path as it is.
enum class PathPart : int32_t {
  kFileName = 0,   // after the last backslash or colon
  kBaseName = 1,   // the file name without its extension
  kExtension = 2,  // without its dot
  kFolder = 3,     // ending in a backslash, as are the two after it
  kParentFolder = 4,
  kDrive = 5,          // a drive letter with its colon, or the server and share
  kCollapsedPath = 6,  // every pair of backslashes made one
};

std::string ExtractPart(const std::string& path, PathPart part) {
  const std::string name = path.substr(NameStart(path));
  const size_t dot = name.rfind('.');
  switch (part) {
    case PathPart::kFileName:
      return name;
    case PathPart::kBaseName:
      return dot == std::string::npos ? name : name.substr(0, dot);
    case PathPart::kExtension:
      return dot == std::string::npos ? std::string() : name.substr(dot + 1);
    case PathPart::kFolder:
      return FolderPart(path);
    case PathPart::kParentFolder: {
      std::string folder = FolderPart(path);
      while (!folder.empty() && folder.back() == '\\') folder.pop_back();
      return FolderPart(folder);
    }
    case PathPart::kDrive: {
      std::string drive = DrivePart(path);
      return drive.empty() ? drive : drive + '\\';
    }
    case PathPart::kCollapsedPath:
      return ReplaceAll(path, "\\\\", "\\");
    default:
      return path;
  }
}

bool HasDrive(std::string_view path) { return ParseRoot(path).kind != PathRoot::Kind::kNone; }

// The absolute form of a Windows path: separators unified, "." and empty
// parts dropped, ".." taking away the part before it but never the root. A
// path without a drive is taken relative to `current`.
std::string AbsolutePath(std::string path, const std::string& current) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (!HasDrive(path)) {
    path = path.empty() || path[0] != '\\' ? IncludeTrailingBackslash(current) + path
                                           : DrivePart(current) + path;
  }
  std::string root = DrivePart(path);
  const bool trailing = path.size() > root.size() && path.back() == '\\';
  StringList parts;
  for (std::string& part : Split(path.substr(root.size()), "\\")) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string out = root;
  for (const std::string& part : parts) out += '\\' + part;
  if (parts.empty() || trailing) out += '\\';
  return out;
}

// The name the file system keeps for one entry of a folder, or "". A listing
// matches a short name where the machine keeps short names; the entry's own
// details name it where a listing matches long names only.
std::string StoredName(platform::FileSystem& files, const std::string& folder,
                       const std::string& part) {
  if (part.find_first_of("*?") != std::string::npos) return std::string();
  std::vector<platform::DirectoryEntry> listed = files.List(folder, part);
  if (!listed.empty()) return listed.front().name;
  auto entry = files.Stat(folder + part);
  return entry ? entry->name : std::string();
}

// Each part after the root replaced by the name the file system keeps for
// it; a part it cannot report stays as written.
std::string LongPath(platform::FileSystem& files, std::string path) {
  std::erase(path, '"');
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  const std::string root = DrivePart(path);
  std::string out = root;
  for (const std::string& part : Split(path.substr(root.size()), "\\")) {
    if (part.empty()) continue;
    std::string folder = out + '\\';
    std::string stored = StoredName(files, folder, part);
    out = folder + (stored.empty() ? part : stored);
  }
  return out.size() == root.size() ? out + '\\' : out;
}

}  // namespace

void EvaluateExpressionCommand(ScriptLine& line) {
  line.EnsureResult(2);
  std::string text = line.engine.variables.ExpandVariablesQuoted(line.Raw(1));
  line.SetResult(2, EvaluateExpression(text));
}

void MathematicsCommand(ScriptLine& line) {
  line.EnsureResult(4);
  line.SetResult(4, Compute(line).value_or(std::string()));
}

void ParseStringCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  const std::string source = line.DoublyExpandedPath(1);
  const std::string delimiter = line.DoublyExpandedPath(2);
  line.EnsureResult(3);
  line.EnsureResult(4);
  const SplitMode mode = static_cast<SplitMode>(line.Integer(5));
  SplitPoint split;
  if (line.Flag(7) && SearchesDelimiter(mode)) {
    split =
        FindSplit(mode, LowerCase(source, engine.Codes()), LowerCase(delimiter, engine.Codes()));
  } else {
    split = FindSplit(mode, source, delimiter);
  }
  std::string left, right;
  if (split.p != 0) {
    left = Characters(source, 1, split.p - split.k);
    right = Characters(source, split.p + split.g, static_cast<int64_t>(source.size()));
  }
  if (line.Flag(6)) {
    left = Trim(left);
    right = Trim(right);
  }
  line.SetResult(3, left);
  line.SetResult(4, right);
}

void ReplaceStringCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  std::string value = NewlinesToMarkers(line.VariableValue(1));
  const std::string find = NewlinesToMarkers(line.Expanded(2));
  const std::string replacement = NewlinesToMarkers(line.Expanded(3));
  const bool ignoreCase = line.Flag(4);
  if (!find.empty() && find.size() <= value.size()) {
    if (line.Flag(5)) {
      value = ignoreCase ? ReplaceText(value, find, replacement, engine.Codes())
                         : ReplaceAll(value, find, replacement);
    } else {
      size_t at = ignoreCase ? FindText(value, find, engine.Codes()) : value.find(find);
      if (at != std::string::npos) value.replace(at, find.size(), replacement);
    }
  }
  line.SetResult(1, value);
}

void ConvertCaseCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  std::string value = line.VariablePath(1);
  line.SetResult(
      1, line.Flag(2) ? UpperCase(value, engine.Codes()) : LowerCase(value, engine.Codes()));
}

void ConvertPathCommand(ScriptLine& line) {
  Engine& engine = line.engine;
  platform::FileSystem& files = engine.FileSystem();
  std::string path = line.VariablePath(1);
  if (std::string expanded = engine.Machine().Environment().ExpandStrings(path); !expanded.empty()) {
    path = expanded;
  }
  if (!HasDrive(path)) {
    path = IncludeTrailingBackslash(ExpandPath(engine, engine.variables.GetVariable("SETUPPATH"))) +
           path;
  }
  path = AbsolutePath(path, files.CurrentDirectory());
  std::string probe = path.size() > 3 ? ExcludeTrailingBackslash(path) : path;
  std::string result;
  if (files.GetAttributes(probe)) {
    result = line.Flag(2) ? files.ShortPath(path) : LongPath(files, path);
  }
  line.SetResult(1, result);
}

void ExtractPathCommand(ScriptLine& line) {
  line.SetResult(1, ExtractPart(line.VariablePath(1), static_cast<PathPart>(line.Integer(2))));
}

}  // namespace qm
