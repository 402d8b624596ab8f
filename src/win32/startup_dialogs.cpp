/*
 * Builds the forms of the start of a run as dialog models and shows them through
 * Win32DialogWindow. ToolkitStartupForms builds the progress form on construction. Show adds the
 * splash form when a readable picture is given and places the progress form beneath it. Later
 * calls move the bar in the model and call Refresh to push each change into the windows.
 * RunLanguageDialog builds the language form, waits in RunModal until LanguageEvents records a
 * button or a close, then reads the chosen entry from the list.
 */
#include "win32/startup_dialogs.h"

#include <algorithm>

#include "dialogs/built_in_picture.h"
#include "dialogs/dialog_model.h"
#include "platform/file_system.h"
#include "win32/dialog_window.h"
#include "win32/engine_forms.h"
#include "win32/picture_bitmap.h"
#include "win32/services.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// The pictures of the start of a run; anything beyond 64 MiB is none.
std::optional<std::string> ReadPicture(const std::string& path) {
  return ReadWholeFile(*MakeFileSystem(), path, 64 * 1024 * 1024);
}

void AddText(DialogForm& form, const char* cls, const char* name, int left, int top, int width,
             int height, const std::string& text) {
  Component& label = AddControl(form, cls, name, left, top, width, height);
  label.SetStr("Caption", text);
  // The text is wrapped, fixed in size and transparent, so it stays inside its box over the form's
  // own background.
  label.SetFlag("WordWrap", true);
  label.SetFlag("AutoSize", false);
  label.SetFlag("Transparent", true);
}

// The face colour of dialogs as 0x00RRGGBB.
uint32_t FaceColour() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // COLORREF keeps red in the low byte, and this reverses the order. For example, red 0x12, green
  // 0x34 and blue 0x56 become 0x00123456.
  return (static_cast<uint32_t>(GetRValue(face)) << 16) |
         (static_cast<uint32_t>(GetGValue(face)) << 8) | GetBValue(face);
}

// The progress form: the preparing text beside a picture and a progress bar
// for the preloaded dialogs; the splash is the picture setup.bmp alone, in
// a frameless form of its size. From Windows XP on the text glows beside a
// PNG picture (the engine's own until the package's replaces it); before,
// a plain text stands beside the picture drawn on the face colour.
class ToolkitStartupForms : public StartupForms {
 public:
  ToolkitStartupForms(const std::string& caption, const std::string& text, const StartupLook& look)
      : glowing_(look.glowing) {
    progressForm_ = EngineForm(caption, "bsSingle", 369, 89);
    progressForm_->SetStr("Position", "poScreenCenter");
    // Only a partly transparent look makes the form layered; 255 leaves it opaque.
    if (look.alpha < 255) {
      progressForm_->SetFlag("AlphaBlend", true);
      progressForm_->SetInt("AlphaBlendValue", look.alpha);
    }
    if (glowing_) {
      progressForm_->SetFlag("DoubleBuffered", true);
      Component& picture = AddControl(*progressForm_, "TAeroPngImage", "AeroPngImage1", 16, 16, 32, 32);
      auto bytes = ReadPicture(look.builtInPicture);
      // The decoder serves only as a test here. Bytes it cannot read leave the image without a
      // picture, rather than storing an undecodable one.
      if (bytes && PictureBitmap(*bytes)) picture.SetPicture("Picture.Data", {"TPngImage", *bytes});
      AddText(*progressForm_, "TGlowLabel", "GlowLabel1", 50, 10, 309, 45, text);
    } else {
      Component& icon = AddControl(*progressForm_, "TImage", "Image2", 16, 16, 32, 32);
      icon.SetPicture("Picture.Data", {"TBitmap", BuiltInPictureBitmap(FaceColour())});
      AddText(*progressForm_, "TLabel", "Label1", 56, 16, 297, 33, text);
    }
    bar_ = &AddControl(*progressForm_, "TProgressBar", "ProgressBar", 16, 56, 337, 17);
    // Passing false means that, unlike a wizard page, the progress form can be closed from its
    // window menu.
    progress_ = std::make_unique<Win32DialogWindow>(*progressForm_, events_, false);
  }

