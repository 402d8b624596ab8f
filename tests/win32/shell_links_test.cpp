// Shell links written and read through the shell's own link object.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "platform/platform.h"
#include "this_program.h"
#include "win32/app_user_model.h"
#include "win32/com_ptr.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <shlobj.h>

namespace qm::platform {
namespace {

// What a link file keeps through the system's own link object, found by a
// round trip that does not go through the code under test: Wine's writes the
// show command but does not read it back, and takes the data flags and the
// property store's values only to drop them.
struct SystemKeeps {
  bool showCommand = false;
  bool dataFlags = false;
  bool properties = false;
};

// Writes a link at path with the system's own link object, then loads it into a fresh object and
// checks three settings. If creating, saving or loading fails, all three stay false, and the tests
// then only print a note for those fields instead of comparing them.
SystemKeeps ProbeSystemLinks(const std::string& path) {
  using win32::ComPtr;
  // Declared before every ComPtr, so it is destroyed after them and all interfaces are released
  // while it still exists.
  win32::ComScope com;
  SystemKeeps keeps;
  const std::wstring file = win32::Widen(path);
  {
    // These writing objects live in an inner scope and are released before a second object loads
    // the file, so the values read back come from the file and not from the writer's memory.
    ComPtr<IShellLinkW> link;
    ComPtr<IShellLinkDataList> data;
    ComPtr<IPropertyStore> store;
    ComPtr<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.OutVoid()))) {
      return keeps;
    }
    // Any target will do here; the probe only looks at the other settings.
    link->SetPath(L"C:\\windows\\notepad.exe");
    link->SetShowCmd(SW_SHOWMAXIMIZED);
    if (SUCCEEDED(link->QueryInterface(IID_IShellLinkDataList, data.OutVoid()))) {
      // Skipped where the object offers no data list; dataFlags then stays false after the reload.
      data->SetFlags(SLDF_RUNAS_USER);
    }
    if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, store.OutVoid()))) {
      PROPVARIANT value;
      PropVariantInit(&value);
      value.vt = VT_UI4;
      // The reload below compares against this same value 2 and type VT_UI4.
      value.ulVal = 2;
      store->SetValue(win32::kStartPinOption, value);
      // Commit puts the value into the link object before Save writes the file.
      store->Commit();
    }
    // Short-circuit: Save runs only once IPersistFile was obtained, and either failure leaves all
    // three fields false.
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.OutVoid())) ||
        FAILED(persist->Save(file.c_str(), TRUE))) {
      return keeps;
    }
  }
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> persist;
  // A brand-new object, so only what the file itself holds can come back.
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.OutVoid())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, persist.OutVoid())) ||
      FAILED(persist->Load(file.c_str(), STGM_READ))) {
    return keeps;
  }
  int show = 0;
  // A successful GetShowCmd is not enough; the value must be exactly SW_SHOWMAXIMIZED.
  keeps.showCommand = SUCCEEDED(link->GetShowCmd(&show)) && show == SW_SHOWMAXIMIZED;
  ComPtr<IShellLinkDataList> data;
  DWORD flags = 0;
  keeps.dataFlags = SUCCEEDED(link->QueryInterface(IID_IShellLinkDataList, data.OutVoid())) &&
                    SUCCEEDED(data->GetFlags(&flags)) && (flags & SLDF_RUNAS_USER) != 0;
  ComPtr<IPropertyStore> store;
  if (SUCCEEDED(link->QueryInterface(IID_IPropertyStore, store.OutVoid()))) {
    PROPVARIANT read;
    // Init before GetValue and Clear afterwards free whatever the store returned, even when the
    // type or value check fails.
    PropVariantInit(&read);
    keeps.properties = SUCCEEDED(store->GetValue(win32::kStartPinOption, &read)) &&
                       read.vt == VT_UI4 && read.ulVal == 2;
    PropVariantClear(&read);
  }
  return keeps;
}

