// Dialog windows built from dialog models: every control class gets its
// native control, the windows show the model, the user's input goes back
// into the model, and odd models do no harm.
#include "platform/win32/dialog_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/dialog_text.h"
#include "dialogs/prepare_dialog.h"
#include "platform/win32/windows_api.h"
// After windows.h, which they build on.
#include <commctrl.h>
#include <richedit.h>

namespace qm::platform::win32 {
namespace {

using testing::Click;
using testing::ClickCentre;
using testing::FormFrom;
using testing::Key;
using testing::PixelAt;
using testing::Pump;
using testing::RecordingEvents;
using testing::TextOf;
using testing::Type;

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  std::string narrow;
  for (const wchar_t* c = name; *c; ++c) narrow += static_cast<char>(std::toupper(*c));
  return narrow;
}

std::string Page(const std::string& controls, const std::string& form = "") {
  return "object Test: TPoolTemplate\n"
         "  Caption = 'Test Dialog'\n"
         "  ClientWidth = 400\n"
         "  ClientHeight = 300\n"
         "  Font.Name = 'Tahoma'\n" +
         form + controls + "end\n";
}

// ---- Every class ------------------------------------------------------------------------

struct ClassCase {
  const char* className;
  const char* windowClass;  // upper case; "" for a control its parent paints
};

const ClassCase kClasses[] = {
    {"TLabel", "STATIC"},
    {"TEdit", "EDIT"},
    {"TMemo", "EDIT"},
    {"TButton", "BUTTON"},
    {"TRzCheckBox", "BUTTON"},
    {"TRzRadioButton", "BUTTON"},
    {"TListBox", "LISTBOX"},
    {"TComboBox", "COMBOBOX"},
    {"TGroupBox", "BUTTON"},
    {"TPanel", "QUILLMARKPANEL"},
    {"TBitBtn", "BUTTON"},
    {"TSpeedButton", "BUTTON"},
    {"TMaskEdit", "EDIT"},
    {"TImage", ""},
    {"TShape", ""},
    {"TBevel", ""},
    {"TStaticText", "STATIC"},
    {"TGauge", ""},
    {"TPageControl", "SYSTABCONTROL32"},
    {"TRichEdit", "RICHEDIT50W"},
    {"TTrackBar", "MSCTLS_TRACKBAR32"},
    {"TProgressBar", "MSCTLS_PROGRESS32"},
    {"TUpDown", "MSCTLS_UPDOWN32"},
    {"TAnimate", "SYSANIMATE32"},
    {"TCheckListBox", "SYSLISTVIEW32"},
    {"TTreeView", "SYSTREEVIEW32"},
    {"THTMLViewer", "RICHEDIT50W"},
    {"TFileListBox", "LISTBOX"},
    {"TDirectoryListBox", "LISTBOX"},
    {"TDriveComboBox", "COMBOBOX"},
    {"TFilterComboBox", "COMBOBOX"},
    {"TPTShellTree", "SYSTREEVIEW32"},
    {"TPTShellList", "SYSLISTVIEW32"},
    {"TPTShellCombo", "COMBOBOX"},
    {"TFlashFrame", "STATIC"},
    {"TRzFormShape", ""},
    {"TRzBmpButton", "BUTTON"},
    {"TVistaGlass", "QUILLMARKPANEL"},
    {"TGlowLabel", "STATIC"},
    {"TAeroButton", "BUTTON"},
    {"TAeroPngImage", ""},
    {"TAeroBackButton", "BUTTON"},
    {"TAeroPngButton", "BUTTON"},
};

TEST(DialogWindowTest, EveryRegisteredClassGetsItsControl) {
  std::string controls;
  int row = 0;
  for (const ClassCase& c : kClasses) {
    controls += std::string("  object C") + std::to_string(row) + ": " + c.className + "\n" +
                "    Left = " + std::to_string(8 + (row % 4) * 96) + "\n" +
                "    Top = " + std::to_string(8 + (row / 4) * 24) + "\n" +
                "    Width = 90\n    Height = 22\n";
    if (std::string_view(c.className) == "TPageControl") {
      controls += "    object Sheet: TTabSheet\n      Caption = 'Sheet'\n    end\n";
    }
    controls += "  end\n";
    ++row;
  }
  auto form = FormFrom(Page(controls));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  ASSERT_NE(dialog.Handle(), nullptr);
  row = 0;
  for (const ClassCase& c : kClasses) {
    Component* component = form->FindComponent("C" + std::to_string(row++));
    ASSERT_NE(component, nullptr);
    const HWND window = dialog.ControlWindow(*component);
    if (*c.windowClass == '\0') {
      EXPECT_EQ(window, nullptr) << c.className;
      continue;
    }
    ASSERT_NE(window, nullptr) << c.className;
    std::string expected = c.windowClass;
    // Systems without the newest rich edit have the older one.
    if (expected == "RICHEDIT50W" && ClassOf(window) == "RICHEDIT20W") expected = "RICHEDIT20W";
    EXPECT_EQ(ClassOf(window), expected) << c.className;
    EXPECT_EQ(GetParent(window), dialog.Handle()) << c.className;
  }
  Component* sheet = form->FindComponent("Sheet");
  ASSERT_NE(dialog.ControlWindow(*sheet), nullptr);
  EXPECT_EQ(GetParent(dialog.ControlWindow(*sheet)), dialog.ControlWindow(*sheet->Parent()));
}

// ---- What the windows show ---------------------------------------------------------------

const char* const kShowcase =
    "  object Heading: TLabel\n    Left = 10\n    Top = 12\n    Width = 200\n    Height = 16\n"
    "    AutoSize = False\n    Caption = 'Welcome to Setup'\n"
    "    Font.Height = -16\n    Font.Name = 'Tahoma'\n    Font.Style = [fsBold]\n"
    "    ParentFont = False\n  end\n"
    "  object Hidden: TLabel\n    Left = 10\n    Top = 30\n    Width = 50\n    Height = 13\n"
    "    Caption = 'not shown'\n    Visible = False\n  end\n"
    "  object Name: TEdit\n    Left = 10\n    Top = 50\n    Width = 150\n    Height = 21\n"
    "    Text = 'C:\\Program Files'\n    MaxLength = 40\n    TabOrder = 0\n  end\n"
    "  object Agree: TRzCheckBox\n    Left = 10\n    Top = 80\n    Width = 150\n    Height = 17\n"
    "    Caption = 'I agree'\n    Checked = True\n    TabOrder = 1\n  end\n"
    "  object Kinds: TListBox\n    Left = 10\n    Top = 100\n    Width = 120\n    Height = 60\n"
    "    Items.Strings = (\n      'Typical'\n      'Custom'\n      'Full')\n"
    "    ItemIndex = 1\n    TabOrder = 2\n  end\n"
    "  object Where: TComboBox\n    Left = 140\n    Top = 100\n    Width = 120\n    Height = 21\n"
    "    Style = csDropDownList\n    Items.Strings = (\n      'Here'\n      'There')\n"
    "    ItemIndex = 1\n    TabOrder = 3\n  end\n"
    "  object Notes: TMemo\n    Left = 10\n    Top = 170\n    Width = 200\n    Height = 50\n"
    "    Lines.Strings = (\n      'first line'\n      'second line')\n    TabOrder = 4\n  end\n"
    "  object Level: TTrackBar\n    Left = 220\n    Top = 170\n    Width = 150\n    Height = 30\n"
    "    Max = 20\n    Position = 7\n    TabOrder = 5\n  end\n"
    "  object Bar: TProgressBar\n    Left = 220\n    Top = 210\n    Width = 150\n    Height = 16\n"
    "    Max = 200\n    Position = 50\n  end\n"
    "  object Next: TButton\n    Left = 300\n    Top = 260\n    Width = 75\n    Height = 25\n"
    "    Caption = '&Next >'\n    Enabled = False\n    TabOrder = 6\n  end\n";

TEST(DialogWindowTest, WindowsShowTheModel) {
  auto form = FormFrom(Page(kShowcase, "  BorderStyle = bsDialog\n"));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  dialog.Show(false);
  Pump();
  const HWND window = dialog.Handle();
  EXPECT_EQ(TextOf(window), "Test Dialog");
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME);

