// Faults the machine shows on request, so that a setup author (and the
// tests) can see what an installation does when Windows refuses a change:
// the Nth change the engine asks for fails with access denied, and files in
// use cannot be written, replaced or deleted (a sharing violation), though
// they can be renamed, as a running program's files can.
#ifndef QUILLMARK_SANDBOX_CHANGE_FAULTS_H
#define QUILLMARK_SANDBOX_CHANGE_FAULTS_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "sandbox/ini_file.h"
#include "sandbox/journal.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

class ChangeFaults {
 public:
  // [Faults] FailChange=N and the file paths of [InUse] (keys) from the
  // profile.
  ChangeFaults(const IniFile& profile, const CodePage& cp, Journal& journal);

  // Counts a change the engine asks for; the injected failure when this is
  // the change that is to fail, else nothing.
  Outcome Admit(std::string_view kind, const std::string& what);
  // The same for a change that writes, replaces or deletes a file, which
  // also fails while the file is in use.
  Outcome AdmitFileChange(std::string_view kind, const std::string& path);
  // A file in use that is renamed, or whose folder is, stays in use under
  // its new name.
  void FileMoved(const std::string& from, const std::string& to);

  // How many changes were asked for so far.
  uint64_t Changes() const;
  // The Nth change from the start (1 the first) fails; 0 none.
  void FailChange(uint64_t n);
  // Called instead of failing the Nth change, which is then made: what a
  // user does at that moment (pressing Cancel, for instance).
  void AtChange(uint64_t n, std::function<void()> action);
  void MarkInUse(const std::string& path);
  // Everything in use is let go, as at a restart.
  void ReleaseAll();

 private:
  std::string Key(const std::string& path) const;
  bool InUse(const std::string& path) const;

  const CodePage& cp_;
  Journal& journal_;
  mutable std::mutex mutex_;
  uint64_t changes_ = 0;
  uint64_t failAt_ = 0;
  uint64_t actAt_ = 0;
  std::function<void()> action_;
  std::set<std::string> inUse_;
};

}  // namespace qm::platform::sandbox

#endif
