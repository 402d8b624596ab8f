// The ODBC installer's data source configuration. odbccp32.dll is bound when
// first needed, so that the engine starts on a machine without ODBC.
#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <odbcinst.h>

#include <mutex>
#include <string>
#include <vector>

#include "win32/services.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

class Win32OdbcInstaller : public OdbcInstaller {
 public:
  ~Win32OdbcInstaller() override {
    if (library_) FreeLibrary(library_);
  }

  // The driver's setup library does the work; when it refuses, the
  // installer's own error number is the code (they are not Windows' codes).
  Outcome ConfigureDataSource(OdbcRequest request, const std::string& driver,
                              const std::vector<std::string>& attributes) override {
    if (Outcome bound = Bind(); !bound) return bound;
    const std::wstring name = Widen(driver);
    const std::wstring block = WideList(attributes);
    if (configure_(nullptr, request, name.c_str(), block.c_str())) return Outcome();
    const DWORD lastError = GetLastError();
    DWORD code = 0;
    wchar_t message[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD length = 0;
    const SQLRETURN found =
        installerError_ ? installerError_(1, &code, message, SQL_MAX_MESSAGE_LENGTH, &length)
                        : SQL_NO_DATA;
    if (found == SQL_SUCCESS || found == SQL_SUCCESS_WITH_INFO) return Outcome::Of(false, code);
    return Outcome::Of(false, lastError);
  }

 private:
  // The types of the declarations; the functions themselves are bound.
  using ConfigureFunction = decltype(&SQLConfigDataSourceW);
  using InstallerErrorFunction = decltype(&SQLInstallerErrorW);

  Outcome Bind() {
    std::call_once(bound_, [this] {
      library_ = LoadLibraryW(L"odbccp32.dll");
      configure_ = LibraryFunction<ConfigureFunction>(library_, "SQLConfigDataSourceW");
      if (!configure_) bindError_ = GetLastError();
      installerError_ = LibraryFunction<InstallerErrorFunction>(library_, "SQLInstallerErrorW");
    });
    return configure_ ? Outcome() : Outcome::Of(false, bindError_);
  }

  std::once_flag bound_;
  HMODULE library_ = nullptr;
  ConfigureFunction configure_ = nullptr;
  InstallerErrorFunction installerError_ = nullptr;
  DWORD bindError_ = 0;
};

}  // namespace

std::unique_ptr<OdbcInstaller> MakeOdbcInstaller() {
  return std::make_unique<Win32OdbcInstaller>();
}

}  // namespace qm::platform::win32
