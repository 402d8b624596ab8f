// The service control manager, under Wine its own: services created, read
// back through the system, started as a real service (this program), stopped
// and deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "this_program.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"

namespace qm::platform {
namespace {

// This program started by the service manager runs one test, which then
// acts as the service: it writes the arguments it was started with into the
// file named after the switch, and runs until it is told to stop.
constexpr char kServiceSwitch[] = "--qm-run-as-service";

// A name of this run, so that test programs running side by side do not
// meet in the one service database.
std::string ServiceName(const char* purpose) {
  // A purpose of Broken in process 4242, for example, gives QuillmarkTestBroken4242.
  return std::string("QuillmarkTest") + purpose + std::to_string(GetCurrentProcessId());
}

// Polls the condition every 50 ms, up to 200 times or about 10 seconds. It then checks once more
// so that a condition met during the last sleep still counts.
bool WaitFor(const std::function<bool()>& condition) {
  for (int tries = 0; tries < 200; ++tries) {
    if (condition()) return true;
    Sleep(50);
  }
  return condition();
}

// What the system keeps of a service, read without the service manager
// under test.
struct StoredService {
  uint32_t type = 0, start = 0, errorControl = 0;
  std::string binaryPath, displayName, account;
  std::vector<std::string> dependencies;
};

// Returns nullopt when the manager or the service can't be opened or the configuration can't be
// read. The account is an empty string when the system stores none.
std::optional<StoredService> ReadStoredService(Registry& registry, const std::string& name) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return std::nullopt;
  SC_HANDLE service = OpenServiceW(manager, win32::Widen(name).c_str(), SERVICE_QUERY_CONFIG);
  std::optional<StoredService> stored;
  DWORD needed = 0;
  // The first call passes no buffer; it fails with ERROR_INSUFFICIENT_BUFFER and sets needed to
  // the full byte size. The second call then fills one buffer of that size with the structure and
  // its strings together.
  if (service && !QueryServiceConfigW(service, nullptr, 0, &needed) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    std::vector<char> buffer(needed);
    // The config's string pointers point into buffer, so they are narrowed before buffer goes out
    // of scope.
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (QueryServiceConfigW(service, config, needed, &needed)) {
      stored.emplace();
      stored->type = config->dwServiceType;
      stored->start = config->dwStartType;
      stored->errorControl = config->dwErrorControl;
      stored->binaryPath = win32::Narrow(config->lpBinaryPathName);
      stored->displayName = win32::Narrow(config->lpDisplayName);
      stored->account = config->lpServiceStartName ? win32::Narrow(config->lpServiceStartName) : "";
    }
  }
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  // The dependencies from where the system keeps them, the service's key:
  // Wine's configuration query leaves them out.
  if (stored) {
    auto dependencies =
        registry.GetValue(RootKey::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\" + name,
                          "DependOnService", RegistryView::kDefault);
    // Items() splits the multi-string into its entries. Without a DependOnService value the list
    // stays empty, which matches a definition with no dependencies.
    if (dependencies) stored->dependencies = dependencies->Items();
  }
  return stored;
}

class Win32ServiceManagerTest : public ::testing::Test {
 protected:
  // A test that fails half-way leaves no service behind in the prefix.
  void TearDown() override {
    // The results of Stop and Delete are ignored, because services the test already deleted just
    // report that they are missing.
    for (const std::string& name : made_) {
      Services().Stop(name);
      Services().Delete(name);
    }
  }

  ServiceManager& Services() { return platform_->ServiceManager(); }

  // The name is recorded before the service is created, so TearDown still removes it if the test
  // stops right after Create.
  std::string Made(const char* purpose) {
    made_.push_back(ServiceName(purpose));
    return made_.back();
  }

  std::unique_ptr<Platform> platform_ = CreatePlatform();
  std::vector<std::string> made_;
};

// The service's side of the start and stop test.
SERVICE_STATUS_HANDLE serviceStatus = nullptr;
// A manual-reset event, created by RunAsService, set by the stop control and waited on by
// ServiceMain.
HANDLE stopRequested = nullptr;
// The path taken from the argument that follows kServiceSwitch.
std::string argumentsFile;

void Report(DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  // Only a running service accepts the stop control; the pending and stopped states accept none.
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(serviceStatus, &status);
}

// The handler registered by ServiceMain. A stop is acknowledged as pending and signals the event,
// after which ServiceMain reports the service stopped. Every control, stop or not, is answered
// with NO_ERROR.
DWORD WINAPI ServiceControl(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(stopRequested);
  }
  return NO_ERROR;
}

