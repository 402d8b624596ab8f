/*
 * Builds the engine: the code page comes from the system's ANSI code page and feeds the variable
 * store, the subsystems and the trace log. The public reference members are bound to parts of a
 * single heap-allocated Subsystems, so they live exactly as long as it does. Construction hooks
 * the platform's failure report and trace-log notes. The destructor unhooks the report and frees
 * dialogs and tray. The window title and message boxes depend on whether the run has started and
 * on silent mode.
 */
#include "script/engine.h"

#include "commands/component_table.h"
#include "commands/text_file_reader.h"
#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_run_state.h"
#include "dialogs/host_state.h"
#include "dialogs/taskbar.h"
#include "dialogs/tray.h"
#include "engines/install_run_state.h"
#include "engines/native_state.h"
#include "localization/engine_messages.h"
#include "localization/localization.h"
#include "run/command_registry.h"
#include "text/code_page.h"

namespace qm {

// The subsystems keep references to the engine's own parts, which are
// made before them.
struct Engine::Subsystems {
  // Gets the engine's code page and payload, so those must be built before Subsystems.
  explicit Subsystems(Engine& engine)
      : translator(engine),
        language(engine.Codes()),
        components(engine.payload.componentSizes, engine.Codes()),
        dialogs(engine.Codes()) {}
  LineTranslator translator;
  EngineMessages messages;
  LanguageState language;
  ComponentTable components;
  DialogPool dialogs;
  DialogRunState dialogRun;
  HostState host;
  InstallRunState installRun;
  NativeState native;
  TextFileReader textFile;
};

// The reference members read subsystems_, so it must already be built when they are bound.
Engine::Engine(platform::Platform& platform)
    : platform_(&platform),
      codePage_(&CodePage::ForNumber(platform.SystemInfo().AnsiCodePage())),
      variables(*codePage_),
      subsystems_(std::make_unique<Subsystems>(*this)),
      commands(Commands()),
      translator(subsystems_->translator),
      messages(subsystems_->messages),
      language(subsystems_->language),
      components(subsystems_->components),
      dialogs(subsystems_->dialogs),
      dialogRun(subsystems_->dialogRun),
      host(subsystems_->host),
      installRun(subsystems_->installRun),
      native(subsystems_->native),
      textFile(subsystems_->textFile),
      trace_(platform.FileSystem(), platform.SystemInfo().Version().IsNT(), *codePage_,
             [&platform](const std::string& path) {
               // An unwritable trace log is only noted to the platform process with its path;
               // tracing goes on.
               platform.Process().Note("TraceLog.Unwritable", {{"path", path}});
             }) {
  // The override source points at members of startup, which live as long as the engine.
  variables.SetOverrideSource({&startup.SilentMode, &startup.CommandLineOverrides});
  // A change the disk or the user's rights refused is traced with its path.
  platform.FileSystem().ReportFailures([this](const std::string& path, const std::string& text) {
    Trace("      <WriteFailed> " + path + ": " + text);
  });
}

// Nothing of the run may outlive it on the screen or in the timers.
Engine::~Engine() {
  // The failure callback captures this, so it is removed before the engine is gone.
  platform_->FileSystem().ReportFailures(nullptr);
  FreeDialogPool(*this);
  ReleaseTray(*this);
}

// The path is read on every call, so a changed TraceLogPath applies from the next line.
void Engine::Trace(std::string_view text) { trace_.WriteLine(startup.TraceLogPath, text); }

bool Engine::PatchRun() {
  // The folder and base name are joined without a separator: "C:\s\" and "setup" give
  // "C:\s\setup.msp".
  return platform::FileExists(FileSystem(), startup.SupportFolder + startup.ExeBaseName + ".msp");
}

// " Wizard" is a fixed text of the executable, not a translated message.
std::string Engine::CaptionSuffix() { return " - Quillmark Wizard"; }

std::string Engine::WindowTitle() const {
  // Before the run starts, the translated caption; afterwards the script's title, bare when the
  // logo is off and otherwise with the suffix.
  if (!run.started) return messages.Get(kMsgWizardCaption);
  if (run.sync.logoOff) return run.sync.title;
  return run.sync.title.empty() ? "Quillmark Wizard" : run.sync.title + CaptionSuffix();
}

int Engine::ShowMessage(const std::string& text, uint32_t style, platform::WindowHandle owner) {
  // In silent mode no box is shown and 0 is returned.
  if (startup.SilentMode) return 0;
  return ShowMessageBox(*this, owner, text, WindowTitle(), style);
}

}  // namespace qm
