// The wizard example's three pages as real windows: loaded from the
// example's definitions, prepared by the engine, clicked through as a user
// would, and photographed for people to look at (screenshots/ in the build
// folder).
#include <gtest/gtest.h>

#include <string>

#include "dialog_test_support.h"
#include "dialogs/dialog_pool.h"
#include "dialogs/form_stream.h"
#include "dialogs/form_text.h"
#include "dialogs/prepare_dialog.h"
#include "script/engine.h"
#include "platform/platform.h"
#include "win32/dialog_window.h"

namespace qm::platform::win32 {
namespace {

using testing::ClickCentre;
using testing::HostPath;
using testing::Key;
using testing::Pump;
using testing::SaveScreenshot;
using testing::TextOf;

// The part of the dialog runtime a click-through needs: a Next or Back
// button ends the page with its word, and the end of the licence sets the
// marker the page's rules test.
class WizardEvents : public testing::RecordingEvents {
 public:
  // The page pointer is held by reference, so the handler sees whichever page the fixture opened
  // last. A click on tag 1 means NEXT and a click on tag 2 means BACK.
  explicit WizardEvents(DialogForm*& page) {
    onEvent = [&page, this](Component& control, const std::string& action) {
      if (action == "Click" && control.Tag() == 1) result = "NEXT";
      if (action == "Click" && control.Tag() == 2) result = "BACK";
      // Skipped while page is still null, before the first Open.
      if (action == "ScrollToEnd" && page) MarkReadToEnd(*page, control);
    };
  }
  // The word of the last button clicked; the test clears it between pages.
  std::string result;
};

class WizardScreensTest : public ::testing::Test {
 protected:
  // Builds a support folder: the licence text and, for each page, its text form converted to
  // resource form plus its .tulf file. It then sets the variables the pages show and preloads the
  // pages.
  void SetUp() override {
    machine_ = CreatePlatform();
    engine_ = std::make_unique<Engine>(*machine_);
    engine_->startup.SilentMode = false;
    support_ = machine_->FileSystem().TempFolder() + "qm_wizard_" +
               std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryW(std::wstring(support_.begin(), support_.end()).c_str(), nullptr);
    Write("license.txt", ReadExample("support\\license.txt"));
    for (const char* page : {"welcome", "licence", "folder"}) {
      const std::string text = ReadExample(std::string("dialogs\\") + page + ".dfm");
      ASSERT_FALSE(text.empty()) << page;
      Write(std::string(page) + ".dfm", WriteFormResource(FormFromText(text, engine_->Codes())));
      Write(std::string(page) + ".dfm.tulf",
            ReadExample(std::string("dialogs\\") + page + ".dfm.tulf"));
    }
    VariableStore& v = engine_->variables;
    v.AssignVariable("TITLE", "Wizard Demo", "test");
    v.AssignVariable("VERSION", "1.0.0", "test");
    v.AssignVariable("TARGETDIR", "C:\\Program Files\\Acme\\Wizard Demo", "test");
    InitDialogPool(*engine_, support_);
    // Keys start at 2, so welcome, licence and folder become "2", "3" and "4", the keys the test
    // opens.
    int key = 2;
    for (const char* page : {"welcome", "licence", "folder"}) {
      PreloadDialog(*engine_, std::to_string(key++), support_ + page + ".dfm");
    }
    shots_ = HostPath(QM_SCREENSHOT_DIR);
    CreateDirectoryW(shots_.c_str(), nullptr);
  }

  void TearDown() override {
    for (const char* name : {"license.txt", "welcome.dfm", "welcome.dfm.tulf", "licence.dfm",
                             "licence.dfm.tulf", "folder.dfm", "folder.dfm.tulf"}) {
      machine_->FileSystem().DeleteFile(support_ + name);
    }
    RemoveDirectoryW(std::wstring(support_.begin(), support_.end()).c_str());
  }

