/*
 * Turns a progress report, either the numbers passed in or the worker's last report read from
 * variables, into changes on the current dialog and its taskbar button. RefreshDialogProgress
 * reads the cancel flag, then, unless the run is silent or no dialog is current, updates the
 * taskbar, passes every non-designer component through RefreshControl, recomputes the info labels,
 * applies the rules file and repaints. Controls take part by class and Tag: Tag 1 shows the
 * reported progress, and Tag 100 shows a percentage from a variable.
 */
#include "dialogs/dialog_progress.h"

#include <algorithm>
#include <string>

#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_rules.h"
#include "dialogs/dialog_text.h"
#include "dialogs/host_state.h"
#include "dialogs/info_labels.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {
namespace {

// This is 2^31: RefreshBar scales a range whose maximum reaches it down by 1024.
constexpr int64_t kBarLimit = 2147483648;  // progress bars hold 32-bit values
constexpr int kMarqueeStepMs = 100;
// Without the marquee style, every tenth refresh moves the bar on by one.
constexpr int kMarqueeRefreshes = 10;

struct Progress {
  std::string text;
  int64_t minimum = 0, maximum = 0, position = 0;
};

Progress WorkerReport(const VariableStore& v) {
  return {v.GetVariable("ZELK_thProgressText"),
          ParseInteger(v.GetVariable("ZELK_thMin")).value_or(0),
          ParseInteger(v.GetVariable("ZELK_thMax")).value_or(0),
          ParseInteger(v.GetVariable("ZELK_thProgress")).value_or(0)};
}

// Taskbar values are unsigned, so a negative report shows as 0.
uint64_t NonNegative(int64_t value) { return value < 0 ? 0 : static_cast<uint64_t>(value); }

void RefreshTaskbar(Engine& engine, const Progress& p) {
  platform::Notifications& ui = engine.Machine().Notifications();
  // Taskbar progress needs system version 6.1 or later and an available taskbar; otherwise nothing
  // is shown there.
  if (!engine.Machine().SystemInfo().Version().AtLeast(6, 1) || !ui.TaskbarAvailable()) return;
  const platform::WindowHandle window = engine.host.taskbarWindow;
  const VariableStore& v = engine.variables;
  const std::string mode = v.GetVariable("PROGRESSMODE");
  if (mode != "MARQUEE") {
    ui.SetTaskbarState(window, platform::TaskbarState::kNormal);
    // With custom taskbar progress on, both custom values must parse or the value is left as it
    // was; for example, 30 and 120 show 30 of 120.
    if (SameText(v.GetVariable("CUSTOM_TASKBAR_PROGRESS_ENABLED"), "TRUE", engine.Codes())) {
      auto done = ParseInteger(v.GetVariable("CUSTOM_TASKBAR_PROGRESS_PERCENT"));
      auto total = ParseInteger(v.GetVariable("CUSTOM_TASKBAR_PROGRESS_MAX"));
      if (done && total) ui.SetTaskbarProgress(window, NonNegative(*done), NonNegative(*total));
    } else {
      ui.SetTaskbarProgress(window, NonNegative(p.position), NonNegative(p.maximum));
    }
  } else {
    ui.SetTaskbarState(window, platform::TaskbarState::kIndeterminate);
  }
  // ERROR and PAUSE change only the state, after the value was set above, so the taskbar keeps
  // that value while showing the error or paused state.
  if (mode == "ERROR") ui.SetTaskbarState(window, platform::TaskbarState::kError);
  if (mode == "PAUSE") ui.SetTaskbarState(window, platform::TaskbarState::kPaused);
}

// The caption template, expanded again, when the caption no longer shows it.
void RefreshCaption(Engine& engine, DialogForm& form, Component& c) {
  const std::string* stored = engine.dialogs.CaptionTemplate(CaptionTemplateKey(form, c));
  if (!stored || !c.Has("Caption")) return;
  const std::string caption = engine.variables.ExpandVariables(*stored);
  if (c.Str("Caption") != caption) c.SetStr("Caption", caption);
}

// The handler the click of a button or label is bound to again.
const char* ClickHandlerOf(const Component& c) {
  // Is also matches ancestors, so the order decides: a class gets the handler of the first test it
  // passes.
  if (c.Is("TAeroButton")) return "AeroButton1Click";
  if (c.Is("TBitBtn")) return "BitBtn1Click";
  if (c.Is("TButton") || c.Is("TRzBmpButton")) return "Button1Click";
  if (c.Is("TAeroPngButton")) return "AeroPngButton1Click";
  if (c.Is("TAeroBackButton")) return "AeroBackButton1Click";
  if (c.Is("TLabel")) return "Label1Click";
  return nullptr;
}

void SetIfDifferent(Component& c, const char* property, int64_t value) {
  if (c.Int(property) != value) c.SetInt(property, value);
}

// A bar with Tag 100 shows the variable its Hint names, in percent.
void PercentFromVariable(Engine& engine, Component& c, const char* minimum, const char* maximum,
                         const char* position) {
  SetIfDifferent(c, maximum, 100);
  SetIfDifferent(c, minimum, 0);
  const std::string value = engine.variables.GetVariable(VariableNameOf(c.Hint()));
  // The variable's text is trimmed and read as a number; for example, " 42 " sets the position to
  // 42 on the 0 to 100 range set just above.
  SetIfDifferent(c, position, ReadInteger64(Trim(value)));
}

void RefreshBar(Engine& engine, Component& bar, const Progress& p, bool marquee) {
  // The marquee style is used only from system version 5.1 on; before that, the marquee is
  // imitated by stepping the position.
  const bool styled = engine.Machine().SystemInfo().Version().AtLeast(5, 1);
  if (!marquee) {
    if (styled && bar.Str("Style") == "pbstMarquee") bar.SetStr("Style", "pbstNormal");
    // A bar holds 32-bit values: a range in bytes beyond that is shown in
    // units of 1024.
    const int64_t scale = p.maximum >= kBarLimit ? 1024 : 1;
    // For example, a maximum of 3,000,000,000 reaches 2^31, so Max becomes 2,929,687 and a
    // position of 1,500,000,000 becomes 1,464,843.
    bar.SetInt("Max", p.maximum / scale);
    bar.SetInt("Min", p.minimum / scale);
    bar.SetInt("Position", p.position / scale);
  } else if (styled) {
    if (bar.Str("Style") != "pbstMarquee") bar.SetStr("Style", "pbstMarquee");
    bar.SetInt("MarqueeInterval", kMarqueeStepMs);
  } else if (++engine.host.marqueeRefreshes % kMarqueeRefreshes == 0) {
    const int64_t next = bar.Int("Position") + 1;
    bar.SetInt("Position", next > bar.Int("Max") ? bar.Int("Min") : next);
  }
}

void RefreshControl(Engine& engine, DialogForm& form, Component& c, const Progress& p,
                    bool marquee) {
  // Buttons and labels are bound again to their standard click handler and get their caption
  // template expanded again.
  if (const char* click = ClickHandlerOf(c)) {
    c.SetHandler("OnClick", click);
    RefreshCaption(engine, form, c);
  }
  if (c.Is("TPanel") || c.Is("TTabSheet")) RefreshCaption(engine, form, c);
  if (c.Is("TGlowLabel") || c.Is("TStaticText")) {
    // Tag 1 shows the reported progress text directly; other tags follow their caption template.
    if (c.Tag() == 1) {
      c.SetStr("Caption", p.text);
    } else {
      RefreshCaption(engine, form, c);
    }
  }
  const bool bar = c.Is("TProgressBar");
  const bool gauge = c.Is("TGauge");
  if (!bar && !gauge) return;
  const char* maximum = bar ? "Max" : "MaxValue";
  // A bar or gauge that cannot take its values shows itself full.
  try {
    if (c.Tag() == 1 && bar) {
      RefreshBar(engine, c, p, marquee);
    } else if (c.Tag() == 1) {
      c.SetInt("MaxValue", p.maximum);
      c.SetInt("MinValue", p.minimum);
      c.SetInt("Progress", p.position);
    } else if (c.Tag() == 100) {
      PercentFromVariable(engine, c, bar ? "Min" : "MinValue", maximum,
                          bar ? "Position" : "Progress");
    }
  } catch (const std::exception&) {
    // Any exception while reading or setting a value lands here, and the control is then filled to
    // its own maximum.
    c.SetInt(bar ? "Position" : "Progress", c.Int(maximum));
  }
}

}  // namespace

