/*
 * Pins this run's shortcuts, or unpins the previous run's, at one shell place per option letter
 * the Windows version supports. Both lists hold "path|options|target" texts. An entry with no
 * options, or whose shortcut and target are both missing, is skipped.
 */
#include "engines/shortcut_pinning.h"

#include "engines/install_run_state.h"
#include "script/engine.h"
#include "text/text.h"

namespace qm {
namespace {

struct ShortcutEntry {
  std::string path, options, target;
};

ShortcutEntry EntryOf(const std::string& text) {
  std::vector<std::string> parts = Split(text, "|");
  // Padding to three parts makes a text with fewer "|" read as empty options or an empty target.
  parts.resize(3);
  return {parts[0], parts[1], parts[2]};
}

// The pin options the other list gives the same shortcut.
std::string OptionsOf(const StringList& list, const std::string& path, const CodePage& cp) {
  for (const std::string& text : list) {
    ShortcutEntry entry = EntryOf(text);
    if (SameText(entry.path, path, cp)) return entry.options;
  }
  return std::string();
}

}  // namespace

void PinShortcuts(Engine& engine, bool pin) {
  const InstallRunState& lists = engine.installRun;
  const StringList& shortcuts = pin ? lists.shortcuts : lists.previousShortcuts;
  platform::Platform& machine = engine.Machine();
  platform::ShellFolders& shell = machine.ShellFolders();
  const platform::WindowsVersion version = machine.SystemInfo().Version();
  const CodePage& cp = engine.Codes();
  for (const std::string& text : shortcuts) {
    const ShortcutEntry entry = EntryOf(text);
    if (entry.options.empty()) continue;
    if (!platform::FileExists(machine.FileSystem(), entry.path) &&
        !platform::FileExists(machine.FileSystem(), entry.target)) {
      continue;
    }
    // When pinning, options that the previous run gave the same path are skipped: previous "X7"
    // with current "X78" applies only '8'.
    const std::string kept = pin ? OptionsOf(lists.previousShortcuts, entry.path, cp) : "";
    for (char option : entry.options) {
      if (kept.find(option) != std::string::npos) continue;
      using Place = platform::ShellFolders::PinPlace;
      if (option == 'X' && version.AtLeast(5, 1)) {
        shell.PinShortcut(entry.path, Place::kStartMenu, pin);
      } else if (option == '7' && version.AtLeast(6, 1)) {
        shell.PinShortcut(entry.path, Place::kTaskbar, pin);
      } else if (option == '8' && version.AtLeast(6, 2)) {
        shell.SetStartPinOption(entry.path, pin ? 2 : 0);
      }
    }
  }
}

}  // namespace qm
