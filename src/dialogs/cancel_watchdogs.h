// The host's cancel watchdogs: one timer per kind of worker thread. A wait
// enables the watchdog of its worker when the user cancels; a worker that
// then reports no progress for 5 seconds is given up, so that the wait ends
// and the command carries out the cancel. A worker that keeps reporting
// runs on. The launch watchdogs give their program up at the first tick.
// A worker given up can write nothing any more (WorkerThread::Abandon);
// until its body returns, no other worker of its kind is started.
#ifndef QUILLMARK_DIALOGS_CANCEL_WATCHDOGS_H
#define QUILLMARK_DIALOGS_CANCEL_WATCHDOGS_H

#include <cstdint>
#include <memory>
#include <string_view>

#include "script/worker_thread.h"

namespace qm {

class Engine;

inline constexpr uint32_t kWatchdogMs = 5000;

// The watchdogs' names: the engine's kinds of worker.
inline constexpr std::string_view kNativeEngineWatchdog = "spoolTimer";
inline constexpr std::string_view kPluginWatchdog = "plugTimer";
inline constexpr std::string_view kFindFilesWatchdog = "tfafTimer";
inline constexpr std::string_view kExtractMediaWatchdog = "thxTimer";
inline constexpr std::string_view kDownloadWatchdog = "thyTimer";
inline constexpr std::string_view kCopyMediaWatchdog = "thzTimer";
inline constexpr std::string_view kDirectExtractWatchdog = "tdemTimer";
inline constexpr std::string_view kRunProgramWatchdog = "traTimer";
inline constexpr std::string_view kRunProgramAsWatchdog = "traxTimer";

// Made by InitDialogPool, which registers them for the waits of the run.
std::unique_ptr<CancelWatchdogs> MakeCancelWatchdogs(Engine& engine);

}  // namespace qm

#endif
