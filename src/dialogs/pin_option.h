// Shortcuts that the system must not pin to the start screen (Windows 8
// and later): the shortcut commands queue the new shortcut files, and the
// host's timer gives each the start-pin option once.
#ifndef QUILLMARK_DIALOGS_PIN_OPTION_H
#define QUILLMARK_DIALOGS_PIN_OPTION_H

#include <cstdint>
#include <string>

namespace qm {

class Engine;

inline constexpr uint32_t kPinOptionMs = 100;
// The option value: do not pin when installed.
inline constexpr uint32_t kNoPinOnInstall = 1;

// Adds the shortcut file to the waiting list (under its lock) and starts the
// timer. Main thread, like the shortcut commands.
void QueueShortcutPinOption(Engine& engine, const std::string& linkPath);

// The timer's tick: every waiting shortcut that exists gets the option
// (failures ignored) and leaves the list, which other threads may extend
// meanwhile; the timer goes on. Before Windows 8 the timer only stops.
void ProcessPinOptions(Engine& engine);

// Stops the timer at the end of the run.
void StopPinOptions(Engine& engine);

}  // namespace qm

#endif
