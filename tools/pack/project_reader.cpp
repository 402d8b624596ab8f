/*
 * Reads a package project folder into a Project. SettingsReader scans project.ini for the code
 * page first and then applies every setting. ProjectReader then parses each named script file,
 * gives every line an identifier and builds the hashed payload lists from those lines. The tables
 * that point at script lines are resolved through LineIndex, so they can only be read after the
 * script. The other tables, the source-map override and the data size follow, and with checking
 * on, the codes and the script are validated last.
 */
#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "line_identifier.h"
#include "pack_error.h"
#include "project.h"
#include "project_text.h"
#include "run/command_registry.h"
#include "script_check.h"
#include "text/text.h"

namespace qm::pack {
namespace {

namespace fs = std::filesystem;

// from_chars must consume the whole text: "12" gives 12, while "12 ", "+12", "" and out-of-range
// values all fail.
int64_t DecimalValue(const std::string& text, const ProjectLine& line, std::string_view what) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    line.Fail(std::string(what) + " must be a decimal number, not \"" + text + "\"");
  }
  return value;
}

bool YesNo(const std::string& text, const ProjectLine& line) {
  for (const char* yes : {"yes", "true"}) {
    if (SameAscii(text, yes)) return true;
  }
  // An empty value counts as no.
  for (const char* no : {"no", "false", ""}) {
    if (SameAscii(text, no)) return false;
  }
  line.Fail("expected yes or no, not \"" + text + "\"");
}

// A name inside the project folder, as settings and line references give it.
void CheckRelativeName(const std::string& name, const ProjectLine& line) {
  // Any ".." component is refused, even one that stays inside the folder, such as
  // "scripts/../main.qms". Absolute and empty names are refused as well.
  const fs::path path(name);
  bool escapes = path.is_absolute() || name.empty();
  for (const fs::path& part : path) escapes = escapes || part == "..";
  if (escapes) line.Fail("\"" + name + "\" must name a file inside the project folder");
}

// "key = value" lines: the key up to the first unescaped "=".
struct KeyValue {
  std::string key;
  std::string value;
};

KeyValue SplitKeyValue(const ProjectLine& line, const CodePage& cp) {
  // Only the first separator splits, so a value may itself hold further "=" signs. Both parts are
  // then decoded in the given code page.
  std::vector<std::string> fields = SplitFields(line.text, '=', 2);
  if (fields.size() != 2) line.Fail("expected \"name = value\"");
  return {DecodeField(fields[0], line, cp), DecodeField(fields[1], line, cp)};
}

std::vector<KeyValue> ReadPairs(const fs::path& folder, const char* file, const CodePage& cp,
                                std::vector<ProjectLine>* lines = nullptr) {
  std::vector<KeyValue> pairs;
  std::vector<ProjectLine> read = ReadProjectLines(folder / file, file, true);
  for (const ProjectLine& line : read) pairs.push_back(SplitKeyValue(line, cp));
  // The lines come back in the same order as the pairs, so lines[i] is the line of pairs[i] when a
  // later lookup has to fail.
  if (lines) *lines = std::move(read);
  return pairs;
}

// Pairs become alternating key and value entries, so {a = 1, b = 2} gives a, 1, b, 2.
StringList Flatten(const std::vector<KeyValue>& pairs) {
  StringList entries;
  for (const KeyValue& pair : pairs) {
    entries.push_back(pair.key);
    entries.push_back(pair.value);
  }
  return entries;
}

HashedStringList Hashed(StringList lines, const CodePage& cp) {
  HashedStringList list(cp);
  list.Assign(std::move(lines));
  return list;
}

