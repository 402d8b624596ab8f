/*
 * Checks a script before it is packed, throwing at the first problem. CheckScript builds a Program
 * with its parameter block and first reports any uncommented command that is neither built in nor
 * a declared plug-in, using NearestCommand for a hint. It then runs the engine's CheckProgram and
 * maps a failed line back to its project line through sources. IsBracedGuid tests the braced
 * hexadecimal form.
 */
#include "script_check.h"

#include <algorithm>
#include <limits>

#include "pack_error.h"
#include "run/compile_check.h"
#include "script/program.h"
#include "text/text.h"

namespace qm::pack {
namespace {

// The words of a command name, in upper case: "Copy/Move Local Files" has
// four.
std::vector<std::string> Words(std::string_view name, const CodePage& cp) {
  std::vector<std::string> words;
  std::string word;
  for (char c : name) {
    // Space, slash, hyphen and underscore separate words, and runs of them give no empty words.
    if (c == ' ' || c == '/' || c == '-' || c == '_') {
      if (!word.empty()) words.push_back(UpperCase(word, cp));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(UpperCase(word, cp));
  return words;
}

// Single-row Levenshtein distance: diagonal carries the previous row's value at j-1. "IF" against
// "IFF" gives 1.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool IsKnown(const std::string& command, const CommandRegistry& commands,
             const StringList& pluginCommands, const CodePage& cp) {
  return commands.Find(command) || IndexOfText(pluginCommands, command, cp) >= 0;
}

std::string Quoted(std::string_view command) { return "\"" + std::string(command) + "\""; }

}  // namespace

bool IsBracedGuid(std::string_view text) {
  static constexpr std::string_view kForm = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  if (text.size() != kForm.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Each "X" position needs a hexadecimal digit; every other position must match the form
    // exactly.
    const bool ok = kForm[i] == 'X' ? DigitValue(text[i], 16) >= 0 : text[i] == kForm[i];
    if (!ok) return false;
  }
  return true;
}

std::string NearestCommand(std::string_view name, const CommandRegistry& commands,
                           const StringList& pluginCommands, const CodePage& cp) {
  const std::vector<std::string> words = Words(name, cp);
  const std::string upper = UpperCase(name, cp);
  std::string best;
  // Starting at the maximum ensures the first non-empty candidate is taken.
  size_t bestMissing = std::numeric_limits<size_t>::max();
  size_t bestDistance = std::numeric_limits<size_t>::max();
  auto consider = [&](std::string_view candidate) {
    if (candidate.empty()) return;
    const std::vector<std::string> own = Words(candidate, cp);
    size_t missing = 0;
    for (const std::string& word : words) {
      if (std::find(own.begin(), own.end(), word) == own.end()) ++missing;
    }
    const size_t distance = EditDistance(upper, UpperCase(candidate, cp));
    // missing counts the name's words that the candidate lacks. Fewer missing wins, and ties go to
    // the smaller distance. For remaining ties the earlier candidate stays, so built-ins come
    // before plug-ins. "Copy Files" against "Copy/Move Local Files" misses 0 words.
    if (missing < bestMissing || (missing == bestMissing && distance < bestDistance)) {
      best = candidate;
      bestMissing = missing;
      bestDistance = distance;
    }
  };
  for (const CommandInfo& row : commands.Commands()) consider(row.name);
  for (const std::string& plugin : pluginCommands) consider(plugin);
  return best;
}

void CheckScript(const SetupPayload& payload, const std::vector<ProjectLine>& sources,
                 const CommandRegistry& commands, const CodePage& cp) {
  Program program(payload, cp);
  // The parameter block is added before any check runs.
  program.AddParameterBlock(payload.parameters);
  // Unknown names first: the engine's check passes over them, and a
  // misspelled "If" or "End" would otherwise be reported as the block
  // structure's fault.
  for (size_t i = 0; i < program.LineCount(); ++i) {
    const std::string& command = program.Command(i);
    if (program.IsCommented(i) || IsKnown(command, commands, payload.pluginCommands, cp)) continue;
    std::string message = Quoted(command) + ": no such command";
    const std::string hint = NearestCommand(command, commands, payload.pluginCommands, cp);
    if (!hint.empty()) message += " (did you mean " + Quoted(hint) + "?)";
    message += "; a plug-in's commands are declared in plugin-commands.txt";
    // Fail throws, so only the first unknown command is reported; sources is indexed by script
    // line.
    sources.at(i).Fail(message);
  }
  const CheckResult result = CheckProgram(program, commands, cp);
  if (result.ok) return;
  if (result.failedLine) {
    const size_t line = *result.failedLine;
    sources.at(line).Fail(Quoted(program.Command(line)) + ": " + result.reason);
  }
  // A failure without a line is reported against the last source file's name, or "the script" when
  // there are no sources.
  const std::string file = sources.empty() ? std::string("the script") : sources.back().file;
  throw PackError(file + ": " + result.reason);
}

}  // namespace qm::pack
