#include "commands_page.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "text/text.h"

namespace qm {
namespace {

constexpr const char* kIntroduction = R"(# Commands

Every command the engine knows, made from its command registry (`src/run/command_registry.cpp`).
Do not edit this page: change the registry's rows and run `ninja -C build commands-page`, which
writes it again; a test fails while the page and the registry differ.

A script line names its command exactly (letter case counts) and gives its parameters by
position (`docs/package-source.md`). A line reads its parameters from its identifier on: write
every parameter up to the last one the command reads, empty ones included.

Treatment of a parameter, as the command reads it:

| Word | The command reads |
|---|---|
| `raw` | the text as written, nothing expanded |
| `text` | the text with `$NAME$` references expanded |
| `path` | expanded, then every doubled backslash made single (a leading `\\` stays) |
| `translated` | translated into the run's language (`docs/package-source.md`, *Languages*), then expanded |
| `flag` | true when the expanded text is `TRUE` (any case) or `-1`, false otherwise |
| `int` | a whole number; a text that is none is a runtime error |
| `var` | the name of a variable, with or without its `$` signs |
| `a\|b` | the two halves of one parameter split at its first `\|` |

Status: **runs** (this engine carries it out); **not built** (not carried out yet) and
**unsupported** (never will be): a line of either does nothing, sets `LASTERROR` and is written
to the trace log and the sandbox's journal (`docs/script-language.md`).

An install action is collected when its line runs and carried out by "Apply Changes", by Windows
Installer or by the native engine; the native engine logs the inverse of each change it makes
(the *undo* below) so that removal and rollback can take it back.
)";

std::string Numbers(const ParameterNumbers& numbers) {
  std::string text;
  for (int n : numbers.All()) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

const char* StatusWord(Support status) {
  switch (status) {
    case Support::kBuilt:
      return "runs";
    case Support::kPending:
      return "not built";
    case Support::kUnsupported:
      return "unsupported";
  }
  return "";
}

const char* BlockWords(BlockRole role) {
  switch (role) {
    case BlockRole::kOpensIf:
      return "opens a block that \"End\" closes";
    case BlockRole::kOpensWizard:
      return "opens a wizard loop that \"End\" closes (only dialogs inside)";
    case BlockRole::kBranch:
      return "a branch inside an \"If\" block";
    case BlockRole::kClosesIf:
      return "closes an \"If\" block or a wizard loop";
    case BlockRole::kOpensWhile:
      return "opens a loop that \"Wend\" closes";
    case BlockRole::kClosesWhile:
      return "closes a \"While\" loop";
    case BlockRole::kOpensRepeat:
      return "opens a loop that \"Until\" closes";
    case BlockRole::kClosesRepeat:
      return "closes a \"Repeat\" loop";
    case BlockRole::kOpensForEach:
      return "opens a loop that \"Next\" closes";
    case BlockRole::kClosesForEach:
      return "closes a \"For Each\" loop";
    case BlockRole::kLoopJump:
      return "only inside a loop";
    case BlockRole::kNone:
      return nullptr;
  }
  return nullptr;
}

// A table cell: the separator escaped.
std::string Cell(std::string_view text) { return ReplaceAll(text, "|", "\\|"); }

// "Copy/Move Local Files" -> "copymove-local-files", as a page anchor.
std::string Anchor(std::string_view name) {
  std::string anchor;
  for (char c : name) {
    if (c == ' ') {
      anchor += '-';
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return anchor;
}

std::string InstallWords(const CommandInfo& row, const CommandRegistry& commands) {
  if (!row.install.action) return "no";
  std::string text = "yes";
  if (row.install.Changes().empty()) return text + "; not undone: " + std::string(row.install.notUndone);
  std::string undo;
  for (NativeChange change : row.install.Changes()) {
    const UndoPartner& partner = commands.Undo(change);
    undo += (undo.empty() ? "" : ", ") + std::string(partner.changeName) + " undone by " +
            std::string(partner.inverse);
  }
  return text + "; " + undo;
}

void Summary(std::string& page, const std::vector<const CommandInfo*>& rows) {
  page += "\n## All commands\n\n";
  page += "| Command | Status | Results | Install action |\n|---|---|---|---|\n";
  for (const CommandInfo* row : rows) {
    page += "| [" + Cell(row->name) + "](#" + Anchor(row->name) + ") | " + StatusWord(row->Status()) +
            " | " + Numbers(row->results) + " | " + (row->install.action ? "yes" : "") + " |\n";
  }
}

void Details(std::string& page, const CommandInfo& row, const CommandRegistry& commands) {
  page += "\n### " + std::string(row.name) + "\n\n";
  page += "- Status: " + std::string(StatusWord(row.Status())) + "\n";
  page += "- Parameters: " +
          (row.parameters.empty() ? std::string("none read") : "`" + std::string(row.parameters) + "`") +
          "\n";
  if (!row.results.Empty()) page += "- Result variables: " + Numbers(row.results) + "\n";
  if (!row.required.Empty()) page += "- Required (not empty): " + Numbers(row.required) + "\n";
  if (row.check) page += "- The compilation check has a rule of its own for it\n";
  if (!row.translated.Empty()) {
    page += "- Translated, in slot order: " + Numbers(row.translated) + "\n";
  }
  if (const char* block = BlockWords(row.block)) page += "- Block: " + std::string(block) + "\n";
  page += "- Install action: " + InstallWords(row, commands) + "\n";
  if (row.install.action && (row.install.estimate != 0 || !row.install.estimateNote.empty())) {
    page += "- Progress weight: " +
            (row.install.estimateNote.empty() ? std::to_string(row.install.estimate)
                                              : std::string(row.install.estimateNote)) +
            "\n";
  }
  if (row.redirectionOff) {
    page += "- In 64-bit mode it runs with the file-system redirection off\n";
  }
}

}  // namespace

std::string CommandsPage(const CommandRegistry& commands) {
  std::vector<const CommandInfo*> rows;
  for (const CommandInfo& row : commands.Commands()) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](const CommandInfo* a, const CommandInfo* b) {
    // Command names are ASCII: every code page folds them alike.
    const CodePage& cp = CodePage::Windows1252();
    return UpperCase(a->name, cp) < UpperCase(b->name, cp);
  });
  std::string page = kIntroduction;
  Summary(page, rows);
  page += "\n## Each command\n";
  for (const CommandInfo* row : rows) Details(page, *row, commands);
  return page;
}

}  // namespace qm
