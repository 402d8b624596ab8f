#include "commands/selections_file.h"

#include "engine.h"
#include "script/script_error.h"
#include "text/text.h"

namespace qm {
namespace {

constexpr std::string_view kSeparator = "$";
constexpr std::string_view kLoadTag = "LoadComponents";
constexpr const char* kBitnessMarker = "ZELK64WOW";
constexpr const char* kFolderVariables[] = {"TARGETDIR", "ALLUSERS", "STARTMENU"};
constexpr const char* kMarkerVariables[] = {"OVERRIDECACHE", "NATIVE_ENGINE"};
constexpr int kListSections = 6;

// A value on one line: line breaks become the marker that expansion turns
// back into CR LF, so that no value can shift the sections of the file.
std::string OneLine(std::string_view value) {
  return ReplaceAll(NewlinesToMarkers(value), "\n", "$NEWLINE$", false);
}

class LineWriter {
 public:
  void Line(std::string_view text) {
    bytes_ += text;
    bytes_ += "\r\n";
  }
  void Lines(const StringList& lines) {
    for (const std::string& line : lines) Line(line);
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

void WritePersistedAndMarkers(Engine& engine, LineWriter& out) {
  VariableStore& v = engine.variables;
  for (const std::string& name : engine.run.persistedVariables) {
    out.Line(name);
    out.Line(OneLine(v.GetVariable(name)));
  }
  out.Line(kBitnessMarker);
  out.Line(engine.run.platformWord);
  for (const char* name : kMarkerVariables) {
    out.Line(name);
    out.Line(OneLine(v.GetVariable(name)));
  }
}

void WriteFile(Engine& engine, const std::string& path, const std::string& bytes) {
  if (!platform::WriteWholeFile(engine.Files(), path, bytes)) {
    throw ScriptError("Cannot create file \"" + path + "\"");
  }
}

// The file's lines, or nothing when it does not exist.
std::optional<StringList> ReadLines(Engine& engine, const std::string& path) {
  if (!platform::FileExists(engine.Files(), path)) return std::nullopt;
  auto bytes = platform::ReadWholeFile(engine.Files(), path);
  if (!bytes) throw ScriptError("Cannot open file \"" + path + "\"");
  return TextLines(*bytes);
}

struct SavedSections {
  StringList lists[kListSections];  // names, states, deleted, hidden, locked, sizes
  size_t tail = 0;                  // index of the first tail line
};

SavedSections SplitSections(const StringList& lines) {
  SavedSections saved;
  size_t section = 0;
  size_t i = 0;
  for (; i < lines.size() && section < kListSections; ++i) {
    if (lines[i] == kSeparator) {
      ++section;
    } else {
      saved.lists[section].push_back(lines[i]);
    }
  }
  saved.tail = i;
  return saved;
}

void ReadTail(Engine& engine, const StringList& lines, size_t at) {
  VariableStore& v = engine.variables;
  auto next = [&](std::string& line) {
    if (at >= lines.size()) return false;
    line = lines[at++];
    return true;
  };
  std::string line;
  for (const char* name : kFolderVariables) {
    if (!next(line)) return;
    v.DefineVariable(name, line, kLoadTag);
  }
  if (!next(line)) return;  // the data-folder line is the installer cache's
  std::string name, value;
  while (next(name)) {
    value.clear();
    next(value);
    if (name != kBitnessMarker) {
      engine.run.persistedVariables.push_back(name);
      v.DefineVariable(name, value, kLoadTag);
      continue;
    }
    engine.run.platformWord = value;
    // The marker variables follow; they are set but not persisted.
    for (int pair = 0; pair < 2 && next(name); ++pair) {
      value.clear();
      next(value);
      v.DefineVariable(name, value, kLoadTag);
    }
  }
}

void Append(StringList& to, const StringList& from) { to.insert(to.end(), from.begin(), from.end()); }

void Merge(ComponentTable& table, const SavedSections& saved) {
  const StringList& names = saved.lists[0];
  const StringList& states = saved.lists[1];
  for (size_t i = 0; i < names.size() && i < states.size(); ++i) {
    for (size_t j = 0; j < table.names.size(); ++j) {
      if (!SameText(table.names[j], names[i])) continue;
      if (table.states.size() <= j) table.states.resize(j + 1);
      table.states[j] = states[i];
    }
  }
  table.deleted = saved.lists[2];
  table.hidden = saved.lists[3];
  table.locked = saved.lists[4];
}

}  // namespace

void WriteSelectionsFile(Engine& engine, const std::string& path,
                         const std::string& dataFolderLine) {
  const ComponentTable& table = engine.components;
  LineWriter out;
  out.Lines(table.names);
  out.Line(kSeparator);
  for (size_t i = 0; i < table.names.size(); ++i) out.Line(table.StateAt(i));
  out.Line(kSeparator);
  for (const StringList* list : {&table.deleted, &table.hidden, &table.locked,
                                 static_cast<const StringList*>(&table.sizes)}) {
    out.Lines(*list);
    out.Line(kSeparator);
  }
  for (const char* name : kFolderVariables) out.Line(OneLine(engine.variables.GetVariable(name)));
  out.Line(dataFolderLine);
  WritePersistedAndMarkers(engine, out);
  WriteFile(engine, path, out.Bytes());
}

bool RewriteSelectionVariables(Engine& engine, const std::string& path) {
  std::optional<StringList> lines;
  try {
    lines = ReadLines(engine, path);
  } catch (const ScriptError&) {
    return false;
  }
  if (!lines) return false;
  LineWriter out;
  size_t separators = 0, i = 0;
  for (; i < lines->size() && separators < kListSections; ++i) {
    out.Line((*lines)[i]);
    if ((*lines)[i] == kSeparator) ++separators;
  }
  for (int kept = 0; kept < 4 && i < lines->size(); ++kept, ++i) out.Line((*lines)[i]);
  WritePersistedAndMarkers(engine, out);
  // Written beside the old file first, so a failure leaves the old one whole.
  platform::FileSystem& fs = engine.Files();
  const std::string fresh = path + ".dat";
  if (!platform::WriteWholeFile(fs, fresh, out.Bytes())) return false;
  if (!fs.DeleteFile(path)) {
    fs.DeleteFile(fresh);
    return false;
  }
  // Should the rename fail, the new file keeps the data under its own name.
  return fs.MoveFile(fresh, path);
}

bool ReadSelectionsFile(Engine& engine, const std::string& path, SelectionsReadMode mode,
                        bool discardSizes) {
  std::optional<StringList> lines = ReadLines(engine, path);
  if (!lines) return false;
  const SavedSections saved = SplitSections(*lines);
  ComponentTable& table = engine.components;
  if (mode == SelectionsReadMode::kReplace) {
    StringList* own[] = {&table.names, &table.states, &table.deleted, &table.hidden, &table.locked,
                         &table.sizes};
    for (int section = 0; section < kListSections; ++section) {
      if (section == 5 && discardSizes) continue;
      Append(*own[section], saved.lists[section]);
    }
  }
  ReadTail(engine, *lines, saved.tail);
  if (mode == SelectionsReadMode::kMerge) Merge(table, saved);
  return true;
}

}  // namespace qm