  void Show(const std::string& splashBitmapPath) override {
    if (!progress_->Window()) return;
    RECT area;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
      area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    // An empty path or an unreadable file means no splash. ShowSplash also gives up on bytes it
    // cannot decode, leaving splash_ empty and the progress form where its Position puts it.
    if (auto bytes = splashBitmapPath.empty() ? std::nullopt : ReadPicture(splashBitmapPath)) {
      ShowSplash(*bytes);
    }
    if (splash_) {
      // Below the picture, right of its middle, and on the screen.
      RECT splash, progress;
      GetWindowRect(splash_->Window(), &splash);
      GetWindowRect(progress_->Window(), &progress);
      const LONG width = progress.right - progress.left, height = progress.bottom - progress.top;
      // For example, a splash from x 100 to 500 that ends at y 400 puts the progress window at
      // left 350, top 425. On a 768-pixel-high screen, a 120-pixel-high window is pulled up to at
      // most 768 − 45 − 120 = 603.
      LONG left = splash.left + (splash.right - splash.left) / 2 + 50;
      LONG top = splash.bottom + 25;
      const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN),
                 screenHeight = GetSystemMetrics(SM_CYSCREEN);
      if (top > screenHeight - 45 - height) top = screenHeight - 45 - height;
      if (left > screenWidth - 25 - width) left = screenWidth - 25 - width;
      // poDesigned makes Show use Left and Top instead of centring, so these values must be in the
      // model before Show runs.
      progressForm_->SetStr("Position", "poDesigned");
      progressForm_->SetInt("Left", left);
      progressForm_->SetInt("Top", top);
    }
    progress_->Show(true);
  }

  void SetRange(int minimum, int maximum, int position) override {
    // Only the model changes here; Refresh then pushes Min, Max and Position into the bar's
    // window.
    bar_->SetInt("Min", minimum);
    bar_->SetInt("Max", maximum);
    bar_->SetInt("Position", position);
    progress_->Refresh();
  }

  void Advance() override {
    // The position is read back from the model, so each step adds to whatever SetRange set last.
    bar_->SetInt("Position", bar_->Int("Position") + 1);
    progress_->Refresh();
  }

  void ReloadPicture(const std::string& pngPath) override {
    // The glowing form is the only one that adds AeroPngImage1, so the lookup below is reached
    // only when it exists.
    if (!glowing_) return;
    auto bytes = ReadPicture(pngPath);
    if (!bytes || !PictureBitmap(*bytes)) return;
    progressForm_->FindComponent("AeroPngImage1")
        ->SetPicture("Picture.Data", {"TPngImage", *bytes});
    progress_->Refresh();
    // Paints at once, without waiting for the message loop to reach WM_PAINT.
    UpdateWindow(progress_->Window());
  }

  WindowHandle ProgressWindow() override {
    // Returns zero once Close has dropped the window.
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
    // A frameless form exactly the picture's size, with the image filling it from the corner.
    splashForm_ = EngineForm("", "bsNone", picture.Width(), picture.Height());
    splashForm_->SetStr("Position", "poScreenCenter");
    Component& image =
        AddControl(*splashForm_, "TImage", "Image", 0, 0, picture.Width(), picture.Height());
    image.SetPicture("Picture.Data", {"TBitmap", bytes});
    splash_ = std::make_unique<Win32DialogWindow>(*splashForm_, events_, false);
    splash_->Show(false);
  }

  const bool glowing_;
  QuietEvents events_;
  std::unique_ptr<DialogForm> progressForm_;
  std::unique_ptr<DialogForm> splashForm_;
  Component* bar_ = nullptr;
  // The windows are declared after the forms and the events they refer to, so they are destroyed
  // before them.
  std::unique_ptr<Win32DialogWindow> progress_;
  std::unique_ptr<Win32DialogWindow> splash_;
};