  std::string ReadExample(const std::string& name) {
    // Prefixes Z: to the source folder and turns forward slashes into backslashes. An unreadable
    // file gives an empty string, which SetUp rejects for the forms.
    std::string path = "Z:";
    for (const char* c = QM_SOURCE_DIR; *c; ++c) path += *c == '/' ? '\\' : *c;
    return ReadWholeFile(machine_->FileSystem(), path + "\\examples\\wizard\\" + name).value_or("");
  }

  void Write(const std::string& name, const std::string& bytes) {
    // An ASSERT failure here only leaves this helper; SetUp's later steps still run.
    ASSERT_TRUE(WriteWholeFile(machine_->FileSystem(), support_ + name, bytes)) << name;
  }

  // Prepares the page and opens its window.
  std::unique_ptr<Win32DialogWindow> Open(const std::string& key, WizardEvents& events) {
    // Preparing comes before finding, and page_ is the pointer WizardEvents reads to mark the
    // licence as read.
    PrepareDialog(*engine_, key);
    page_ = FindDialog(*engine_, key);
    auto window = std::make_unique<Win32DialogWindow>(*page_, events);
    window->Show(true);
    // Lets the window paint before anything is read or photographed.
    Pump();
    return window;
  }

  void Photograph(Win32DialogWindow& window, const wchar_t* name) {
    EXPECT_TRUE(SaveScreenshot(window.Window(), shots_ + L"\\" + name + L".png")) << name;
  }

  HWND Control(Win32DialogWindow& window, const char* name) {
    // FindComponent's result is dereferenced, so the name must exist on the form.
    return window.ControlWindow(*window.Form().FindComponent(name));
  }

  DialogForm* page_ = nullptr;
  std::unique_ptr<Platform> machine_;
  std::unique_ptr<Engine> engine_;
  std::string support_;
  std::wstring shots_;
};

TEST_F(WizardScreensTest, ThreePagesClickedThrough) {
  // events refers to page_, which each Open updates.
  WizardEvents events(page_);
  {
    auto welcome = Open("2", events);
    EXPECT_EQ(TextOf(welcome->Window()), "Wizard Demo Setup - Quillmark Wizard");
    EXPECT_EQ(TextOf(Control(*welcome, "Heading")), "Welcome to the Wizard Demo Setup Wizard");
    Photograph(*welcome, L"wizard-1-welcome");
    ClickCentre(Control(*welcome, "Next"));
    EXPECT_EQ(events.result, "NEXT");
    // Each page window is hidden, then destroyed at the end of its block before the next page
    // opens.
    welcome->Hide();
  }
  events.result.clear();
  {
    auto licence = Open("3", events);
    const HWND next = Control(*licence, "Next");
    const HWND text = Control(*licence, "LicenseText");
    EXPECT_FALSE(IsWindowEnabled(next)) << "Next waits until the licence was read";
    EXPECT_NE(TextOf(text).find("LICENSE"), std::string::npos);
    Photograph(*licence, L"wizard-2-licence");
    // Paging down to the end, as a reader does.
    SetFocus(text);
    // Pages down at most 40 times, stopping as soon as Next is enabled; the limit ends the loop if
    // Next is never enabled.
    for (int page = 0; page < 40 && !IsWindowEnabled(next); ++page) Key(text, VK_NEXT);
    EXPECT_TRUE(IsWindowEnabled(next));
    Photograph(*licence, L"wizard-2-licence-read");
    ClickCentre(next);
    EXPECT_EQ(events.result, "NEXT");
    licence->Hide();
  }
  events.result.clear();
  {
    auto folder = Open("4", events);
    EXPECT_EQ(TextOf(Control(*folder, "TargetEdit")), "C:\\Program Files\\Acme\\Wizard Demo");
    EXPECT_EQ(TextOf(Control(*folder, "Prompt")),
              "Setup will install Wizard Demo into this folder:");
    Photograph(*folder, L"wizard-3-folder");
    // Both buttons are clicked on the same page, and each click overwrites result.
    ClickCentre(Control(*folder, "Back"));
    EXPECT_EQ(events.result, "BACK");
    ClickCentre(Control(*folder, "Next"));
    EXPECT_EQ(events.result, "NEXT");
  }
}

}  // namespace
}  // namespace qm::platform::win32
