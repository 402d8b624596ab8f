/*
 * Pins down the behaviour of the script variable store and its underlying table, using standalone
 * stores on the Windows-1252 code page with no engine or machine. The cases cover names matched
 * without regard to case, self-references on definition, command-line overrides that outrank
 * script assignments in silent runs, the dollar-reference expansion rules and their size bound,
 * and snapshot and restore through a text form. Further cases check concurrent use by a worker
 * thread, including a worker whose writes are revoked. The last tests go below the store into the
 * table's lookup cache and into the free text helpers.
 */
#include "script/variable_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace qm {
namespace {

// A name keeps the spelling of its first definition: after an assignment through "targetdir",
// ListAll still yields "TargetDir" next to the new value. A definition with the empty name stores
// nothing.
TEST(VariableStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  VariableStore v{CodePage::Windows1252()};
  EXPECT_EQ(v.GetVariable("NEVER"), "");
  EXPECT_FALSE(v.Exists("NEVER"));
  v.DefineVariable("TargetDir", "", "Test");
  EXPECT_TRUE(v.Exists("TARGETDIR"));
  v.AssignVariable("targetdir", "C:\\x", "Test");
  EXPECT_EQ(v.GetVariable("TARGETDIR"), "C:\\x");
  StringList all;
  v.Table().ListAll(all);
  EXPECT_EQ(all, (StringList{"TargetDir", "C:\\x"}));
  v.DefineVariable("", "ignored", "Test");
  EXPECT_FALSE(v.Exists(""));
}

// A definition whose value refers to the same name, in any case, stores the empty text. This holds
// even when X already had a value such as "1".
TEST(VariableStoreTest, SelfReferenceAssignsTheEmptyText) {
  VariableStore v{CodePage::Windows1252()};
  v.DefineVariable("X", "$x$", "Test");
  EXPECT_TRUE(v.Exists("X"));
  EXPECT_EQ(v.GetVariable("X"), "");
  v.AssignVariable("X", "1", "Test");
  v.DefineVariable("X", "$X$", "Test");
  EXPECT_EQ(v.GetVariable("X"), "");
}

// Each case defines X as "1" under the override tag, assigns "2" under a case's tag and checks
// which value survives. With {"Y","X"}, X appears only as a value and the script's "2" wins. With
// {"Y","X","X","3"}, X is named, so the assignment is refused and the earlier "1" stays, not the
// listed "3". A run that is not silent, or the tag "Inject Override Command Line", lets the
// assignment through.
TEST(VariableStoreTest, CommandLineWinsInSilentRuns) {
  struct Case {
    bool silent;
    StringList overrides;
    const char* tag;
    const char* expected;
  } cases[] = {
      {true, {"X", "1"}, "Set Variable Action", "1"},
      {false, {"X", "1"}, "Set Variable Action", "2"},
      {true, {"X", "1"}, "Inject Override Command Line", "2"},
      {true, {"Y", "X"}, "Set Variable Action", "2"},            // X only as a value
      {true, {"Y", "X", "X", "3"}, "Set Variable Action", "1"},  // and later as a name
  };
  for (const auto& c : cases) {
    VariableStore v{CodePage::Windows1252()};
    bool silent = c.silent;
    // The source is given addresses, so the local flag and the case's list must outlive every use
    // of the store in this iteration.
    v.SetOverrideSource({&silent, &c.overrides});
    v.DefineVariable("X", "1", kInjectOverrideTag);
    v.AssignVariable("x", "2", c.tag);
    EXPECT_EQ(v.GetVariable("X"), c.expected) << c.overrides.size() << " " << c.tag;
  }
}

// A reference is replaced by the stored value, ignoring case, and values are expanded in turn, so
// $B$ gives "xy". An unknown name stays literal, and scanning resumes at its closing dollar: in
// "$C$A$" that dollar opens $A$, which gives "$Cx". A dollar with no closing partner stays, and so
// does "$$" with its empty name.
TEST(VariableStoreTest, ExpandFollowsTheReferenceRules) {
  VariableStore v{CodePage::Windows1252()};
  v.DefineVariable("A", "x", "Test");
  v.DefineVariable("B", "$A$y", "Test");
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"$A$", "x"},           {"$B$", "xy"},  {"$C$", "$C$"}, {"$C$A$", "$Cx"},
      {"5$", "5$"},           {"$$A$", "$x"}, {"$a$", "x"},   {"Cost: 5$", "Cost: 5$"},
      {"no refs", "no refs"}, {"$", "$"},     {"$$", "$$"},
  };
  for (const auto& c : cases) EXPECT_EQ(v.ExpandVariables(c.text), c.expanded) << c.text;
  // Quoting applies at each level: A's value is quoted inside B's, and B's expansion is quoted
  // again, which gives [""x"y"].
  EXPECT_EQ(v.ExpandVariablesQuoted("[$B$]"), "[\"\"x\"y\"]");
}

