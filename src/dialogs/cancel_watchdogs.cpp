/*
 * Keeps one record per watchdog name, each with at most one message-loop timer. Enable arms the
 * timer and snapshots ZELK_LastDelegateTick. When the timer fires, Fire either rearms it because
 * the tick moved, or abandons the worker and remembers it as given up. Disable stops the timer.
 * The destructor stops every timer, since each timer callback captures this.
 */
#include "dialogs/cancel_watchdogs.h"

#include <optional>
#include <string>
#include <vector>

#include "script/engine.h"

namespace qm {
namespace {

bool KillsAtOnce(std::string_view name) {
  return name == kRunProgramWatchdog || name == kRunProgramAsWatchdog;
}

class HostWatchdogs : public CancelWatchdogs {
 public:
  explicit HostWatchdogs(Engine& engine) : engine_(engine) {}
  ~HostWatchdogs() override {
    for (Watch& watch : watches_) Stop(watch);
  }
  HostWatchdogs(const HostWatchdogs&) = delete;
  HostWatchdogs& operator=(const HostWatchdogs&) = delete;

  void Enable(std::string_view name, WorkerThread& worker) override {
    Watch& watch = Find(name);
    // A second Enable while the timer runs neither restarts the period nor replaces the worker.
    if (watch.timer) return;
    watch.worker = worker.weak_from_this();
    // The current report becomes the baseline, so only reports made after enabling count as
    // progress.
    watch.seen = LastReport();
    ActiveTick(watch.seen);
    Start(watch);
  }

  void Disable(std::string_view name) override {
    Watch& watch = Find(name);
    Stop(watch);
    watch.worker.reset();
  }

  bool GivenUpWorkerRuns(std::string_view name) const override {
    for (const Watch& watch : watches_) {
      if (watch.name != name) continue;
      // An expired pointer, or a worker whose body has returned, counts as not running.
      std::shared_ptr<WorkerThread> worker = watch.givenUp.lock();
      return worker && worker->Running();
    }
    return false;
  }

 private:
  struct Watch {
    std::string name;
    std::weak_ptr<WorkerThread> worker;
    std::optional<platform::TimerId> timer;
    // The report tick the watchdog saw last. It keeps its own: the wait
    // copies the tick into ZELK_LastActiveTick on every pass, which would
    // otherwise hide a worker's reports between two passes.
    std::string seen;
    // The worker this watchdog gave up last; it may still run.
    std::weak_ptr<WorkerThread> givenUp;
  };

  Watch& Find(std::string_view name) {
    for (Watch& watch : watches_) {
      if (watch.name == name) return watch;
    }
    // A name not seen yet gets an idle record, and records are never removed, so Find keeps
    // exactly one record per name.
    watches_.push_back({std::string(name), {}, std::nullopt, {}, {}});
    return watches_.back();
  }

  std::string LastReport() const { return engine_.variables.GetVariable("ZELK_LastDelegateTick"); }
  void ActiveTick(const std::string& tick) {
    engine_.variables.Table().SetValue("ZELK_LastActiveTick", tick);
  }

  void Start(Watch& watch) {
    const std::string name = watch.name;
    // The callback captures the name, not the record, and looks the record up again, because a
    // reference into the vector can be invalidated when it grows.
    watch.timer = engine_.Machine().MessageLoop().StartTimer(kWatchdogMs, [this, name] { Fire(name); });
  }
  void Stop(Watch& watch) {
    if (watch.timer) engine_.Machine().MessageLoop().StopTimer(*watch.timer);
    watch.timer.reset();
  }

  void Fire(const std::string& name) {
    Watch& watch = Find(name);
    Stop(watch);
    if (!KillsAtOnce(name)) {
      const std::string report = LastReport();
      // Example: seen is "100" and the worker has since reported "150". The watchdog then stores
      // "150", copies it to ZELK_LastActiveTick, and waits another 5 seconds.
      if (report != watch.seen) {
        // The worker reported since: it is alive and gets another period.
        watch.seen = report;
        ActiveTick(report);
        Start(watch);
        return;
      }
    }
    // If the worker is already destroyed there is nothing to abandon, and givenUp keeps the worker
    // it held before.
    if (std::shared_ptr<WorkerThread> worker = watch.worker.lock()) {
      worker->Abandon(engine_.variables, engine_.Machine().Process());
      watch.givenUp = worker;
    }
    // The record stays idle, with no timer and no worker, until the next Enable.
    watch.worker.reset();
  }

  Engine& engine_;
  std::vector<Watch> watches_;
};

}  // namespace

std::unique_ptr<CancelWatchdogs> MakeCancelWatchdogs(Engine& engine) {
  return std::make_unique<HostWatchdogs>(engine);
}

}  // namespace qm
