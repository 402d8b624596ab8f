#include "win32/startup_dialogs.h"

#include <algorithm>

#include "dialogs/dialog_model.h"
#include "platform/file_system.h"
#include "win32/dialog_window.h"
#include "win32/picture_bitmap.h"
#include "win32/services.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// The forms' texts come from the engine, whose code page is the system's.
const CodePage& Codes() { return CodePage::ForNumber(static_cast<int>(GetACP())); }

// The pictures of the start of a run; anything beyond 64 MiB is none.
std::optional<std::string> ReadPicture(const std::string& path) {
  return ReadWholeFile(*MakeFileSystem(), path, 64 * 1024 * 1024);
}

Component& Add(DialogForm& form, const char* cls, const char* name, int left, int top, int width,
               int height) {
  Component& c = form.AddComponent(*FindControlClass(cls), name, form);
  c.SetInt("Left", left);
  c.SetInt("Top", top);
  c.SetInt("Width", width);
  c.SetInt("Height", height);
  return c;
}

std::unique_ptr<DialogForm> Form(const std::string& caption, const char* border, int width,
                                 int height) {
  auto form = std::make_unique<DialogForm>(Codes());
  form->SetStr("Caption", caption);
  form->SetStr("BorderStyle", border);
  form->SetSetMembers("BorderIcons", {});
  form->SetInt("ClientWidth", width);
  form->SetInt("ClientHeight", height);
  form->SetStr("Font.Name", "Tahoma");
  form->SetInt("Font.Height", -11);
  return form;
}

// A system icon as the bytes of a bitmap file, drawn on the face colour of
// the dialogs, for an image of a dialog model.
std::string IconPicture(const wchar_t* icon, int size) {
  HICON handle = LoadIconW(nullptr, icon);
  if (!handle) return "";
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return "";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all = {0, 0, size, size};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  DrawIconEx(dc, 0, 0, handle, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  const size_t pixels = static_cast<size_t>(size) * size * 4;
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = static_cast<DWORD>(header.bfOffBits + pixels);
  std::string file(reinterpret_cast<const char*>(&header), sizeof header);
  file.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  file.append(static_cast<const char*>(bits), pixels);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return file;
}

// The forms of the start of a run hear only what they ask: nothing, or
// which button was clicked.
class QuietEvents : public DialogEvents {
 public:
  void Click(Component&) override {}
  void TextChange(Component&, const std::string&) override {}
  void CheckClick(Component&, bool) override {}
  void ItemPick(Component&, const std::vector<size_t>&) override {}
  void ItemCheck(Component&, size_t, bool) override {}
  void PositionChange(Component&, int) override {}
  void NodePick(Component&, const std::vector<size_t>&) override {}
  void NodeMenu(Component&, const std::vector<size_t>&, int, int) override {}
  void FolderPick(Component&, const std::string&) override {}
  void FolderChange(Component&, const std::string&) override {}
  void KeyUp(Component&, int, bool) override {}
  void ScrollToEnd(Component&) override {}
  bool HotSpot(Component&, const std::string&) override { return false; }
  void MetaRefresh(Component&, int, const std::string&) override {}
  bool CloseQuery() override { return false; }
  void Minimise() override {}
  void Activate(bool) override {}
};

// The progress form: the preparing text beside the package's picture and a
// progress bar for the preloaded dialogs; the splash is the picture
// setup.bmp alone, in a frameless form of its size.
class ToolkitStartupForms : public StartupForms {
 public:
  ToolkitStartupForms(const std::string& caption, const std::string& text) {
    progressForm_ = Form(caption, "bsSingle", 369, 89);
    progressForm_->SetStr("Position", "poScreenCenter");
    Add(*progressForm_, "TAeroPngImage", "AeroPngImage1", 16, 16, 32, 32);
    Component& label = Add(*progressForm_, "TGlowLabel", "GlowLabel1", 56, 10, 297, 45);
    label.SetStr("Caption", text);
    label.SetFlag("WordWrap", true);
    label.SetFlag("AutoSize", false);
    label.SetFlag("Transparent", true);
    bar_ = &Add(*progressForm_, "TProgressBar", "ProgressBar", 16, 56, 337, 17);
    progress_ = std::make_unique<Win32DialogWindow>(*progressForm_, events_, false);
  }

  void Show(const std::string& splashBitmapPath) override {
    if (!progress_->Window()) return;
    RECT area;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
      area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    if (auto bytes = splashBitmapPath.empty() ? std::nullopt : ReadPicture(splashBitmapPath)) {
      ShowSplash(*bytes);
    }
    if (splash_) {
      // Below the picture, right of its middle, and on the screen.
      RECT splash, progress;
      GetWindowRect(splash_->Window(), &splash);
      GetWindowRect(progress_->Window(), &progress);
      const LONG width = progress.right - progress.left, height = progress.bottom - progress.top;
      LONG left = splash.left + (splash.right - splash.left) / 2 + 50;
      LONG top = splash.bottom + 25;
      const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN),
                 screenHeight = GetSystemMetrics(SM_CYSCREEN);
      if (top > screenHeight - 45 - height) top = screenHeight - 45 - height;
      if (left > screenWidth - 25 - width) left = screenWidth - 25 - width;
      progressForm_->SetStr("Position", "poDesigned");
      progressForm_->SetInt("Left", left);
      progressForm_->SetInt("Top", top);
    }
    progress_->Show(true);
  }

  void SetRange(int minimum, int maximum, int position) override {
    bar_->SetInt("Min", minimum);
    bar_->SetInt("Max", maximum);
    bar_->SetInt("Position", position);
    progress_->Refresh();
  }

  void Advance() override {
    bar_->SetInt("Position", bar_->Int("Position") + 1);
    progress_->Refresh();
  }

  void ReloadPicture(const std::string& pngPath) override {
    auto bytes = ReadPicture(pngPath);
    if (!bytes || !PictureBitmap(*bytes)) return;
    progressForm_->FindComponent("AeroPngImage1")
        ->SetPicture("Picture.Data", {"TPngImage", *bytes});
    progress_->Refresh();
    UpdateWindow(progress_->Window());
  }

  WindowHandle ProgressWindow() override {
    return progress_ ? reinterpret_cast<WindowHandle>(progress_->Window()) : 0;
  }

  void Close() override {
    splash_.reset();
    progress_.reset();
  }

 private:
  void ShowSplash(const std::string& bytes) {
    PictureBitmap picture(bytes);
    if (!picture) return;
    splashForm_ = Form("", "bsNone", picture.Width(), picture.Height());
    splashForm_->SetStr("Position", "poScreenCenter");
    Component& image =
        Add(*splashForm_, "TImage", "Image", 0, 0, picture.Width(), picture.Height());
    image.SetPicture("Picture.Data", {"TBitmap", bytes});
    splash_ = std::make_unique<Win32DialogWindow>(*splashForm_, events_, false);
    splash_->Show(false);
  }

  QuietEvents events_;
  std::unique_ptr<DialogForm> progressForm_;
  std::unique_ptr<DialogForm> splashForm_;
  Component* bar_ = nullptr;
  std::unique_ptr<Win32DialogWindow> progress_;
  std::unique_ptr<Win32DialogWindow> splash_;
};

