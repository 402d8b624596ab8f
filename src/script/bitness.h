// The run's 64-bit mode ("Win32", "x64" or "ia64", chosen by "Set 64 Bit
// Mode"): while it is not "Win32" on a 64-bit Windows, registry commands use
// the 64-bit view and file commands see the file system without the 32-bit
// redirection. Every command that touches either asks here, so the rule
// lives in one place.
#ifndef QUILLMARK_SCRIPT_BITNESS_H
#define QUILLMARK_SCRIPT_BITNESS_H

#include "script/engine.h"

namespace qm {

inline constexpr const char* kPlatformWin32 = "Win32";

// Whether the run's 64-bit mode is in force on this machine.
inline bool SixtyFourBitModeActive(Engine& engine) {
  return engine.run.choices.platformWord != kPlatformWin32 &&
         engine.Machine().SystemInfo().Is64BitWindows();
}

// The view registry commands open keys in: the 64-bit view in 64-bit mode,
// the 32-bit view otherwise; a 32-bit Windows has only one.
inline platform::RegistryView CommandRegistryView(Engine& engine) {
  if (!engine.Machine().SystemInfo().Is64BitWindows()) return platform::RegistryView::kDefault;
  return SixtyFourBitModeActive(engine) ? platform::RegistryView::k64
                                        : platform::RegistryView::k32;
}

// Switches this thread's file-system redirection off for the guard's
// lifetime while 64-bit mode is in force, and back on afterwards. Nothing is
// switched when redirection is already off.
class FileRedirectionGuard {
 public:
  explicit FileRedirectionGuard(Engine& engine)
      : FileRedirectionGuard(engine.FileSystem(), SixtyFourBitModeActive(engine)) {}
  // For a worker thread, which takes the mode as an input before it starts.
  FileRedirectionGuard(platform::FileSystem& files, bool sixtyFourBitMode)
      : files_(files), switched_(sixtyFourBitMode) {
    if (switched_) previous_ = files_.SetRedirection(false);
  }
  ~FileRedirectionGuard() {
    if (switched_ && previous_) files_.SetRedirection(true);
  }
  FileRedirectionGuard(const FileRedirectionGuard&) = delete;
  FileRedirectionGuard& operator=(const FileRedirectionGuard&) = delete;

 private:
  platform::FileSystem& files_;
  bool switched_;
  bool previous_ = true;
};

}  // namespace qm

#endif
