/*
 * Turns script lines into Windows Installer properties. The package's commandHeaders list pairs
 * each header with a line index and is scanned linearly per lookup. SetActionProperty queues a
 * database row and also appends name and value to runProperties. When InitialiseActionProperties
 * runs before the actions, its "FALSE" rows precede any "TRUE" row an action appends for the same
 * name.
 */
#include "engines/install_properties.h"

#include "engines/install_run_state.h"
#include "script/engine.h"
#include "script/script_error.h"

namespace qm {

std::optional<std::string> LookUpCommandHeader(const Engine& engine, size_t line) {
  // Pairs (header, line index): only the index entries are searched, so that
  // a header that reads like a line number is never taken for one.
  const StringList& pairs = engine.payload.commandHeaders;
  const std::string index = std::to_string(line);
  // i starts at 1 and steps by 2; the first match wins, and a trailing unpaired entry is never
  // compared.
  for (size_t i = 1; i < pairs.size(); i += 2) {
    if (pairs[i] == index) return pairs[i - 1];
  }
  return std::nullopt;
}

std::string FindCommandHeader(const Engine& engine, size_t line) {
  if (auto header = LookUpCommandHeader(engine, line)) return *header;
  throw ScriptError("Unable to obtain command headers. Please rebuild your project.");
}

void SetDatabaseProperty(Engine& engine, std::string_view name, std::string_view value) {
  engine.installRun.pendingPropertyNames.emplace_back(name);
  engine.installRun.pendingPropertyValues.push_back(NewlinesToMarkers(value));
}

void SetActionProperty(Engine& engine, std::string_view name, std::string_view value) {
  SetDatabaseProperty(engine, name, value);
  engine.installRun.runProperties.emplace_back(name);
  engine.installRun.runProperties.push_back(NewlinesToMarkers(value));
}

void InitialiseActionProperties(Engine& engine) {
  // Walks every script line; a line without a header adds no row, and none throws.
  for (size_t line = 0; line < engine.program.LineCount(); ++line) {
    if (auto header = LookUpCommandHeader(engine, line)) {
      SetActionProperty(engine, "A" + *header, "FALSE");
    }
  }
}

}  // namespace qm