// Called by the service dispatcher with the start's arguments, where arguments[0] is the name used
// to register the control handler.
void WINAPI ServiceMain(DWORD count, wchar_t** arguments) {
  serviceStatus = RegisterServiceCtrlHandlerExW(arguments[0], ServiceControl, nullptr);
  if (!serviceStatus) return;
  // Running is reported before the file is written, so the test can see the running state before
  // the file exists. That is why it waits for each separately.
  Report(SERVICE_RUNNING);
  // The first argument is the service's name; the start's own follow.
  std::string text;
  // Each argument is followed by a bar, so the arguments "first" and "second argument" give
  // first|second argument|.
  for (DWORD i = 1; i < count; ++i) text += win32::Narrow(arguments[i]) + "|";
  HANDLE file = CreateFileW(win32::Widen(argumentsFile).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  // Waits at most 30 seconds, so a service that is never told to stop still ends and lets its
  // process exit.
  WaitForSingleObject(stopRequested, 30000);
  Report(SERVICE_STOPPED);
}

// Returns false in the normal test run, when the switch or the path after it is absent. Otherwise
// the process acts as the service and returns true once the dispatcher returns.
bool RunAsService(const std::vector<std::string>& arguments) {
  auto found = std::find(arguments.begin(), arguments.end(), kServiceSwitch);
  if (found == arguments.end() || found + 1 == arguments.end()) return false;
  argumentsFile = *(found + 1);
  stopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The name is not read for a service of its own process.
  wchar_t name[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  // Blocks this thread, connecting it to the service manager, until the dispatcher returns.
  StartServiceCtrlDispatcherW(table);
  return true;
}

TEST_F(Win32ServiceManagerTest, AServiceIsCreatedAsDefined) {
  struct Case {
    const char* name;
    ServiceDefinition definition;
    const char* storedAccount;
  };
  auto defined = [](uint32_t type, uint32_t start, uint32_t errorControl,
                    std::vector<std::string> dependencies, std::string account) {
    ServiceDefinition definition;
    definition.displayName = "Quillmark Test Service";
    definition.type = type;
    definition.start = start;
    definition.errorControl = errorControl;
    definition.binaryPath = "\"C:\\Program Files\\Quillmark Test\\service.exe\" -run fast";
    definition.dependencies = std::move(dependencies);
    definition.account = std::move(account);
    return definition;
  };
  // An empty account is expected back as LocalSystem. The Shared case combines two type flags to
  // check that both are stored together.
  const Case cases[] = {
      {"Plain", defined(kServiceOwnProcess, kServiceDemandStart, kServiceErrorNormal, {}, ""),
       "LocalSystem"},
      {"Auto", defined(kServiceOwnProcess, kServiceAutoStart, kServiceErrorIgnore, {"Tcpip"}, ""),
       "LocalSystem"},
      {"Shared",
       defined(kServiceShareProcess | kServiceInteractive, kServiceDisabled, kServiceErrorSevere,
               {"Tcpip", "EventLog"}, ""),
       "LocalSystem"},
      {"Account",
       defined(kServiceOwnProcess, kServiceDemandStart, kServiceErrorNormal, {},
               "NT AUTHORITY\\LocalService"),
       "NT AUTHORITY\\LocalService"},
  };
  for (const Case& c : cases) {
    ServiceDefinition definition = c.definition;
    definition.name = Made(c.name);
    EXPECT_FALSE(Services().Exists(definition.name)) << c.name;
    ASSERT_TRUE(Services().Create(definition).Ok()) << c.name;
    EXPECT_TRUE(Services().Exists(definition.name)) << c.name;
    EXPECT_EQ(Services().State(definition.name), kServiceStopped) << c.name;
    auto stored = ReadStoredService(platform_->Registry(), definition.name);
    ASSERT_TRUE(stored) << c.name;
    EXPECT_EQ(stored->type, definition.type) << c.name;
    EXPECT_EQ(stored->start, definition.start) << c.name;
    EXPECT_EQ(stored->errorControl, definition.errorControl) << c.name;
    EXPECT_EQ(stored->binaryPath, definition.binaryPath) << c.name;
    EXPECT_EQ(stored->displayName, definition.displayName) << c.name;
    EXPECT_EQ(stored->dependencies, definition.dependencies) << c.name;
    EXPECT_EQ(stored->account, c.storedAccount) << c.name;

    // Creating a name that already exists fails with kErrorServiceExists.
    EXPECT_EQ(Services().Create(definition).Error(), kErrorServiceExists) << c.name;
    EXPECT_TRUE(Services().Delete(definition.name).Ok()) << c.name;
    EXPECT_FALSE(Services().Exists(definition.name)) << c.name;
  }
}

TEST_F(Win32ServiceManagerTest, AMissingServiceIsReportedByEveryCall) {
  const std::string missing = ServiceName("Missing");
  EXPECT_FALSE(Services().Exists(missing));
  EXPECT_EQ(Services().State(missing), std::nullopt);
  EXPECT_EQ(Services().Delete(missing).Error(), kErrorServiceDoesNotExist);
  EXPECT_EQ(Services().Start(missing, {}).Error(), kErrorServiceDoesNotExist);
  EXPECT_EQ(Services().Stop(missing).Error(), kErrorServiceDoesNotExist);
}

// A service whose program is not there fails to start, and says so.
TEST_F(Win32ServiceManagerTest, AServiceThatCannotRunFailsToStart) {
  ServiceDefinition definition;
  definition.name = Made("Broken");
  definition.displayName = "Quillmark Broken Service";
  definition.binaryPath = "\"C:\\no\\such\\folder\\service.exe\"";
  ASSERT_TRUE(Services().Create(definition).Ok());
  // The start fails because the program path does not exist. Only a non-success error is required
  // here, not a particular code.
  const Outcome started = Services().Start(definition.name, {"argument"});
  EXPECT_FALSE(started.Ok());
  EXPECT_NE(started.Error(), kErrorSuccess);
  EXPECT_EQ(Services().State(definition.name), kServiceStopped);
  EXPECT_EQ(Services().Stop(definition.name).Error(), kErrorServiceNotActive);
}

TEST_F(Win32ServiceManagerTest, AServiceRunsWithItsArgumentsAndStops) {
  // In the process started by the service manager, this test acts as the service and ends when the
  // service stops. Only in the normal run does it go on to drive the manager.
  if (RunAsService(platform_->Process().Arguments())) return;
  const std::string file = platform_->FileSystem().TempFolder() + "qm_service_arguments_" +
                           std::to_string(GetCurrentProcessId()) + ".txt";
  platform_->FileSystem().DeleteFile(file);
  ServiceDefinition definition;
  definition.name = Made("Running");
  definition.displayName = "Quillmark Running Service";
  // The service's command line runs this program with only this test selected, followed by the
  // switch and the file path. Both paths are quoted so that spaces in them survive.
  definition.binaryPath = "\"" + ThisProgramPath() +
                          "\" --gtest_filter=Win32ServiceManagerTest."
                          "AServiceRunsWithItsArgumentsAndStops " +
                          kServiceSwitch + " \"" + file + "\"";
  ASSERT_TRUE(Services().Create(definition).Ok());

  ASSERT_TRUE(Services().Start(definition.name, {"first", "second argument"}).Ok());
  // A second start while the first one holds fails with kErrorServiceAlreadyRunning. The running
  // state is then awaited rather than assumed.
  EXPECT_EQ(Services().Start(definition.name, {}).Error(), kErrorServiceAlreadyRunning);
  EXPECT_TRUE(WaitFor([&] { return Services().State(definition.name) == kServiceRunning; }));
  std::string written;
  EXPECT_TRUE(WaitFor([&] {
    written = ReadWholeFile(platform_->FileSystem(), file).value_or("");
    return !written.empty();
  }));
  // The exact text shows that the service received both start arguments, in order, with the space
  // inside the second one kept.
  EXPECT_EQ(written, "first|second argument|");

  ASSERT_TRUE(Services().Stop(definition.name).Ok());
  EXPECT_TRUE(WaitFor([&] { return Services().State(definition.name) == kServiceStopped; }));
  // Once stopped, a further stop is refused with kErrorServiceNotActive.
  EXPECT_EQ(Services().Stop(definition.name).Error(), kErrorServiceNotActive);
  EXPECT_TRUE(Services().Delete(definition.name).Ok());
  // Exists is polled rather than checked once, which gives the deletion time to complete after
  // Delete returns.
  EXPECT_TRUE(WaitFor([&] { return !Services().Exists(definition.name); }));
  platform_->FileSystem().DeleteFile(file);
}

}  // namespace
}  // namespace qm::platform
