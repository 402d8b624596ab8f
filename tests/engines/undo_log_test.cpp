// The undo logs are the only record of what a native installation changed:
// what is written must read back the same, and damaged logs must be refused
// whole before anything is undone from them.
#include "engines/undo_log.h"

#include <gtest/gtest.h>

#include "run/command_registry.h"

namespace qm {
namespace {

// Four entries covering what the logs must carry back unchanged: backslashes, a negative number, a
// path with a space, a larger weight, an empty field, a field holding a comma and quotes, and each
// of the platform words Win32, x64 and ia64.
std::vector<UndoEntry> SampleEntries() {
  return {
      {"Delete Registry", {"-2147483646", "SOFTWARE\\Acme", "Path", "SOFTWARE\\Acme"}, 1024,
       "Win32"},
      {"Delete File", {"C:\\Program Files\\Acme\\a b.txt"}, 1024, "x64"},
      {"Delete Folder", {"C:\\Program Files\\Acme"}, 1024, "Win32"},
      {"Remove INI Entry", {"C:\\a.ini", "S", "K", "", "old, \"quoted\"", "TRUE"}, 10240, "ia64"},
  };
}

TEST(UndoLogTest, EntriesReadBackAsWritten) {
  const auto entries = SampleEntries();
  const UndoLogTexts texts = FormatUndoEntries(entries);
  // The weights and bitness logs each hold one line per entry in entry order, every line ended by
  // CRLF, the last one included.
  EXPECT_EQ(texts.weights, "1024\r\n1024\r\n1024\r\n10240\r\n");
  EXPECT_EQ(texts.bitness, "Win32\r\nx64\r\nWin32\r\nia64\r\n");
  // ParseUndoLogs answers a variant: either the entries or an UndoLogDamage; the failure message
  // reads the damage only when the variant holds it.
  auto read = ParseUndoLogs(texts, Commands());
  ASSERT_TRUE(std::holds_alternative<std::vector<UndoEntry>>(read))
      << std::get<UndoLogDamage>(read).Text();
  EXPECT_EQ(std::get<std::vector<UndoEntry>>(read), entries);
  // No entries at all is a valid, empty log.
  auto empty = ParseUndoLogs({}, Commands());
  EXPECT_TRUE(std::get<std::vector<UndoEntry>>(empty).empty());
}

TEST(UndoLogTest, DamageIsRefusedWithItsPlace) {
  const UndoLogTexts good = FormatUndoEntries(SampleEntries());
  struct Case {
    const char* name;
    UndoLogTexts texts;
    std::string file;
    size_t line;
  };
  // Copies the well-formed texts and applies one change, so each case damages exactly one log
  // while the other three stay good.
  auto with = [&](auto change) {
    UndoLogTexts t = good;
    change(t);
    return t;
  };
  const Case cases[] = {
      {"a weight cut short",
       with([](UndoLogTexts& t) { t.weights.resize(t.weights.size() - 3); }),
       ".native.weight.log", 4},
      {"a weight that is no number",
       with([](UndoLogTexts& t) { t.weights.replace(0, 4, "1k24"); }), ".native.weight.log", 1},
      {"a negative weight", with([](UndoLogTexts& t) { t.weights.replace(0, 4, "-102"); }),
       ".native.weight.log", 1},
      {"a line missing from the data log",
       with([](UndoLogTexts& t) { t.data.erase(0, t.data.find("\r\n") + 2); }),
       ".native.data.log", 0},
      {"an entry more in the bitness log",
       with([](UndoLogTexts& t) { t.bitness += "Win32\r\n"; }), ".native.bitness.log", 0},
      {"an inverse the engine does not know",
       with([](UndoLogTexts& t) { t.elements.replace(0, 15, "Format Drive C:"); }),
       ".native.elements.log", 1},
      {"a platform word the engine does not know",
       with([](UndoLogTexts& t) { t.bitness.replace(0, 5, "Win16"); }), ".native.bitness.log", 1},
      {"a file without its last line end",
       with([](UndoLogTexts& t) { t.elements.pop_back(); }), ".native.elements.log", 4},
  };
  for (const Case& c : cases) {
    auto read = ParseUndoLogs(c.texts, Commands());
    ASSERT_TRUE(std::holds_alternative<UndoLogDamage>(read)) << c.name;
    const UndoLogDamage& damage = std::get<UndoLogDamage>(read);
    EXPECT_EQ(damage.file, c.file) << c.name;
    EXPECT_EQ(damage.line, c.line) << c.name;
    // Every kind of damage is worded with "is damaged", whatever the file or cause.
    EXPECT_NE(damage.Text().find("is damaged"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace qm
