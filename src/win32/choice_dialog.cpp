#include "win32/choice_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "win32/engine_forms.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// The measures of a message dialog in dialog units: a quarter of the
// font's average character width across, an eighth of its line height down.
constexpr int kMargin = 8;
constexpr int kSpacing = 10;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kIconSize = 32;

const wchar_t* IconOf(uint32_t icon) {
  switch (icon) {
    case kMbIconError:
      return IDI_HAND;
    case kMbIconQuestion:
      return IDI_QUESTION;
    case kMbIconWarning:
      return IDI_EXCLAMATION;
    case kMbIconInformation:
      return IDI_ASTERISK;
    default:
      return nullptr;
  }
}

// Texts measured in the form's font at the size of its design.
class TextMeasure {
 public:
  TextMeasure()
      : dc_(CreateCompatibleDC(nullptr)),
        font_(CreateFontW(kFormFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          Widen(kFormFontName).c_str())),
        previous_(SelectObject(dc_, font_)) {}
  ~TextMeasure() {
    SelectObject(dc_, previous_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  // The size of the text broken into lines no wider than `width`.
  SIZE Wrapped(const std::string& text, int width) {
    return Measure(text, width, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  }
  // A caption on one line, its access key mark left out.
  SIZE Caption(const std::string& text) { return Measure(text, 0, DT_SINGLELINE); }

 private:
  SIZE Measure(const std::string& text, int width, UINT flags) {
    const std::wstring wide = Widen(text);
    RECT area = {0, 0, width, 0};
    DrawTextW(dc_, wide.c_str(), static_cast<int>(wide.size()), &area, flags | DT_CALCRECT);
    return {area.right - area.left, area.bottom - area.top};
  }

  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_;
};

class ChoiceEvents : public QuietEvents {
 public:
  ChoiceEvents(const std::vector<Component*>& buttons, size_t cancel)
      : buttons_(buttons), cancel_(cancel) {}

  void Click(Component& control) override {
    auto found = std::find(buttons_.begin(), buttons_.end(), &control);
    if (found != buttons_.end()) answer = static_cast<size_t>(found - buttons_.begin());
  }
  bool CloseQuery() override {
    answer = cancel_;
    return true;
  }

  std::optional<size_t> answer;

 private:
  const std::vector<Component*>& buttons_;
  size_t cancel_;
};

// The form: the icon at the top left, the text beside it, and a row of
// buttons of one width centred below.
std::unique_ptr<DialogForm> ChoiceForm(const Choice& choice, const FontMetrics& font,
                                       std::vector<Component*>& buttons) {
  const int charWidth = std::max(font.averageCharWidth, 1);
  const int lineHeight = std::max(font.lineHeight, 1);
  auto across = [charWidth](int units) { return MulDiv(units, charWidth, 4); };
  auto down = [lineHeight](int units) { return MulDiv(units, lineHeight, 8); };
  TextMeasure measure;
  // At most half the screen wide, in the units of the form's design (pixels
  // at 96 dots per inch).
  HDC screen = GetDC(nullptr);
  const int dpi = std::max(GetDeviceCaps(screen, LOGPIXELSX), 1);
  ReleaseDC(nullptr, screen);
  const SIZE text =
      measure.Wrapped(choice.text, MulDiv(GetSystemMetrics(SM_CXSCREEN) / 2, 96, dpi));
  int buttonWidth = across(kButtonWidth);
  for (const std::string& caption : choice.buttons) {
    buttonWidth = std::max<int>(buttonWidth, measure.Caption(caption).cx + 2 * across(kMargin));
  }
  const int count = static_cast<int>(choice.buttons.size());
  const int row = count * buttonWidth + (count - 1) * across(kButtonGap);
  const wchar_t* icon = IconOf(choice.icon);
  const int iconSize = icon ? kIconSize : 0;
  const int textLeft = across(kMargin) + (icon ? iconSize + across(kSpacing) : 0);
  const int width = std::max<int>(textLeft + text.cx, across(kMargin) + row) + across(kMargin);
  const int upper = std::max<int>(iconSize, text.cy);
  const int buttonTop = down(kMargin) + upper + down(kSpacing);
  const int height = buttonTop + down(kButtonHeight) + down(kMargin);

  auto form = EngineForm(choice.caption, "bsDialog", width, height);
  form->SetStr("Position", "poScreenCenter");
  form->SetSetMembers("BorderIcons", {"biSystemMenu"});
  if (icon) {
    Component& image =
        AddControl(*form, "TImage", "Image", across(kMargin), down(kMargin), iconSize, iconSize);
    image.SetPicture("Picture.Data", {"TBitmap", IconPicture(icon, iconSize)});
  }
  // A short text stands in the middle of the icon's height.
  Component& label = AddControl(*form, "TLabel", "Message", textLeft,
                                down(kMargin) + (upper - text.cy) / 2, text.cx, text.cy);
  label.SetStr("Caption", choice.text);
  label.SetFlag("WordWrap", true);
  label.SetFlag("AutoSize", false);
  label.SetFlag("ShowAccelChar", false);
  int left = (width - row) / 2;
  for (int i = 0; i < count; ++i) {
    const size_t index = static_cast<size_t>(i);
    Component& button = AddControl(*form, "TButton", ("Button" + std::to_string(i + 1)).c_str(),
                                   left, buttonTop, buttonWidth, down(kButtonHeight));
    button.SetStr("Caption", choice.buttons[index]);
    button.SetFlag("Default", index == choice.defaultButton);
    button.SetFlag("Cancel", index == choice.cancelButton);
    button.SetInt("TabOrder", i);
    buttons.push_back(&button);
    left += buttonWidth + across(kButtonGap);
  }
  return form;
}

}  // namespace

size_t RunChoiceDialog(const Choice& choice, const FontMetrics& font) {
  if (choice.buttons.empty()) return choice.cancelButton;
  std::vector<Component*> buttons;
  auto form = ChoiceForm(choice, font, buttons);
  ChoiceEvents events(buttons, choice.cancelButton);
  Win32DialogWindow dialog(*form, events, false);
  if (!dialog.Window()) return choice.cancelButton;
  const HWND owner = reinterpret_cast<HWND>(choice.owner);
  if (owner) SetWindowLongPtrW(dialog.Window(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  // The sound a message box of that icon makes.
  if (choice.icon) MessageBeep(choice.icon);
  dialog.Show(true);
  if (choice.defaultButton < buttons.size()) dialog.Focus(*buttons[choice.defaultButton]);
  // Modal to its owner: the owner takes no input until the question is
  // answered, and is active again before the dialog goes.
  const bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  RunModal(dialog, [&events] { return events.answer.has_value(); });
  if (ownerEnabled) EnableWindow(owner, TRUE);
  dialog.Hide();
  return events.answer.value_or(choice.cancelButton);
}

}  // namespace qm::platform::win32