class LanguageEvents : public QuietEvents {
 public:
  void Click(Component& control) override {
    // Both buttons reach this one handler, and the button's ModalResult tells them apart; anything
    // but IDOK counts as a cancel.
    answer = control.Int("ModalResult") == IDOK ? IDOK : IDCANCEL;
  }
  bool CloseQuery() override {
    // Closing the window counts as cancelling.
    answer = IDCANCEL;
    return true;
  }
  // Stays zero until the user answers, and RunModal keeps waiting while it does.
  int answer = 0;
};

}  // namespace

std::unique_ptr<StartupForms> MakeStartupForms(const std::string& caption, const std::string& text,
                                               const StartupLook& look) {
  return std::make_unique<ToolkitStartupForms>(caption, text, look);
}

std::optional<size_t> RunLanguageDialog(const LanguageDialog& texts) {
  const std::vector<std::string>& languages = texts.languages;
  const size_t selected = texts.selected;
  auto form = EngineForm(texts.caption, "bsDialog", 241, 127);
  form->SetStr("Position", "poScreenCenter");
  // Unlike the other engine forms, this one keeps a window menu, so it can be closed.
  form->SetSetMembers("BorderIcons", {"biSystemMenu"});
  Component& icon = AddControl(*form, "TImage", "Image1", 8, 12, 32, 32);
  // Windows XP and later have the newer of the dialog's two icons.
  icon.SetPicture("Picture.Data",
                  {"TBitmap", IconPicture(texts.modernIcon ? IDI_QUESTION : IDI_APPLICATION, 32)});
  Component& label = AddControl(*form, "TLabel", "Label1", 52, 12, 181, 36);
  label.SetStr("Caption", texts.prompt);
  label.SetFlag("WordWrap", true);
  label.SetFlag("AutoSize", false);
  Component& combo = AddControl(*form, "TComboBox", "LangCombo", 52, 56, 181, 21);
  combo.SetStr("Style", "csDropDownList");
  combo.SetLines("Items.Strings", StringList(languages.begin(), languages.end()));
  // An out-of-range preselection shows an empty list rather than a wrong entry.
  combo.SetInt("ItemIndex", selected < languages.size() ? static_cast<int64_t>(selected) : -1);
  combo.SetInt("TabOrder", 0);
  Component& ok = AddControl(*form, "TBitBtn", "BitBtn1", 77, 92, 75, 25);
  ok.SetStr("Caption", texts.okText);
  ok.SetFlag("Default", true);
  // These ModalResult values are what LanguageEvents::Click compares against.
  ok.SetInt("ModalResult", IDOK);
  ok.SetInt("TabOrder", 1);
  ok.SetHandler("OnClick", "BitBtn1Click");
  Component& cancel = AddControl(*form, "TBitBtn", "BitBtn2", 158, 92, 75, 25);
  cancel.SetStr("Caption", texts.cancelText);
  cancel.SetFlag("Cancel", true);
  cancel.SetInt("ModalResult", IDCANCEL);
  cancel.SetInt("TabOrder", 2);
  cancel.SetHandler("OnClick", "BitBtn1Click");
  LanguageEvents events;
  Win32DialogWindow dialog(*form, events, false);
  // If no window was made there is nothing to ask, and so no answer.
  if (!dialog.Window()) return std::nullopt;
  dialog.Show(true);
  RunModal(dialog, [&events] { return events.answer != 0; });
  // The entry the list shows, however it was chosen.
  const HWND list = dialog.ControlWindow(combo);
  // Falls back to the model's ItemIndex when the list has no window of its own.
  const int64_t chosen = list ? SendMessageW(list, CB_GETCURSEL, 0, 0) : combo.Int("ItemIndex");
  dialog.Hide();
  // A cancel, an empty choice (−1) or an index beyond the list all give no answer.
  if (events.answer != IDOK || chosen < 0 || static_cast<size_t>(chosen) >= languages.size()) {
    return std::nullopt;
  }
  return static_cast<size_t>(chosen);
}

}  // namespace qm::platform::win32
