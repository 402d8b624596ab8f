/*
 * Turns a read SetupPayload back into project files, noting whatever those files cannot reproduce
 * exactly. Explainer::Explain runs the steps in a fixed order. PlaceLines fills places_, which
 * WriteScripts and LineReference (used for media folders and command headers) read. WriteScripts
 * fills scriptOrder_, which WriteSettings lists as "script" settings, so it must run first. Each
 * step appends its files and notes to result_, and at the end the settings file is moved to the
 * front.
 */
#include "project_writer.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "line_identifier.h"
#include "project.h"
#include "project_text.h"
#include "text/code_page.h"

namespace qm::pack {
namespace {

// Source locations so far apart would make the rebuilt script files huge.
constexpr size_t kMaxSourceLine = 1000000;
// The single script file used when the source map cannot be followed, or when there are no script
// lines.
constexpr const char* kFallbackScript = "script.qms";

// Accepts only a whole unsigned decimal: "", "12a", "-1" and values that overflow size_t all give
// nullopt.
std::optional<size_t> Decimal(std::string_view text) {
  size_t value = 0;
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || stop != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

struct Location {
  std::string file;  // code page text, as in the source map
  size_t line = 0;
};

// A script file name the project reader accepts and that is not one of the
// project's own files.
bool UsableScriptName(const std::string& utf8) {
  const std::filesystem::path path(utf8);
  // Refuses empty, absolute and backslash names, as well as any "." or ".." component.
  if (utf8.empty() || path.is_absolute() || utf8.find('\\') != std::string::npos) return false;
  for (const auto& part : path) {
    if (part == ".." || part == ".") return false;
  }
  // Only the first path component is compared, so both a reserved file name and anything inside a
  // reserved folder are refused.
  const std::string first = path.begin()->string();
  static const std::set<std::string> kReserved = {
      kSettingsFile,     kVariablesFile,      kPluginCommandsFile, kMediaPasswordsFile,
      kMediaFoldersFile, kComponentSizesFile, kMediaFilesFile,     kCommandHeadersFile,
      kNativeFilesFile,  kSourceMapFile,      kSupportFolder,      kDataFolder,
      kTranslationsFile, kEngineMessagesFile};
  return kReserved.count(first) == 0;
}

class Explainer {
 public:
  Explainer(const SetupPayload& payload, const std::string& outputName)
      : p_(payload),
        cp_(CodePage::ForNumber(static_cast<int>(payload.codePage))),
        outputName_(outputName),
        lineCount_(payload.commands.Count()) {}

  ExplainedProject Explain() {
    if (cp_.Number() != p_.codePage) {
      Note("code page " + std::to_string(p_.codePage) + " is unknown; texts shown as " +
           std::to_string(cp_.Number()));
    }
    PlaceLines();
    WriteScripts();
    WriteSettings();
    WritePairs(kVariablesFile, p_.compilerVariables, "compiler variables");
    WriteList(kPluginCommandsFile, p_.pluginCommands);
    WritePasswords();
    WriteMediaFolders();
    WritePairs(kComponentSizesFile, p_.componentSizes, "component sizes");
    WriteMediaFiles();
    WriteCommandHeaders();
    WriteNativeFiles();
    // The settings come first, as an author reads them first.
    std::stable_partition(result_.files.begin(), result_.files.end(),
                          [](const ProjectFile& f) { return f.name == kSettingsFile; });
    return std::move(result_);
  }

 private:
  void Note(std::string text) { result_.notes.push_back(std::move(text)); }

  std::string Field(std::string_view text, std::string_view specials = "",
                    bool lineStart = false) const {
    return EncodeField(text, cp_, specials, lineStart);
  }

  // "name = value", without a trailing blank when the value is empty.
  static std::string Pair(const std::string& name, const std::string& value) {
    return name + (value.empty() ? " =\n" : " = " + value + "\n");
  }

  void AddFile(const std::string& name, const std::string& content) {
    // Empty content writes no file, so payload lists without entries leave no file behind. Script
    // and settings files are pushed directly and are always written.
    if (!content.empty()) result_.files.push_back({name, content});
  }

  static std::optional<Location> ParseLocation(std::string_view entry) {
    // rfind lets the file name itself contain "*": "main.qms*12" gives {"main.qms", 12}. A star at
    // 0 would mean an empty name.
    const size_t star = entry.rfind('*');
    if (star == std::string_view::npos || star == 0) return std::nullopt;
    auto line = Decimal(entry.substr(star + 1));
    if (!line || *line > kMaxSourceLine) return std::nullopt;
    return Location{std::string(entry.substr(0, star)), *line};
  }

  // Puts every script line where its source map entry says, when the map is
  // one this builder writes: each file's lines in one run, in rising order.
  // Otherwise the lines go into one file and the map is written as it is.
  void PlaceLines() {
    // The map is followed only when it has one entry per line, every entry parses to a usable
    // name, and each file's lines form one run of strictly rising numbers. For example, a*1, a*3,
    // b*0 passes, but a*1, b*0, a*5 fails because a was already finished.
    bool reproducible = p_.sourceMap.Count() == lineCount_;
    std::vector<Location> places;
    std::set<std::string> finished;
    for (size_t i = 0; reproducible && i < lineCount_; ++i) {
      auto place = ParseLocation(p_.sourceMap[i]);
      reproducible = place && UsableScriptName(cp_.ToUtf8(place->file));
      if (!reproducible) break;
      if (!places.empty() && places.back().file == place->file) {
        reproducible = place->line > places.back().line;
      } else {
        // On a change of file, the previous file is closed for good; returning to it makes the map
        // non-reproducible.
        if (!places.empty()) finished.insert(places.back().file);
        reproducible = finished.count(place->file) == 0;
      }
      places.push_back(*place);
    }
    if (!reproducible) {
      places.clear();
      // In the fallback, line i goes to line i of the fallback script. The map entries are written
      // as they are, with line-start escaping so that an entry beginning with "#" is not read back
      // as a comment.
      for (size_t i = 0; i < lineCount_; ++i) places.push_back({kFallbackScript, i});
      std::string map;
      for (const std::string& entry : p_.sourceMap.Lines()) map += Field(entry, "", true) + "\n";
      AddFile(kSourceMapFile, map);
      if (p_.sourceMap.Count() != lineCount_) {
        Note("the source map has " + std::to_string(p_.sourceMap.Count()) + " entries for " +
             std::to_string(lineCount_) + " script lines");
      }
    }
    places_ = std::move(places);
  }

  // Parameters of each line: the block entries after its identifier up to
  // the next line identifier in the block.
  std::vector<std::vector<std::string>> LineParameters() {
    // positions[i] is where line i's identifier sits in the parameter block. Lines beyond the
    // identifier list, or whose identifier is absent from the block, get none.
    std::vector<std::optional<size_t>> positions(lineCount_);
    std::vector<size_t> starts;
    for (size_t i = 0; i < lineCount_ && i < p_.identifiers.Count(); ++i) {
      const int at = p_.parameters.IndexOf(p_.identifiers[i]);
      if (at >= 0) {
        positions[i] = static_cast<size_t>(at);
        starts.push_back(static_cast<size_t>(at));
      }
    }
    std::sort(starts.begin(), starts.end());
    std::vector<std::vector<std::string>> parameters(lineCount_);
    size_t expected = 0;
    bool inOrder = true;
    for (size_t i = 0; i < lineCount_; ++i) {
      if (!positions[i]) {
        Note("script line " + std::to_string(i) + " has no entry in the parameter block");
        continue;
      }
      // The order holds only if each identifier sits exactly where the previous line's parameters
      // ended, and the last end reaches the block size. A line without an entry leaves expected
      // unchanged.
      inOrder = inOrder && *positions[i] == expected;
      auto next = std::upper_bound(starts.begin(), starts.end(), *positions[i]);
      const size_t end = next == starts.end() ? p_.parameters.Count() : *next;
      for (size_t k = *positions[i] + 1; k < end; ++k) parameters[i].push_back(p_.parameters[k]);
      expected = end;
    }
    if (!inOrder || expected != p_.parameters.Count()) {
      Note("the parameter block is not in script line order; rebuilding reorders it");
    }
    return parameters;
  }

  void WriteScripts() {
    const std::vector<std::vector<std::string>> parameters = LineParameters();
    std::map<std::string, size_t> occurrences;
    std::map<std::string, std::string> files;
    std::map<std::string, size_t> linesWritten;
    for (size_t i = 0; i < lineCount_; ++i) {
      const Location& place = places_[i];
      const std::string& command = p_.commands[i];
      const std::string identifier = i < p_.identifiers.Count() ? p_.identifiers[i] : "";
      const std::string flag = i < p_.commentFlags.Count() ? p_.commentFlags[i] : "";
      // The key joins file, command and parameters with '\0'. Repeated identical lines in one file
      // get occurrences 0, 1, 2 and so on, which feed the derivation.
      std::string key = place.file + '\0' + command;
      for (const std::string& parameter : parameters[i]) key += '\0' + parameter;
      const size_t occurrence = occurrences[key]++;
      const std::string derived =
          DeriveLineIdentifier({p_.productCode, place.file, command, &parameters[i], occurrence});

      std::string line;
      if (flag == "C") {
        line += "// ";
      } else if (!flag.empty()) {
        Note("script line " + std::to_string(i) + " has the comment flag \"" + flag +
             "\", which only \"C\" or nothing can be");
      }
      // The identifier is written only when it differs from the derived one, so that rebuilding
      // keeps it. A form other than a single braced span is noted as one a script file cannot
      // express.
      if (identifier != derived) {
        if (identifier.size() < 2 || identifier.front() != '{' || identifier.back() != '}' ||
            identifier.find('}') != identifier.size() - 1) {
          Note("script line " + std::to_string(i) + " has the identifier \"" + identifier +
               "\", which a script file cannot give");
        }
        line += Field(identifier) + " ";
      }
      line += Field(command, "|", true);
      for (const std::string& parameter : parameters[i]) line += " | " + Field(parameter, "|");

      const std::string name = cp_.ToUtf8(place.file);
      std::string& content = files[name];
      size_t& written = linesWritten[name];
      if (std::find(scriptOrder_.begin(), scriptOrder_.end(), place.file) == scriptOrder_.end()) {
        scriptOrder_.push_back(place.file);
      }
      // Blank lines pad the file up to the mapped line; places rise within each file, so written
      // never exceeds place.line. For lines at 0 and 3, two blank lines come between them.
      for (; written < place.line; ++written) content += "\n";
      content += line + "\n";
      ++written;
    }
    // Files are emitted in order of first use; the content map is keyed by the UTF-8 name.
    for (const std::string& file : scriptOrder_) {
      result_.files.push_back({cp_.ToUtf8(file), files[cp_.ToUtf8(file)]});
    }
    // With no lines, a comment-only fallback file is written, so the settings still name a script.
    if (lineCount_ == 0) {
      scriptOrder_.push_back(kFallbackScript);
      result_.files.push_back({kFallbackScript, "# This package has no script lines.\n"});
    }
    for (auto [count, name] : {std::pair{p_.identifiers.Count(), "identifiers"},
                               {p_.commentFlags.Count(), "comment flags"},
                               {p_.mediaFolders.Count(), "media folders"}}) {
      if (count != lineCount_) {
        Note(std::string("the payload has ") + std::to_string(count) + " " + name + " for " +
             std::to_string(lineCount_) + " script lines");
      }
    }
  }

  void WriteSettings() {
    std::string text = "# Package settings, as read from the package.\n";
    auto setting = [&](const char* key, const std::string& value) {
      text += Pair(std::string(key), Field(value));
    };
    setting("product-code", p_.productCode);
    setting("title", p_.productTitle);
    setting("publisher", p_.publisher);
    setting("contact", p_.contact);
    setting("support-link", p_.supportLink);
    setting("update-link", p_.updateLink);
    setting("comments", p_.comments);
    setting("version", p_.productVersion);
    setting("build-mode", std::to_string(p_.buildMode));
    setting("revision-code", p_.revisionCode);
    setting("language-prompt", p_.languagePrompt ? "yes" : "no");
    setting("default-language", p_.defaultLanguage);
    setting("code-page", std::to_string(p_.codePage));
    setting("total-size", std::to_string(p_.totalSize));
    setting("output", outputName_);
    // One "script" setting per file in scriptOrder_; this depends on WriteScripts having run.
    for (const std::string& file : scriptOrder_) setting("script", file);
    result_.files.push_back({kSettingsFile, text});
  }

  void WritePairs(const char* file, const StringList& entries, const char* what) {
    std::string text;
    // Entries alternate name and value. An odd count leaves the last name with an empty value and
    // a note.
    for (size_t i = 0; i < entries.size(); i += 2) {
      const std::string value = i + 1 < entries.size() ? entries[i + 1] : "";
      // Only the name is escaped for "=" and for line start; the value is escaped with no
      // separators.
      text += Pair(Field(entries[i], "=", true), Field(value));
    }
    if (entries.size() % 2 != 0)
      Note(std::string("the ") + what + " hold an odd number of entries");
    AddFile(file, text);
  }

  void WriteList(const char* file, const StringList& entries) {
    std::string text;
    for (const std::string& entry : entries) text += Field(entry, "", true) + "\n";
    AddFile(file, text);
  }

  void WritePasswords() {
    StringList clear;
    // Even entries are block names and odd entries scrambled passwords. Each password is
    // unscrambled, then scrambled again, and a mismatch is noted because a rebuild would store it
    // differently.
    for (size_t i = 0; i < p_.mediaPasswords.size(); ++i) {
      if (i % 2 == 0) {
        clear.push_back(p_.mediaPasswords[i]);
        continue;
      }
      clear.push_back(UnscramblePassword(p_.mediaPasswords[i]));
      if (ScramblePassword(clear.back()) != p_.mediaPasswords[i]) {
        Note("the password of media block \"" + p_.mediaPasswords[i - 1] +
             "\" is not stored as this builder scrambles it");
      }
    }
    WritePairs(kMediaPasswordsFile, clear, "media passwords");
  }

  // "main.qms:12": where the rebuilt script files hold the line.
  std::string LineReference(size_t index) const {
    // The file is code page text; Field converts it to UTF-8 when the reference is written.
    return places_[index].file + ":" + std::to_string(places_[index].line + 1);
  }

  void WriteMediaFolders() {
    std::string text;
    // Only lines with a non-empty folder are written, keyed by their line reference.
    for (size_t i = 0; i < p_.mediaFolders.Count() && i < lineCount_; ++i) {
      if (p_.mediaFolders[i].empty()) continue;
      text += Pair(Field(LineReference(i), "=", true), Field(p_.mediaFolders[i]));
    }
    AddFile(kMediaFoldersFile, text);
  }

  void WriteMediaFiles() {
    std::string text;
    // Rows of three entries each. Only the first field of a row gets line-start escaping, and a
    // short final row is written with fewer fields and noted.
    for (size_t i = 0; i < p_.mediaFiles.size(); i += 3) {
      for (size_t k = i; k < i + 3 && k < p_.mediaFiles.size(); ++k) {
        text += (k == i ? "" : " | ") + Field(p_.mediaFiles[k], "|", k == i);
      }
      text += "\n";
    }
    if (p_.mediaFiles.size() % 3 != 0) Note("the media file table is not made of triples");
    AddFile(kMediaFilesFile, text);
  }

  void WriteCommandHeaders() {
    std::string text;
    for (size_t i = 0; i < p_.commandHeaders.size(); i += 2) {
      // Entries alternate header name and line index. "7" with ten script lines becomes
      // LineReference(7); an index that cannot be resolved stays as "#" plus its text and is
      // noted.
      const std::string index = i + 1 < p_.commandHeaders.size() ? p_.commandHeaders[i + 1] : "";
      auto line = Decimal(index);
      std::string reference = "#" + index;
      if (line && *line < lineCount_) {
        reference = LineReference(*line);
      } else {
        Note("command header \"" + p_.commandHeaders[i] + "\" names no script line (\"" + index +
             "\")");
      }
      text += Pair(Field(p_.commandHeaders[i], "=", true), Field(reference));
    }
    AddFile(kCommandHeadersFile, text);
  }

  void WriteNativeFiles() {
    const StringList& e = p_.nativeFiles;
    std::string text;
    size_t i = 0;
    while (i < e.size()) {
      // A group starts with a name entry followed by "NEWHEADER". If the table does not start one
      // here, the note is made and the remaining entries are dropped.
      if (i + 1 >= e.size() || e[i + 1] != "NEWHEADER") {
        Note("the native file table does not start a group at entry " + std::to_string(i));
        break;
      }
      text += "[" + Field(e[i], "]") + "]\n";
      i += 2;
      // Pairs run until an entry whose successor is "NEWHEADER", which starts the next group.
      for (; i < e.size() && !(i + 1 < e.size() && e[i + 1] == "NEWHEADER"); i += 2) {
        const std::string target = i + 1 < e.size() ? e[i + 1] : "";
        if (i + 1 >= e.size()) Note("the native file table ends with half a pair");
        text += Pair(Field(e[i], "=", true), Field(target));
      }
    }
    AddFile(kNativeFilesFile, text);
  }

  const SetupPayload& p_;
  const CodePage& cp_;
  std::string outputName_;
  size_t lineCount_;
  // One location per script line, set by PlaceLines.
  std::vector<Location> places_;
  std::vector<std::string> scriptOrder_;  // code page names
  ExplainedProject result_;
};

}  // namespace

ExplainedProject ExplainPayload(const SetupPayload& payload, const std::string& outputName) {
  // A fresh Explainer per call, since Explain moves result_ out and can run only once.
  return Explainer(payload, outputName).Explain();
}

}  // namespace qm::pack
