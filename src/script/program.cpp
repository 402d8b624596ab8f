/*
 * Answers per-line questions about the script by indexing the payload's parallel lists, finds
 * positional parameters in the registered parameter blocks, expands build-time settings, and
 * resolves labels to line indices. Entry maps an out-of-range line to a shared empty string, so
 * the per-line accessors return empty text rather than throwing. BuildLabelIndex reads each
 * label's name as parameter 1 of its line, so parameter blocks must be added before it runs, and
 * FindLabel relies on it having run.
 */
#include "script/program.h"

#include "script/script_error.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {

Program::Program(const SetupPayload& payload, const CodePage& cp) : payload_(&payload), cp_(&cp) {}

const std::string& Program::Entry(const HashedStringList& list, size_t line) const {
  // Function-local static, so the returned reference stays valid after the call.
  static const std::string kEmpty;
  return line < list.Count() ? list[line] : kEmpty;
}

const std::string& Program::Command(size_t line) const { return Entry(payload_->commands, line); }

const std::string& Program::Identifier(size_t line) const {
  return Entry(payload_->identifiers, line);
}

bool Program::IsCommented(size_t line) const {
  return Entry(payload_->commentFlags, line) == "C";
}

const std::string& Program::MediaFolder(size_t line) const {
  return Entry(payload_->mediaFolders, line);
}

std::string Program::GetParameter(std::string_view identifier, int n) const {
  for (const HashedStringList* block : blocks_) {
    int at = block->IndexOf(identifier);
    if (at < 0) continue;
    // The first block holding the identifier decides: at 10 and n 2 give entry 12, and a block of
    // 12 entries throws instead of searching the next block.
    size_t wanted = static_cast<size_t>(at) + static_cast<size_t>(n);
    if (n < 0 || wanted >= block->Count()) {
      throw ScriptError("Parameter " + std::to_string(n) + " of line " + std::string(identifier) +
                        " lies beyond the end of the script's parameters");
    }
    return (*block)[wanted];
  }
  return std::string();
}

std::string Program::ExpandSettings(std::string_view text) const {
  std::string input(text);
  for (int round = 0; round < kMaxSettingRounds; ++round) {
    if (input.find('#') == std::string::npos) return input;
    std::string result = input;
    const StringList& settings = payload_->compilerVariables;
    // The list alternates name and value; a trailing name without a value is ignored. Settings are
    // replaced in list order within one round, so with A = "#B#" listed before B = "x", "#A#"
    // becomes "x" in a single round.
    for (size_t i = 0; i + 1 < settings.size(); i += 2) {
      result = ReplaceText(result, "#" + settings[i] + "#", settings[i + 1], *cp_);
    }
    // A literal '#' that matches no setting leaves the text unchanged, which ends the loop after
    // one round.
    if (result.find('#') == std::string::npos || result == input) return result;
    input = std::move(result);
  }
  return input;
}

bool Program::SettingIs(std::string_view reference, std::string_view word) const {
  return SameText(ExpandSettings(reference), word, *cp_);
}

void Program::BuildLabelIndex() {
  labelIndex_.clear();
  for (size_t line = 0; line < LineCount(); ++line) {
    if (Command(line) != "Label") continue;
    // Names are stored upper-cased; with duplicate labels, FindLabel returns the earliest line.
    labelIndex_.push_back({UpperCase(GetParameter(Identifier(line), 1), *cp_), line});
  }
}

size_t Program::FindLabel(std::string_view name) const {
  std::string upper = UpperCase(name, *cp_);
  for (const Label& label : labelIndex_) {
    if (SameText(label.name, upper, *cp_)) return label.line;
  }
  throw ScriptError("Label not found: " + std::string(name));
}

std::string Program::SourceFile(size_t line) const {
  const std::string& location = Entry(payload_->sourceMap, line);
  // An entry reads "path*number"; no star gives "" here and 0 from SourceLine, and a number that
  // does not parse also gives 0.
  size_t star = location.find('*');
  if (star == std::string::npos) return std::string();
  return ExtractBaseName(location.substr(0, star));
}

int Program::SourceLine(size_t line) const {
  const std::string& location = Entry(payload_->sourceMap, line);
  size_t star = location.find('*');
  if (star == std::string::npos) return 0;
  auto number = ParseInt32(location.substr(star + 1));
  return number ? *number : 0;
}

}  // namespace qm
