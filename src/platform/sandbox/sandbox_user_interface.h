// The sandbox's headless user interface: every question is answered from
// the answers file (or by its documented default) and written to the
// journal with its answer.
#ifndef QUILLMARK_PLATFORM_SANDBOX_SANDBOX_USER_INTERFACE_H
#define QUILLMARK_PLATFORM_SANDBOX_SANDBOX_USER_INTERFACE_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sandbox/ini_file.h"
#include "platform/sandbox/journal.h"
#include "platform/user_interface.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// Answers by section ("MessageBox", "BrowseForFolder", later one per dialog
// kind): each entry's key is looked for in the question's texts (letter
// case ignored) and the first unused match in file order answers it, once.
// The key "*" matches every question and is never used up.
class Answers {
 public:
  Answers() = default;
  // Keys and answers of the (UTF-8) file become 8-bit texts in `cp`.
  Answers(const IniFile& file, const CodePage& cp);

  std::optional<std::string> Take(std::string_view section, const std::vector<std::string>& texts);

 private:
  struct Entry {
    std::string section;
    std::string key;
    std::string answer;
    bool used = false;
  };
  const CodePage* cp_ = &CodePage::Windows1252();
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

class SandboxUserInterface : public UserInterface {
 public:
  SandboxUserInterface(Answers& answers, Journal& journal) : answers_(answers), journal_(journal) {}

  int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                 uint32_t style) override;
  std::optional<std::string> BrowseForFolder(WindowHandle owner, const std::string& title,
                                             const std::string& initialFolder) override;
  std::unique_ptr<StartupForms> CreateStartupForms(const std::string& caption,
                                                   const std::string& text) override;
  // The machine has no windows: the only messages are the wake-ups of
  // worker threads. A wait ends at a wake-up or after kIdleWaitMs, as a
  // window timer would end it on Windows, so nothing waits forever.
  void ProcessMessages(bool wait) override;
  void WakeUp() override;
  static constexpr uint32_t kIdleWaitMs = 10;

 private:
  Answers& answers_;
  Journal& journal_;
  std::mutex wakeMutex_;
  std::condition_variable wakeSignal_;
  bool wakePending_ = false;
};

// The answer that stands for a cancelled folder picker.
inline constexpr const char* kCancelAnswer = "<cancel>";

}  // namespace qm::platform::sandbox

#endif
