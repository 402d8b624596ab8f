// The wait for a worker on real Windows: the main thread sleeps in the
// message loop and the ending worker's wake-up is what ends the wait.
#include "dialogs/worker_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "script/engine.h"
#include "platform/platform.h"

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
    worker->Start(machine->MessageLoop());
    WorkerWaitOptions options;
    options.cancelTag = "Cancel at Find-Files Time";
    EXPECT_EQ(WaitForWorker(engine, *worker, options), WaitOutcome::kCompleted);
    EXPECT_TRUE(worker->Finished());
  }
}

}  // namespace
}  // namespace qm
