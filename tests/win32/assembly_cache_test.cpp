// The global assembly cache of the .NET Framework. Wine runs these tests
// without its .NET runtime (mscoree is switched off, so that no installer of
// it starts), which is a machine without .NET to the engine.
#include <gtest/gtest.h>

#include <functional>

#include "platform/platform.h"
#include "win32/windows_api.h"

namespace qm::platform {
namespace {

TEST(Win32AssemblyCacheTest, WithoutDotNetEveryChangeIsRefused) {
  auto platform = CreatePlatform();
  AssemblyCache& cache = platform->AssemblyCache();
  const char* name =
      "Quillmark.Test, Version=1.0.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
  struct Case {
    const char* name;
    std::function<Outcome()> change;
  };
  const Case cases[] = {
      {"install", [&] { return cache.Install("C:\\no\\Quillmark.Test.dll", name, false); }},
      {"refresh", [&] { return cache.Install("C:\\no\\Quillmark.Test.dll", name, true); }},
      {"uninstall", [&] { return cache.Uninstall(name); }},
  };
  for (const Case& c : cases) {
    // The runtime's loader is missing: the system's own reason comes back.
    EXPECT_EQ(c.change().Error(), static_cast<uint32_t>(ERROR_MOD_NOT_FOUND)) << c.name;
  }
}

}  // namespace
}  // namespace qm::platform