// SetValue stores the text as given, so these values keep their self-references. Expansion stops
// at a name that is already being expanded and keeps that reference literally, so the cycle from P
// to Q and back ends after one round.
TEST(VariableStoreTest, SelfReferencingValuesStopAtTheirOwnReference) {
  VariableStore v{CodePage::Windows1252()};
  v.Table().SetValue("SELF", "x$SELF$");
  v.Table().SetValue("P", "$Q$");
  v.Table().SetValue("Q", "<$P$>");
  v.Table().SetValue("TWICE", "$TWICE$$TWICE$");
  EXPECT_EQ(v.ExpandVariables("$SELF$"), "x$SELF$");
  EXPECT_EQ(v.ExpandVariables("$P$"), "<$P$>");
  EXPECT_EQ(v.ExpandVariables("$TWICE$"), "$TWICE$$TWICE$");
  // Each of the 24 levels doubles the text; growth stops at the bound.
  for (int i = 0; i < 24; ++i) {
    v.Table().SetValue("L" + std::to_string(i),
                       "$L" + std::to_string(i + 1) + "$$L" + std::to_string(i + 1) + "$");
  }
  v.Table().SetValue("L24", std::string(4096, 'z'));
  // Without the bound, 4096 bytes doubled 24 times would reach 2^36 bytes.
  EXPECT_LE(v.ExpandVariables("$L0$").size(), TVariableManager::kMaxExpansion);
}

// The snapshot must carry commas, blanks, quotes, empty values and line breaks unchanged. A
// restore replaces the whole store, so a variable defined only before the restore is gone.
TEST(VariableStoreTest, SnapshotRestoreKeepsEveryValue) {
  VariableStore v{CodePage::Windows1252()};
  v.DefineVariable("COMMA", "a,b", "Test");
  v.DefineVariable("BLANK", "a b", "Test");
  v.DefineVariable("QUOTE", "say \"hi\"", "Test");
  v.DefineVariable("EMPTY", "", "Test");
  v.DefineVariable("LINES", "one\r\ntwo", "Test");
  std::string snapshot = v.SnapshotVariables();
  VariableStore w{CodePage::Windows1252()};
  w.DefineVariable("OLD", "gone", "Test");
  w.RestoreVariables(snapshot);
  EXPECT_FALSE(w.Exists("OLD"));
  for (const char* name : {"COMMA", "BLANK", "QUOTE", "EMPTY", "LINES"}) {
    EXPECT_TRUE(w.Exists(name)) << name;
    EXPECT_EQ(w.GetVariable(name), v.GetVariable(name)) << name;
  }
  // The text is read as comma text of name/value pairs, where a blank ends an unquoted entry. So A
  // gets "x", and the lone "y" defines nothing.
  w.RestoreVariables("A,x y");
  EXPECT_EQ(w.GetVariable("A"), "x");
  EXPECT_FALSE(w.Exists("y"));
}

// Each expansion must see a whole value between the brackets while the worker writes, and the last
// write must be the final value.
TEST(VariableStoreTest, WorkersMayWriteWhileTheMainThreadExpands) {
  VariableStore v{CodePage::Windows1252()};
  v.DefineVariable("P", "0", "Test");
  std::thread worker([&v] {
    for (int i = 0; i < 20000; ++i) v.AssignVariable("P", std::to_string(i), "Worker");
  });
  for (int i = 0; i < 20000; ++i) {
    std::string e = v.ExpandVariables("[$P$]");
    ASSERT_TRUE(e.size() >= 3 && e.front() == '[' && e.back() == ']');
  }
  worker.join();
  EXPECT_EQ(v.GetVariable("P"), "19999");
}

