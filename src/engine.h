// The engine's process-wide state, handed by reference to every part that
// needs it: start-up state, the script, the variable store, the trace log,
// the engine messages and the dialog pool. Several engines may live in one
// process (tests do this); nothing here is global.
#ifndef QUILLMARK_ENGINE_H
#define QUILLMARK_ENGINE_H

#include <string>
#include <string_view>

#include "bootstrap/payload.h"
#include "bootstrap/startup_state.h"
#include "bootstrap/trace_log.h"
#include "commands/component_table.h"
#include "commands/text_file_reader.h"
#include "dialogs/dialog_pool.h"
#include "dialogs/host_state.h"
#include "localization/engine_messages.h"
#include "localization/localization.h"
#include "platform/platform.h"
#include "script/program.h"
#include "script/run_state.h"
#include "script/variable_store.h"

namespace qm {

class Engine {
 public:
  explicit Engine(platform::Platform& platform);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  platform::Platform& Machine() { return *platform_; }
  platform::FileSystem& Files() { return platform_->Files(); }
  const CodePage& Codes() const { return *codePage_; }

  StartupState startup;
  SetupPayload payload;
  Program program{payload};
  VariableStore variables;
  EngineMessages messages;
  LanguageState language;
  ComponentTable components;
  DialogPool dialogs;
  HostState host;
  RunState run;
  MathRandomState random;
  TextFileReader textFile;  // "Read from Text File"

  // One line to the trace log at the current /l= path.
  void Trace(std::string_view text);
  // The caption of every engine message box: the wizard caption before the
  // first script line, then TITLE with the brand suffix unless ZELKLOGO.
  std::string WindowTitle() const;
  static std::string CaptionSuffix();
  // An engine message box with the setup caption, unless the run is silent
  // (then 0); the taskbar progress shows that the engine waits meanwhile.
  int ShowMessage(const std::string& text, uint32_t style,
                  platform::WindowHandle owner = 0);

 private:
  platform::Platform* platform_;
  const CodePage* codePage_;
  TraceLog trace_;
};

}  // namespace qm

#endif
