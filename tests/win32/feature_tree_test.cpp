// A components page as a real window: the feature tree and the component
// list built from the component table, each feature's selection in its
// check box, and the box of a feature opening its menu. The page is
// photographed for people to look at (screenshots/ in the build folder).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/component_table.h"
#include "dialog_test_support.h"
#include "dialogs/dialog_pool.h"
#include "dialogs/feature_menu.h"
#include "dialogs/form_stream.h"
#include "dialogs/form_text.h"
#include "dialogs/prepare_dialog.h"
#include "platform/platform.h"
#include "script/engine.h"
#include "win32/dialog_window.h"
#include "win32/windows_api.h"
// After windows.h, which it builds on.
#include <commctrl.h>

namespace qm::platform::win32 {
namespace {

using testing::Click;
using testing::HostPath;
using testing::Pump;
using testing::RecordingEvents;
using testing::SaveScreenshot;

constexpr const char* kPage =
    "object Components: TPoolTemplate\n"
    "  Caption = 'Components'\n"
    "  ClientWidth = 420\n"
    "  ClientHeight = 220\n"
    "  Font.Name = 'Tahoma'\n"
    "  object Prompt: TLabel\n"
    "    Left = 12\n    Top = 10\n    Width = 390\n    Height = 16\n"
    "    Caption = 'Select the features to install:'\n"
    "  end\n"
    "  object Tree: TTreeView\n"
    "    Left = 12\n    Top = 32\n    Width = 190\n    Height = 170\n"
    "    Tag = 1\n    ShowLines = True\n    ShowButtons = True\n    ShowRoot = True\n"
    "  end\n"
    "  object List: TCheckListBox\n"
    "    Left = 214\n    Top = 32\n    Width = 190\n    Height = 170\n"
    "    Tag = 1\n"
    "  end\n"
    "end\n";

class FeatureTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = CreatePlatform();
    engine_ = std::make_unique<Engine>(*machine_);
    engine_->startup.SilentMode = false;
    support_ = machine_->FileSystem().TempFolder() + "qm_features_" +
               std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryW(std::wstring(support_.begin(), support_.end()).c_str(), nullptr);
    ASSERT_TRUE(WriteWholeFile(machine_->FileSystem(), support_ + "components.dfm",
                               WriteFormResource(FormFromText(kPage, engine_->Codes()))));
    ASSERT_TRUE(WriteWholeFile(machine_->FileSystem(), support_ + "components.dfm.tulf", ""));
    ComponentTable& table = engine_->components;
    table.DefineComponent("Program", "The program", true);
    table.DefineComponent("Program\\Help", "Its help", false);
    table.DefineComponent("Samples", "Sample files", false);
    InitDialogPool(*engine_, support_);
    PreloadDialog(*engine_, "0", support_ + "components.dfm");
    PrepareDialog(*engine_, "0");
    page_ = FindDialog(*engine_, "0");
    ASSERT_NE(page_, nullptr);
    window_ = std::make_unique<Win32DialogWindow>(*page_, events_);
    window_->Show(false);
    Pump();
    tree_ = window_->ControlWindow(*page_->FindComponent("Tree"));
    list_ = window_->ControlWindow(*page_->FindComponent("List"));
    ASSERT_NE(tree_, nullptr);
    ASSERT_NE(list_, nullptr);
  }

  void TearDown() override {
    window_.reset();
    machine_->FileSystem().DeleteFile(support_ + "components.dfm");
    machine_->FileSystem().DeleteFile(support_ + "components.dfm.tulf");
    RemoveDirectoryW(std::wstring(support_.begin(), support_.end()).c_str());
  }

  // Each item's text and check box in display order, as "+Program" (box
  // ticked), "-Samples" (box empty) or " Name" (no box).
  std::vector<std::string> TreeBoxes() {
    std::vector<std::string> boxes;
    HTREEITEM item = TreeView_GetRoot(tree_);
    while (item) {
      wchar_t text[64] = {};
      TVITEMW data{};
      data.mask = TVIF_TEXT | TVIF_STATE;
      data.hItem = item;
      data.stateMask = TVIS_STATEIMAGEMASK;
      data.pszText = text;
      data.cchTextMax = 64;
      SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
      const UINT box = (data.state & TVIS_STATEIMAGEMASK) >> 12;
      std::string line(1, box == 2 ? '+' : box == 1 ? '-' : ' ');
      for (const wchar_t* c = text; *c; ++c) line += static_cast<char>(*c);
      boxes.push_back(line);
      item = TreeView_GetNextVisible(tree_, item);
    }
    return boxes;
  }