// Each test gets a folder under the temp folder named after the process id, so programs running
// side by side do not collide. It also gets a fresh probe of what this system keeps.
class Win32ShellLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = Files().TempFolder() + "qm_links_" + std::to_string(GetCurrentProcessId());
    Files().CreateDirectory(folder_);
    // The probe's file goes into the test folder, so TearDown removes it along with the rest.
    keeps_ = ProbeSystemLinks(PathOf("probe.lnk"));
  }
  void TearDown() override {
    // Files are deleted first so the folder is empty when it is removed.
    for (const DirectoryEntry& entry : Files().List(folder_, "*")) {
      Files().DeleteFile(folder_ + "\\" + entry.name);
    }
    Files().RemoveDirectory(folder_);
  }

  FileSystem& Files() { return platform_->FileSystem(); }
  ShellLinks& Links() { return platform_->ShellLinks(); }
  std::string PathOf(const std::string& name) { return folder_ + "\\" + name; }

  // Every field the system keeps; a field it does not is named in the
  // test's output. The show command is read from the file's header as well,
  // where it stands on every system.
  void ExpectSameLink(const std::string& path, const ShellLink& saved, const char* name) {
    // An ASSERT failure here only returns from this helper, so a calling loop goes on to its next
    // case.
    auto loaded = Links().Load(path);
    ASSERT_TRUE(loaded) << name;
    EXPECT_EQ(loaded->target, saved.target) << name;
    EXPECT_EQ(loaded->arguments, saved.arguments) << name;
    EXPECT_EQ(loaded->workingFolder, saved.workingFolder) << name;
    EXPECT_EQ(loaded->description, saved.description) << name;
    EXPECT_EQ(loaded->iconFile, saved.iconFile) << name;
    EXPECT_EQ(loaded->iconIndex, saved.iconIndex) << name;
    // substr keeps at most 76 bytes. A missing or short file gives a shorter string, which fails
    // the size check before any byte is indexed.
    const std::string header = ReadWholeFile(Files(), path).value_or("").substr(0, 76);
    ASSERT_EQ(header.size(), 76u) << name;
    EXPECT_EQ(static_cast<unsigned char>(header[60]), saved.showCommand) << name;
    // Where the system drops the show command, the loaded value is not compared, but the header
    // byte above still is.
    if (keeps_.showCommand) {
      EXPECT_EQ(loaded->showCommand, saved.showCommand) << name;
    } else {
      std::cout << name << ": this system's links do not read the show command back\n";
    }
    if (keeps_.dataFlags) {
      EXPECT_EQ(loaded->extraFlags, saved.extraFlags) << name;
      EXPECT_EQ((static_cast<unsigned char>(header[21]) & 0x20) != 0,
                (saved.extraFlags & kLinkRunAsUser) != 0)
          << name;
    } else if (saved.extraFlags) {
      std::cout << name << ": this system's links keep no data flags\n";
    }
    // A dropped property store is reported only when the link set at least one property; a link
    // with none prints nothing.
    const bool anyProperty = saved.appUserModelId || saved.preventPinning ||
                             saved.excludeFromShowInNewInstall || saved.startPinOption;
    if (keeps_.properties) {
      EXPECT_EQ(loaded->appUserModelId, saved.appUserModelId) << name;
      EXPECT_EQ(loaded->preventPinning, saved.preventPinning) << name;
      EXPECT_EQ(loaded->excludeFromShowInNewInstall, saved.excludeFromShowInNewInstall) << name;
      EXPECT_EQ(loaded->startPinOption, saved.startPinOption) << name;
    } else if (anyProperty) {
      std::cout << name << ": this system's links keep no properties\n";
    }
  }

  // Initialised in the member initializer, so it exists before SetUp calls Files().
  std::unique_ptr<Platform> platform_ = CreatePlatform();
  std::string folder_;
  SystemKeeps keeps_;
};

// Four links grow from one plain base. "full" adds every text field, an icon and a maximized show
// command; "minimised" changes only the show command and description; "administrator" is full plus
// the run-as-user flag.
TEST_F(Win32ShellLinksTest, ALinkReadsBackAsItWasSaved) {
  struct Case {
    const char* name;
    ShellLink link;
  };
  ShellLink plain;
  plain.target = ThisProgramPath();
  ShellLink full = plain;
  // Quotes, spaces and backslashes in the arguments must survive the round trip unchanged.
  full.arguments = "--open \"C:\\My Documents\\letter.txt\" /quiet";
  full.workingFolder = "C:\\windows";
  full.description = "Starts the Quillmark test program";
  full.iconFile = "C:\\windows\\system32\\shell32.dll";
  full.iconIndex = 12;
  full.showCommand = kShowMaximized;
  ShellLink minimised = plain;
  minimised.showCommand = kShowMinimizedNoActive;
  minimised.description = "Minimised";
  ShellLink administrator = full;
  administrator.extraFlags = kLinkRunAsUser;
  const Case cases[] = {
      {"plain", plain},
      {"full", full},
      {"minimised", minimised},
      {"administrator", administrator},
  };
  for (const Case& c : cases) {
    const std::string path = PathOf(std::string(c.name) + ".lnk");
    // Each case writes its own file, so no case reads another case's link.
    ASSERT_TRUE(Links().Save(path, c.link).Ok()) << c.name;
    ExpectSameLink(path, c.link, c.name);
  }
}

// The four properties are compared only where the probe found that the store survives a reload;
// elsewhere the helper just prints a note.
TEST_F(Win32ShellLinksTest, TheTaskbarsPropertiesReadBack) {
  ShellLink link;
  link.target = ThisProgramPath();
  link.appUserModelId = "Harrowgate.Quillmark.Test";
  link.preventPinning = true;
  link.excludeFromShowInNewInstall = false;
  link.startPinOption = 1;
  const std::string path = PathOf("properties.lnk");
  ASSERT_TRUE(Links().Save(path, link).Ok());
  ExpectSameLink(path, link, "properties");
}

// The second save has no arguments or working folder, so the comparison after saving over the
// first link shows that the first link's arguments do not linger.
TEST_F(Win32ShellLinksTest, ASavedLinkReplacesTheOneThere) {
  const std::string path = PathOf("replaced.lnk");
  ShellLink first;
  first.target = ThisProgramPath();
  first.arguments = "first";
  first.description = "First";
  ASSERT_TRUE(Links().Save(path, first).Ok());
  ShellLink second;
  second.target = "C:\\windows\\notepad.exe";
  second.description = "Second";
  ASSERT_TRUE(Links().Save(path, second).Ok());
  ExpectSameLink(path, second, "replaced");
}

// There are three failures here: a text file, a file that does not exist, and a save into a folder
// that does not exist. Each must give no link or a failed outcome.
TEST_F(Win32ShellLinksTest, WhatIsNoLinkIsNotRead) {
  const std::string text = PathOf("text.lnk");
  ASSERT_TRUE(WriteWholeFile(Files(), text, "This is no link file."));
  EXPECT_FALSE(Links().Load(text).has_value());
  EXPECT_FALSE(Links().Load(PathOf("missing.lnk")).has_value());
  ShellLink link;
  link.target = ThisProgramPath();
  const Outcome saved = Links().Save(PathOf("no such folder\\link.lnk"), link);
  EXPECT_FALSE(saved.Ok());
}

}  // namespace
}  // namespace qm::platform