  auto control = [&](const char* name) { return dialog.ControlWindow(*form->FindComponent(name)); };
  EXPECT_EQ(TextOf(control("Heading")), "Welcome to Setup");
  RECT place;
  GetWindowRect(control("Heading"), &place);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 12);
  EXPECT_EQ(place.right - place.left, 200);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control("Heading"), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_STREQ(font.lfFaceName, L"Tahoma");
  EXPECT_FALSE(IsWindowVisible(control("Hidden")));
  EXPECT_TRUE(IsWindowVisible(control("Heading")));

  EXPECT_EQ(TextOf(control("Name")), "C:\\Program Files");
  EXPECT_EQ(SendMessageW(control("Name"), EM_GETLIMITTEXT, 0, 0), 40);
  EXPECT_EQ(SendMessageW(control("Agree"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(TextOf(control("Agree")), "I agree");
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(control("Where"), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(TextOf(control("Where")), "There");
  EXPECT_EQ(TextOf(control("Notes")), "first line\r\nsecond line");
  EXPECT_EQ(SendMessageW(control("Level"), TBM_GETPOS, 0, 0), 7);
  EXPECT_EQ(SendMessageW(control("Level"), TBM_GETRANGEMAX, 0, 0), 20);
  EXPECT_EQ(SendMessageW(control("Bar"), PBM_GETPOS, 0, 0), 50);
  EXPECT_EQ(SendMessageW(control("Bar"), PBM_GETRANGE, FALSE, 0), 200);
  EXPECT_EQ(TextOf(control("Next")), "&Next >");
  EXPECT_FALSE(IsWindowEnabled(control("Next")));
}

TEST(DialogWindowTest, RefreshFollowsTheModel) {
  auto form = FormFrom(Page(kShowcase));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  dialog.Show(false);
  auto control = [&](const char* name) { return dialog.ControlWindow(*form->FindComponent(name)); };
  // What a rule or an event handler does to the model.
  form->SetStr("Caption", "Other Caption");
  form->FindComponent("Next")->SetFlag("Enabled", true);
  form->FindComponent("Hidden")->SetFlag("Visible", true);
  form->FindComponent("Heading")->SetStr("Caption", "Changed");
  form->FindComponent("Heading")->SetInt("Left", 30);
  form->FindComponent("Agree")->SetFlag("Checked", false);
  form->FindComponent("Kinds")->SetLines("Items.Strings", {"One", "Two"});
  form->FindComponent("Kinds")->SetInt("ItemIndex", 0);
  form->FindComponent("Name")->SetStr("Text", "D:\\Apps");
  form->FindComponent("Bar")->SetInt("Position", 150);
  const size_t eventsBefore = events.log.size();
  dialog.Refresh();
  Pump();
  EXPECT_EQ(TextOf(dialog.Handle()), "Other Caption");
  EXPECT_TRUE(IsWindowEnabled(control("Next")));
  EXPECT_TRUE(IsWindowVisible(control("Hidden")));
  EXPECT_EQ(TextOf(control("Heading")), "Changed");
  EXPECT_EQ(dialog.ControlBounds(*form->FindComponent("Heading")).left, 30);
  EXPECT_EQ(SendMessageW(control("Agree"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(TextOf(control("Name")), "D:\\Apps");
  EXPECT_EQ(SendMessageW(control("Bar"), PBM_GETPOS, 0, 0), 150);
  // Pushing the model into the windows is no user action.
  EXPECT_EQ(events.log.size(), eventsBefore);
  EXPECT_EQ(form->FindComponent("Name")->Str("Text"), "D:\\Apps");
}

// ---- The user's input ------------------------------------------------------------------

const char* const kInputs =
    "  object Next: TButton\n    Tag = 1\n    Left = 300\n    Top = 260\n    Width = 75\n"
    "    Height = 25\n    Caption = 'Next'\n    Default = True\n    TabOrder = 5\n"
    "    OnClick = Button1Click\n  end\n"
    "  object Cancel: TButton\n    Tag = 3\n    Left = 220\n    Top = 260\n    Width = 75\n"
    "    Height = 25\n    Caption = 'Cancel'\n    Cancel = True\n    TabOrder = 6\n"
    "    OnClick = Button1Click\n  end\n"
    "  object Target: TEdit\n    Left = 10\n    Top = 10\n    Width = 200\n    Height = 21\n"
    "    Hint = 'TARGETDIR'\n    TabOrder = 0\n    OnChange = Edit1Change\n  end\n"
    "  object Agree: TRzCheckBox\n    Left = 10\n    Top = 40\n    Width = 150\n    Height = 17\n"
    "    Caption = 'I agree'\n    TabOrder = 1\n    OnClick = CheckBox1Click\n  end\n"
    "  object Typical: TRzRadioButton\n    Left = 10\n    Top = 60\n    Width = 150\n"
    "    Height = 17\n    Caption = 'Typical'\n    Checked = True\n    TabOrder = 2\n"
    "    OnClick = RadioButton1Click\n  end\n"
    "  object Custom: TRzRadioButton\n    Left = 10\n    Top = 80\n    Width = 150\n"
    "    Height = 17\n    Caption = 'Custom'\n    TabOrder = 3\n    OnClick = RadioButton1Click\n  "
    "end\n"
    "  object Kinds: TListBox\n    Left = 10\n    Top = 100\n    Width = 120\n    Height = 60\n"
    "    Items.Strings = (\n      'A'\n      'B'\n      'C')\n    MultiSelect = True\n"
    "    TabOrder = 4\n    OnClick = ListBox1Click\n  end\n"
    "  object Where: TComboBox\n    Left = 140\n    Top = 100\n    Width = 120\n    Height = 21\n"
    "    Style = csDropDownList\n    Items.Strings = (\n      'Here'\n      'There')\n"
    "    TabOrder = 7\n    OnChange = ComboBox1Change\n    OnClick = ComboBox1Click\n  end\n"
    "  object Level: TTrackBar\n    Left = 140\n    Top = 130\n    Width = 150\n    Height = 30\n"
    "    Max = 10\n    Position = 3\n    TabOrder = 8\n    OnChange = TrackBar1Change\n  end\n"
    "  object Parts: TCheckListBox\n    Left = 10\n    Top = 170\n    Width = 150\n    Height = "
    "60\n"
    "    Items.Strings = (\n      'Docs'\n      'Samples')\n    Hint = 'PARTS'\n    TabOrder = 9\n"
    "    OnClick = CheckListBox1Click\n    OnClickCheck = CheckListBox1ClickCheck\n  end\n"
    "  object Tree: TTreeView\n    Left = 170\n    Top = 170\n    Width = 150\n    Height = 80\n"
    "    TabOrder = 10\n    OnChange = TreeView1Change\n  end\n"
    "  object Banner: TImage\n    Tag = 5\n    Left = 330\n    Top = 10\n    Width = 60\n"
    "    Height = 60\n    OnClick = Image1Click\n  end\n"
    "  object Notes: TMemo\n    Left = 330\n    Top = 80\n    Width = 60\n    Height = 60\n"
    "    Hint = 'NOTES'\n    TabOrder = 11\n    OnChange = Memo1Change\n  end\n";

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = FormFrom(Page(kInputs));
    form->FindComponent("Tree")->Nodes() = {{"Root", 0, 0, -1, -1, {{"Child", 0, 0, -1, -1, {}}}},
                                            {"Other", 0, 0, -1, -1, {}}};
    dialog = std::make_unique<DialogWindow>(*form, events);
    dialog->Show(true);
    Pump();
  }
  Component& Model(const char* name) { return *form->FindComponent(name); }
  HWND Window(const char* name) { return dialog->ControlWindow(Model(name)); }

  std::unique_ptr<DialogForm> form;
  RecordingEvents events;
  std::unique_ptr<DialogWindow> dialog;
};

TEST_F(InputTest, AClickOnAButtonIsItsClickEvent) {
  ClickCentre(Window("Next"));
  EXPECT_EQ(events.log, std::vector<std::string>{"Next.OnClick"});
}

TEST_F(InputTest, TypingIntoAnEditChangesItsText) {
  Type(Window("Target"), L"C:\\Apps");
  EXPECT_EQ(Model("Target").Str("Text"), "C:\\Apps");
  ASSERT_FALSE(events.log.empty());
  EXPECT_EQ(events.log.back(), "Target.OnChange");
  EXPECT_EQ(std::count(events.log.begin(), events.log.end(), "Target.OnChange"), 7);
}

TEST_F(InputTest, ACheckBoxTogglesAndRadioButtonsOfAParentAreOneGroup) {
  ClickCentre(Window("Agree"));
  EXPECT_TRUE(Model("Agree").Flag("Checked"));
  EXPECT_EQ(SendMessageW(Window("Agree"), BM_GETCHECK, 0, 0), BST_CHECKED);
  ClickCentre(Window("Agree"));
  EXPECT_FALSE(Model("Agree").Flag("Checked"));
  ClickCentre(Window("Custom"));
  EXPECT_TRUE(Model("Custom").Flag("Checked"));
  EXPECT_FALSE(Model("Typical").Flag("Checked"));
  EXPECT_EQ(SendMessageW(Window("Typical"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(events.log,
            (std::vector<std::string>{"Agree.OnClick", "Agree.OnClick", "Custom.OnClick"}));
}

TEST_F(InputTest, PickingListItemsSelectsThemInTheModel) {
  RECT item;
  SendMessageW(Window("Kinds"), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  Click(Window("Kinds"), item.left + 5, item.top + 2);
  EXPECT_EQ(Model("Kinds").Int("ItemIndex"), 2);
  EXPECT_EQ(Model("Kinds").state.selected, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(events.log, std::vector<std::string>{"Kinds.OnClick"});
}

TEST_F(InputTest, AComboBoxChoiceIsItsItemAndText) {
  SetFocus(Window("Where"));
  Key(Window("Where"), VK_DOWN);
  EXPECT_EQ(Model("Where").Int("ItemIndex"), 0);
  EXPECT_EQ(Model("Where").Str("Text"), "Here");
  EXPECT_EQ(events.log, (std::vector<std::string>{"Where.OnClick", "Where.OnChange"}));
}

TEST_F(InputTest, ATrackBarMovesItsPosition) {
  SetFocus(Window("Level"));
  Key(Window("Level"), VK_RIGHT);
  EXPECT_EQ(Model("Level").Int("Position"), 4);
  ASSERT_FALSE(events.log.empty());
  EXPECT_EQ(events.log.front(), "Level.OnChange");
}

TEST_F(InputTest, ACheckListBoxTakesChecksAndTheCurrentItem) {
  const HWND list = Window("Parts");
  SetFocus(list);
  Key(list, VK_DOWN);  // the first item becomes current
  Key(list, VK_SPACE);
  EXPECT_EQ(Model("Parts").state.checked, (std::vector<bool>{true, false}));
  EXPECT_EQ(Model("Parts").Int("ItemIndex"), 0);
  EXPECT_NE(std::find(events.log.begin(), events.log.end(), "Parts.OnClickCheck"),
            events.log.end());
  EXPECT_NE(std::find(events.log.begin(), events.log.end(), "Parts.OnClick"), events.log.end());
}

TEST_F(InputTest, ATreeViewSelectionIsTheNodePath) {
  const HWND tree = Window("Tree");
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  auto other = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(root)));
  RECT rect;
  // The item goes in where the rectangle comes out.
  std::memcpy(&rect, &other, sizeof other);
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
  Click(tree, rect.left + 3, (rect.top + rect.bottom) / 2);
  EXPECT_EQ(Model("Tree").state.selectedNode, std::vector<size_t>{1});
  EXPECT_NE(std::find(events.log.begin(), events.log.end(), "Tree.OnChange"), events.log.end());
}

TEST_F(InputTest, APaintedImageTakesItsClickFromTheForm) {
  Click(dialog->Handle(), 350, 30);
  EXPECT_EQ(events.log, std::vector<std::string>{"Banner.OnClick"});
}

TEST_F(InputTest, MemoLinesComeBackAsLines) {
  const HWND memo = Window("Notes");
  Type(memo, L"ab");
  PostMessageW(memo, WM_CHAR, L'\r', 1);
  Type(memo, L"c");
  EXPECT_EQ(Model("Notes").Lines("Lines.Strings"), (StringList{"ab", "c"}));
}

TEST_F(InputTest, EnterEscapeAndTabActAsInADialogBox) {
  SetFocus(Window("Target"));
  Key(Window("Target"), VK_RETURN);
  EXPECT_EQ(events.log, std::vector<std::string>{"Next.OnClick"});
  events.log.clear();
  SetFocus(Window("Target"));
  Key(Window("Target"), VK_ESCAPE);
  EXPECT_EQ(events.log, std::vector<std::string>{"Cancel.OnClick"});
  // Tab order follows TabOrder, not the order of the definition.
  SetFocus(Window("Target"));
  Key(Window("Target"), VK_TAB);
  EXPECT_EQ(GetFocus(), Window("Agree"));
}

TEST_F(InputTest, HandlersThatAreDetachedHearNothing) {
  Model("Next").SetHandler("OnClick", "");
  ClickCentre(Window("Next"));
  EXPECT_TRUE(events.log.empty());
}

TEST_F(InputTest, AnEventHandlersModelChangesReachTheWindows) {
  // A handler as the dialog runtime has them: its rules enable a button.
  Model("Next").SetFlag("Enabled", false);
  dialog->Refresh();
  events.onEvent = [&](Component&, std::string_view) { Model("Next").SetFlag("Enabled", true); };
  ClickCentre(Window("Agree"));
  EXPECT_TRUE(IsWindowEnabled(Window("Next")));
}

TEST_F(InputTest, TheCloseBoxOnlyAsks) {
  SendMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(events.closeQueries, 1);
  EXPECT_TRUE(IsWindowVisible(dialog->Handle()));
  events.allowClose = true;
  SendMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
  EXPECT_TRUE(IsWindow(dialog->Handle()));
}

// ---- Form frames and scaling -----------------------------------------------------------

struct FrameCase {
  const char* border;
  bool caption;
  bool sizeable;
  bool tool;
};

TEST(DialogWindowTest, BorderStylesGiveTheirFrames) {
  const FrameCase cases[] = {
      {"bsDialog", true, false, false},    {"bsSingle", true, false, false},
      {"bsSizeable", true, true, false},   {"bsNone", false, false, false},
      {"bsToolWindow", true, false, true}, {"bsSizeToolWin", true, true, true}};
  for (const FrameCase& c : cases) {
    auto form = FormFrom(Page("", std::string("  BorderStyle = ") + c.border + "\n"));
    RecordingEvents events;
    DialogWindow dialog(*form, events);
    const auto style = GetWindowLongPtrW(dialog.Handle(), GWL_STYLE);
    const auto exStyle = GetWindowLongPtrW(dialog.Handle(), GWL_EXSTYLE);
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, c.caption) << c.border;
    EXPECT_EQ((style & WS_THICKFRAME) != 0, c.sizeable) << c.border;
    EXPECT_EQ((exStyle & WS_EX_TOOLWINDOW) != 0, c.tool) << c.border;
    RECT client;
    GetClientRect(dialog.Handle(), &client);
    EXPECT_EQ(client.right, 400) << c.border;
  }
}

TEST(DialogWindowTest, AFormDesignedAtAnotherDpiIsScaled) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Designed at half the screen's density: everything doubles.
  auto form =
      FormFrom(Page("  object Label1: TLabel\n    Left = 10\n    Top = 20\n    Width = 100\n"
                    "    Height = 13\n    AutoSize = False\n    Caption = 'x'\n  end\n",
                    "  PixelsPerInch = " + std::to_string(dpi / 2) + "\n  Font.Height = -11\n"));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  RECT client;
  GetClientRect(dialog.Handle(), &client);
  EXPECT_EQ(client.right, 800);
  const RECT label = dialog.ControlBounds(*form->FindComponent("Label1"));
  EXPECT_EQ(label.left, 20);
  EXPECT_EQ(label.top, 40);
  EXPECT_EQ(label.right - label.left, 200);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(
                 dialog.ControlWindow(*form->FindComponent("Label1")), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -22);
}

TEST(DialogWindowTest, AlignedControlsTakeTheirEdges) {
  auto form =
      FormFrom(Page("  object Top: TPanel\n    Height = 40\n    Align = alTop\n  end\n"
                    "  object Left: TPanel\n    Width = 50\n    Align = alLeft\n  end\n"
                    "  object Rest: TPanel\n    Align = alClient\n"
                    "    object Inner: TButton\n      Left = 5\n      Top = 6\n      Width = 20\n  "
                    "    Height = 10\n    end\n"
                    "  end\n"));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  auto bounds = [&](const char* name) { return dialog.ControlBounds(*form->FindComponent(name)); };
  EXPECT_EQ(bounds("Top").right, 400);
  EXPECT_EQ(bounds("Top").bottom, 40);
  EXPECT_EQ(bounds("Left").top, 40);
  EXPECT_EQ(bounds("Left").bottom, 300);
  EXPECT_EQ(bounds("Rest").left, 50);
  EXPECT_EQ(bounds("Rest").top, 40);
  EXPECT_EQ(bounds("Rest").right, 400);
  const HWND inner = dialog.ControlWindow(*form->FindComponent("Inner"));
  EXPECT_EQ(GetParent(inner), dialog.ControlWindow(*form->FindComponent("Rest")));
}

// ---- Reading to the end ------------------------------------------------------------------

TEST(DialogWindowTest, ScrollingTheLicenceToItsEndSetsTheMarkerAndTheRulesFollow) {
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "      'licence line " + std::to_string(i) + "'\n";
  auto form =
      FormFrom(Page("  object LicenseText: TMemo\n    Left = 10\n    Top = 10\n    Width = 300\n"
                    "    Height = 100\n    ReadOnly = True\n    ScrollBars = ssVertical\n"
                    "    Lines.Strings = (\n" +
                    lines +
                    "      'the end')\n  end\n"
                    "  object Next: TButton\n    Left = 300\n    Top = 260\n    Width = 75\n"
                    "    Height = 25\n    Enabled = False\n  end\n"));
  form->dialog.rulesText = {"IF (LicenseText.MaxLength = 2147483647)  THEN  Next.Enabled := True;"};
  form->dialog.hookedMemo = form->FindComponent("LicenseText");
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  dialog.Show(false);
  const HWND memo = dialog.ControlWindow(*form->FindComponent("LicenseText"));
  const HWND next = dialog.ControlWindow(*form->FindComponent("Next"));
  SendMessageW(memo, WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  EXPECT_NE(form->FindComponent("LicenseText")->Int("MaxLength"), kReadToEndMarker);
  EXPECT_FALSE(IsWindowEnabled(next));
  SendMessageW(memo, WM_VSCROLL, SB_BOTTOM, 0);
  Pump();
  EXPECT_EQ(form->FindComponent("LicenseText")->Int("MaxLength"), kReadToEndMarker);
  EXPECT_TRUE(IsWindowEnabled(next));
}

// ---- Odd models ---------------------------------------------------------------------------

TEST(DialogWindowTest, OddValuesDoNoHarm) {
  auto form = FormFrom(Page(
      "  object Huge: TLabel\n    Left = -2147483647\n    Top = 2147483647\n    Width = "
      "2147483647\n"
      "    Height = -5\n    Caption = 'x'\n    Font.Height = -2147483647\n    ParentFont = False\n "
      " end\n"
      "  object Broken: TImage\n    Left = 0\n    Top = 0\n    Width = 50\n    Height = 50\n"
      "    Picture.Data = {07544269746D617004000000424D0000}\n  end\n"
      "  object Range: TProgressBar\n    Min = 100\n    Max = -100\n    Position = 2147483647\n  "
      "end\n"
      "  object Gauge: TGauge\n    Width = 40\n    Height = 10\n    MinValue = 5\n    MaxValue = "
      "5\n  end\n"
      "  object Glyph: TBitBtn\n    Glyph.Data = {0A000000FFFFFFFF}\n    NumGlyphs = 0\n  end\n"
      "  object Columns: TListBox\n    Columns = 2147483647\n    Width = 10\n  end\n"
      "  object Nowhere: TUpDown\n    Associate = nil\n    Increment = -3\n  end\n",
      "  ClientWidth = 2147483647\n  ClientHeight = -100\n  PixelsPerInch = 0\n"));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  dialog.Show(false);
  Pump();
  EXPECT_TRUE(IsWindow(dialog.Handle()));
  RECT frame;
  GetWindowRect(dialog.Handle(), &frame);
  EXPECT_GT(frame.right - frame.left, 0);
  EXPECT_LE(frame.right - frame.left, 16000);
  EXPECT_NE(dialog.ControlWindow(*form->FindComponent("Huge")), nullptr);
}

// ---- Components made at run time and windows made anew -------------------------------------

TEST(DialogWindowTest, AComponentAddedAfterBuildingGetsItsPlaceAtTheNextRefresh) {
  auto form = FormFrom(Page("", "  Color = clWhite\n"));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  dialog.Show(false);
  // The glass separator is such a component.
  Component& shape = form->AddComponent(*FindControlClass("TShape"), "ZelkSmartShape", *form);
  shape.SetInt("Top", 50);
  shape.SetInt("Width", 400);
  shape.SetInt("Height", 1);
  shape.SetInt("Pen.Color", 0x0000FF);
  dialog.Refresh();
  Pump();
  EXPECT_EQ(PixelAt(dialog.Handle(), 100, 50), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(dialog.Handle(), 100, 60), RGB(255, 255, 255));
}

TEST(DialogWindowTest, AStyleThatOnlyCreationGivesRemakesTheControl) {
  auto form = FormFrom(
      Page("  object Notes: TMemo\n    Width = 100\n    Height = 50\n    Lines.Strings = (\n"
           "      'kept')\n  end\n"));
  RecordingEvents events;
  DialogWindow dialog(*form, events);
  Component& memo = *form->FindComponent("Notes");
  EXPECT_FALSE(GetWindowLongPtrW(dialog.ControlWindow(memo), GWL_STYLE) & WS_VSCROLL);
  memo.SetStr("ScrollBars", "ssVertical");
  dialog.Refresh();
  EXPECT_TRUE(GetWindowLongPtrW(dialog.ControlWindow(memo), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(TextOf(dialog.ControlWindow(memo)), "kept");
}

}  // namespace
}  // namespace qm::platform::win32
