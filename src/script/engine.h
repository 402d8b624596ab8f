// The engine's process-wide state, handed by reference to every part that
// needs it: start-up state, the script, the variable store, the trace log,
// and the state of each subsystem. Several engines may live in one process
// (tests do this); nothing here is global.
//
// The subsystems' state is only declared here: a unit includes the header of
// the state it uses, so this header ties no layer to the ones above it.
#ifndef QUILLMARK_SCRIPT_ENGINE_H
#define QUILLMARK_SCRIPT_ENGINE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "script/command_info.h"
#include "script/parameter_translator.h"
#include "script/program.h"
#include "script/run_state.h"
#include "script/setup_payload.h"
#include "script/startup_state.h"
#include "script/trace_log.h"
#include "script/variable_store.h"

namespace qm {

class CodePage;
class ComponentTable;
class DialogPool;
class EngineMessages;
class TextFileReader;
struct DialogRunState;
struct HostState;
struct InstallRunState;
struct LanguageState;
struct NativeState;

class Engine {
  struct Subsystems;

 public:
  explicit Engine(platform::Platform& platform);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  platform::Platform& Machine() { return *platform_; }
  platform::FileSystem& FileSystem() { return platform_->FileSystem(); }
  const CodePage& Codes() const { return *codePage_; }

 private:
  platform::Platform* platform_;
  const CodePage* codePage_;

 public:
  StartupState startup;
  SetupPayload payload{*codePage_};
  Program program{payload, *codePage_};
  VariableStore variables;
  RunState run;
  MathRandomState random;

 private:
  std::unique_ptr<Subsystems> subsystems_;

 public:
  // The command rows; the translation of their parameters.
  const CommandRegistry& commands;
  const ParameterTranslator& translator;
  // Owned by the subsystems above the script layer.
  EngineMessages& messages;
  LanguageState& language;
  ComponentTable& components;
  DialogPool& dialogs;
  DialogRunState& dialogRun;  // what "Display Dialog" keeps between dialogs
  HostState& host;
  InstallRunState& installRun;  // executed action lines, installer properties
  NativeState& native;          // the native install engine's undo entries and batch
  TextFileReader& textFile;     // "Read from Text File"

  // One line to the trace log at the current /l= path.
  void Trace(std::string_view text);
  // Whether a patch lies beside the package database (its name with the
  // extension ".msp"): the run patches the installed product.
  bool PatchRun();
  // The caption of every engine message box: the wizard caption before the
  // first script line, then TITLE with the brand suffix unless ZELKLOGO.
  std::string WindowTitle() const;
  static std::string CaptionSuffix();
  // An engine message box with the setup caption, unless the run is silent
  // (then 0); the taskbar progress shows that the engine waits meanwhile.
  int ShowMessage(const std::string& text, uint32_t style,
                  platform::WindowHandle owner = 0);

 private:
  TraceLog trace_;
};

}  // namespace qm

#endif
