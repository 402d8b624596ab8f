// File commands see the 64-bit file system while the run's 64-bit mode is
// on: the guard switches the system's redirection off for its lifetime and
// restores it after.
#ifndef QUILLMARK_SCRIPT_FILE_REDIRECTION_H
#define QUILLMARK_SCRIPT_FILE_REDIRECTION_H

#include "engine.h"

namespace qm {

// Whether file commands must bypass the 32-bit redirection. The run does not
// keep a 64-bit mode yet ("Set 64 Bit Mode" is still to come), so for now
// every command sees the 32-bit view.
inline bool UsesNativeFileView(Engine& engine) {
  (void)engine;
  return false;
}

class FileRedirectionGuard {
 public:
  explicit FileRedirectionGuard(Engine& engine)
      : files_(engine.Files()), switched_(UsesNativeFileView(engine)) {
    if (switched_) previous_ = files_.SetRedirection(false);
  }
  ~FileRedirectionGuard() {
    if (switched_) files_.SetRedirection(previous_);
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
