/*
 * Publishes progress by writing the reserved variables straight into the table, bypassing the
 * variable store's assignment path. ReportScriptProgress feeds the script's PROGRESS and
 * PROGRESSTEXT through the same function on a fixed 0 to 100 range.
 */
#include "script/progress.h"

#include <string>

#include "script/engine.h"
#include "script/script_error.h"
#include "script/script_line.h"
#include "text/text.h"

namespace qm {

void ReportProgress(Engine& engine, std::string_view text, int64_t minimum, int64_t maximum,
                    int64_t position) {
  // Straight into the table: reserved variables are not the command line's
  // to fix.
  TVariableManager& table = engine.variables.Table();
  const VariableStore& v = engine.variables;
  table.SetValue("ZELK_LastDelegateTick", std::to_string(engine.Machine().Clock().TickCount()));
  std::string words(text);
  // Reads back the values already published; any that do not parse become 0 before being written
  // again.
  if (words == "$ZELK$") {
    words = v.GetVariable("ZELK_thProgressText");
    position = ParseInteger(v.GetVariable("ZELK_thProgress")).value_or(0);
    maximum = ParseInteger(v.GetVariable("ZELK_thMax")).value_or(0);
    minimum = ParseInteger(v.GetVariable("ZELK_thMin")).value_or(0);
  }
  if (position != -1) {
    table.SetValue("ZELK_thMax", std::to_string(maximum));
    table.SetValue("ZELK_thMin", std::to_string(minimum));
    table.SetValue("ZELK_thProgress", std::to_string(position));
  }
  if (words != "$IGNORE$") table.SetValue("ZELK_thProgressText", words);
}

void ReportScriptProgress(Engine& engine) {
  const std::string progress = engine.variables.GetVariable("PROGRESS");
  // PROGRESS of 40 publishes position 40 between 0 and 100.
  ReportProgress(engine, engine.variables.GetVariable("PROGRESSTEXT"), 0, 100,
                 ReadInteger64(progress));
}

}  // namespace qm
