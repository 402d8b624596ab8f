/*
 * Keeps native undo entries in four parallel files under one prefix, one line per entry in each
 * file: the inverse operation's name, its data as comma text, its weight and its platform word.
 * FormatUndoEntries builds the four texts, and UndoLog::Flush appends the pending entries.
 * ReadUndoLogs reads the files back for ParseUndoLogs, which reports the first fault as an
 * UndoLogDamage naming the file and line.
 */
#include "engines/undo_log.h"

#include <array>

#include "script/command_info.h"
#include "text/comma_text.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPlatformWords[] = {"Win32", "x64", "ia64"};

// One index picks both a file's suffix in kNativeLogSuffixes and its text in the same order;
// kLogFiles is their count.
enum LogFile { kElements, kData, kWeights, kBitness, kLogFiles };

// The whole lines of a log; nothing when its last line is cut short (the
// file does not end with a line end), with the number of that line.
std::variant<std::vector<std::string_view>, size_t> WholeLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find(kLineEnd);
    // "a\r\nb\r\n" gives two lines, while "a\r\nb" gives 2, the number of the cut line; an empty
    // text gives no lines.
    if (end == std::string_view::npos) return lines.size() + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + kLineEnd.size());
  }
  return lines;
}

bool KnownPlatformWord(std::string_view word) {
  for (std::string_view known : kPlatformWords) {
    if (word == known) return true;
  }
  return false;
}

}  // namespace

std::string UndoLogDamage::Text() const {
  std::string where = "the undo log \"*" + file + "\"";
  if (line != 0) where += " at line " + std::to_string(line);
  return where + " is damaged: " + reason;
}

UndoLogTexts FormatUndoEntries(const std::vector<UndoEntry>& entries) {
  UndoLogTexts texts;
  for (const UndoEntry& entry : entries) {
    // Each entry adds one line to every text, so line i of each file belongs to entry i.
    texts.elements += entry.inverse + std::string(kLineEnd);
    texts.data += ToCommaText(entry.data) + std::string(kLineEnd);
    texts.weights += std::to_string(entry.weight) + std::string(kLineEnd);
    texts.bitness += entry.bitness + std::string(kLineEnd);
  }
  return texts;
}

