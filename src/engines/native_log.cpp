#include "engines/native_log.h"

#include "engines/native_spooler.h"
#include "engines/native_state.h"
#include "engines/undo_log.h"
#include "script/engine.h"

namespace qm {

std::string AcceptNativeLogLocation(Engine& engine, const std::string& value) {
  // What this run changed so far belongs to the location in force until now.
  engine.native.logPrefix.clear();
  FlushUndoEntries(engine);
  engine.native.logPrefix.clear();
  if (value.empty() || value == "FALSE") return value;
  platform::FileSystem& files = engine.FileSystem();
  int existing = 0;
  for (const char* suffix : kNativeLogSuffixes) {
    if (platform::FileExists(files, value + suffix)) ++existing;
  }
  if (existing == 4) return value;
  if (existing != 0) return std::string();
  for (const char* suffix : kNativeLogSuffixes) {
    if (!platform::WriteWholeFile(files, value + suffix, "")) {
      // Nothing half made stays behind.
      for (const char* made : kNativeLogSuffixes) files.DeleteFile(value + made);
      return std::string();
    }
  }
  return value;
}

}  // namespace qm
