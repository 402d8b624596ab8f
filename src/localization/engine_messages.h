// The engine's own translatable messages: 126 lines with built-in English
// defaults, replaced from a message file when the package ships one.
#ifndef QUILLMARK_LOCALIZATION_ENGINE_MESSAGES_H
#define QUILLMARK_LOCALIZATION_ENGINE_MESSAGES_H

#include <array>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/code_page.h"

namespace qm {

// Line numbers of the messages the engine names in code.
enum EngineMessage : int {
  kMsgResourceNotFound = 1,
  kMsgDecompressionFailure = 2,
  kMsgDatabaseNotFound = 3,
  kMsgRuntimeErrorInInstall = 4,
  kMsgRuntimeErrorInScript = 19,
  kMsgWizardCaption = 22,
  kMsgPreparing = 23,
  kMsgOkButton = 37,
  kMsgCancelButton = 38,
  kMsgCancelQuestion = 39,
  kMsgSelectLanguage = 88,
  kMsgSelectLanguagePrompt = 89,
  kMsgFeatureInstallOnly = 112,
  kMsgFeatureInstallAll = 113,
  kMsgFeatureUnavailable = 114,
  kMsgSetupCancelled = 115,
};

class EngineMessages {
 public:
  static constexpr int kCount = 126;
  // Lines of a message file block that are read and ignored.
  static constexpr int kFirstIgnored = 90, kLastIgnored = 110;

  EngineMessages();
  const std::string& Get(int line) const { return lines_.at(static_cast<size_t>(line)); }
  void Set(int line, std::string text) { lines_.at(static_cast<size_t>(line)) = std::move(text); }

  // Reads a message file: the first block of 126 lines, then named blocks
  // (a language name line and 126 lines) until the one for `userLanguage`
  // (compared ignoring case). A short file leaves the remaining lines as
  // they were. False when the file cannot be read.
  bool Load(platform::FileSystem& fs, const std::string& path, std::string_view userLanguage,
            const CodePage& cp);

 private:
  std::array<std::string, kCount> lines_;
};

}  // namespace qm

#endif
