/*
 * Builds the engine around one platform, taking the code page from the system's ANSI code page for
 * the variables, the components and the trace log. Engine message boxes go through the
 * taskbar-aware box, with a caption that depends on the run state.
 */
#include "engine.h"

#include "dialogs/taskbar.h"
#include "dialogs/tray.h"

namespace qm {

Engine::Engine(platform::Platform& platform)
    : variables(CodePage::ForNumber(platform.System().AnsiCodePage())),
      components(payload.componentSizes, CodePage::ForNumber(platform.System().AnsiCodePage())),
      platform_(&platform),
      codePage_(&CodePage::ForNumber(platform.System().AnsiCodePage())),
      trace_(platform.Files(), platform.System().Version().IsNT(), *codePage_) {
  // The store keeps pointers into startup, so it sees the silent flag and command-line overrides
  // as they are filled in later.
  variables.SetOverrideSource({&startup.SilentMode, &startup.CommandLineOverrides});
}

// This runs while host is still alive, because members are destroyed only after the destructor
// body.
Engine::~Engine() { ReleaseTray(*this); }

void Engine::Trace(std::string_view text) { trace_.WriteLine(startup.TraceLogPath, text); }

// " Wizard" is a fixed text of the executable, not a translated message.
std::string Engine::CaptionSuffix() { return " - Quillmark Wizard"; }

std::string Engine::WindowTitle() const {
  if (!run.started) return messages.Get(kMsgWizardCaption);
  if (run.logoOff) return run.title;
  // For example, a title of "Foo" gives "Foo - Quillmark Wizard", and an empty title gives the
  // bare brand name.
  return run.title.empty() ? "Quillmark Wizard" : run.title + CaptionSuffix();
}

int Engine::ShowMessage(const std::string& text, uint32_t style, platform::WindowHandle owner) {
  if (startup.SilentMode) return 0;
  return ShowMessageBox(*this, owner, text, WindowTitle(), style);
}

}  // namespace qm
