// docs/commands.md is made from the command registry; a row changed without
// the page written again leaves the reference wrong, so the committed page
// must be exactly what the registry makes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "commands_page.h"
#include "run/command_registry.h"

namespace qm {
namespace {

TEST(CommandsPage, TheCommittedPageIsWhatTheRegistryMakes) {
  std::ifstream in(QM_SOURCE_DIR "/docs/commands.md", std::ios::binary);
  ASSERT_TRUE(in) << "docs/commands.md is missing: ninja -C build commands-page writes it";
  const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(committed == CommandsPage(Commands()))
      << "docs/commands.md and the command registry differ: ninja -C build commands-page "
         "writes the page again";
}

}  // namespace
}  // namespace qm