// The settings file. The code page is read first, since every other text is
// converted to it.
class SettingsReader {
 public:
  // The defaults hold when project.ini does not set them. This first pass looks only for
  // code-page, and if the key appears twice the later value wins here; Read then reports it as set
  // twice.
  SettingsReader(const fs::path& folder, Project& project) : project_(project) {
    project_.payload.codePage = 1252;
    project_.payload.buildMode = 1;
    lines_ = ReadProjectLines(folder / kSettingsFile, kSettingsFile, false);
    for (const ProjectLine& line : lines_) {
      // Keys are ASCII; the code page of the values is not known yet.
      KeyValue raw = SplitKeyValue(line, CodePage::Windows1252());
      if (raw.key == "code-page") {
        project_.payload.codePage = DecimalValue(raw.value, line, "code-page");
        // If ForNumber returns a page whose number differs from the one asked for, the number is
        // refused. For example, 437 fails here.
        if (project_.payload.codePage != Code().Number()) {
          line.Fail("code page " + raw.value + " is not one this build knows (1250, 1251, 1252)");
        }
      }
    }
  }

  const CodePage& Code() const {
    return CodePage::ForNumber(static_cast<int>(project_.payload.codePage));
  }

  // Fills the project; returns the total size when it is given explicitly.
  std::optional<int64_t> Read() {
    // This stays empty when total-size is unset or "auto", and ReadProject then uses the size of
    // the data folder.
    std::optional<int64_t> totalSize;
    SetupPayload& p = project_.payload;
    using Setter = std::function<void(const std::string&, const ProjectLine&)>;
    // Each returned setter keeps a reference to its payload field and writes the decoded value
    // straight into it.
    auto text = [](std::string& field) {
      return [&field](const std::string& value, const ProjectLine&) { field = value; };
    };
    // The code-page setter does nothing because the constructor has already applied that setting.
    // Its entry still keeps the key from being reported as unknown and subjects it to the
    // duplicate check.
    const std::map<std::string, Setter> setters = {
        {"product-code", text(p.productCode)},
        {"title", text(p.productTitle)},
        {"publisher", text(p.publisher)},
        {"contact", text(p.contact)},
        {"support-link", text(p.supportLink)},
        {"update-link", text(p.updateLink)},
        {"comments", text(p.comments)},
        {"version", text(p.productVersion)},
        {"build-mode",
         [&](const std::string& v, const ProjectLine& l) {
           // Only values 1 to 3 are accepted, and anything else fails at the setting's line.
           p.buildMode = DecimalValue(v, l, "build-mode");
           if (p.buildMode < 1 || p.buildMode > 3) l.Fail("build-mode is 1, 2 or 3");
         }},
        {"revision-code", text(p.revisionCode)},
        {"language-prompt",
         [&](const std::string& v, const ProjectLine& l) { p.languagePrompt = YesNo(v, l); }},
        {"default-language", text(p.defaultLanguage)},
        {"code-page", [](const std::string&, const ProjectLine&) {}},
        {"total-size",
         [&](const std::string& v, const ProjectLine& l) {
           if (SameAscii(v, "auto")) {
             totalSize.reset();
           } else {
             totalSize = DecimalValue(v, l, "total-size");
           }
         }},
        {"output",
         [&](const std::string& v, const ProjectLine& l) {
           // The output must be a bare file name: "setup.exe" passes, while "out/setup.exe", "."
           // and ".." fail.
           if (v.empty() || v == "." || v == ".." || v.find_first_of("/\\") != std::string::npos) {
             l.Fail("output is a file name without folder");
           }
           project_.outputName = v;
         }},
        {"script",
         [&](const std::string& v, const ProjectLine& l) {
           CheckRelativeName(v, l);
           // script may repeat, and the order of these lines is the order in which the script
           // files are read.
           project_.scriptFiles.push_back(v);
           // Kept parallel to scriptFiles, so ScriptSetting(i) can name the line for file i.
           scriptLines_.push_back(l);
         }},
    };
    for (const ProjectLine& line : lines_) {
      // This second pass decodes with the chosen code page, unlike the Windows-1252 pass in the
      // constructor.
      KeyValue setting = SplitKeyValue(line, Code());
      auto setter = setters.find(setting.key);
      if (setter == setters.end()) line.Fail("unknown setting \"" + setting.key + "\"");
      // Every key except script may appear once. seen_ keeps a pointer to the first line, which
      // stays valid because lines_ is not changed after construction, and CheckCodes later reads
      // it.
      if (setting.key != "script" && !seen_.emplace(setting.key, &line).second) {
        line.Fail("\"" + setting.key + "\" is set twice");
      }
      setter->second(setting.value, line);
    }
    if (project_.scriptFiles.empty()) {
      throw PackError(std::string(kSettingsFile) + ": no \"script = <file>\" setting");
    }
    return totalSize;
  }

