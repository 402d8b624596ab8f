// The install engine's services on Windows, not built yet: each refuses its
// change, so that nothing passes as done.
#include "win32/services.h"

namespace qm::platform::win32 {
namespace {

class Win32AssemblyCache : public AssemblyCache {
 public:
  Outcome Install(const std::string&, const std::string&, bool) override {
    return Outcome(kErrorInvalidFunction);
  }
  Outcome Uninstall(const std::string&) override { return Outcome(kErrorInvalidFunction); }
};

}  // namespace

std::unique_ptr<AssemblyCache> MakeAssemblyCache() {
  return std::make_unique<Win32AssemblyCache>();
}

}  // namespace qm::platform::win32
