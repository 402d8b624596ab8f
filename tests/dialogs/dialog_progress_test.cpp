// Progress on the dialogs and the taskbar, the dialog that follows a worker,
// the cancel watchdogs and the shortcuts' pin option. Timers run on the
// sandbox's clock, which the tests move on instead of waiting.
#include "dialogs/dialog_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dialog_fixture.h"
#include "dialogs/cancel_watchdogs.h"
#include "dialogs/dialog_runtime.h"
#include "dialogs/host_state.h"
#include "dialogs/pin_option.h"
#include "script/progress.h"
#include "dialogs/worker_wait.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

std::string Page(const std::string& body) {
  return "object Page: TPoolTemplate\n  Hint = 'page.dfm'\n" + body + "end\n";
}

class TestWorker : public WorkerThread {
 public:
  explicit TestWorker(std::function<void(TestWorker&)> body) : body_(std::move(body)) {}
  std::atomic<bool> release{false};
  std::atomic<bool> endedByItself{false};

 protected:
  void Execute() override {
    body_(*this);
    endedByItself = true;
  }

 private:
  std::function<void(TestWorker&)> body_;
};

class ProgressTest : public DialogTest {
 protected:
  // The dialog of key "0", prepared and shown without waiting.
  DialogForm& Shown(const std::string& body) {
    DialogForm& form = Prepared(Page(body));
    ShowDialog(engine(), "0", false);
    return form;
  }
  Component& Control(DialogForm& form, const std::string& name) {
    return *form.FindComponent(name);
  }
  platform::sandbox::SandboxClock& Clock() { return machine_->MachineClock(); }
  // Lets `milliseconds` of machine time pass, processing messages.
  void Pass(uint32_t milliseconds) {
    Clock().Advance(milliseconds);
    engine().Machine().MessageLoop().ProcessMessages(true);
  }
  bool Refresh(std::string_view text, int64_t minimum, int64_t maximum, int64_t position) {
    return RefreshDialogProgress(engine(), text, true, minimum, maximum, position);
  }
};

// The dialog in worker mode starts the worker at its timer's next tick,
// shows its reports and ends its modal wait when the worker ends. A range
// beyond what a bar holds is shown in units of 1024.
TEST_F(ProgressTest, AWorkerModeDialogFollowsItsWorker) {
  DialogForm& form = Shown(
      "  object Bar: TProgressBar\n    Tag = 1\n  end\n"
      "  object Status: TStaticText\n    Tag = 1\n  end\n"
      "  object Line: TLabel\n    Caption = 'Now: $PROGRESSTEXT$'\n  end\n");
  Engine& e = engine();
  auto worker = std::make_shared<TestWorker>([&e](TestWorker& w) {
    ReportProgress(e, "Copying", 0, 10000000000, 5000000000);
    for (int i = 0; i < 20000 && !w.release; ++i) std::this_thread::sleep_for(1ms);
  });
  SetWorkerMode(e, true, worker);
  for (int i = 0; i < 100 && Control(form, "Bar").Int("Max") != 9765625; ++i) Pass(1000);
  EXPECT_EQ(Control(form, "Bar").Int("Max"), 9765625);
  EXPECT_EQ(Control(form, "Bar").Int("Position"), 4882812);
  EXPECT_EQ(Control(form, "Status").Str("Caption"), "Copying");
  EXPECT_EQ(Get("ZELK_thFinished"), "FALSE");
  EXPECT_TRUE(Journaled(
      " Taskbar.Progress window=\"65552\" completed=\"5000000000\" total=\"10000000000\"\n"));
  EXPECT_TRUE(
      Journaled(" Dialog.Update dialog=\"page\" control=\"Bar\" max=\"9765625\" "
                "position=\"4882812\"\n"));

  // The user's cancel reaches the worker through ZELK_thCancelled.
  Set("ZELK_IsCancelled", "TRUE");
  Pass(1000);
  EXPECT_EQ(Get("ZELK_thCancelled"), "TRUE");

  worker->release = true;
  for (int i = 0; i < 100 && form.dialog.resultCode != 1; ++i) Pass(1000);
  EXPECT_EQ(form.dialog.resultCode, 1);
  EXPECT_EQ(Get("ZELK_thFinished"), "TRUE");
  EXPECT_TRUE(worker->endedByItself);

  // Off: the dialog no longer follows a worker.
  SetWorkerMode(e, false);
  form.dialog.resultCode = -1;
  Pass(1000);
  Pass(1000);
  EXPECT_EQ(form.dialog.resultCode, -1);
}

