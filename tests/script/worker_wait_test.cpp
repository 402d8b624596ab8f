/*
 * Drives WaitForWorker with scripted worker threads on the sandbox engine from ScriptTest and
 * checks how it reports a worker that finishes, is cancelled, throws or never ends. Each test
 * worker runs a body passed in as a function, and atomic flags let the test and the body signal
 * each other. The cancel state and the abort policy live in script variables that the fixture
 * seeds. A recording watchdog stands in for the timers: it logs each enable and disable and, when
 * asked, gives the worker up at once. The sandbox journal shows whether the cancel message was
 * displayed.
 */
#include "dialogs/worker_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/dialog_run_state.h"
#include "script_fixture.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

// Runs the given body as its Execute, so each test states its worker's behaviour inline. The flags
// are atomic because the worker thread and the test both touch them.
class TestWorker : public WorkerThread {
 public:
  explicit TestWorker(std::function<void(TestWorker&)> body) : body_(std::move(body)) {}
  std::atomic<bool> sawTerminate{false};
  std::atomic<bool> release{false};

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(TestWorker&)> body_;
};

// Works until the test releases it or it is asked to terminate; a bound keeps
// a broken wait from hanging the test run.
void UntilReleasedOrTerminated(TestWorker& w) {
  // Twenty thousand one-millisecond sleeps cap a stuck wait at roughly twenty seconds.
  for (int i = 0; i < 20000 && !w.release; ++i) {
    if (w.TerminateRequested()) {
      w.sawTerminate = true;
      return;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// A worker that ignores every request to terminate until released.
void IgnoresTerminate(TestWorker& w) {
  for (int i = 0; i < 20000 && !w.release; ++i) std::this_thread::sleep_for(1ms);
}

// Events keep the order of the calls, so a test can check that the watchdog named in the options
// is enabled first and disabled last.
class RecordingWatchdogs : public CancelWatchdogs {
 public:
  void Enable(std::string_view name, WorkerThread& worker) override {
    events.push_back("enable " + std::string(name));
    // A watchdog that fires at once: it gives the silent worker up.
    if (abandon && engine) worker.Abandon(engine->variables, engine->Machine().Process());
  }
  void Disable(std::string_view name) override { events.push_back("disable " + std::string(name)); }
  std::vector<std::string> events;
  bool abandon = false;
  Engine* engine = nullptr;
};

class WorkerWaitTest : public ScriptTest {
 protected:
  // Seeds the variables the wait reads: no cancel, abort on error set, no abort reported yet. The
  // two ticks differ, so a copy of one into the other shows.
  WorkerWaitTest() {
    Set("ZELK_IsCancelled", "FALSE");
    Set("ABORTONERROR", "TRUE");
    Set("ABORTEDONERROR", "FALSE");
    Set("ZELK_LastDelegateTick", "1000");
    Set("ZELK_LastActiveTick", "1");
    // The engine holds a plain pointer to the fixture's watchdogs, which live as long as the
    // fixture.
    engine().dialogRun.watchdogs = &watchdogs_;
    watchdogs_.engine = &engine();
  }

  // Rereads the file on each call, so it sees the lines written by the latest wait.
  std::string Journal() const {
    std::ifstream in(root_ / "machine" / "journal.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool CancelMessageShown() const {
    return Journal().find("text=\"Setup cancelled\"") != std::string::npos;
  }

  WorkerWaitOptions Options() {
    WorkerWaitOptions options;
    options.cancelTag = "Cancel at Find-Files Time";
    options.watchdog = "tfafTimer";
    return options;
  }

  RecordingWatchdogs watchdogs_;
};

// In both modes, a worker that ends by itself gives kCompleted, runs perPass at least once and
// leaves the abort state and the run untouched. Only one disable per wait is recorded, and no
// enable.
TEST_F(WorkerWaitTest, AFinishedWorkerCompletesSilentlyAndInteractively) {
  for (bool silent : {true, false}) {
    engine().startup.SilentMode = silent;
    auto worker = std::make_shared<TestWorker>([](TestWorker& w) {
      std::this_thread::sleep_for(5ms);
      w.release = true;
    });
    int passes = 0;
    WorkerWaitOptions options = Options();
    options.perPass = [&passes] { ++passes; };
    EXPECT_EQ(WaitForWorker(engine(), *worker, options), WaitOutcome::kCompleted);
    EXPECT_TRUE(worker->Finished());
    EXPECT_TRUE(worker->release);
    EXPECT_GE(passes, 1);
    EXPECT_EQ(Get("ABORTEDONERROR"), "FALSE");
    EXPECT_FALSE(engine().run.ended);
  }
  EXPECT_FALSE(CancelMessageShown());
  EXPECT_TRUE(watchdogs_.events ==
              std::vector<std::string>({"disable tfafTimer", "disable tfafTimer"}));
}

// When ABORTONERROR is true ("TRUE" or "-1"), a cancel ends the run. Otherwise the wait returns
// kCancelled and sets ABORTEDONERROR to TRUE. The cancel message appears only in interactive runs,
// and only when ABORTEDONERROR was not already true.
TEST_F(WorkerWaitTest, ACancelEndsTheRunOrMarksAbortedOnError) {
  struct Case {
    bool silent;
    const char* abortOnError;
    const char* abortedBefore;
    WaitOutcome outcome;
    bool message;
    const char* abortedAfter;
  } cases[] = {
      {false, "TRUE", "FALSE", WaitOutcome::kRunEnded, true, "FALSE"},
      {false, "-1", "FALSE", WaitOutcome::kRunEnded, true, "FALSE"},
      {false, "FALSE", "FALSE", WaitOutcome::kCancelled, true, "TRUE"},
      {false, "", "FALSE", WaitOutcome::kCancelled, true, "TRUE"},
      // A cancel already reported to the script shows nothing more.
      {false, "FALSE", "TRUE", WaitOutcome::kCancelled, false, "TRUE"},
      {false, "TRUE", "true", WaitOutcome::kRunEnded, false, "true"},
      {true, "TRUE", "FALSE", WaitOutcome::kRunEnded, false, "FALSE"},
      {true, "FALSE", "FALSE", WaitOutcome::kCancelled, false, "TRUE"},
  };
  for (const Case& c : cases) {
    // Removing the journal lets each case see only its own message.
    std::filesystem::remove(root_ / "machine" / "journal.log");
    engine().run.ended = false;
    engine().startup.SilentMode = c.silent;
    Set("ZELK_IsCancelled", "FALSE");
    Set("ABORTONERROR", c.abortOnError);
    Set("ABORTEDONERROR", c.abortedBefore);
    auto worker = std::make_shared<TestWorker>(UntilReleasedOrTerminated);
    WorkerWaitOptions options = Options();
    // The user cancels while the worker runs (a dialog's button would).
    int passes = 0;
    // The cancel arrives on the second pass, while the worker still runs, so the wait must ask the
    // worker to terminate.
    options.perPass = [&] {
      if (++passes == 2) Set("ZELK_IsCancelled", "TRUE");
    };
    if (c.silent) {
      // A silent wait blocks on the thread: the cancel is already there.
      Set("ZELK_IsCancelled", "TRUE");
      worker->release = true;
    }
    const std::string label =
        std::string(c.silent ? "silent " : "interactive ") + c.abortOnError + "/" + c.abortedBefore;
    EXPECT_EQ(WaitForWorker(engine(), *worker, options), c.outcome) << label;
    EXPECT_EQ(CancelMessageShown(), c.message) << label;
    EXPECT_EQ(Get("ABORTEDONERROR"), c.abortedAfter) << label;
    EXPECT_EQ(engine().run.ended, c.outcome == WaitOutcome::kRunEnded) << label;
    if (!c.silent) {
      // In an interactive wait the cancel must reach the worker as a terminate request.
      EXPECT_TRUE(worker->sawTerminate) << label;
    }
  }
}

// With copyDelegateTick, a cancelled wait copies ZELK_LastDelegateTick (1000) into
// ZELK_LastActiveTick, and the exit-code pointer receives kCancelledExitCode.
TEST_F(WorkerWaitTest, ACancelledPassCopiesTheTickAndSetsTheLaunchExitCode) {
  Set("ABORTONERROR", "FALSE");
  Set("ZELK_IsCancelled", "TRUE");
  auto worker = std::make_shared<TestWorker>(UntilReleasedOrTerminated);
  int exitCode = 0;
  WorkerWaitOptions options = Options();
  options.copyDelegateTick = true;
  options.exitCode = &exitCode;
  EXPECT_EQ(WaitForWorker(engine(), *worker, options), WaitOutcome::kCancelled);
  EXPECT_EQ(Get("ZELK_LastActiveTick"), "1000");
  EXPECT_EQ(exitCode, kCancelledExitCode);
  ASSERT_GE(watchdogs_.events.size(), 2u);
  EXPECT_EQ(watchdogs_.events.front(), "enable tfafTimer");
  EXPECT_EQ(watchdogs_.events.back(), "disable tfafTimer");

  // Without the option the tick stays; without a cancel the code stays.
  Set("ZELK_LastActiveTick", "1");
  worker = std::make_shared<TestWorker>(UntilReleasedOrTerminated);
  // The default options leave the tick alone.
  WaitForWorker(engine(), *worker, Options());
  EXPECT_EQ(Get("ZELK_LastActiveTick"), "1");

  Set("ZELK_IsCancelled", "FALSE");
  exitCode = 7;
  // An empty body ends at once, so without a cancel the exit code keeps 7.
  worker = std::make_shared<TestWorker>([](TestWorker&) {});
  WaitForWorker(engine(), *worker, options);
  EXPECT_EQ(exitCode, 7);
}

// The worker ignores terminate requests, so the wait could not end by itself. The recording
// watchdog abandons the worker as soon as it is enabled, and the wait then reports kCancelled with
// the worker counted as ended.
TEST_F(WorkerWaitTest, AWatchdogEndsTheWaitForAWorkerThatDoesNotEnd) {
  Set("ABORTONERROR", "FALSE");
  Set("ZELK_IsCancelled", "TRUE");
  watchdogs_.abandon = true;
  auto worker = std::make_shared<TestWorker>(IgnoresTerminate);
  EXPECT_EQ(WaitForWorker(engine(), *worker, Options()), WaitOutcome::kCancelled);
  EXPECT_TRUE(worker->HasEnded());
  // The given-up thread still holds its worker; it ends on its own later.
  worker->release = true;
  worker.reset();
}

// A body that throws still counts as completed. Its exception is kept in Failure, so the caller
// can rethrow it on its own thread.
TEST_F(WorkerWaitTest, AnExceptionOfTheBodyReachesTheMainThread) {
  auto worker = std::make_shared<TestWorker>(
      [](TestWorker&) { throw std::runtime_error("archive damaged"); });
  EXPECT_EQ(WaitForWorker(engine(), *worker, Options()), WaitOutcome::kCompleted);
  ASSERT_TRUE(worker->Failure());
  EXPECT_THROW(std::rethrow_exception(worker->Failure()), std::runtime_error);
}

}  // namespace
}  // namespace qm