// A thread whose writes are revoked still reads but changes nothing, while
// the revocation lasts; a change it makes while it already unwinds (a
// destructor on the way out) is dropped, not thrown into the unwinding.
TEST(VariableStoreTest, ARevokedThreadChangesNothingWhileTheRevocationLasts) {
  VariableStore v{CodePage::Windows1252()};
  v.DefineVariable("X", "1", "Test");
  std::atomic<int> step{0};
  auto awaitStep = [&step](int n) {
    for (int i = 0; i < 20000 && step < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  std::string seen;
  bool refused = false, unwound = false;
  std::thread worker([&] {
    awaitStep(1);
    seen = v.GetVariable("X");
    try {
      // Under revocation a plain assignment throws WorkerRevoked instead of writing.
      v.AssignVariable("X", "2", "Worker");
    } catch (const WorkerRevoked&) {
      refused = true;
    }
    try {
      struct WritesOnItsWayOut {
        VariableStore& v;
        // A throw from a destructor during unwinding would end the program, so this write must be
        // dropped without an exception.
        ~WritesOnItsWayOut() { v.DefineVariable("Y", "2", "Worker"); }
      } guard{v};
      throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
      unwound = true;
    }
    // The step counter hands control back and forth, so every check runs while the revocation
    // holds, and the last write happens only after it is lifted.
    step = 2;
    awaitStep(3);
    v.AssignVariable("X", "3", "Worker");
  });
  // The revocation lasts as long as this shared object is held; resetting it further down lifts
  // it.
  auto revocation = std::make_shared<char>();
  // Revocation is keyed on the worker's thread id, so the main thread still writes freely.
  v.Table().RevokeWrites(worker.get_id(), revocation);
  step = 1;
  awaitStep(2);
  EXPECT_EQ(seen, "1");
  EXPECT_TRUE(refused);
  EXPECT_TRUE(unwound);
  EXPECT_EQ(v.GetVariable("X"), "1");
  EXPECT_FALSE(v.Exists("Y"));
  v.AssignVariable("X", "main", "Test");
  EXPECT_EQ(v.GetVariable("X"), "main");
  revocation.reset();
  step = 3;
  worker.join();
  EXPECT_EQ(v.GetVariable("X"), "3");
}

// Names read again and again are found through the cache; a deletion or a
// clear makes it look them up afresh, whatever was added in between.
TEST(VariableStoreTest, RepeatedReadsFollowDeletionsAndGrowth) {
  // The table is used directly with a caller-owned cache. The cache must give the same answers as
  // a fresh lookup after updates, thousands of insertions, a deletion followed by a new insertion,
  // and a full clear.
  TVariableManager table{CodePage::Windows1252()};
  table.SetValue("Alpha", "1");
  table.SetValue("BETA", "2");
  const std::string_view names[] = {"alpha", "beta", "gamma"};
  std::string values[3];
  TVariableManager::LookupCache cache;
  // A missing name reads as the empty text, as "gamma" does here.
  table.GetValues(names, values, &cache);
  EXPECT_EQ(values[0], "1");
  EXPECT_EQ(values[1], "2");
  EXPECT_EQ(values[2], "");

  table.SetValue("ALPHA", "one");
  for (int i = 0; i < 5000; ++i) table.SetValue("V" + std::to_string(i), "x");  // rehashes
  table.SetValue("Gamma", "3");
  table.GetValues(names, values, &cache);
  EXPECT_EQ(values[0], "one");
  EXPECT_EQ(values[2], "3");

  table.Delete("beta");
  table.GetValues(names, values, &cache);
  EXPECT_EQ(values[1], "");
  table.SetValue("beta", "again");
  table.GetValues(names, values, &cache);
  EXPECT_EQ(values[1], "again");

  table.Clear();
  table.SetValue("alpha", "fresh");
  table.GetValues(names, values, &cache);
  EXPECT_EQ(values[0], "fresh");
  EXPECT_EQ(values[1], "");
}

// StripDollars yields a name only for exactly one pair of enclosing dollars and the empty text
// otherwise. Markers are found in any case, but only CR LF pairs become markers, and a lone LF
// stays. IsTrue accepts "TRUE" in any case and "-1", with no trimming.
TEST(VariableStoreTest, SmallHelpers) {
  EXPECT_EQ(StripDollars("$TARGETDIR$"), "TARGETDIR");
  EXPECT_EQ(StripDollars("TARGETDIR"), "");
  EXPECT_EQ(StripDollars("$A$B$"), "");
  EXPECT_EQ(StripDollars("$"), "");
  EXPECT_EQ(NewlinesFromMarkers("a$newline$b", CodePage::Windows1252()), "a\r\nb");
  EXPECT_EQ(NewlinesToMarkers("a\r\nb\nc"), "a$NEWLINE$b\nc");
  for (const char* t : {"TRUE", "true", "-1"}) EXPECT_TRUE(IsTrue(t)) << t;
  for (const char* t : {"", "1", "yes", "FALSE", " TRUE"}) EXPECT_FALSE(IsTrue(t)) << t;
}

}  // namespace
}  // namespace qm
