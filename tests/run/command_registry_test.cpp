// The command registry is data that dispatch, the compilation check,
// translation, the redirection rule and the native engine's undo log all
// read: a row that contradicts itself breaks one of them quietly, so the
// table is walked for consistency here.
#include "run/command_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qm {
namespace {

// The parameters a row's comment lists, with their treatment words: "1 path
// folder, 2-5 flag a/b/c/d" lists 1 as "path" and 2 to 5 as "flag".
std::map<int, std::string> ListedParameters(std::string_view comment) {
  std::map<int, std::string> listed;
  size_t at = 0;
  while (at < comment.size()) {
    // Items are split at commas or semicolons. An item that does not start with a digit once its
    // leading spaces are removed is skipped, so free words in the comment are ignored.
    size_t end = comment.find_first_of(",;", at);
    if (end == std::string_view::npos) end = comment.size();
    std::string item(comment.substr(at, end - at));
    at = end + 1;
    item.erase(0, item.find_first_not_of(' '));
    if (item.empty() || !std::isdigit(static_cast<unsigned char>(item[0]))) continue;
    size_t digits = 0;
    int first = std::stoi(item, &digits);
    int last = first;
    // A range needs a digit right after the dash. For "2-5 flag a/b/c/d", first is 2 and last is
    // 5, and digits moves past "-5".
    if (digits < item.size() && item[digits] == '-' && digits + 1 < item.size() &&
        std::isdigit(static_cast<unsigned char>(item[digits + 1]))) {
      size_t more = 0;
      last = std::stoi(item.substr(digits + 1), &more);
      digits += 1 + more;
    }
    // The treatment is everything after the number and one separator character. For an item that
    // is only "1", min gives substr(1), so the treatment is empty rather than an out-of-range
    // throw.
    std::string treatment = item.substr(std::min(item.size(), digits + 1));
    for (int n = first; n <= last; ++n) listed[n] = treatment;
  }
  return listed;
}

// The exact set of rows marked unsupported; any row added to or removed from that set must change
// this list as well.
const std::set<std::string_view> kUnsupported = {
    "Create User", "Delete User",  "Create Group",  "Delete Group",
    "Create Share", "Delete Share", "Schedule Task", "Delete Scheduled Task",
};

TEST(CommandRegistryTest, NamesAreUniqueAndFoundByName) {
  std::set<std::string_view> names;
  for (const CommandInfo& row : Commands().Commands()) {
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    // Find must return the row itself, so its address is compared with the row's.
    EXPECT_EQ(Commands().Find(row.name), &row) << row.name;
  }
  // Names compare exactly.
  EXPECT_EQ(Commands().Find("set variable"), nullptr);
  EXPECT_EQ(Commands().Find("Code Folding Region"), nullptr);
}

TEST(CommandRegistryTest, EveryParameterARowUsesIsListedInItsComment) {
  for (const CommandInfo& row : Commands().Commands()) {
    const std::map<int, std::string> listed = ListedParameters(row.parameters);
    // Every parameter number that a row returns results in, requires or translates must appear in
    // its comment's list.
    for (const auto* numbers : {&row.results, &row.required, &row.translated}) {
      for (int n : numbers->All()) {
        EXPECT_TRUE(listed.contains(n)) << row.name << ": parameter " << n << " is not listed";
      }
    }
    // A translated parameter's listed treatment must also contain the word translated; unlisted
    // numbers were already reported by the loop above.
    for (int n : row.translated.All()) {
      auto found = listed.find(n);
      if (found == listed.end()) continue;
      EXPECT_NE(found->second.find("translated"), std::string::npos)
          << row.name << ": translated parameter " << n << " is listed as " << found->second;
    }
  }
}

TEST(CommandRegistryTest, EveryInstallActionSaysHowItIsUndone) {
  size_t actions = 0;
  for (const CommandInfo& row : Commands().Commands()) {
    const InstallFacts& install = row.install;
    // A row without an install action must log no changes and give no reason. A row with an action
    // must do exactly one of the two, and each change it logs needs a named inverse.
    if (!install.action) {
      EXPECT_TRUE(install.Changes().empty() && install.notUndone.empty()) << row.name;
      continue;
    }
    ++actions;
    EXPECT_NE(install.Changes().empty(), install.notUndone.empty())
        << row.name << ": an install action logs inverses or says why it does not";
    for (NativeChange change : install.Changes()) {
      EXPECT_FALSE(Commands().Undo(change).inverse.empty()) << row.name;
    }
  }
  // The install actions the executed line flags mark.
  EXPECT_EQ(actions, 16u);
}

// UndoTable is indexed by NativeChange: row i holds change i. Inverse names are unique and found
// again by FindInverse, every weight is positive, and the table ends at the last enumerator,
// kReplaceRegistry.
TEST(CommandRegistryTest, TheUndoTableHasOneRowPerChangeInOrder) {
  std::set<std::string_view> inverses;
  const auto undo = Commands().UndoTable();
  for (size_t i = 0; i < undo.size(); ++i) {
    EXPECT_EQ(static_cast<size_t>(undo[i].change), i) << undo[i].changeName;
    EXPECT_TRUE(inverses.insert(undo[i].inverse).second) << undo[i].inverse;
    EXPECT_GT(undo[i].weight, 0u) << undo[i].changeName;
    EXPECT_EQ(Commands().FindInverse(undo[i].inverse), &undo[i]);
  }
  EXPECT_EQ(undo.size(), static_cast<size_t>(NativeChange::kReplaceRegistry) + 1);
}

TEST(CommandRegistryTest, RowsWithoutAHandlerArePendingOrUnsupported) {
  std::set<std::string_view> unsupported;
  for (const CommandInfo& row : Commands().Commands()) {
    if (row.unsupported) {
      unsupported.insert(row.name);
      EXPECT_EQ(row.handler, nullptr) << row.name << " is unsupported but has a handler";
    }
    // A row counts as built exactly when it has a handler, so a handler added without changing the
    // status fails here, and so does the reverse.
    EXPECT_EQ(row.Status() == Support::kBuilt, row.handler != nullptr) << row.name;
  }
  EXPECT_EQ(unsupported, kUnsupported);
}

// Each opening role and its closer must each occur in exactly one row.
TEST(CommandRegistryTest, EveryBlockThatOpensHasItsCloser) {
  std::map<BlockRole, int> count;
  for (const CommandInfo& row : Commands().Commands()) ++count[row.block];
  const std::pair<BlockRole, BlockRole> pairs[] = {
      {BlockRole::kOpensIf, BlockRole::kClosesIf},
      {BlockRole::kOpensWhile, BlockRole::kClosesWhile},
      {BlockRole::kOpensRepeat, BlockRole::kClosesRepeat},
      {BlockRole::kOpensForEach, BlockRole::kClosesForEach},
  };
  for (auto [opens, closes] : pairs) {
    EXPECT_EQ(count[opens], 1);
    EXPECT_EQ(count[closes], 1);
  }
}

}  // namespace
}  // namespace qm
