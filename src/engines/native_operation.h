// A native operation: what an install action line asks the native engine to
// do, as it is collected for "Apply Changes" or run at once.
#ifndef QUILLMARK_ENGINES_NATIVE_OPERATION_H
#define QUILLMARK_ENGINES_NATIVE_OPERATION_H

#include <cstddef>
#include <string>
#include <string_view>

#include "text/string_list.h"

namespace qm {

// The operations of the spooler that are no install action.
inline constexpr std::string_view kSpoolDelayedInstall = "DELAYEDINSTALL";
inline constexpr std::string_view kSpoolUninstall = "UNINSTALL";
inline constexpr std::string_view kSpoolRollback = "ROLLBACK";
inline constexpr std::string_view kSpoolPin = "PIN";
inline constexpr std::string_view kSpoolUnpin = "UNPIN";

struct NativeOperation {
  // The install action's command name, or one of the spooler's words above.
  std::string name;
  // The 0-based script line it came from.
  size_t line = 0;
  // Built from the line's parameters when the operation was made.
  StringList data;
  // The run's 64-bit mode then: "Win32", "x64" or "ia64".
  std::string platformWord;
};

}  // namespace qm

#endif