  std::vector<bool> ListChecks() {
    std::vector<bool> checks;
    const int count = static_cast<int>(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) checks.push_back(ListView_GetCheckState(list_, i) != 0);
    return checks;
  }

  // A point on the check box of a node: left of its text, where the tree
  // reports its state image.
  POINT BoxOf(HTREEITEM item) {
    // The message takes the item in the rectangle it fills.
    RECT text{};
    std::memcpy(&text, &item, sizeof item);
    SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
    for (int x = text.left - 1; x > 0; --x) {
      TVHITTESTINFO hit{};
      hit.pt = {x, (text.top + text.bottom) / 2};
      SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.flags & TVHT_ONITEMSTATEICON) return hit.pt;
    }
    return {-1, -1};
  }

  // Near-black pixels inside a node's check box as the tree shows it: the
  // tick. (The box's frame is grey; the window behind it white.)
  int TickPixels(HTREEITEM item) {
    const POINT box = BoxOf(item);
    LONG left = box.x;
    for (;; --left) {
      TVHITTESTINFO hit{};
      hit.pt = {left - 1, box.y};
      SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (left <= 0 || !(hit.flags & TVHT_ONITEMSTATEICON)) break;
    }
    RECT row{};
    std::memcpy(&row, &item, sizeof item);
    SendMessageW(tree_, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row));
    RECT client;
    GetClientRect(tree_, &client);
    HDC screen = GetDC(tree_);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // What the screen shows, as the screenshot takes it: printing the
    // window draws its images another way.
    UpdateWindow(tree_);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    int dark = 0;
    for (LONG y = row.top + 3; y < row.bottom - 3; ++y) {
      for (LONG x = left + 3; x <= box.x - 3; ++x) {
        const COLORREF c = GetPixel(memory, x, y);
        if (GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64) ++dark;
      }
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(tree_, screen);
    return dark;
  }

  std::unique_ptr<Platform> machine_;
  std::unique_ptr<Engine> engine_;
  std::string support_;
  DialogForm* page_ = nullptr;
  RecordingEvents events_;
  std::unique_ptr<Win32DialogWindow> window_;
  HWND tree_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(FeatureTreeTest, EachFeatureShowsItsSelectionInItsBox) {
  EXPECT_EQ(TreeBoxes(), (std::vector<std::string>{"+Program", "-Help", "-Samples"}));
  EXPECT_EQ(ListChecks(), (std::vector<bool>{true, false}));
  const std::wstring shots = HostPath(QM_SCREENSHOT_DIR);
  CreateDirectoryW(shots.c_str(), nullptr);
  EXPECT_TRUE(SaveScreenshot(window_->Window(), shots + L"\\components-page.png"));

  // The state is drawn too: the selected feature's box holds a tick.
  const HTREEITEM program = TreeView_GetRoot(tree_);
  const HTREEITEM samples = TreeView_GetNextSibling(tree_, program);
  EXPECT_GT(TickPixels(program), 0);
  EXPECT_EQ(TickPixels(samples), 0);

  // A click on a feature's box asks for its menu; the box does not tick by
  // itself.
  const POINT box = BoxOf(samples);
  ASSERT_GE(box.x, 0) << "no check box left of the node's text";
  // The tree takes the click's place from the cursor, as a real click has it.
  POINT screen = box;
  ClientToScreen(tree_, &screen);
  SetCursorPos(screen.x, screen.y);
  Click(tree_, box.x, box.y);
  ASSERT_FALSE(events_.Actions().empty());
  EXPECT_EQ(events_.Actions().back(), "Tree.NodeMenu");
  EXPECT_EQ(TreeBoxes(), (std::vector<std::string>{"+Program", "-Help", "-Samples"}));
  // The menu's choice ticks it.
  Component& tree = *page_->FindComponent("Tree");
  ApplyFeatureMenuItem(*engine_, tree, {1}, FeatureMenuItem::kInstallOnly);
  window_->Refresh();
  Pump();
  EXPECT_EQ(TreeBoxes(), (std::vector<std::string>{"+Program", "-Help", "+Samples"}));
  EXPECT_GT(TickPixels(samples), 0);
  EXPECT_TRUE(engine_->components.IsComponentSelected("Samples"));
}

}  // namespace
}  // namespace qm::platform::win32
