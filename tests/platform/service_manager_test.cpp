/*
 * Tests the sandbox service manager. Create writes the service's key under
 * SYSTEM\CurrentControlSet\Services in HKLM. Each service's state is kept as a "Name=Display;
 * state; start" line in machine.ini's [Services] section, so it survives Reopen and is also seen
 * by Programs().ServiceStateOf. A running service that is deleted is only marked: it goes when
 * stopped, or at Restart for a service of the profile. The fixture's helpers read a value of the
 * test service's key, cut the [Services] section out of machine.ini, and read the journal.
 */
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace qm::platform::sandbox {
namespace {

const std::string kKey = "SYSTEM\\CurrentControlSet\\Services\\AcmeSvc";

class ServiceManagerTest : public MachineTest {
 protected:
  // Only the name, display name and command line are set; the other fields keep their defaults,
  // which are stored as a manual start.
  ServiceDefinition Acme() {
    ServiceDefinition s;
    s.name = "AcmeSvc";
    s.displayName = "Acme Service";
    s.binaryPath = "\"C:\\Program Files\\Acme\\svc.exe\" -service";
    return s;
  }
  std::optional<RegistryValue> Value(const std::string& name) {
    return Machine().Registry().GetValue(RootKey::kLocalMachine, kKey, name, RegistryView::k64);
  }
  std::string ServicesSection() {
    std::string ini = ReadHost(machine_ / "machine.ini");
    size_t at = ini.find("[Services]");
    // The section runs from its header to the next "\n["; when there is none, npos minus at makes
    // substr take the rest of the file.
    return at == std::string::npos ? "" : ini.substr(at, ini.find("\n[", at + 1) - at);
  }
  std::string Journal() { return ReadHost(machine_ / "journal.log"); }
};

TEST_F(ServiceManagerTest, CreateWritesTheKeyTheSystemWrites) {
  ServiceDefinition s = Acme();
  s.type = kServiceShareProcess | kServiceInteractive;
  s.start = kServiceAutoStart;
  s.errorControl = kServiceErrorSevere;
  s.dependencies = {"Tcpip", "+NetworkProvider", "EventLog"};
  s.password = "secret";
  ASSERT_TRUE(Machine().ServiceManager().Create(s));
  // Type holds the two flags ORed into one DWORD; Start and ErrorControl hold the plain numbers.
  EXPECT_EQ(Value("Type"), RegistryValue::Dword(0x120));
  EXPECT_EQ(Value("Start"), RegistryValue::Dword(2));
  EXPECT_EQ(Value("ErrorControl"), RegistryValue::Dword(2));
  // ImagePath keeps the quoted command line and is stored as an expandable string.
  EXPECT_EQ(Value("ImagePath"), RegistryValue::String(s.binaryPath, kRegExpandSz));
  EXPECT_EQ(Value("DisplayName"), RegistryValue::String("Acme Service"));
  // With no account given, ObjectName is LocalSystem.
  EXPECT_EQ(Value("ObjectName"), RegistryValue::String("LocalSystem"));
  // A dependency starting with '+' is a group: the '+' is dropped and the name goes to
  // DependOnGroup. The others keep their order in DependOnService.
  EXPECT_EQ(Value("DependOnService"), RegistryValue::MultiString({"Tcpip", "EventLog"}));
  EXPECT_EQ(Value("DependOnGroup"), RegistryValue::MultiString({"NetworkProvider"}));
  // The password is the system's secret, never a value.
  EXPECT_EQ(ReadHost(machine_ / "registry" / "HKEY_LOCAL_MACHINE.changes.reg").find("secret"),
            std::string::npos);
  // A new service is stopped. State ignores case, and ServiceStateOf with an empty first argument
  // sees the service too.
  EXPECT_EQ(Machine().ServiceManager().State("acmesvc"), kServiceStopped);
  EXPECT_EQ(Machine().Programs().ServiceStateOf("", "AcmeSvc"), kServiceStopped);

  // An empty display name falls back to the service name, the account is written as given, and no
  // dependencies means no DependOnService value.
  ServiceDefinition plain = Acme();
  plain.name = "Plain";
  plain.displayName = "";
  plain.account = ".\\acme";
  ASSERT_TRUE(Machine().ServiceManager().Create(plain));
  const std::string key = "SYSTEM\\CurrentControlSet\\Services\\Plain";
  Registry& reg = Machine().Registry();
  EXPECT_EQ(reg.GetValue(RootKey::kLocalMachine, key, "DisplayName", RegistryView::k64)->data,
            "Plain");
  EXPECT_EQ(reg.GetValue(RootKey::kLocalMachine, key, "ObjectName", RegistryView::k64)->data,
            ".\\acme");
  EXPECT_FALSE(reg.GetValue(RootKey::kLocalMachine, key, "DependOnService", RegistryView::k64));
}

TEST_F(ServiceManagerTest, CreateRefusesWhatTheServiceManagerRefuses) {
  ASSERT_TRUE(Machine().ServiceManager().Create(Acme()));
  struct Case {
    const char* what;
    void (*change)(ServiceDefinition&);
    uint32_t error;
  } cases[] = {
      {"same name", [](ServiceDefinition&) {}, kErrorServiceExists},
      {"same name, other case", [](ServiceDefinition& s) { s.name = "ACMESVC"; },
       kErrorServiceExists},
      {"a service of the profile", [](ServiceDefinition& s) { s.name = "spooler"; },
       kErrorServiceExists},
      {"another's display name",
       [](ServiceDefinition& s) {
         s.name = "Other";
         s.displayName = "acme service";
       },
       1078},
      {"a name another displays",
       [](ServiceDefinition& s) {
         s.name = "Print Spooler";
         s.displayName = "Mine";
       },
       1078},
      {"a backslash", [](ServiceDefinition& s) { s.name = "a\\b"; }, kErrorInvalidName},
      {"no name", [](ServiceDefinition& s) { s.name = ""; }, kErrorInvalidName},
      {"a long name", [](ServiceDefinition& s) { s.name = std::string(257, 'x'); },
       kErrorInvalidName},
      {"no program",
       [](ServiceDefinition& s) {
         s.name = "New";
         s.displayName = "New";
         s.binaryPath = "";
       },
       kErrorInvalidParameter},
      {"a driver's start",
       [](ServiceDefinition& s) {
         s.name = "New";
         s.displayName = "New";
         s.start = 0;
       },
       kErrorInvalidParameter},
      {"interactive as a user",
       [](ServiceDefinition& s) {
         s.name = "New";
         s.displayName = "New";
         s.type = kServiceOwnProcess | kServiceInteractive;
         s.account = "acme";
       },
       kErrorInvalidParameter},
  };
  for (const auto& c : cases) {
    ServiceDefinition s = Acme();
    c.change(s);
    EXPECT_EQ(Machine().ServiceManager().Create(s).Error(), c.error) << c.what;
  }
  // None of the refused "New" definitions left a service behind.
  EXPECT_FALSE(Machine().ServiceManager().Exists("New"));
}

TEST_F(ServiceManagerTest, StartAndStopKeepTheStateInTheProfile) {
  ServiceManager& services = Machine().ServiceManager();
  ASSERT_TRUE(services.Create(Acme()));
  // The journal records the arguments joined by '|', so "b c" stays one argument.
  ASSERT_TRUE(services.Start("AcmeSvc", {"-a", "b c"}));
  EXPECT_EQ(services.State("AcmeSvc"), kServiceRunning);
  EXPECT_NE(ServicesSection().find("AcmeSvc=Acme Service; running; manual"), std::string::npos);
  EXPECT_NE(Journal().find("Service.Start name=\"AcmeSvc\" arguments=\"-a|b c\""),
            std::string::npos);
  EXPECT_EQ(services.Start("AcmeSvc", {}).Error(), kErrorServiceAlreadyRunning);

  // The next run of the engine finds it running, and "Check Service" too.
  SandboxPlatform& again = Reopen();
  // After Reopen the running state is read back from machine.ini.
  EXPECT_EQ(again.Programs().ServiceStateOf("", "acmesvc"), kServiceRunning);
  ASSERT_TRUE(again.ServiceManager().Stop("AcmeSvc"));
  EXPECT_EQ(again.ServiceManager().State("AcmeSvc"), kServiceStopped);
  EXPECT_NE(ServicesSection().find("AcmeSvc=Acme Service; stopped; manual"), std::string::npos);
  EXPECT_NE(Journal().find("Service.Stop name=\"AcmeSvc\""), std::string::npos);
  // Stopping a service that is already stopped is refused.
  EXPECT_EQ(again.ServiceManager().Stop("AcmeSvc").Error(), kErrorServiceNotActive);
  // The profile's other lines stay as they were.
  EXPECT_NE(ServicesSection().find("Spooler=Print Spooler; running; auto"), std::string::npos);
}

TEST_F(ServiceManagerTest, ControlsAnswerAsTheServiceManagerAnswers) {
  answers_.clear();
  Machine();
  std::string ini = ReadHost(machine_ / "machine.ini");
  size_t at = ini.find("wuauserv=");
  // The two entries go just before the wuauserv= line that the first start wrote, so Reopen reads
  // them as services of the profile.
  ini.insert(at, "Pending=Pending; starting; manual\nOff=Off; stopped; disabled\n");
  WriteHost(machine_ / "machine.ini", ini);
  ServiceManager& services = Reopen().ServiceManager();
  struct Case {
    const char* what;
    Outcome outcome;
    uint32_t error;
  } cases[] = {
      {"start a missing one", services.Start("Missing", {}), kErrorServiceDoesNotExist},
      {"stop a missing one", services.Stop("Missing"), kErrorServiceDoesNotExist},
      {"delete a missing one", services.Delete("Missing"), kErrorServiceDoesNotExist},
      {"start a disabled one", services.Start("Off", {}), 1058},
      {"stop a starting one", services.Stop("Pending"), kErrorServiceCannotAcceptControl},
  };
  for (const auto& c : cases) EXPECT_EQ(c.outcome.Error(), c.error) << c.what;
  EXPECT_EQ(services.State("Missing"), std::nullopt);
}

TEST_F(ServiceManagerTest, DeletingARunningServiceWaitsForItsStop) {
  ServiceManager& services = Machine().ServiceManager();
  Registry& reg = Machine().Registry();
  ASSERT_TRUE(services.Create(Acme()));
  // A stopped service is deleted at once: its key and its profile line go.
  ASSERT_TRUE(services.Delete("AcmeSvc"));
  EXPECT_FALSE(reg.KeyExists(RootKey::kLocalMachine, kKey, RegistryView::k64));
  EXPECT_FALSE(services.Exists("AcmeSvc"));

  ASSERT_TRUE(services.Create(Acme()));
  ASSERT_TRUE(services.Start("AcmeSvc", {}));
  ASSERT_TRUE(services.Delete("AcmeSvc"));
  // A running service is only marked with DeleteFlag. A second Delete and a Create of the same
  // name are refused, and Stop completes the deletion.
  EXPECT_EQ(Value("DeleteFlag"), RegistryValue::Dword(1));
  EXPECT_EQ(services.Delete("AcmeSvc").Error(), kErrorServiceMarkedForDelete);
  EXPECT_EQ(services.Create(Acme()).Error(), kErrorServiceExists);
  ASSERT_TRUE(services.Stop("AcmeSvc"));
  EXPECT_FALSE(reg.KeyExists(RootKey::kLocalMachine, kKey, RegistryView::k64));
  EXPECT_EQ(ServicesSection().find("AcmeSvc"), std::string::npos);
  EXPECT_EQ(services.State("AcmeSvc"), std::nullopt);

  // A service of the profile that runs goes at the restart.
  ASSERT_TRUE(services.Delete("Spooler"));
  EXPECT_EQ(services.Start("Spooler", {}).Error(), kErrorServiceMarkedForDelete);
  Machine().MachineServices().Restart();
  EXPECT_FALSE(services.Exists("Spooler"));
  EXPECT_EQ(ServicesSection().find("Spooler"), std::string::npos);
  EXPECT_NE(ServicesSection().find("EventLog=Windows Event Log; running; auto"), std::string::npos);
}

TEST_F(ServiceManagerTest, AProfileWithoutServicesGetsItsDefaultsWritten) {
  // This machine.ini has no [Services] section. Stop still works on the default services, and
  // writing the new state writes the whole default section while keeping the file's other lines.
  WriteHost(machine_ / "machine.ini", "[Windows]\nRelease=Windows 7\n");
  ServiceManager& services = Machine().ServiceManager();
  ASSERT_TRUE(services.Stop("Spooler"));
  const std::string section = ServicesSection();
  EXPECT_NE(section.find("Spooler=Print Spooler; stopped; auto"), std::string::npos);
  EXPECT_NE(section.find("EventLog=Windows Event Log; running; auto"), std::string::npos);
  EXPECT_NE(section.find("MSIServer="), std::string::npos);
  EXPECT_EQ(Reopen().ServiceManager().State("spooler"), kServiceStopped);
  EXPECT_NE(ReadHost(machine_ / "machine.ini").find("Release=Windows 7"), std::string::npos);
}

}  // namespace
}  // namespace qm::platform::sandbox
