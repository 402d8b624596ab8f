// Dialog windows built from dialog models: every control class gets its
// native control, the windows show the model, the user's input goes back
// into the model, and odd models do no harm.
#include "win32/dialog_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/dialog_text.h"
#include "dialogs/prepare_dialog.h"
#include "platform/platform.h"
#include "win32/windows_api.h"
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

// Returns the window's class name in upper case, so the comparison with kClasses does not depend
// on how the system spells a class (an "Edit" window compares as "EDIT"). Each wide character is
// narrowed to a char, which keeps the plain ASCII class names listed here intact. A name is read
// up to 63 characters.
std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  std::string narrow;
  for (const wchar_t* c = name; *c; ++c) narrow += static_cast<char>(std::toupper(*c));
  return narrow;
}

// Wraps control definitions in the form text of a 400 by 300 dialog captioned 'Test Dialog'. The
// form argument goes after the form's own properties and before the controls, so a line such as "
// BorderStyle = bsDialog\n" sets a property of the form and not of a control. Both arguments must
// end in a newline. Several tests compare sizes against these 400 and 300.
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
  // The class name as form text gives it after the object's name.
  const char* className;
  const char* windowClass;  // upper case; "" for a control its parent paints
};

// One entry for each control class that is checked. TImage, TShape, TBevel, TGauge, TRzFormShape
// and TAeroPngImage expect no window of their own, so ControlWindow must return null for them.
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
  // Builds one form holding a control of every class, laid out four to a row. Row 5, for example,
  // gets Left = 8 + 1 * 96 = 104 and Top = 8 + 1 * 24 = 32, so the 90 by 22 controls do not
  // overlap.
  std::string controls;
  int row = 0;
  for (const ClassCase& c : kClasses) {
    // Names are C followed by the entry's index in kClasses, which lets the second loop find each
    // component again by counting.
    controls += std::string("  object C") + std::to_string(row) + ": " + c.className + "\n" +
                "    Left = " + std::to_string(8 + (row % 4) * 96) + "\n" +
                "    Top = " + std::to_string(8 + (row / 4) * 24) + "\n" +
                "    Width = 90\n    Height = 22\n";
    // The page control gets one TTabSheet child, so the end of the test can check that a nested
    // control's window sits inside its parent's window.
    if (std::string_view(c.className) == "TPageControl") {
      controls += "    object Sheet: TTabSheet\n      Caption = 'Sheet'\n    end\n";
    }
    controls += "  end\n";
    ++row;
  }
  auto form = FormFrom(Page(controls));
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  ASSERT_NE(dialog.Window(), nullptr);
  // Counting starts again at zero so that each name lines up with the entry it was made from.
  row = 0;
  for (const ClassCase& c : kClasses) {
    Component* component = form->FindComponent("C" + std::to_string(row++));
    ASSERT_NE(component, nullptr);
    const HWND window = dialog.ControlWindow(*component);
    // An empty expected class means the control is painted by its parent and must have no window.
    if (*c.windowClass == '\0') {
      EXPECT_EQ(window, nullptr) << c.className;
      continue;
    }
    ASSERT_NE(window, nullptr) << c.className;
    std::string expected = c.windowClass;
    // Systems without the newest rich edit have the older one.
    if (expected == "RICHEDIT50W" && ClassOf(window) == "RICHEDIT20W") expected = "RICHEDIT20W";
    EXPECT_EQ(ClassOf(window), expected) << c.className;
    // Top-level controls are direct children of the dialog window.
    EXPECT_EQ(GetParent(window), dialog.Window()) << c.className;
  }
  // The window is shown and its messages pumped before the screenshot, so that the controls have
  // painted.
  dialog.Show(true);
  Pump();
  // If the screenshot folder already exists, CreateDirectoryW fails; its result is not checked, so
  // the test goes on. SaveScreenshot returns false when any of its steps fails.
  const std::wstring shots = testing::HostPath(QM_SCREENSHOT_DIR);
  CreateDirectoryW(shots.c_str(), nullptr);
  EXPECT_TRUE(testing::SaveScreenshot(dialog.Window(), shots + L"\\every-class.png"));
  Component* sheet = form->FindComponent("Sheet");
  ASSERT_NE(dialog.ControlWindow(*sheet), nullptr);
  // The sheet's window is a child of the page control's window, not of the dialog window.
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
  // bsDialog is given to the form here, which the style checks below rely on.
  auto form = FormFrom(Page(kShowcase, "  BorderStyle = bsDialog\n"));
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  dialog.Show(false);
  Pump();
  const HWND window = dialog.Window();
  EXPECT_EQ(TextOf(window), "Test Dialog");
  RECT client;
  GetClientRect(window, &client);
  // The client area takes ClientWidth and ClientHeight exactly; the frame is added outside it.
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  // bsDialog gives an application window with a modal frame and no sizing border.
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME);

  // Each name passed must exist in kShowcase, because the result of FindComponent is dereferenced.
  auto control = [&](const char* name) { return dialog.ControlWindow(*form->FindComponent(name)); };
  EXPECT_EQ(TextOf(control("Heading")), "Welcome to Setup");
  RECT place;
  GetWindowRect(control("Heading"), &place);
  // Turns the control's screen rectangle into the dialog's client coordinates; the RECT's two
  // corners are passed as two POINTs.
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
  EXPECT_EQ(place.left, 10);
  EXPECT_EQ(place.top, 12);
  EXPECT_EQ(place.right - place.left, 200);
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control("Heading"), WM_GETFONT, 0, 0)),
             sizeof font, &font);
  // Font.Height -16 arrives as lfHeight -16, and fsBold arrives as FW_BOLD.
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  EXPECT_STREQ(font.lfFaceName, L"Tahoma");
  // Visible = False creates the window but leaves it hidden.
  EXPECT_FALSE(IsWindowVisible(control("Hidden")));
  EXPECT_TRUE(IsWindowVisible(control("Heading")));

  EXPECT_EQ(TextOf(control("Name")), "C:\\Program Files");
  // MaxLength 40 becomes the edit control's text limit.
  EXPECT_EQ(SendMessageW(control("Name"), EM_GETLIMITTEXT, 0, 0), 40);
  EXPECT_EQ(SendMessageW(control("Agree"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(TextOf(control("Agree")), "I agree");
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(control("Where"), CB_GETCOUNT, 0, 0), 2);
  // A csDropDownList shows the text of the chosen item: ItemIndex 1 picks 'There'.
  EXPECT_EQ(TextOf(control("Where")), "There");
  // The memo's lines are joined with CR LF.
  EXPECT_EQ(TextOf(control("Notes")), "first line\r\nsecond line");
  EXPECT_EQ(SendMessageW(control("Level"), TBM_GETPOS, 0, 0), 7);
  EXPECT_EQ(SendMessageW(control("Level"), TBM_GETRANGEMAX, 0, 0), 20);
  EXPECT_EQ(SendMessageW(control("Bar"), PBM_GETPOS, 0, 0), 50);
  // With FALSE, PBM_GETRANGE returns the upper limit, which is Max = 200.
  EXPECT_EQ(SendMessageW(control("Bar"), PBM_GETRANGE, FALSE, 0), 200);
  EXPECT_EQ(TextOf(control("Next")), "&Next >");
  // Enabled = False disables the button window.
  EXPECT_FALSE(IsWindowEnabled(control("Next")));
}

TEST(DialogWindowTest, RefreshFollowsTheModel) {
  auto form = FormFrom(Page(kShowcase));
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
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
  // The size of the log is taken before the refresh, so that any report the refresh causes would
  // show up as extra entries.
  const size_t eventsBefore = events.log.size();
  dialog.Refresh();
  Pump();
  EXPECT_EQ(TextOf(dialog.Window()), "Other Caption");
  EXPECT_TRUE(IsWindowEnabled(control("Next")));
  EXPECT_TRUE(IsWindowVisible(control("Hidden")));
  EXPECT_EQ(TextOf(control("Heading")), "Changed");
  // ControlBounds reports the model's new Left of 30 after the refresh.
  EXPECT_EQ(dialog.ControlBounds(*form->FindComponent("Heading")).left, 30);
  EXPECT_EQ(SendMessageW(control("Agree"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(control("Kinds"), LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(TextOf(control("Name")), "D:\\Apps");
  EXPECT_EQ(SendMessageW(control("Bar"), PBM_GETPOS, 0, 0), 150);
  // Pushing the model into the windows is no user action.
  EXPECT_EQ(events.log.size(), eventsBefore);
  // The model still holds the text it pushed; the window's text change did not write anything else
  // back.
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

// Builds the kInputs page once for each test and shows it, with its messages pumped. The dialog is
// declared last, so it is destroyed before the form and the events it was built from.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = FormFrom(Page(kInputs));
    // The tree's nodes are set before the window is built, so the tree view is created with them:
    // Root, which has one child, and Other at index 1 of the top level.
    form->FindComponent("Tree")->Nodes() = {{"Root", 0, 0, -1, -1, {{"Child", 0, 0, -1, -1, {}}}},
                                            {"Other", 0, 0, -1, -1, {}}};
    dialog = std::make_unique<Win32DialogWindow>(*form, events);
    dialog->Show(true);
    Pump();
  }
  // Dereferences the component found, so the name must exist in kInputs.
  Component& Model(const char* name) { return *form->FindComponent(name); }
  HWND Window(const char* name) { return dialog->ControlWindow(Model(name)); }

  std::unique_ptr<DialogForm> form;
  RecordingEvents events;
  std::unique_ptr<Win32DialogWindow> dialog;
};

TEST_F(InputTest, AClickOnAButtonIsItsClickEvent) {
  // A button down and up at the centre, then a pump. The whole log is compared, because no key
  // reports can appear.
  ClickCentre(Window("Next"));
  EXPECT_EQ(events.log, std::vector<std::string>{"Next.Click"});
}

TEST_F(InputTest, TypingIntoAnEditChangesItsText) {
  // Type posts one WM_CHAR for each character. "C:\Apps" has 7 characters, so there are 7
  // TextChange reports, from "C" up to the whole path.
  Type(Window("Target"), L"C:\\Apps");
  EXPECT_EQ(Model("Target").Str("Text"), "C:\\Apps");
  ASSERT_FALSE(events.Actions().empty());
  EXPECT_EQ(events.Actions().front(), "Target.TextChange C");
  EXPECT_EQ(events.Actions().back(), "Target.TextChange C:\\Apps");
  EXPECT_EQ(events.Actions().size(), 7u);
}

TEST_F(InputTest, ACheckBoxTogglesAndRadioButtonsOfAParentAreOneGroup) {
  // Each click toggles the check box, in the model and in the window.
  ClickCentre(Window("Agree"));
  EXPECT_TRUE(Model("Agree").Flag("Checked"));
  EXPECT_EQ(SendMessageW(Window("Agree"), BM_GETCHECK, 0, 0), BST_CHECKED);
  ClickCentre(Window("Agree"));
  EXPECT_FALSE(Model("Agree").Flag("Checked"));
  // Typical and Custom share the dialog as their parent, so checking Custom unchecks Typical. Only
  // Custom's check is reported, which leaves three entries in the log.
  ClickCentre(Window("Custom"));
  EXPECT_TRUE(Model("Custom").Flag("Checked"));
  EXPECT_FALSE(Model("Typical").Flag("Checked"));
  EXPECT_EQ(SendMessageW(Window("Typical"), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(events.log, (std::vector<std::string>{"Agree.CheckClick 1", "Agree.CheckClick 0",
                                                  "Custom.CheckClick 1"}));
}

TEST_F(InputTest, PickingListItemsSelectsThemInTheModel) {
  RECT item;
  // Gets the rectangle of item 2 ('C') and clicks 5 pixels in from its left and 2 down from its
  // top. With MultiSelect, the model's selection has one entry for each of the three items.
  SendMessageW(Window("Kinds"), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  Click(Window("Kinds"), item.left + 5, item.top + 2);
  EXPECT_EQ(Model("Kinds").Int("ItemIndex"), 2);
  EXPECT_EQ(Model("Kinds").state.selected, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(events.log, std::vector<std::string>{"Kinds.ItemPick 2"});
}

TEST_F(InputTest, AComboBoxChoiceIsItsItemAndText) {
  // Where has no ItemIndex in kInputs, so nothing is chosen yet. A down arrow in a drop-down list
  // moves to item 0, 'Here'. Actions leaves out the key reports the posted key causes.
  SetFocus(Window("Where"));
  Key(Window("Where"), VK_DOWN);
  EXPECT_EQ(Model("Where").Int("ItemIndex"), 0);
  EXPECT_EQ(Model("Where").Str("Text"), "Here");
  EXPECT_EQ(events.Actions(), std::vector<std::string>{"Where.ItemPick 0"});
}

TEST_F(InputTest, ATrackBarMovesItsPosition) {
  // Position 3 with Max 10: the right arrow moves the track bar by one, to 4.
  SetFocus(Window("Level"));
  Key(Window("Level"), VK_RIGHT);
  EXPECT_EQ(Model("Level").Int("Position"), 4);
  EXPECT_EQ(events.Actions(), std::vector<std::string>{"Level.PositionChange 4"});
}

TEST_F(InputTest, ACheckListBoxTakesChecksAndTheCurrentItem) {
  const HWND list = Window("Parts");
  // The list must have the focus for the keys to act on it.
  SetFocus(list);
  Key(list, VK_DOWN);  // the first item becomes current
  // Space toggles the check of the current item. The pick is reported before the check.
  Key(list, VK_SPACE);
  EXPECT_EQ(Model("Parts").state.checked, (std::vector<bool>{true, false}));
  EXPECT_EQ(Model("Parts").Int("ItemIndex"), 0);
  EXPECT_EQ(events.Actions(),
            (std::vector<std::string>{"Parts.ItemPick 0", "Parts.ItemCheck 0 1"}));
}

TEST_F(InputTest, ATreeViewSelectionIsTheNodePath) {
  const HWND tree = Window("Tree");
  // The first root item is Root. Its next sibling is Other, index 1 of the top level; Root's child
  // is not a sibling.
  auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  auto other = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(root)));
  RECT rect;
  // The item goes in where the rectangle comes out.
  std::memcpy(&rect, &other, sizeof other);
  // TRUE asks for the rectangle of the item's text only.
  ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
  // The click lands 3 pixels into Other's text, halfway down. The model's path {1} is reported as
  // "/1".
  Click(tree, rect.left + 3, (rect.top + rect.bottom) / 2);
  EXPECT_EQ(Model("Tree").state.selectedNode, std::vector<size_t>{1});
  EXPECT_EQ(events.Actions(), std::vector<std::string>{"Tree.NodePick /1"});
}

TEST_F(InputTest, APaintedImageTakesItsClickFromTheForm) {
  // Banner spans 330 to 390 across and 10 to 70 down, so the point (350, 30) lies inside it.
  // Having no window, the image takes the click through the form window.
  Click(dialog->Window(), 350, 30);
  EXPECT_EQ(events.log, std::vector<std::string>{"Banner.Click"});
}

TEST_F(InputTest, MemoLinesComeBackAsLines) {
  const HWND memo = Window("Notes");
  Type(memo, L"ab");
  // The carriage return is only posted; the next Type pumps it together with 'c', which splits the
  // text into two lines.
  PostMessageW(memo, WM_CHAR, L'\r', 1);
  Type(memo, L"c");
  EXPECT_EQ(Model("Notes").Lines("Lines.Strings"), (StringList{"ab", "c"}));
}

TEST_F(InputTest, EnterEscapeAndTabActAsInADialogBox) {
  SetFocus(Window("Target"));
  // Enter in the edit clicks the Default button, Next.
  Key(Window("Target"), VK_RETURN);
  EXPECT_EQ(events.Actions(), std::vector<std::string>{"Next.Click"});
  // The log is cleared, so that the Escape check sees only its own report.
  events.log.clear();
  SetFocus(Window("Target"));
  // Escape clicks the Cancel button.
  Key(Window("Target"), VK_ESCAPE);
  EXPECT_EQ(events.Actions(), std::vector<std::string>{"Cancel.Click"});
  // Tab order follows TabOrder, not the order of the definition.
  SetFocus(Window("Target"));
  Key(Window("Target"), VK_TAB);
  // Target has TabOrder 0 and Agree has 1, although Next and Cancel come first in kInputs.
  EXPECT_EQ(GetFocus(), Window("Agree"));
}

TEST_F(InputTest, AHiddenWindowReportsNothing) {
  // BM_CLICK is sent straight to the hidden windows and pumped; nothing may reach the log.
  dialog->Hide();
  SendMessageW(Window("Next"), BM_CLICK, 0, 0);
  SendMessageW(Window("Agree"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_TRUE(events.log.empty());
}

TEST_F(InputTest, AnEventHandlersModelChangesReachTheWindows) {
  // A handler as the dialog runtime has them: its rules enable a button.
  Model("Next").SetFlag("Enabled", false);
  // The refresh disables Next's window before the handler is set, so enabling it afterwards can
  // only come from the handler's change.
  dialog->Refresh();
  // onEvent runs after each report is recorded. The test expects its model change on the window
  // with no Refresh call of its own, so the dialog must bring the windows up to date after handing
  // an event on.
  events.onEvent = [&](Component&, const std::string&) { Model("Next").SetFlag("Enabled", true); };
  ClickCentre(Window("Agree"));
  EXPECT_TRUE(IsWindowEnabled(Window("Next")));
}

TEST_F(InputTest, TheCloseBoxOnlyAsks) {
  // CloseQuery returns allowClose, which starts false, so the first close is asked for once and
  // refused.
  SendMessageW(dialog->Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(events.closeQueries, 1);
  EXPECT_TRUE(IsWindowVisible(dialog->Window()));
  events.allowClose = true;
  // Once allowed, a close hides the window but does not destroy it.
  SendMessageW(dialog->Window(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(dialog->Window()));
  EXPECT_TRUE(IsWindow(dialog->Window()));
}

// ---- Form frames and scaling -----------------------------------------------------------

struct FrameCase {
  // The BorderStyle value as the form text gives it.
  const char* border;
  // Whether the whole of WS_CAPTION is expected.
  bool caption;
  // Whether a sizing border is expected.
  bool sizeable;
  // Whether a tool window's extended style is expected.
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
    Win32DialogWindow dialog(*form, events);
    const auto style = GetWindowLongPtrW(dialog.Window(), GWL_STYLE);
    const auto exStyle = GetWindowLongPtrW(dialog.Window(), GWL_EXSTYLE);
    // WS_CAPTION is two style bits, so all of them must be set for a caption.
    EXPECT_EQ((style & WS_CAPTION) == WS_CAPTION, c.caption) << c.border;
    EXPECT_EQ((style & WS_THICKFRAME) != 0, c.sizeable) << c.border;
    EXPECT_EQ((exStyle & WS_EX_TOOLWINDOW) != 0, c.tool) << c.border;
    RECT client;
    GetClientRect(dialog.Window(), &client);
    // Every frame keeps the 400-pixel client width; only the outside grows.
    EXPECT_EQ(client.right, 400) << c.border;
  }
}

TEST(DialogWindowTest, AFormDesignedAtAnotherDpiIsScaled) {
  HDC screen = GetDC(nullptr);
  // The screen's vertical pixels per inch.
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Designed at half the screen's density: everything doubles.
  auto form =
      FormFrom(Page("  object Label1: TLabel\n    Left = 10\n    Top = 20\n    Width = 100\n"
                    "    Height = 13\n    AutoSize = False\n    Caption = 'x'\n  end\n",
                    "  PixelsPerInch = " + std::to_string(dpi / 2) + "\n  Font.Height = -11\n"));
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  RECT client;
  GetClientRect(dialog.Window(), &client);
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
  // Top takes the top 40 pixels across the full 400. Left, placed after it, runs from 40 down to
  // 300 with a width of 50. Rest fills what remains. Inner is placed inside the Rest panel.
  auto form =
      FormFrom(Page("  object Top: TPanel\n    Height = 40\n    Align = alTop\n  end\n"
                    "  object Left: TPanel\n    Width = 50\n    Align = alLeft\n  end\n"
                    "  object Rest: TPanel\n    Align = alClient\n"
                    "    object Inner: TButton\n      Left = 5\n      Top = 6\n      Width = 20\n  "
                    "    Height = 10\n    end\n"
                    "  end\n"));
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  auto bounds = [&](const char* name) { return dialog.ControlBounds(*form->FindComponent(name)); };
  EXPECT_EQ(bounds("Top").right, 400);
  EXPECT_EQ(bounds("Top").bottom, 40);
  EXPECT_EQ(bounds("Left").top, 40);
  EXPECT_EQ(bounds("Left").bottom, 300);
  EXPECT_EQ(bounds("Rest").left, 50);
  EXPECT_EQ(bounds("Rest").top, 40);
  EXPECT_EQ(bounds("Rest").right, 400);
  const HWND inner = dialog.ControlWindow(*form->FindComponent("Inner"));
  // A control inside an aligned panel is a child of the panel's window.
  EXPECT_EQ(GetParent(inner), dialog.ControlWindow(*form->FindComponent("Rest")));
}

// ---- Reading to the end ------------------------------------------------------------------

TEST(DialogWindowTest, ScrollingTheLicenceToItsEndSetsTheMarkerAndTheRulesFollow) {
  std::string lines;
  // 60 lines plus 'the end' in a 100-pixel memo, so the memo has to be scrolled to reach its end.
  for (int i = 0; i < 60; ++i) lines += "      'licence line " + std::to_string(i) + "'\n";
  auto form =
      FormFrom(Page("  object LicenseText: TMemo\n    Left = 10\n    Top = 10\n    Width = 300\n"
                    "    Height = 100\n    ReadOnly = True\n    ScrollBars = ssVertical\n"
                    "    Lines.Strings = (\n" +
                    lines +
                    "      'the end')\n  end\n"
                    "  object Next: TButton\n    Left = 300\n    Top = 260\n    Width = 75\n"
                    "    Height = 25\n    Enabled = False\n  end\n"));
  // The only thing that enables Next: the rule fires once LicenseText's MaxLength holds the number
  // it tests.
  form->dialog.rulesText = {"IF (LicenseText.MaxLength = 2147483647)  THEN  Next.Enabled := True;"};
  // The memo named here is the one whose scrolling to its end the window reports as ScrollToEnd.
  form->dialog.hookedMemo = form->FindComponent("LicenseText");
  RecordingEvents events;
  // What the engine does with the report: the marker, then the rules.
  events.onEvent = [&](Component& control, const std::string& action) {
    if (action == "ScrollToEnd") MarkReadToEnd(*form, control);
  };
  Win32DialogWindow dialog(*form, events);
  dialog.Show(false);
  const HWND memo = dialog.ControlWindow(*form->FindComponent("LicenseText"));
  const HWND next = dialog.ControlWindow(*form->FindComponent("Next"));
  // One line down is not the end: no marker is set, and Next stays disabled.
  SendMessageW(memo, WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  EXPECT_NE(form->FindComponent("LicenseText")->Int("MaxLength"), kReadToEndMarker);
  EXPECT_FALSE(IsWindowEnabled(next));
  // SB_BOTTOM reaches the end. The report sets the marker, and the rule then enables Next's
  // window.
  SendMessageW(memo, WM_VSCROLL, SB_BOTTOM, 0);
  Pump();
  EXPECT_EQ(form->FindComponent("LicenseText")->Int("MaxLength"), kReadToEndMarker);
  EXPECT_TRUE(IsWindowEnabled(next));
}

// ---- Odd models ---------------------------------------------------------------------------

TEST(DialogWindowTest, OddValuesDoNoHarm) {
  // Extreme and contradictory values: a huge position and width with a negative height, short
  // image data, a Min above its Max, a gauge whose range is zero, NumGlyphs 0, a huge column
  // count, no associate, a huge ClientWidth, a negative ClientHeight and a PixelsPerInch of 0.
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
  Win32DialogWindow dialog(*form, events);
  dialog.Show(false);
  Pump();
  EXPECT_TRUE(IsWindow(dialog.Window()));
  RECT frame;
  GetWindowRect(dialog.Window(), &frame);
  // Even with a ClientWidth of 2147483647, the frame stays between 1 and 16000 pixels wide.
  EXPECT_GT(frame.right - frame.left, 0);
  EXPECT_LE(frame.right - frame.left, 16000);
  // A label with extreme bounds and font still gets its window.
  EXPECT_NE(dialog.ControlWindow(*form->FindComponent("Huge")), nullptr);
}

// ---- Components made at run time and windows made anew -------------------------------------

TEST(DialogWindowTest, AComponentAddedAfterBuildingGetsItsPlaceAtTheNextRefresh) {
  auto form = FormFrom(Page("", "  Color = clWhite\n"));
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  dialog.Show(false);
  // The glass separator is such a component.
  Component& shape = form->AddComponent(*FindControlClass("TShape"), "ZelkSmartShape", *form);
  shape.SetInt("Top", 50);
  shape.SetInt("Width", 400);
  shape.SetInt("Height", 1);
  // The colour is in 0x00BBGGRR order, as in COLORREF, so 0x0000FF is red.
  shape.SetInt("Pen.Color", 0x0000FF);
  dialog.Refresh();
  Pump();
  // PixelAt draws the form through WM_PRINTCLIENT. Row 50 is the 1-pixel shape, and row 60 is the
  // form's white background.
  EXPECT_EQ(PixelAt(dialog.Window(), 100, 50), RGB(255, 0, 0));
  EXPECT_EQ(PixelAt(dialog.Window(), 100, 60), RGB(255, 255, 255));
}

TEST(DialogWindowTest, AStyleThatOnlyCreationGivesRemakesTheControl) {
  auto form = FormFrom(
      Page("  object Notes: TMemo\n    Width = 100\n    Height = 50\n    Lines.Strings = (\n"
           "      'kept')\n  end\n"));
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  Component& memo = *form->FindComponent("Notes");
  EXPECT_FALSE(GetWindowLongPtrW(dialog.ControlWindow(memo), GWL_STYLE) & WS_VSCROLL);
  // A vertical scroll bar on an edit control is a creation style, so the refresh has to make the
  // window anew.
  memo.SetStr("ScrollBars", "ssVertical");
  dialog.Refresh();
  // ControlWindow is asked again after the refresh, because the control's window may be a new one;
  // a handle kept from before would not show the new style. The text survives the remake.
  EXPECT_TRUE(GetWindowLongPtrW(dialog.ControlWindow(memo), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(TextOf(dialog.ControlWindow(memo)), "kept");
}

}  // namespace
}  // namespace qm::platform::win32

namespace qm::platform::win32 {
namespace {

// ---- Through the user interface ----------------------------------------------------------

TEST(DialogWindowTest, TheUserInterfaceMakesThePagesWindow) {
  auto machine = CreatePlatform();
  auto form = FormFrom(Page(kInputs));
  RecordingEvents events;
  // The platform's factory builds the page's window; it starts hidden.
  std::unique_ptr<DialogWindow> window = machine->DialogWindows().CreateDialogWindow(*form, events);
  // The generic handle is the native HWND.
  const HWND handle = reinterpret_cast<HWND>(window->Handle());
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(IsWindowVisible(handle)) << "hidden until shown";
  // Moved while still hidden; the position holds once the window is shown.
  window->MoveTo(40, 50);
  window->Show(true);
  Pump();
  EXPECT_TRUE(IsWindowVisible(handle));
  WindowBounds bounds = window->Bounds();
  EXPECT_EQ(bounds.left, 40);
  EXPECT_EQ(bounds.top, 50);
  // The Close item of a page's window menu is greyed: only the engine ends it.
  EXPECT_TRUE(GetMenuState(GetSystemMenu(handle, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  window->CentreOnScreen();
  bounds = window->Bounds();
  RECT area;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // The window's centre is within one pixel of the work area's centre. For an area from 0 to 1920
  // and a width of 600, left is 660, and 660 * 2 + 600 = 1920.
  EXPECT_LE(std::abs(bounds.left * 2 + bounds.width - (area.left + area.right)), 1);
  window->Focus(*form->FindComponent("Target"));
  // Target is the first control in kInputs that has an edit window.
  EXPECT_EQ(GetFocus(), FindWindowExW(handle, nullptr, L"Edit", nullptr));
  // Locked, the window follows no change until it is unlocked.
  window->LockUpdates(true);
  form->FindComponent("Agree")->SetStr("Caption", "Changed");
  window->LockUpdates(false);
  Pump();
  // A button captioned "Changed" exists only if the change made while locked reached the window
  // after unlocking. For a missing window TextOf reads nothing and returns an empty string.
  EXPECT_EQ(TextOf(FindWindowExW(handle, nullptr, L"Button", L"Changed")).empty(), false);
  window->Hide();
  EXPECT_FALSE(IsWindowVisible(handle));
  // Destroying the object destroys the native window with it.
  window.reset();
  EXPECT_FALSE(IsWindow(handle));
}

// ---- The HTML viewer's stand-in -----------------------------------------------------------

TEST(DialogWindowTest, TheHtmlViewerShowsTheTextAndReportsItsLinks) {
  auto form =
      FormFrom(Page("  object Viewer: THTMLViewer\n    Left = 10\n    Top = 10\n"
                    "    Width = 300\n    Height = 100\n  end\n"));
  Component& viewer = *form->FindComponent("Viewer");
  // The content is set before the window is built, so the viewer shows it from the start.
  viewer.state.content =
      "<html><head><meta http-equiv=\"refresh\" content=\"3; url=next.htm\"></head>"
      "<body><p>Read <a href=\"setup2.exe /quiet\">the tool</a> first.</p></body></html>";
  RecordingEvents events;
  Win32DialogWindow dialog(*form, events);
  dialog.Show(true);
  Pump();
  const HWND window = dialog.ControlWindow(viewer);
  // Tags are dropped and only the body's text is shown.
  EXPECT_EQ(TextOf(window), "Read the tool first.");
  // The page's refresh request is told once the page shows.
  EXPECT_EQ(events.Actions(), std::vector<std::string>{"Viewer.MetaRefresh 3 next.htm"});
  // A click on the link, where the control draws its first character.
  POINTL at{};
  // In "Read the tool first." the link text runs from index 5 to index 12, so character 7 lies
  // inside it. EM_POSFROMCHAR writes the position of that character through the POINTL pointer.
  SendMessageW(window, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 7);
  Click(window, at.x + 2, at.y + 4);
  // The HotSpot report carries the link's href as it stands, arguments included.
  EXPECT_EQ(events.Actions().back(), "Viewer.HotSpot setup2.exe /quiet");
}

}  // namespace
}  // namespace qm::platform::win32
