// The .NET Framework's global assembly cache through its own cache object.
// Everything is bound at run time, on first use: most machines a setup runs
// on never see an assembly, and many older ones have no .NET at all.
#include "win32/windows_api.h"
// After windows.h, which they build on.
#include <fusion.h>
#include <mscoree.h>

#include <mutex>
#include <string>

#include "win32/com_ptr.h"
#include "win32/services.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// Every .NET Framework from 4.0 on lives in this runtime folder.
constexpr wchar_t kRuntime4[] = L"v4.0.30319";

class Win32AssemblyCache : public AssemblyCache {
 public:
  ~Win32AssemblyCache() override {
    if (fusion_) FreeLibrary(fusion_);
    if (runtimeShim_) FreeLibrary(runtimeShim_);
  }

  // The display name is the package's: the cache reads the assembly's own
  // from its manifest.
  Outcome Install(const std::string& path, const std::string&, bool refresh) override {
    ComPtr<IAssemblyCache> cache;
    if (Outcome opened = Open(cache); !opened) return opened;
    return OutcomeOf(cache->InstallAssembly(
        refresh ? IASSEMBLYCACHE_INSTALL_FLAG_FORCE_REFRESH : IASSEMBLYCACHE_INSTALL_FLAG_REFRESH,
        Widen(path).c_str(), nullptr));
  }

  // An assembly that is gone already counts as removed; one in use or still
  // referenced by another installer stays and is refused.
  Outcome Uninstall(const std::string& displayName) override {
    ComPtr<IAssemblyCache> cache;
    if (Outcome opened = Open(cache); !opened) return opened;
    ULONG disposition = 0;
    const HRESULT result =
        cache->UninstallAssembly(0, Widen(displayName).c_str(), nullptr, &disposition);
    if (FAILED(result)) return OutcomeOf(result);
    switch (disposition) {
      case IASSEMBLYCACHE_UNINSTALL_DISPOSITION_STILL_IN_USE:
        return Outcome(kErrorSharingViolation);
      case IASSEMBLYCACHE_UNINSTALL_DISPOSITION_HAS_INSTALL_REFERENCES:
        return Outcome(kErrorAccessDenied);
      default:
        return Outcome();
    }
  }

 private:
  using LoadLibraryShimFunction = decltype(&LoadLibraryShim);
  using CreateAssemblyCacheFunction = decltype(&CreateAssemblyCache);

  Outcome Open(ComPtr<IAssemblyCache>& cache) {
    if (Outcome bound = Bind(); !bound) return bound;
    return OutcomeOf(createCache_(cache.Out(), 0));
  }

  Outcome Bind() {
    std::call_once(bound_, [this] { bindError_ = LoadFusion(); });
    return bindError_;
  }

  // fusion.dll of the newest runtime: from 4.0 on its cache object puts an
  // assembly built for an older runtime into that runtime's cache. Without
  // 4.0, the newest runtime before it, as the shim picks it.
  Outcome LoadFusion() {
    runtimeShim_ = LoadLibraryW(L"mscoree.dll");
    auto loadShim = LibraryFunction<LoadLibraryShimFunction>(runtimeShim_, "LoadLibraryShim");
    if (!loadShim) return Made(FALSE);
    HRESULT loaded = loadShim(L"fusion.dll", kRuntime4, nullptr, &fusion_);
    if (FAILED(loaded)) loaded = loadShim(L"fusion.dll", nullptr, nullptr, &fusion_);
    if (FAILED(loaded)) return OutcomeOf(loaded);
    createCache_ = LibraryFunction<CreateAssemblyCacheFunction>(fusion_, "CreateAssemblyCache");
    return Made(createCache_ != nullptr);
  }

  std::once_flag bound_;
  Outcome bindError_;
  HMODULE runtimeShim_ = nullptr;
  HMODULE fusion_ = nullptr;
  CreateAssemblyCacheFunction createCache_ = nullptr;
};

}  // namespace

std::unique_ptr<AssemblyCache> MakeAssemblyCache() {
  return std::make_unique<Win32AssemblyCache>();
}

}  // namespace qm::platform::win32
