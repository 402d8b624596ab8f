// The Windows Installer properties a script sets: the command header of a
// line, the run's property list and the rows waiting for the package
// database's Property table.
#ifndef QUILLMARK_ENGINES_INSTALL_PROPERTIES_H
#define QUILLMARK_ENGINES_INSTALL_PROPERTIES_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class Engine;

// The header the package pairs with line `line` (0-based), or nothing.
std::optional<std::string> LookUpCommandHeader(const Engine& engine, size_t line);
// As LookUpCommandHeader; a line without a header is a script error.
std::string FindCommandHeader(const Engine& engine, size_t line);

// A row for the package database's Property table (line breaks kept as
// "$NEWLINE$").
void SetDatabaseProperty(Engine& engine, std::string_view name, std::string_view value);
// A database row that is also kept in the run's property list.
void SetActionProperty(Engine& engine, std::string_view name, std::string_view value);

// Every line with a header starts with its action property "A<header>" =
// "FALSE", so that a package whose script never runs an action still gets
// a row for each.
void InitialiseActionProperties(Engine& engine);

}  // namespace qm

#endif
