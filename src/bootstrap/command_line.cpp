/*
 * Turns the process's command line into the start-up state. It keeps the raw text after the
 * program name, reads yes/no switches that must match a whole argument, and reads path switches
 * that may appear anywhere inside an argument. NAME=VALUE arguments are kept in one list of
 * alternating upper-cased names and values. ParseCommandLine clears that list on each call and
 * assigns every other field it fills, so a second call leaves only the second call's values.
 */
#include "bootstrap/command_line.h"

#include "text/text.h"

namespace qm {

std::string CommandLineRest(std::string_view raw) {
  if (!raw.empty() && raw.front() == '"') {
    size_t close = raw.find('"', 1);
    if (close == std::string_view::npos) return std::string();
    // For "\"C:\\a b\\setup.exe\" /s" the closing quote is at 17, so rest is 19 and the result is
    // "/s"; a quote that ends the line, or is followed by one character only, gives an empty
    // result.
    size_t rest = close + 2;  // the closing quote and the one character after it
    return rest < raw.size() ? std::string(raw.substr(rest)) : std::string();
  }
  // An unquoted program path ends at the first blank: "setup.exe /s x" gives "/s x"; a lone
  // program name has no blank and gives an empty result.
  size_t blank = raw.find(' ');
  return blank == std::string_view::npos ? std::string() : std::string(raw.substr(blank + 1));
}

namespace {

// A whole-argument switch such as "/s" or "-QN".
bool IsSwitch(std::string_view argument, std::string_view name) {
  // The length check makes "/s" match "s" while "/silent" does not.
  return argument.size() == name.size() + 1 && (argument[0] == '/' || argument[0] == '-') &&
         SameAscii(argument.substr(1), name);
}

bool HasSwitch(const StringList& arguments, std::string_view name) {
  for (const auto& a : arguments) {
    if (IsSwitch(a, name)) return true;
  }
  return false;
}

// The first argument containing one of the markers, lower case, without its
// first three characters.
std::string PathSwitch(const StringList& arguments, std::initializer_list<std::string_view> markers,
                       const CodePage& cp) {
  for (const auto& a : arguments) {
    for (auto marker : markers) {
      // The marker may sit anywhere in the argument, but the dropped characters are always the
      // first three of the argument; an argument of exactly "/l=" gives an empty path.
      if (FindText(a, marker, cp) != std::string::npos) {
        return LowerCase(a.size() > 3 ? a.substr(3) : "", cp);
      }
    }
  }
  return std::string();
}

}  // namespace

void ParseCommandLine(const StringList& arguments, std::string_view raw, const CodePage& cp,
                      StartupState& state) {
  state.CommandLineRest = CommandLineRest(raw);
  state.SilentMode = HasSwitch(arguments, "s") || HasSwitch(arguments, "qn");
  state.UpdateMode = HasSwitch(arguments, "update") || HasSwitch(arguments, "updatesetup");
  state.UsageRequested = HasSwitch(arguments, "?") || HasSwitch(arguments, "help");
  // The first argument holding any listed marker wins; /g= and /m= have no dash form.
  state.GpoPath = PathSwitch(arguments, {"/g="}, cp);
  state.SfxPath = PathSwitch(arguments, {"/m="}, cp);
  state.TraceLogPath = PathSwitch(arguments, {"/l=", "-l="}, cp);
  state.SourceOverridePath = PathSwitch(arguments, {"/p=", "-p="}, cp);
  state.CommandLineOverrides.clear();
  for (const auto& a : arguments) {
    // Anything that starts with a slash or dash is a switch, so "/l=x" never becomes an override.
    if (a.empty() || a[0] == '/' || a[0] == '-') continue;
    // Split at the first '=': "A=B=C" gives name "A" and value "B=C", and "=x" gives an empty
    // name.
    size_t eq = a.find('=');
    if (eq == std::string::npos) continue;
    state.CommandLineOverrides.push_back(UpperCase(a.substr(0, eq), cp));
    state.CommandLineOverrides.push_back(a.substr(eq + 1));
  }
}

std::string_view CommandLineUsage() {
  // Message box lines: CR LF, as the 8-bit text of every engine message.
  return "setup.exe [/s | /qn] [/update | /updatesetup] [/l=LOGFILE] [/g=PATH] [/m=PATH] "
         "[/p=PATH] [NAME=VALUE ...]\r\n"
         "\r\n"
         "/s, /qn\tsilent: no forms, no message boxes\r\n"
         "/update, /updatesetup\tno start-up forms\r\n"
         "/l=LOGFILE\twrite the trace log to LOGFILE\r\n"
         "/g=PATH\tgroup policy source (GPOPATH)\r\n"
         "/m=PATH\tself-extracting source (SFXPATH, SFXFILE)\r\n"
         "/p=PATH\tsource override for media\r\n"
         "NAME=VALUE\tset the script variable NAME before the first line\r\n"
         "/?, /help\tshow this and end\r\n"
         "\r\n"
         "Exit codes: 0 done; the script's own code; 11 unexpected error; 13 no setup data; "
         "14 resource archive missing; 15 resource archive unreadable; 314 script refused by "
         "its check; 1603 runtime error of the script.\r\n";
}

}  // namespace qm