TEST_F(ProgressTest, ASilentRunWaitsForTheWorkerAtOnce) {
  engine().startup.SilentMode = true;
  Prepared(Page(""));
  ShowDialog(engine(), "0", true);
  auto worker = std::make_shared<TestWorker>([](TestWorker&) {});
  SetWorkerMode(engine(), true, worker);
  EXPECT_TRUE(worker->endedByItself);
  EXPECT_EQ(Get("ZELK_thFinished"), "TRUE");
}

TEST_F(ProgressTest, BarsGaugesAndTexts) {
  Set("PERCENT", "42");
  Set("BROKEN", "lots");
  DialogForm& form = Shown(
      "  object Bar: TProgressBar\n    Tag = 1\n  end\n"
      "  object Gauge: TGauge\n    Tag = 1\n  end\n"
      "  object Percent: TProgressBar\n    Tag = 100\n    Hint = 'PERCENT'\n  end\n"
      "  object Broken: TGauge\n    Tag = 100\n    Hint = 'BROKEN'\n  end\n"
      "  object Other: TProgressBar\n  end\n"
      "  object Line: TLabel\n    Caption = 'Now: $PROGRESSTEXT$'\n  end\n"
      "  object Size: TStaticText\n    Tag = 4\n  end\n");
  Set("PROGRESSTEXT", "Step two");
  EXPECT_FALSE(Refresh("Copying", 0, 3000000000, 1500000000));
  EXPECT_EQ(Control(form, "Bar").Int("Max"), 2929687);
  EXPECT_EQ(Control(form, "Bar").Int("Position"), 1464843);
  // A gauge is not scaled.
  EXPECT_EQ(Control(form, "Gauge").Int("MaxValue"), 3000000000);
  EXPECT_EQ(Control(form, "Percent").Int("Position"), 42);
  EXPECT_EQ(Control(form, "Percent").Int("Max"), 100);
  // A value that is no number shows the bar full.
  EXPECT_EQ(Control(form, "Broken").Int("Progress"), 100);
  EXPECT_EQ(Control(form, "Other").Int("Max"), 100);
  EXPECT_EQ(Control(form, "Line").Str("Caption"), "Now: Step two");
  // A size label is computed, not taken from its designed text.
  EXPECT_EQ(Control(form, "Size").Str("Caption"), "0 bytes");
  Set("ZELK_IsCancelled", "TRUE");
  EXPECT_TRUE(Refresh("", 0, 100, 50));
  EXPECT_EQ(Get("ZELK_thCancelled"), "TRUE");
}

TEST_F(ProgressTest, MarqueeOnEveryRelease) {
  struct Case {
    const char* release;
    const char* style;  // after a marquee refresh
    int64_t position;   // after ten of them
  } cases[] = {
      {"Windows 10", "pbstMarquee", 0},
      {"Windows XP", "pbstMarquee", 0},
      // Without the marquee style, every tenth refresh moves the bar on.
      {"Windows 2000", "pbstNormal", 1},
  };
  for (const Case& c : cases) {
    Restart(std::string("[Windows]\nRelease = ") + c.release + "\n");
    DialogForm& form = Shown("  object Bar: TProgressBar\n    Tag = 1\n  end\n");
    Set("PROGRESSMODE", "MARQUEE");
    for (int i = 0; i < 10; ++i) Refresh("", 0, 100, 0);
    EXPECT_EQ(Control(form, "Bar").Str("Style"), c.style) << c.release;
    EXPECT_EQ(Control(form, "Bar").Int("Position"), c.position) << c.release;
    Set("PROGRESSMODE", "");
    Refresh("", 0, 100, 40);
    EXPECT_EQ(Control(form, "Bar").Str("Style"), "pbstNormal") << c.release;
    EXPECT_EQ(Control(form, "Bar").Int("Position"), 40) << c.release;
  }
}

TEST_F(ProgressTest, TheTaskbarButtonFollowsProgressAndMode) {
  Shown("");
  engine().host.taskbarWindow = 65552;
  struct Case {
    const char* mode;
    const char* custom;
    const char* journal;
  } cases[] = {
      {"", "", "Taskbar.Progress window=\"65552\" completed=\"25\" total=\"50\""},
      {"", "TRUE", "Taskbar.Progress window=\"65552\" completed=\"30\" total=\"100\""},
      {"MARQUEE", "", "Taskbar.State window=\"65552\" state=\"indeterminate\""},
      {"ERROR", "", "Taskbar.State window=\"65552\" state=\"error\""},
      {"PAUSE", "", "Taskbar.State window=\"65552\" state=\"paused\""},
      {"pause", "", "Taskbar.State window=\"65552\" state=\"normal\""},
  };
  Set("CUSTOM_TASKBAR_PROGRESS_PERCENT", "30");
  Set("CUSTOM_TASKBAR_PROGRESS_MAX", "100");
  for (const Case& c : cases) {
    Set("PROGRESSMODE", c.mode);
    Set("CUSTOM_TASKBAR_PROGRESS_ENABLED", c.custom);
    Refresh("", 0, 50, 25);
    const std::string journal = Journal();
    const size_t last = journal.rfind(" Taskbar.");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(journal.substr(last + 1, std::string(c.journal).size()), c.journal) << c.mode;
  }
}

