// The wait for a worker on real Windows: the main thread sleeps in the
// message loop and the ending worker's wake-up is what ends the wait; a
// worker given up is ended where that is safe.
#include "dialogs/worker_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "script/engine.h"
#include "script/progress.h"
#include "win32/windows_api.h"

namespace qm {
namespace {

class SleepingWorker : public WorkerThread {
 protected:
  void Execute() override { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
};

TEST(Win32WorkerWaitTest, AnInteractiveWaitEndsWhenTheWorkerEnds) {
  auto machine = platform::CreatePlatform();
  Engine engine(*machine);
  engine.startup.SilentMode = false;
  for (int round = 0; round < 3; ++round) {
    auto worker = std::make_shared<SleepingWorker>();
    WorkerWaitOptions options;
    options.cancelTag = "Cancel at Find-Files Time";
    EXPECT_EQ(WaitForWorker(engine, *worker, options), WaitOutcome::kCompleted);
    EXPECT_TRUE(worker->Finished());
  }
}

// Stalls where its case puts it until the test lets it go, then reports.
class StalledWorker : public WorkerThread {
 public:
  StalledWorker(Engine& engine, bool outsideEngine, HANDLE lockedHeap)
      : engine_(engine), outsideEngine_(outsideEngine), lockedHeap_(lockedHeap) {}
  std::atomic<DWORD> threadId{0};
  std::atomic<bool> stalled{false}, release{false}, wentOn{false}, reportedLate{false};

 protected:
  void Execute() override {
    threadId = GetCurrentThreadId();
    if (lockedHeap_) HeapLock(lockedHeap_);
    {
      std::optional<OutsideEngine> outside;
      if (outsideEngine_) outside.emplace(*this);
      stalled = true;
      for (int i = 0; i < 20000 && !release; ++i) Sleep(1);
    }
    if (lockedHeap_) HeapUnlock(lockedHeap_);
    wentOn = true;
    ReportProgress(engine_, "late", 0, 100, 50);
    reportedLate = true;
  }

 private:
  Engine& engine_;
  const bool outsideEngine_;
  const HANDLE lockedHeap_;
};

// Windows ends a thread given up only where it holds no lock the engine
// needs later: outside the engine's code, and not while it holds a heap's
// lock. Any other thread runs on, but its report is refused.
TEST(Win32WorkerWaitTest, AWorkerGivenUpIsEndedOnlyWhereThatIsSafe) {
  auto machine = platform::CreatePlatform();
  Engine engine(*machine);
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  struct Case {
    const char* name;
    bool outsideEngine;
    bool holdsHeapLock;
    bool ended;
  } cases[] = {
      {"outside the engine", true, false, true},
      {"in the engine's code", false, false, false},
      {"outside the engine, holding a heap's lock", true, true, false},
  };
  for (const Case& c : cases) {
    engine.variables.Table().SetValue("ZELK_thProgressText", "before");
    auto worker =
        std::make_shared<StalledWorker>(engine, c.outsideEngine, c.holdsHeapLock ? heap : nullptr);
    worker->Start(machine->MessageLoop());
    for (int i = 0; i < 20000 && !worker->stalled; ++i) Sleep(1);
    ASSERT_TRUE(worker->stalled) << c.name;
    // Opened first, so that the id cannot pass to another thread meanwhile.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, worker->threadId);
    ASSERT_NE(thread, nullptr) << c.name;
    worker->Abandon(engine.variables, machine->Process());
    EXPECT_TRUE(worker->HasEnded()) << c.name;
    EXPECT_EQ(worker->Running(), !c.ended) << c.name;
    if (c.ended) {
      EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0) << c.name;
      worker->release = true;
    } else {
      worker->release = true;
      EXPECT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0) << c.name;
      EXPECT_TRUE(worker->wentOn) << c.name;
    }
    EXPECT_FALSE(worker->reportedLate) << c.name;
    EXPECT_EQ(engine.variables.GetVariable("ZELK_thProgressText"), "before") << c.name;
    CloseHandle(thread);
  }
  HeapDestroy(heap);
}

}  // namespace
}  // namespace qm
