#include "win32/windows_api.h"
// After windows.h, which they build on.
#include <propsys.h>
#include <shellapi.h>
#include <shlobj.h>

#include <mutex>

#include "win32/app_user_model.h"
#include "win32/services.h"
#include "win32/wide_text.h"
#include "text/win_path.h"

namespace qm::platform::win32 {
namespace {

class Win32ShellFolders : public ShellFolders {
 public:
  std::string FolderPath(int csidl) override {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
      return std::string();
    }
    std::string folder = Narrow(path);
    if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
    return folder;
  }

  // The shell's verbs on the link file; a Windows that no longer offers them
  // to programs answers with an error, which is false here.
  bool PinShortcut(const std::string& linkPath, PinPlace place, bool pin) override {
    const wchar_t* verb = place == PinPlace::kTaskbar ? (pin ? L"taskbarpin" : L"taskbarunpin")
                                                      : (pin ? L"startpin" : L"startunpin");
    const std::wstring path = Widen(linkPath);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, verb, path.c_str(), nullptr, nullptr, SW_HIDE));
    return result > 32;
  }

  bool SetStartPinOption(const std::string& linkPath, uint32_t option) override {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool done = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
      IPersistFile* file = nullptr;
      IPropertyStore* store = nullptr;
      const std::wstring path = Widen(linkPath);
      if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
          SUCCEEDED(file->Load(path.c_str(), STGM_READWRITE)) &&
          SUCCEEDED(link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store)))) {
        PROPVARIANT value;
        PropVariantInit(&value);
        value.vt = VT_UI4;
        value.ulVal = option;
        done = SUCCEEDED(store->SetValue(kStartPinOption, value)) && SUCCEEDED(store->Commit()) &&
               SUCCEEDED(file->Save(path.c_str(), TRUE));
      }
      if (store) store->Release();
      if (file) file->Release();
      link->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return done;
  }

  std::string WindowsFolder() override {
    return FolderFrom([](wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); });
  }

  std::string SystemFolder() override {
    return FolderFrom([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); });
  }

  // Missing before XP; failing on a 32-bit Windows.
  std::string SystemWow64Folder() override {
    using Function = UINT(WINAPI*)(LPWSTR, UINT);
    auto getFolder = BindSystemFunction<Function>(L"kernel32.dll", "GetSystemWow64DirectoryW");
    if (!getFolder) return {};
    return FolderFrom([getFolder](wchar_t* b, UINT n) { return getFolder(b, n); });
  }

 private:
  // A folder call of the "fills a MAX_PATH buffer, returns the length" kind.
  template <typename Call>
  static std::string FolderFrom(Call call) {
    wchar_t buffer[MAX_PATH];
    UINT length = call(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return ExcludeTrailingBackslash(Narrow(std::wstring_view(buffer, length)));
  }
};

}  // namespace

std::unique_ptr<ShellFolders> MakeShellFolders() { return std::make_unique<Win32ShellFolders>(); }

}  // namespace qm::platform::win32