class WatchdogTest : public ProgressTest {
 protected:
  void SetUp() override {
    ProgressTest::SetUp();
    Set("ZELK_IsCancelled", "TRUE");
    Set("ABORTONERROR", "FALSE");
    Set("ABORTEDONERROR", "TRUE");
    Set("ZELK_LastDelegateTick", "1000");
  }
  // Waits as a plug-in command does, each pass half a second of machine time.
  WaitOutcome Wait(WorkerThread& worker, std::string_view watchdog, int& passes) {
    WorkerWaitOptions options;
    options.cancelTag = "Cancel at Plug-In Time";
    options.watchdog = watchdog;
    options.copyDelegateTick = true;
    options.perPass = [&] {
      ++passes;
      Clock().Advance(500);
    };
    return WaitForWorker(engine(), worker, options);
  }
};

// After a cancel a worker that stays silent for five seconds is given up; one
// that keeps reporting is not. A launch watchdog gives its program up at
// once.
TEST_F(WatchdogTest, ASilentWorkerIsGivenUpAndAReportingOneIsNot) {
  Engine& e = engine();
  struct Case {
    std::string_view watchdog;
    bool reports;
    bool givenUp;
  } cases[] = {
      {kPluginWatchdog, false, true},
      {kPluginWatchdog, true, false},
      {kFindFilesWatchdog, true, false},
      {kRunProgramWatchdog, true, true},
  };
  for (const Case& c : cases) {
    const uint32_t start = Clock().TickCount();
    auto worker = std::make_shared<TestWorker>([&e, &c, start, this](TestWorker& w) {
      // Reports until 20 s of machine time have passed, then ends; a silent
      // one ignores the cancel until the test releases it.
      for (int i = 0; i < 20000 && !w.release; ++i) {
        if (c.reports) {
          if (Clock().TickCount() - start > 20000) return;
          ReportProgress(e, "$IGNORE$", 0, 0, -1);
        }
        std::this_thread::sleep_for(1ms);
      }
    });
    int passes = 0;
    EXPECT_EQ(Wait(*worker, c.watchdog, passes), WaitOutcome::kCancelled);
    EXPECT_EQ(worker->endedByItself.load(), !c.givenUp) << c.watchdog << c.reports;
    if (c.watchdog == kPluginWatchdog && c.givenUp) {
      // Five seconds of silence, in half-second passes.
      EXPECT_GE(passes, 10);
      EXPECT_LE(passes, 12);
    }
    // A worker given up runs on by itself; it must be gone before the
    // machine it uses.
    worker->release = true;
    for (int i = 0; i < 5000 && !worker->endedByItself; ++i) std::this_thread::sleep_for(1ms);
  }
}