  // The settings line that named script file i, for messages.
  const ProjectLine& ScriptSetting(size_t i) const { return scriptLines_[i]; }

  // The product and revision codes name the package's instance: its line
  // identifiers, its resume entries, its engine cache folder (which removal
  // deletes). Each must be an identifier of its own.
  void CheckCodes() const {
    // This reads seen_, so it must run after Read. A missing code raises a PackError, and a code
    // of the wrong form fails at its own settings line.
    const SetupPayload& p = project_.payload;
    for (auto [key, value] : {std::pair{"product-code", &p.productCode},
                              std::pair{"revision-code", &p.revisionCode}}) {
      const ProjectLine* line = Setting(key);
      if (!line) {
        throw PackError(std::string(kSettingsFile) + ": no \"" + key +
                        " = {GUID}\" setting (a new one per product or revision)");
      }
      if (!IsBracedGuid(*value)) {
        line->Fail(std::string(key) + " must be a GUID in braces, " +
                   "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, not \"" + *value + "\"");
      }
    }
  }

 private:
  // Returns null when the key never appeared in project.ini.
  const ProjectLine* Setting(const std::string& key) const {
    auto found = seen_.find(key);
    return found == seen_.end() ? nullptr : found->second;
  }

  Project& project_;
  std::vector<ProjectLine> lines_;
  std::vector<ProjectLine> scriptLines_;
  std::map<std::string, const ProjectLine*> seen_;
};

struct ScriptLine {
  ProjectLine source;
  bool commented = false;
  std::string identifier;  // empty: derived
  std::string command;
  std::vector<std::string> parameters;
};

