#include "script/sync.h"

#include "engine.h"
#include "localization/localization.h"
#include "text/text.h"

namespace qm {
namespace {

constexpr uint32_t kPumpInterval = 314;

void PumpMessages(Engine& engine) {
  uint32_t now = engine.Machine().Time().TickCount();
  if (now - engine.run.lastPumpTick > kPumpInterval) {
    engine.Machine().Ui().ProcessMessages(false);
    engine.run.lastPumpTick = now;
  }
}

// DATE and TIME change at most once a second; formatting them only then
// keeps the per-line cost small.
void RefreshDateAndTime(Engine& engine) {
  platform::Clock& clock = engine.Machine().Time();
  platform::LocalTime now = clock.Now();
  int64_t stamp = ((int64_t{now.year} * 13 + now.month) * 32 + now.day) * 86400 +
                  now.hour * 3600 + now.minute * 60 + now.second;
  if (stamp == engine.run.lastClockStamp && engine.run.clockStampValid) return;
  engine.run.lastClockStamp = stamp;
  engine.run.clockStampValid = true;
  engine.variables.DefineVariable("DATE", clock.FormatShortDate(now), "Initialization");
  engine.variables.DefineVariable("TIME", clock.FormatLongTime(now), "Initialization");
}

}  // namespace

void SynchroniseBeforeLine(Engine& engine) {
  PumpMessages(engine);
  VariableStore& v = engine.variables;
  engine.startup.TraceLogPath = v.GetVariable("LOGGED");
  engine.startup.SilentMode = IsTrue(v.GetVariable("SILENT"));
  engine.run.title = v.GetVariable("TITLE");
  engine.run.logoOff = SameText(v.GetVariable("ZELKLOGO"), "TRUE");
  RefreshDateAndTime(engine);
  ReloadTranslations(engine);
}

}  // namespace qm