// A worker given up that wakes up later is refused every kind of change;
// a body that does not catch the refusal stops at its next report, which
// is no failure of the command.
TEST_F(WatchdogTest, AWorkerGivenUpChangesNoVariableAnyMore) {
  Engine& e = engine();
  VariableStore& v = e.variables;
  Set("ZELK_thProgress", "5");
  const std::pair<const char*, std::function<void()>> writes[] = {
      {"a progress report", [&e] { ReportProgress(e, "late", 0, 100, 77); }},
      {"an assignment", [&v] { v.AssignVariable("ABORTEDONERROR", "late", "Test"); }},
      {"a new variable", [&v] { v.DefineVariable("LATE", "late", "Test"); }},
      {"a deletion", [&v] { v.DeleteVariable("ZELK_thProgress"); }},
      {"a restore", [&v] { v.RestoreVariables(""); }},
      {"the table itself", [&v] { v.Table().SetValue("ZELK_thProgressText", "late"); }},
  };
  std::vector<std::string> refused;
  std::atomic<bool> pastLastReport{false};
  auto worker = std::make_shared<TestWorker>([&](TestWorker& w) {
    // Ignores the cancel and stays silent until the test wakes it.
    for (int i = 0; i < 20000 && !w.release; ++i) std::this_thread::sleep_for(1ms);
    for (const auto& [name, write] : writes) {
      try {
        write();
      } catch (const WorkerRevoked&) {
        refused.push_back(name);
      }
    }
    ReportProgress(e, "last", 0, 100, 99);
    pastLastReport = true;
  });
  int passes = 0;
  EXPECT_EQ(Wait(*worker, kPluginWatchdog, passes), WaitOutcome::kCancelled);
  ASSERT_TRUE(worker->Running()) << "the sandbox never ends a thread";
  const std::string before = v.SnapshotVariables();
  worker->release = true;
  for (int i = 0; i < 5000 && worker->Running(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(worker->Running());
  EXPECT_EQ(refused.size(), std::size(writes));
  EXPECT_FALSE(pastLastReport);
  EXPECT_FALSE(worker->Failure());
  EXPECT_EQ(v.SnapshotVariables(), before);
  v.AssignVariable("LATE", "main", "Test");
  EXPECT_EQ(Get("LATE"), "main") << "only the worker given up is refused";
}

// While a worker given up still runs, the next command of its kind does not
// start its worker and ends as cancelled; other kinds run, and the kind runs
// again once the first worker's body has returned.
TEST_F(WatchdogTest, NoSecondWorkerOfAKindStartsWhileOneGivenUpRuns) {
  Engine& e = engine();
  auto stuck = std::make_shared<TestWorker>([](TestWorker& w) {
    for (int i = 0; i < 20000 && !w.release; ++i) std::this_thread::sleep_for(1ms);
  });
  int passes = 0;
  ASSERT_EQ(Wait(*stuck, kPluginWatchdog, passes), WaitOutcome::kCancelled);
  ASSERT_TRUE(stuck->Running());
  Set("ZELK_IsCancelled", "FALSE");
  std::atomic<int> ran{0};
  auto counted = [&ran] { return std::make_shared<TestWorker>([&ran](TestWorker&) { ++ran; }); };
  struct Case {
    const char* abortOnError;
    WaitOutcome outcome;
    const char* abortedAfter;
  } cases[] = {
      {"FALSE", WaitOutcome::kCancelled, "TRUE"},
      {"TRUE", WaitOutcome::kRunEnded, "FALSE"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(root_ / "machine" / "journal.log");
    e.run.ended = false;
    Set("ABORTONERROR", c.abortOnError);
    Set("ABORTEDONERROR", "FALSE");
    auto second = counted();
    EXPECT_EQ(Wait(*second, kPluginWatchdog, passes), c.outcome) << c.abortOnError;
    EXPECT_EQ(ran, 0) << c.abortOnError;
    EXPECT_FALSE(second->Running());
    EXPECT_EQ(Get("ABORTEDONERROR"), c.abortedAfter) << c.abortOnError;
    EXPECT_EQ(e.run.ended, c.outcome == WaitOutcome::kRunEnded);
    EXPECT_TRUE(Journaled(" Worker.Refused watchdog=\"plugTimer\"\n")) << c.abortOnError;
    EXPECT_TRUE(Journaled("text=\"Setup cancelled\"")) << c.abortOnError;
  }
  Set("ABORTONERROR", "FALSE");
  EXPECT_EQ(Wait(*counted(), kFindFilesWatchdog, passes), WaitOutcome::kCompleted);
  EXPECT_EQ(ran, 1);
  stuck->release = true;
  for (int i = 0; i < 5000 && stuck->Running(); ++i) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(stuck->Running());
  EXPECT_EQ(Wait(*counted(), kPluginWatchdog, passes), WaitOutcome::kCompleted);
  EXPECT_EQ(ran, 2);
}

TEST_F(ProgressTest, EachShortcutGetsItsPinOptionOnce) {
  struct Case {
    const char* release;
    bool pinned;
  } cases[] = {{"Windows 10", true}, {"Windows 7", false}};
  for (const Case& c : cases) {
    Restart(std::string("[Windows]\nRelease = ") + c.release + "\n");
    for (const char* link : {"C:\\Users\\Public\\One.lnk", "C:\\Users\\Public\\Two.lnk"}) {
      ASSERT_TRUE(platform::WriteWholeFile(engine().FileSystem(), link, "link"));
      QueueShortcutPinOption(engine(), link);
    }
    QueueShortcutPinOption(engine(), "C:\\Users\\Public\\Missing.lnk");
    for (int i = 0; i < 5; ++i) Pass(100);
    const std::string journal = Journal();
    for (const char* name : {"One.lnk", "Two.lnk"}) {
      const std::string line = std::string(" Shortcut.PinOption path=\"C:\\\\Users\\\\Public\\\\") +
                               name + "\" option=\"1\"\n";
      const size_t at = journal.find(line);
      EXPECT_EQ(at != std::string::npos, c.pinned) << c.release << name;
      if (at != std::string::npos) {
        EXPECT_EQ(journal.rfind(line), at) << "pinned twice";
      }
    }
    std::lock_guard lock(engine().host.pinLock);
    EXPECT_EQ(engine().host.pinWaiting.empty(), c.pinned) << c.release;
  }
}

}  // namespace
}  // namespace qm
