/*
 * Turns chosen journal events into "quillmark: " lines for a terminal and decides whether those
 * lines are wanted. TerminalLine picks a template by event name, reads fields through Field,
 * flattens free text with OneLine, and adds the answer through Answered or the script position
 * through Place. Events it does not name give nothing. TerminalLinesWanted asks the environment
 * first, then whether standard error is a terminal.
 */
#include "sandbox/terminal_lines.h"

#include <unistd.h>

#include <cstdlib>

namespace qm::platform::sandbox {
namespace {

// A linear scan where the first matching key wins. A missing key gives an empty string, so a
// template prints a blank gap instead of failing.
std::string Field(const JournalFields& fields, std::string_view key) {
  for (const auto& [name, value] : fields) {
    if (name == key) return value;
  }
  return std::string();
}

// Multi-line texts (message boxes break lines with CR) on one line: each
// run of line breaks becomes " | ", other control characters a blank.
std::string OneLine(std::string_view text) {
  std::string out;
  bool breaking = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      breaking = true;
      continue;
    }
    // A separator is written only when a later ordinary character follows, so "A\r\n\r\nB\r"
    // becomes "A | B", and leading or trailing breaks disappear.
    if (breaking && !out.empty()) out += " | ";
    breaking = false;
    // The unsigned cast keeps UTF-8 bytes of 0x80 and above from counting as control characters
    // where char is signed.
    out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return out;
}

std::string Answered(const JournalFields& fields) {
  std::string from = Field(fields, "from");
  // With answer "Yes" and from "timeout" this gives " -> Yes (timeout)"; an empty from drops the
  // parentheses.
  return " -> " + Field(fields, "answer") + (from.empty() ? "" : " (" + from + ")");
}

// "main, line 3, "If"" when the event names a line.
std::string Place(const JournalFields& fields) {
  const std::string line = Field(fields, "line");
  if (line.empty()) return "the script";
  return Field(fields, "source") + ", line " + line + ", \"" + Field(fields, "command") + "\"";
}

}  // namespace

std::optional<std::string> TerminalLine(std::string_view event, const JournalFields& fields) {
  std::string text;
  if (event == "MessageBox") {
    text = "message box \"" + OneLine(Field(fields, "caption")) + "\": " +
           OneLine(Field(fields, "text")) + " [" + Field(fields, "buttons") + "]" +
           Answered(fields);
  } else if (event == "SelectLanguage") {
    text = "language dialog [" + Field(fields, "languages") + "]" + Answered(fields);
  } else if (event == "BrowseForFolder") {
    text = "folder picker \"" + OneLine(Field(fields, "title")) + "\"" + Answered(fields);
  } else if (event == "Script.RuntimeError") {
    text = "runtime error at " + Place(fields) + ": " + OneLine(Field(fields, "message"));
  } else if (event == "Script.Refused") {
    text = "script refused by the compilation check at " + Place(fields) + ": " +
           OneLine(Field(fields, "reason"));
  } else if (event == "Command.NotRun") {
    text = "line " + Field(fields, "line") + " of " + Field(fields, "source") + ": \"" +
           Field(fields, "command") + "\" did nothing (" + Field(fields, "status") + ")";
  } else if (event == "TraceLog.Unwritable") {
    text = "the trace log " + Field(fields, "path") + " cannot be written";
  } else if (event == "Run.End") {
    const std::string exit = Field(fields, "exit"), host = Field(fields, "host");
    // The shell's view is shown only when it differs, e.g. exit "300" and host "44" give "exit
    // code 300 (the shell sees 44)".
    text = "exit code " + exit + (host == exit ? "" : " (the shell sees " + host + ")");
  } else {
    return std::nullopt;
  }
  return "quillmark: " + text + "\n";
}

bool TerminalLinesWanted() {
  // A set, non-empty variable decides alone: any value but "0" turns the lines on. An empty value
  // counts as unset.
  if (const char* verbose = std::getenv("QUILLMARK_VERBOSE"); verbose && *verbose) {
    return std::string_view(verbose) != "0";
  }
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace qm::platform::sandbox