class LanguageEvents : public QuietEvents {
 public:
  void Click(Component& control) override {
    answer = control.Int("ModalResult") == IDOK ? IDOK : IDCANCEL;
  }
  bool CloseQuery() override {
    answer = IDCANCEL;
    return true;
  }
  int answer = 0;
};

}  // namespace

std::unique_ptr<StartupForms> MakeStartupForms(const std::string& caption,
                                               const std::string& text) {
  return std::make_unique<ToolkitStartupForms>(caption, text);
}

std::optional<size_t> RunLanguageDialog(const LanguageDialog& texts) {
  const std::vector<std::string>& languages = texts.languages;
  const size_t selected = texts.selected;
  auto form = Form(texts.caption, "bsDialog", 241, 127);
  form->SetStr("Position", "poScreenCenter");
  form->SetSetMembers("BorderIcons", {"biSystemMenu"});
  Component& icon = Add(*form, "TImage", "Image1", 8, 12, 32, 32);
  // Windows XP and later have the newer of the dialog's two icons.
  icon.SetPicture("Picture.Data",
                  {"TBitmap", IconPicture(texts.modernIcon ? IDI_QUESTION : IDI_APPLICATION, 32)});
  Component& label = Add(*form, "TLabel", "Label1", 52, 12, 181, 36);
  label.SetStr("Caption", texts.prompt);
  label.SetFlag("WordWrap", true);
  label.SetFlag("AutoSize", false);
  Component& combo = Add(*form, "TComboBox", "LangCombo", 52, 56, 181, 21);
  combo.SetStr("Style", "csDropDownList");
  combo.SetLines("Items.Strings", StringList(languages.begin(), languages.end()));
  combo.SetInt("ItemIndex", selected < languages.size() ? static_cast<int64_t>(selected) : -1);
  combo.SetInt("TabOrder", 0);
  Component& ok = Add(*form, "TBitBtn", "BitBtn1", 77, 92, 75, 25);
  ok.SetStr("Caption", texts.okText);
  ok.SetFlag("Default", true);
  ok.SetInt("ModalResult", IDOK);
  ok.SetInt("TabOrder", 1);
  ok.SetHandler("OnClick", "BitBtn1Click");
  Component& cancel = Add(*form, "TBitBtn", "BitBtn2", 158, 92, 75, 25);
  cancel.SetStr("Caption", texts.cancelText);
  cancel.SetFlag("Cancel", true);
  cancel.SetInt("ModalResult", IDCANCEL);
  cancel.SetInt("TabOrder", 2);
  cancel.SetHandler("OnClick", "BitBtn1Click");
  LanguageEvents events;
  Win32DialogWindow dialog(*form, events, false);
  if (!dialog.Window()) return std::nullopt;
  dialog.Show(true);
  MSG message;
  while (events.answer == 0 && IsWindow(dialog.Window())) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (TranslateDialogMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The entry the list shows, however it was chosen.
  const HWND list = dialog.ControlWindow(combo);
  const int64_t chosen = list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : combo.Int("ItemIndex");
  dialog.Hide();
  if (events.answer != IDOK || chosen < 0 || static_cast<size_t>(chosen) >= languages.size()) {
    return std::nullopt;
  }
  return static_cast<size_t>(chosen);
}

}  // namespace qm::platform::win32
