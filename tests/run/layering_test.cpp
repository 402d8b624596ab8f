// The folders of src/ are layers: a file includes only its own layer and
// the layers below it, so that nothing low depends on what is built on it.
// This test reads every source file's includes and fails on an include
// that points up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;

// Bottom to top. The subsystems share a layer: they may use each other.
const std::map<std::string, int>& Layers() {
  static const std::map<std::string, int> layers = {
      {"text", 0},     {"platform", 1},    {"script", 2},       {"commands", 3},
      {"dialogs", 3},  {"engines", 3},     {"localization", 3}, {"media", 3},
      {"integration", 3}, {"run", 4},      {"bootstrap", 5},    {"win32", 5},
      {"sandbox", 5},
  };
  return layers;
}

// The two machines are adapters: only the program's entry picks one, so no
// other folder includes them, and neither includes the other.
bool IsMachine(const std::string& folder) { return folder == "win32" || folder == "sandbox"; }

std::optional<int> LayerOf(const std::string& folder) {
  auto found = Layers().find(folder);
  if (found == Layers().end()) return std::nullopt;
  return found->second;
}

// Why an include from a file in `from` of a header in `to` is refused, or
// nothing when it is allowed.
std::optional<std::string> Violation(const std::string& from, const std::string& to) {
  if (from == to) return std::nullopt;
  // The archive library stands apart: it builds on the text layer only.
  if (from == "archive") {
    if (to == "text") return std::nullopt;
    return "the archive library includes only the text layer";
  }
  if (to == "archive") return "the archive library is reached through its exports only";
  auto fromLayer = LayerOf(from);
  auto toLayer = LayerOf(to);
  if (!fromLayer || !toLayer) return std::nullopt;
  if (IsMachine(to)) return "only the program's entry picks a machine";
  if (*toLayer > *fromLayer) return "includes a higher layer";
  return std::nullopt;
}

struct Include {
  std::string file;
  int line;
  std::string folder;
};

std::vector<Include> IncludesOf(const fs::path& path) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s+"([A-Za-z0-9_]+)/)re");
  std::vector<Include> includes;
  std::ifstream in(path);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    std::smatch match;
    if (std::regex_search(text, match, kInclude)) {
      includes.push_back({path.string(), number, match[1].str()});
    }
  }
  return includes;
}

TEST(LayeringTest, NoIncludePointsUpALayer) {
  const fs::path source = fs::path(QM_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(source)) << source;
  size_t filesRead = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file()) continue;
    if (path.extension() != ".h" && path.extension() != ".cpp") continue;
    const fs::path relative = fs::relative(path, source);
    // The program's entry stands above every layer.
    if (relative.begin() == relative.end() || std::next(relative.begin()) == relative.end()) {
      continue;
    }
    const std::string folder = relative.begin()->string();
    ++filesRead;
    for (const Include& include : IncludesOf(path)) {
      if (auto why = Violation(folder, include.folder)) {
        ADD_FAILURE() << include.file << ":" << include.line << ": " << folder << " -> "
                      << include.folder << ": " << *why;
      }
    }
  }
  EXPECT_GT(filesRead, 0u);
}

// The rule itself, on cases that must pass and fail.
TEST(LayeringTest, TheRuleRefusesUpwardIncludes) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  const Case cases[] = {
      {"script", "text", true},       {"script", "platform", true},
      {"script", "dialogs", false},   {"platform", "script", false},
      {"commands", "dialogs", true},  {"dialogs", "commands", true},
      {"run", "engines", true},       {"engines", "run", false},
      {"bootstrap", "run", true},     {"bootstrap", "sandbox", false},
      {"sandbox", "dialogs", true},   {"sandbox", "win32", false},
      {"archive", "text", true},      {"archive", "script", false},
      {"text", "archive", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!Violation(c.from, c.to).has_value(), c.allowed) << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace qm
