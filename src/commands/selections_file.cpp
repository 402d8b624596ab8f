/*
 * Writes the run's component table, folder choices and persisted variables as CR LF lines in the
 * layout ParseSelections reads, and reads such a file back into the table and the variable store.
 * A rewrite keeps the first six sections and four tail lines of an existing file and replaces
 * everything after them, writing through a .dat file beside it. A read error on an existing file
 * becomes a ScriptError, while a missing file only yields false.
 */
#include "commands/selections_file.h"

#include "commands/component_table.h"
#include "script/engine.h"
#include "script/script_error.h"
#include "text/text.h"

namespace qm {
namespace {

using namespace selections;

constexpr std::string_view kLoadTag = "LoadComponents";
constexpr size_t kKeptTailLines = 4;  // the folders and the data-folder line

// A value on one line: line breaks become the marker that expansion turns
// back into CR LF, so that no value can shift the sections of the file.
std::string OneLine(std::string_view value) {
  return ReplaceAll(NewlinesToMarkers(value), "\n", "$NEWLINE$");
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
  for (const std::string& name : engine.run.choices.persistedVariables) {
    out.Line(name);
    out.Line(OneLine(v.GetVariable(name)));
  }
  out.Line(kBitnessMarker);
  out.Line(engine.run.choices.platformWord);
  // The marker pairs follow kBitnessMarker, and the parser reads up to two pairs after it as not
  // persisted, so this order must hold.
  for (const char* name : kMarkerVariables) {
    out.Line(name);
    out.Line(OneLine(v.GetVariable(name)));
  }
}

// The file's bytes, or nothing when it does not exist.
std::optional<std::string> ReadBytes(Engine& engine, const std::string& path) {
  if (!platform::FileExists(engine.FileSystem(), path)) return std::nullopt;
  auto bytes = platform::ReadWholeFile(engine.FileSystem(), path);
  if (!bytes) throw ScriptError("Cannot open file \"" + path + "\"");
  return bytes;
}

void Append(StringList& to, const StringList& from) {
  to.insert(to.end(), from.begin(), from.end());
}

void Merge(ComponentTable& table, const SavedSelections& saved) {
  for (size_t i = 0; i < saved.names.size() && i < saved.states.size(); ++i) {
    for (size_t j = 0; j < table.names.size(); ++j) {
      if (!SameText(table.names[j], saved.names[i], table.Codes())) continue;
      if (table.states.size() <= j) table.states.resize(j + 1);
      // Every component of the same name, compared without case, takes the state, and states grows
      // to reach it. Saved pairs beyond the shorter of names and states are ignored.
      table.states[j] = saved.states[i];
    }
  }
  table.deleted = saved.deleted;
  table.hidden = saved.hidden;
  table.locked = saved.locked;
}

void ApplyVariables(Engine& engine, const SavedSelections& saved) {
  VariableStore& v = engine.variables;
  for (size_t i = 0; i < saved.folders.size(); ++i) {
    // The parser stores at most as many folders as kFolderVariables holds, so this index stays in
    // range.
    v.DefineVariable(kFolderVariables[i], saved.folders[i], kLoadTag);
  }
  for (const SavedSelections::Variable& variable : saved.variables) {
    if (variable.persisted) engine.run.choices.persistedVariables.push_back(variable.name);
    v.DefineVariable(variable.name, variable.value, kLoadTag);
  }
  if (saved.platformWord) engine.run.choices.platformWord = *saved.platformWord;
}

}  // namespace

void WriteSelectionsFile(Engine& engine, const std::string& path,
                         const std::string& dataFolderLine) {
  const ComponentTable& table = engine.components;
  LineWriter out;
  out.Lines(table.names);
  out.Line(kSeparator);
  // One state per name keeps the two sections the same length.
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
  if (!platform::WriteWholeFile(engine.FileSystem(), path, out.Bytes())) {
    throw ScriptError("Cannot create file \"" + path + "\"");
  }
}

bool RewriteSelectionVariables(Engine& engine, const std::string& path) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadBytes(engine, path);
  } catch (const ScriptError&) {
    return false;
  }
  if (!bytes) return false;
  const StringList lines = TextLines(*bytes);
  LineWriter out;
  size_t separators = 0, i = 0;
  // Copies lines up to and including the sixth separator; a file with fewer separators is copied
  // whole.
  for (; i < lines.size() && separators < kListSections; ++i) {
    out.Line(lines[i]);
    if (lines[i] == kSeparator) ++separators;
  }
  // Then come the three folder lines and the data-folder line, or fewer if the file ends.
  for (size_t kept = 0; kept < kKeptTailLines && i < lines.size(); ++kept, ++i) out.Line(lines[i]);
  WritePersistedAndMarkers(engine, out);
  // Written beside the old file first, so a failure leaves the old one whole.
  platform::FileSystem& fs = engine.FileSystem();
  // For sel.ini the new file is sel.ini.dat.
  const std::string fresh = path + ".dat";
  if (!platform::WriteWholeFile(fs, fresh, out.Bytes())) return false;
  if (!fs.DeleteFile(path)) {
    // The old file is still in place, so the fresh copy is removed.
    fs.DeleteFile(fresh);
    return false;
  }
  // Should the rename fail, the new file keeps the data under its own name.
  return fs.MoveFile(fresh, path).Ok();
}

bool ReadSelectionsFile(Engine& engine, const std::string& path, SelectionsReadMode mode,
                        bool discardSizes) {
  // Unlike the rewrite, a read failure here propagates as a ScriptError.
  std::optional<std::string> bytes = ReadBytes(engine, path);
  if (!bytes) return false;
  const SavedSelections saved = ParseSelections(*bytes);
  ComponentTable& table = engine.components;
  if (mode == SelectionsReadMode::kReplace) {
    Append(table.names, saved.names);
    Append(table.states, saved.states);
    Append(table.deleted, saved.deleted);
    Append(table.hidden, saved.hidden);
    Append(table.locked, saved.locked);
    if (!discardSizes) Append(table.sizes, saved.sizes);
  }
  ApplyVariables(engine, saved);
  if (mode == SelectionsReadMode::kMerge) Merge(table, saved);
  return true;
}

}  // namespace qm