// "[//] [{identifier}] Command | parameter | ...".
ScriptLine ParseScriptLine(const ProjectLine& line, const CodePage& cp) {
  // Leading blanks are skipped. A leading "//" only marks the line as commented, and the rest of
  // the line is still parsed and kept.
  ScriptLine script;
  script.source = line;
  std::string_view rest = line.text;
  auto skipBlanks = [&] {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  skipBlanks();
  if (rest.substr(0, 2) == "//") {
    script.commented = true;
    rest.remove_prefix(2);
    skipBlanks();
  }
  // The identifier runs from "{" to the first "}" with both braces kept, so "{abc} Show | x" gives
  // "{abc}" and leaves " Show | x".
  if (!rest.empty() && rest.front() == '{') {
    const size_t close = rest.find('}');
    if (close == std::string_view::npos) line.Fail("the line identifier lacks its \"}\"");
    script.identifier = DecodeField(rest.substr(0, close + 1), line, cp);
    rest.remove_prefix(close + 1);
  }
  // The first field is the command name and every later field is a parameter.
  std::vector<std::string> fields = SplitFields(rest, '|');
  script.command = DecodeField(fields[0], line, cp);
  if (script.command.empty()) line.Fail("the line has no command name");
  for (size_t i = 1; i < fields.size(); ++i) {
    std::string parameter = DecodeField(fields[i], line, cp);
    // The engine reads these back as "$" in any case; keeping them as "$"
    // makes a re-read project write the same bytes.
    if (SameAscii(parameter, "$WILD_DOLLAR$") || SameAscii(parameter, "$DOLLAR$")) parameter = "$";
    script.parameters.push_back(std::move(parameter));
  }
  return script;
}

// Where a line reference ("main.qms:12", "{identifier}", "#3") points.
class LineIndex {
 public:
  LineIndex(const std::vector<ScriptLine>& lines, const HashedStringList& identifiers,
            const CodePage& cp)
      : identifiers_(identifiers), count_(lines.size()) {
    for (size_t i = 0; i < lines.size(); ++i) {
      const ProjectLine& source = lines[i].source;
      // Keys use 1-based line numbers, so the line with number 11 in main.qms is found as
      // "main.qms:12".
      bySource_.emplace(cp.FromUtf8(source.file) + ":" + std::to_string(source.number + 1), i);
    }
  }

  // The identifiers list was built in script-line order, so its index is the line index. A "#"
  // reference is 0-based, so "#3" is the fourth line, and both "#-1" and "#<count>" fail.
  size_t Resolve(const std::string& reference, const ProjectLine& line) const {
    if (!reference.empty() && reference.front() == '{') {
      const int index = identifiers_.IndexOf(reference);
      if (index < 0) line.Fail("no script line has the identifier " + reference);
      return static_cast<size_t>(index);
    }
    if (!reference.empty() && reference.front() == '#') {
      const int64_t index = DecimalValue(reference.substr(1), line, "a line index");
      if (index < 0 || static_cast<size_t>(index) >= count_) {
        line.Fail("line index " + reference + " is past the script's end");
      }
      return static_cast<size_t>(index);
    }
    auto found = bySource_.find(reference);
    if (found == bySource_.end()) {
      line.Fail("\"" + reference + "\" is not a script line (write <script file>:<line>)");
    }
    return found->second;
  }

 private:
  const HashedStringList& identifiers_;
  size_t count_;
  std::unordered_map<std::string, size_t> bySource_;
};

class ProjectReader {
 public:
  ProjectReader(const fs::path& folder, bool check) : folder_(folder), check_(check) {}

  Project Read() {
    SettingsReader settings(folder_, project_);
    const std::optional<int64_t> totalSize = settings.Read();
    const CodePage& cp = settings.Code();
    SetupPayload& p = project_.payload;

    std::vector<ScriptLine> lines;
    for (size_t i = 0; i < project_.scriptFiles.size(); ++i) {
      // Script names are stored in the code page and are converted back to UTF-8 for the file
      // system. A missing file is reported at its script setting.
      const std::string name = cp.ToUtf8(project_.scriptFiles[i]);
      if (!fs::is_regular_file(folder_ / name)) settings.ScriptSetting(i).Fail("no script " + name);
      for (const ProjectLine& line : ReadProjectLines(folder_ / name, name, false)) {
        lines.push_back(ParseScriptLine(line, cp));
      }
    }
    AssignIdentifiers(lines, cp);
    StringList commands, identifiers, parameters, flags, sourceMap;
    for (const ScriptLine& line : lines) {
      commands.push_back(line.command);
      identifiers.push_back(line.identifier);
      // Each line adds its identifier followed by its parameters. For example, {a} Show|x|y and
      // {b} Hide give "{a}", "x", "y", "{b}".
      parameters.push_back(line.identifier);
      parameters.insert(parameters.end(), line.parameters.begin(), line.parameters.end());
      flags.push_back(line.commented ? "C" : "");
      // Source map entries use the 0-based number, such as "main.qms*11", unlike LineIndex's
      // 1-based keys.
      sourceMap.push_back(cp.FromUtf8(line.source.file) + "*" + std::to_string(line.source.number));
    }
    p.commands = Hashed(std::move(commands), cp);
    p.identifiers = Hashed(std::move(identifiers), cp);
    p.parameters = Hashed(std::move(parameters), cp);
    p.commentFlags = Hashed(std::move(flags), cp);
    p.sourceMap = Hashed(std::move(sourceMap), cp);
    p.matrixTitle = p.productTitle;

    // The index refers to p.identifiers, so that list must not be replaced while the index is in
    // use.
    const LineIndex index(lines, p.identifiers, cp);
    ReadLineTables(lines.size(), index, cp);
    ReadLanguageFiles(lines, index, cp);
    ReadOtherTables(cp);
    ReadSourceMapOverride(lines.size(), cp);
    p.totalSize =
        totalSize ? *totalSize : static_cast<int64_t>(FolderFileSize(folder_ / kDataFolder));
    // The checks run last, so they see the complete payload, including the tables and the total
    // size.
    if (check_) {
      settings.CheckCodes();
      std::vector<ProjectLine> sources;
      for (const ScriptLine& line : lines) sources.push_back(line.source);
      CheckScript(p, sources, Commands(), cp);
    }
    return std::move(project_);
  }

 private:
  void AssignIdentifiers(std::vector<ScriptLine>& lines, const CodePage& cp) {
    std::map<std::string, size_t> occurrences;
    for (ScriptLine& line : lines) {
      // Parts are joined with NUL characters, so ("ab", "c") and ("a", "bc") make different keys.
      std::string key = line.source.file + '\0' + line.command;
      for (const std::string& parameter : line.parameters) key += '\0' + parameter;
      // The count covers every earlier identical line in the same file, including lines with
      // explicit identifiers. Two identical lines therefore derive different identifiers, with
      // occurrences 0 and 1.
      const size_t occurrence = occurrences[key]++;
      if (line.identifier.empty()) {
        line.identifier =
            DeriveLineIdentifier({project_.payload.productCode, cp.FromUtf8(line.source.file),
                                  line.command, &line.parameters, occurrence});
      }
    }
    // The engine finds a line's parameters by its identifier, ignoring case:
    // two lines with one identifier would share the first one's parameters.
    std::unordered_map<std::string, const ScriptLine*> seen;
    for (const ScriptLine& line : lines) {
      // Explicit and derived identifiers are compared together after upper-casing in the code
      // page.
      auto [other, fresh] = seen.emplace(UpperCase(line.identifier, cp), &line);
      if (!fresh) {
        line.source.Fail("identifier " + line.identifier + " is already used by " +
                         other->second->source.file + ":" +
                         std::to_string(other->second->source.number + 1));
      }
    }
  }

  // The translation tables and the engine messages: not payload sections,
  // but package files the builder writes.
  void ReadLanguageFiles(const std::vector<ScriptLine>& lines, const LineIndex& index,
                         const CodePage& cp) {
    std::vector<TranslatableLine> translatable;
    for (const ScriptLine& line : lines) {
      // The pointers refer into lines, which outlives the ReadTranslations call.
      translatable.push_back({line.identifier, line.command, &line.parameters});
    }
    TranslationInput input;
    input.lines = &translatable;
    input.resolve = [&index](const std::string& reference, const ProjectLine& at) {
      return index.Resolve(reference, at);
    };
    input.title = project_.payload.productTitle;
    input.defaultLanguage = project_.payload.defaultLanguage;
    input.cp = &cp;
    project_.supportFiles = ReadTranslations(folder_, input);

    for (const ProjectLine& line :
         ReadProjectLines(folder_ / kEngineMessagesFile, kEngineMessagesFile, true)) {
      // Each line is decoded and ended with CR LF, which gives the layout that
      // Project::engineMessages describes.
      project_.engineMessages += DecodeField(line.text, line, cp) + "\r\n";
    }
  }

  // Sections 15 and 22 point at script lines.
  void ReadLineTables(size_t lineCount, const LineIndex& index, const CodePage& cp) {
    SetupPayload& p = project_.payload;
    // One entry per script line: lines that are not named stay empty, and if a line is named twice
    // the later value wins.
    StringList folders(lineCount);
    std::vector<ProjectLine> sources;
    std::vector<KeyValue> pairs = ReadPairs(folder_, kMediaFoldersFile, cp, &sources);
    for (size_t i = 0; i < pairs.size(); ++i) {
      folders[index.Resolve(pairs[i].key, sources[i])] = pairs[i].value;
    }
    p.mediaFolders = Hashed(std::move(folders), cp);

    pairs = ReadPairs(folder_, kCommandHeadersFile, cp, &sources);
    for (size_t i = 0; i < pairs.size(); ++i) {
      p.commandHeaders.push_back(pairs[i].key);
      // Each header becomes its name followed by the resolved line index written in decimal.
      p.commandHeaders.push_back(std::to_string(index.Resolve(pairs[i].value, sources[i])));
    }
  }

  void ReadOtherTables(const CodePage& cp) {
    SetupPayload& p = project_.payload;
    p.compilerVariables = Flatten(ReadPairs(folder_, kVariablesFile, cp));
    for (const ProjectLine& line :
         ReadProjectLines(folder_ / kPluginCommandsFile, kPluginCommandsFile, true)) {
      p.pluginCommands.push_back(DecodeField(line.text, line, cp));
    }
    for (const KeyValue& pair : ReadPairs(folder_, kMediaPasswordsFile, cp)) {
      p.mediaPasswords.push_back(pair.key);
      // The password is stored as ScramblePassword returns it, not as written in the file.
      p.mediaPasswords.push_back(ScramblePassword(pair.value));
    }
    p.componentSizes = Flatten(ReadPairs(folder_, kComponentSizesFile, cp));
    for (const ProjectLine& line :
         ReadProjectLines(folder_ / kMediaFilesFile, kMediaFilesFile, true)) {
      std::vector<std::string> fields = SplitFields(line.text, '|');
      // A line needs exactly three "|" fields, and all three are appended in order.
      if (fields.size() != 3)
        line.Fail("expected \"block | folder\\file | block\\group\\folder\\\"");
      for (const std::string& field : fields) p.mediaFiles.push_back(DecodeField(field, line, cp));
    }
    ReadNativeFiles(cp);
  }

  // "[group]" lines open a group; "archive path = target folder" lines follow.
  void ReadNativeFiles(const CodePage& cp) {
    StringList& entries = project_.payload.nativeFiles;
    bool inGroup = false;
    for (const ProjectLine& line :
         ReadProjectLines(folder_ / kNativeFilesFile, kNativeFilesFile, true)) {
      std::string_view text = Trimmed(line.text);
      // A group line adds its name and then "NEWHEADER". For example, "[Fonts]" followed by "a.ttf
      // = fonts" gives "Fonts", "NEWHEADER", "a.ttf", "fonts".
      if (text.front() == '[' && text.back() == ']' && text.size() >= 2) {
        entries.push_back(DecodeField(text.substr(1, text.size() - 2), line, cp));
        entries.push_back("NEWHEADER");
        inGroup = true;
        continue;
      }
      if (!inGroup) line.Fail("a file line before the first \"[group]\" line");
      KeyValue pair = SplitKeyValue(line, cp);
      entries.push_back(pair.key);
      entries.push_back(pair.value);
    }
  }

  // A source map that cannot be rebuilt from the script files (a payload
  // explained from elsewhere) is given entry by entry.
  void ReadSourceMapOverride(size_t lineCount, const CodePage& cp) {
    std::vector<ProjectLine> lines =
        ReadProjectLines(folder_ / kSourceMapFile, kSourceMapFile, true);
    // A missing or empty file keeps the map built from the script lines.
    if (lines.empty()) return;
    // The count must match exactly, and a mismatch is reported at the file's last line.
    if (lines.size() != lineCount) {
      lines.back().Fail("the source map needs one entry per script line (" +
                        std::to_string(lineCount) + ")");
    }
    StringList entries;
    for (const ProjectLine& line : lines) entries.push_back(DecodeField(line.text, line, cp));
    project_.payload.sourceMap = Hashed(std::move(entries), cp);
  }

  // Only spaces and tabs are trimmed.
  static std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
  }

  fs::path folder_;
  bool check_;
  Project project_;
};

}  // namespace

Project ReadProject(const fs::path& folder, bool check) {
  return ProjectReader(folder, check).Read();
}

uint64_t FolderFileSize(const fs::path& folder) {
  std::error_code error;
  // The error_code form makes a missing folder, or one that cannot be checked, count as 0 rather
  // than fail.
  if (!fs::is_directory(folder, error)) return 0;
  uint64_t total = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // Only regular files add to the total, and subfolders are entered recursively.
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

std::string OutputBaseName(const std::string& outputName) {
  // The name is cut at the last dot unless that dot is the first character. "my.setup.exe" gives
  // "my.setup", while ".hidden" and "setup" stay as they are.
  const size_t dot = outputName.rfind('.');
  return dot == std::string::npos || dot == 0 ? outputName : outputName.substr(0, dot);
}

}  // namespace qm::pack
