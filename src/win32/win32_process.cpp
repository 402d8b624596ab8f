#include "win32/services.h"
#include "win32/thread_end.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
// After windows.h, which they build on.
#include <pthread.h>
#include <shellapi.h>

namespace qm::platform::win32 {
namespace {

std::wstring ModuleFileName() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A cut-off name fills the buffer exactly (XP gives no error for it).
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring ShortPathOf(const std::wstring& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length =
        GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length);
  }
}

class Win32Process : public Process {
 public:
  std::string ModulePath() override {
    std::wstring wide = ModuleFileName();
    std::string path = Narrow(wide);
    // A '?' stands for a character the code page cannot hold (no real path
    // has one); the short form is plain ASCII where the volume keeps one.
    if (path.find('?') == std::string::npos) return path;
    std::wstring shortPath = ShortPathOf(wide);
    return shortPath.empty() ? path : Narrow(shortPath);
  }

  std::string CommandLine() override { return Narrow(GetCommandLineW()); }

  std::vector<std::string> Arguments() override {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!list) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Narrow(list[i]));
    LocalFree(list);
    return arguments;
  }

  [[noreturn]] void TerminateSelf(int exitCode) override {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    // Not reached: the call does not return for the calling process.
    ExitProcess(static_cast<UINT>(exitCode));
  }

  // The threads of this build are the C runtime's POSIX threads, each over a
  // Windows thread.
  bool EndThread(std::thread& thread, const std::function<bool()>& safeWhileHeld) override {
    if (!thread.joinable()) return false;
    HANDLE handle = static_cast<HANDLE>(pthread_gethandle(thread.native_handle()));
    return handle && EndThreadWhenSafe(handle, safeWhileHeld);
  }

  // The sandbox's journal has no counterpart on Windows: a setup that
  // wants a record there writes a trace log.
  void Note(std::string_view, const NoteFields&) override {}
};

}  // namespace

std::unique_ptr<Process> MakeProcess() { return std::make_unique<Win32Process>(); }

}  // namespace qm::platform::win32