bool RefreshDialogProgress(Engine& engine, std::string_view text, bool copyCancel, int64_t minimum,
                           int64_t maximum, int64_t position) {
  VariableStore& v = engine.variables;
  // The cancel flag is read and copied before the silent-mode return, so a worker learns of a
  // cancel in silent runs too.
  const bool cancelled = IsTrue(v.GetVariable("ZELK_IsCancelled"));
  if (copyCancel) v.Table().SetValue("ZELK_thCancelled", BoolText(cancelled));
  if (engine.startup.SilentMode) return cancelled;
  const Progress p = text == kWorkerProgress
                         ? WorkerReport(v)
                         : Progress{std::string(text), minimum, maximum, position};
  DialogForm* form =
      engine.dialogs.currentKey.empty() ? nullptr : FindDialog(engine, engine.dialogs.currentKey);
  if (!form) return cancelled;
  RefreshTaskbar(engine, p);
  // Here PROGRESSMODE is expanded before the comparison, while RefreshTaskbar compares the raw
  // value.
  const bool marquee = v.ExpandVariables(v.GetVariable("PROGRESSMODE")) == "MARQUEE";
  for (Component* c : form->Components()) {
    if (!IsFormDesignerComponent(*c)) RefreshControl(engine, *form, *c, p, marquee);
  }
  // Labels that show sizes are not captions: they are computed again.
  RefreshInfoLabels(engine, *form);
  // Rules run after every control and info label is refreshed, so their conditions see the new
  // values.
  ApplyDialogRules(*form);
  if (form->dialog.window) form->dialog.window->Refresh();
  return cancelled;
}

}  // namespace qm