std::variant<std::vector<UndoEntry>, UndoLogDamage> ParseUndoLogs(
    const UndoLogTexts& texts, const CommandRegistry& commands) {
  const std::array<const std::string*, kLogFiles> files = {&texts.elements, &texts.data,
                                                           &texts.weights, &texts.bitness};
  std::array<std::vector<std::string_view>, kLogFiles> lines;
  for (int f = 0; f < kLogFiles; ++f) {
    auto whole = WholeLines(*files[f]);
    if (const size_t* cut = std::get_if<size_t>(&whole)) {
      return UndoLogDamage{kNativeLogSuffixes[f], *cut, "the line is cut short"};
    }
    lines[f] = std::get<std::vector<std::string_view>>(std::move(whole));
  }
  // Every file must hold as many lines as the elements file; a mismatch names no line.
  for (int f = 1; f < kLogFiles; ++f) {
    if (lines[f].size() == lines[kElements].size()) continue;
    return UndoLogDamage{kNativeLogSuffixes[f], 0,
                         "it holds " + std::to_string(lines[f].size()) + " entries where \"*" +
                             kNativeLogSuffixes[kElements] + "\" holds " +
                             std::to_string(lines[kElements].size())};
  }
  std::vector<UndoEntry> entries;
  entries.reserve(lines[kElements].size());
  for (size_t i = 0; i < lines[kElements].size(); ++i) {
    UndoEntry entry;
    entry.inverse = std::string(lines[kElements][i]);
    // Entries are checked in order, and the first fault ends the parse with its 1-based line.
    if (!commands.FindInverse(entry.inverse)) {
      return UndoLogDamage{kNativeLogSuffixes[kElements], i + 1,
                           "\"" + entry.inverse + "\" is no operation the engine can undo"};
    }
    std::string_view weight = lines[kWeights][i];
    auto number = ParseInteger(weight);
    // Any character but a digit is rejected, so a sign or a space fails even where ParseInteger
    // reads a number.
    if (!number || *number < 0 || weight.find_first_not_of("0123456789") != std::string::npos) {
      return UndoLogDamage{kNativeLogSuffixes[kWeights], i + 1,
                           "\"" + std::string(weight) + "\" is no weight"};
    }
    entry.weight = static_cast<uint64_t>(*number);
    entry.bitness = std::string(lines[kBitness][i]);
    if (!KnownPlatformWord(entry.bitness)) {
      return UndoLogDamage{kNativeLogSuffixes[kBitness], i + 1,
                           "\"" + entry.bitness + "\" is no platform"};
    }
    entry.data = FromCommaText(lines[kData][i]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

platform::Outcome UndoLog::Flush(platform::FileSystem& fs, const std::string& prefix) {
  // With nothing pending the files are left untouched.
  if (pending_.empty()) return platform::Outcome();
  const std::string folder = ExtractFilePath(prefix);
  if (!folder.empty() && !platform::ForceDirectories(fs, folder)) {
    return platform::Outcome(platform::kErrorPathNotFound);
  }
  const UndoLogTexts texts = FormatUndoEntries(pending_);
  const std::string* parts[kLogFiles] = {&texts.elements, &texts.data, &texts.weights,
                                         &texts.bitness};
  // A flush that fails half way puts back what it appended, so that the
  // four files never disagree about their entries.
  std::array<std::optional<std::string>, kLogFiles> before;
  for (int f = 0; f < kLogFiles; ++f) {
    before[f] = platform::ReadWholeFile(fs, prefix + kNativeLogSuffixes[f]);
  }
  for (int f = 0; f < kLogFiles; ++f) {
    if (platform::AppendToFile(fs, prefix + kNativeLogSuffixes[f], *parts[f])) continue;
    // The loop includes file f, whose append may have written part of its text, and deletes a file
    // that did not exist before. pending_ stays filled, so a later flush can write the same
    // entries again. Every failed append reports kErrorDiskFull.
    for (int done = 0; done <= f; ++done) {
      const std::string path = prefix + kNativeLogSuffixes[done];
      if (before[done]) {
        platform::WriteWholeFile(fs, path, *before[done]);
      } else {
        fs.DeleteFile(path);
      }
    }
    return platform::Outcome(platform::kErrorDiskFull);
  }
  pending_.clear();
  return platform::Outcome();
}

// The logs count as present only when all four files exist.
bool UndoLogsExist(platform::FileSystem& fs, const std::string& prefix) {
  for (const char* suffix : kNativeLogSuffixes) {
    if (!platform::FileExists(fs, prefix + suffix)) return false;
  }
  return true;
}

std::variant<std::vector<UndoEntry>, UndoLogDamage> ReadUndoLogs(platform::FileSystem& fs,
                                                                 const std::string& prefix,
                                                                 const CommandRegistry& commands) {
  UndoLogTexts texts;
  std::string* parts[kLogFiles] = {&texts.elements, &texts.data, &texts.weights, &texts.bitness};
  for (int f = 0; f < kLogFiles; ++f) {
    auto bytes = platform::ReadWholeFile(fs, prefix + kNativeLogSuffixes[f]);
    if (!bytes) return UndoLogDamage{kNativeLogSuffixes[f], 0, "the file cannot be read"};
    *parts[f] = std::move(*bytes);
  }
  return ParseUndoLogs(texts, commands);
}

void DeleteUndoLogs(platform::FileSystem& fs, const std::string& prefix) {
  for (const char* suffix : kNativeLogSuffixes) fs.DeleteFile(prefix + suffix);
}

}  // namespace qm
