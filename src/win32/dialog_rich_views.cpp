// Rich edits and the HTML viewer on the system's rich edit control: rich
// text streamed in as it is, HTML shown as text with its links.
#include <algorithm>

#include "dialogs/dialog_text.h"
#include "dialogs/html_text.h"
#include "platform/file_system.h"
#include "win32/dialog_controls.h"
#include "win32/services.h"
#include "win32/wide_text.h"
// After windows.h, which it builds on.
#include <richedit.h>

namespace qm::platform::win32 {
namespace {

// The newest rich edit the system has; the library stays loaded for the
// process, as the window class lives in it.
const wchar_t* RichEditClass() {
  // GetModuleHandleW is tried first so a library already in the process is not loaded again; if
  // neither rich edit library loads, a plain edit control is made instead.
  if (GetModuleHandleW(L"msftedit.dll") || LoadLibraryW(L"msftedit.dll")) return L"RICHEDIT50W";
  if (GetModuleHandleW(L"riched20.dll") || LoadLibraryW(L"riched20.dll")) return RICHEDIT_CLASSW;
  return L"EDIT";
}

// Read position into the text EM_STREAMIN pulls from; bytes must outlive the streaming call.
struct StreamSource {
  const std::string* bytes;
  size_t offset = 0;
};

// Copies up to size bytes from offset; once nothing is left it reports 0 bytes read, which ends
// the stream, and a negative size counts as 0. Returning 0 tells the control no error occurred.
DWORD CALLBACK ReadStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  const size_t left = source->bytes->size() - source->offset;
  const size_t count = std::min(left, static_cast<size_t>(std::max<LONG>(size, 0)));
  std::copy_n(source->bytes->data() + source->offset, count, buffer);
  source->offset += count;
  *read = static_cast<LONG>(count);
  return 0;
}

// Appends each chunk the control writes out and takes all of it.
DWORD CALLBACK WriteStream(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written) {
  reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<char*>(buffer),
                                                 static_cast<size_t>(size));
  *written = size;
  return 0;
}

// EM_STREAMIN runs the callbacks before SendMessageW returns, so a cookie pointing at a local
// source is enough.
void StreamIn(HWND window, const std::string& bytes, UINT format) {
  StreamSource source{&bytes};
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, ReadStream};
  SendMessageW(window, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
}

// A read-me page is small; anything beyond 16 MiB is not one.
std::string ReadPage(const std::string& path) {
  // A file that cannot be read within the limit gives an empty page.
  return ReadWholeFile(*MakeFileSystem(), path, 16 * 1024 * 1024).value_or("");
}

class RichEditView : public ControlView {
 public:
  using ControlView::ControlView;
  // Each model flag adds or withholds one edit style; without WordWrap the text scrolls sideways
  // instead of wrapping.
  DWORD CreationStyle() const override {
    DWORD style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL;
    if (model_.Flag("WantReturns")) style |= ES_WANTRETURN;
    if (!model_.Flag("WordWrap")) style |= ES_AUTOHSCROLL;
    if (!model_.Flag("HideSelection")) style |= ES_NOHIDESEL;
    if (!model_.Flag("HideScrollBars")) style |= ES_DISABLENOSCROLL;
    if (model_.Str("BorderStyle") == "bsSingle") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, RichEditClass());
    // A rich edit sends EN_CHANGE only when its event mask asks for it; Command depends on this.
    SendMessageW(window_, EM_SETEVENTMASK, 0, ENM_CHANGE);
    Subclass(window_, this);
    // A new window shows nothing yet, so the remembered text is cleared and the next Apply fills
    // it.
    shownRtf_.clear();
    shownText_.clear();
  }
  void Apply() override {
    const std::string& rtf = model_.state.richText;
    // Rich text, when present, wins over the Lines property; the plain branch also runs when rich
    // text was shown before, so switching back replaces it.
    if (!rtf.empty()) {
      if (rtf != shownRtf_) {
        StreamIn(window_, rtf, SF_RTF);
        shownRtf_ = rtf;
        // The control's own text is kept for comparing with what the user later changes.
        shownText_ = PlainText();
      }
    } else {
      const std::string text = JoinLines(model_.Lines("Lines.Strings"));
      if (!shownRtf_.empty() || text != shownText_) {
        SetWindowTextW(window_, Widen(text).c_str());
        shownRtf_.clear();
        shownText_ = PlainText();
      }
    }
    const int64_t limit = model_.Int("MaxLength");
    // A MaxLength of 0 or less means the largest limit; larger values are capped at that same
    // 0x7FFFFFFE.
    SendMessageW(
        window_, EM_EXLIMITTEXT, 0,
        limit > 0 ? static_cast<LPARAM>(std::min<int64_t>(limit, 0x7FFFFFFE)) : 0x7FFFFFFE);
    const bool readOnly = model_.Flag("ReadOnly");
    // Read-only is sent only when the window's style differs from the model.
    if (((GetWindowLongPtrW(window_, GWL_STYLE) & ES_READONLY) != 0) != readOnly) {
      SendMessageW(window_, EM_SETREADONLY, readOnly, 0);
    }
    SendMessageW(window_, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(dialog_.ColorOf(model_)));
  }
  LRESULT Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The control handles the message first; the read-to-end watch then runs only for the rich
    // edit the form has hooked.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (dialog_.Form().dialog.hookedRichEdit == &model_) {
      WatchReadToEnd(dialog_, model_, window, message);
    }
    return result;
  }
  void Command(int code) override {
    // Changes made while the dialog applies the model are its own and are neither written back nor
    // reported.
    if (code != EN_CHANGE || dialog_.Applying()) return;
    shownText_ = PlainText();
    model_.SetLines("Lines.Strings", TextLines(shownText_));
    if (!model_.state.richText.empty()) {
      // Text the user typed into rich text stays rich text.
      std::string rtf;
      // The whole document is streamed out as RTF and stored both in the model and as shown, so
      // the next Apply does not stream it in again.
      EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&rtf), 0, WriteStream};
      SendMessageW(window_, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
      model_.state.richText = rtf;
      shownRtf_ = rtf;
    }
    dialog_.Report([this](DialogEvents& e) { e.TextChange(model_, shownText_); });
  }

 private:
  // Example: "a\rb" becomes "a\r\nb", while "a\r\nb" stays as it is, so the text splits into the
  // same lines the model holds.
  std::string PlainText() const {
    const std::string text = Text();
    // The control ends paragraphs with a carriage return alone.
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
        lines += "\r\n";
      } else {
        lines += text[i];
      }
    }
    return lines;
  }

  // Last RTF streamed into or out of the window; empty while plain text is shown.
  std::string shownRtf_;
  // Text read back from the window after it was last set or changed.
  std::string shownText_;
};

// The HTML viewer's stand-in: the page as read-only text with its title,
// bold parts and links; a click on a link is the viewer's hot-spot event.
class HtmlView : public ControlView {
 public:
  using ControlView::ControlView;
  DWORD CreationStyle() const override {
    DWORD style = WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
    // Every border style except htNone gives a border.
    if (model_.Str("BorderStyle") != "htNone") style |= WS_BORDER;
    return style;
  }
  void CreateWindowFor(HWND parent) override {
    MakeSunkenWindow(parent, RichEditClass());
    // EN_LINK arrives only with ENM_LINK in the event mask; Notify depends on it.
    SendMessageW(window_, EM_SETEVENTMASK, 0, ENM_LINK);
    Subclass(window_, this);
    shown_.clear();
  }
  void Apply() override {
    const std::string& document = model_.state.document;
    // The key joins the document path, inline content and default font and link settings, so any
    // change reloads the page; the background is set on every call, before that check.
    const std::string source =
        document + "\n" + model_.state.content + "\n" + model_.Str("DefFontName") +
        std::to_string(model_.Int("DefFontSize")) + std::to_string(model_.Int("DefFontColor")) +
        std::to_string(model_.Int("DefHotSpotColor"));
    SendMessageW(
        window_, EM_SETBKGNDCOLOR, 0,
        static_cast<LPARAM>(ColorValue(model_.Int("DefBackground"), GetSysColor(COLOR_BTNFACE))));
    if (source == shown_) return;
    shown_ = source;
    // A document path is read from disk; with no path the inline content is converted.
    page_ =
        HtmlToText(document.empty() ? model_.state.content : ReadPage(document), model_.Codes());
    std::string text = page_.text;
    // Paragraphs end with a carriage return; the last needs none.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Each '\n' becomes a single '\r', one character in the control, so the span offsets from the
    // conversion still land on the right characters.
    std::replace(text.begin(), text.end(), '\n', '\r');
    SetWindowTextW(window_, Widen(text).c_str());
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR;
    const std::wstring face = Widen(model_.Str("DefFontName"));
    lstrcpynW(format.szFaceName, face.c_str(), LF_FACESIZE);
    // yHeight counts twentieths of a point, so a size of 10 is sent as 200; the clamp keeps sizes
    // from 1 to 200.
    format.yHeight = static_cast<LONG>(std::clamp<int64_t>(model_.Int("DefFontSize"), 1, 200) * 20);
    format.crTextColor = ColorValue(model_.Int("DefFontColor"), GetSysColor(COLOR_BTNTEXT));
    SendMessageW(window_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    // Each span is selected and formatted in turn: spans without a link become bold, linked ones
    // underlined links in the hot-spot colour.
    for (const HtmlSpan& span : page_.spans) {
      CHARRANGE range = {static_cast<LONG>(span.start),
                         static_cast<LONG>(span.start + span.length)};
      SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
      CHARFORMAT2W look{};
      look.cbSize = sizeof look;
      if (span.link.empty()) {
        look.dwMask = CFM_BOLD;
        look.dwEffects = CFE_BOLD;
      } else {
        look.dwMask = CFM_LINK | CFM_UNDERLINE | CFM_COLOR;
        look.dwEffects = CFE_LINK | CFE_UNDERLINE;
        look.crTextColor = ColorValue(model_.Int("DefHotSpotColor"), RGB(0, 0, 255));
      }
      SendMessageW(window_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&look));
    }
    // The caret goes back to the start so the page opens at its top.
    CHARRANGE start = {0, 0};
    SendMessageW(window_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    if (page_.refreshSeconds >= 0 && !page_.refreshUrl.empty()) {
      // Posted rather than reported here, so the event comes after the page is on screen.
      PostMessageW(window_, kRefreshRequest, 0, 0);
    }
  }
  LRESULT Subclassed(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A page's refresh request, told once the page is shown.
    if (message != kRefreshRequest) return DefSubclassProc(window, message, wParam, lParam);
    dialog_.Report(
        [this](DialogEvents& e) { e.MetaRefresh(model_, page_.refreshSeconds, page_.refreshUrl); });
    return 0;
  }
  bool Notify(NMHDR& header, LRESULT& result) override {
    // Link notices while applying return false and get the default handling.
    if (header.code != EN_LINK || dialog_.Applying()) return false;
    auto& link = reinterpret_cast<ENLINK&>(header);
    result = 0;
    // Other mouse messages over a link are taken with result 0 but start nothing.
    if (link.msg != WM_LBUTTONUP) return true;
    // The first linked span containing the clicked character is used; the engine's HotSpot handler
    // decides first, and Follow runs only when it did not handle the link.
    for (const HtmlSpan& span : page_.spans) {
      if (!span.link.empty() && static_cast<size_t>(link.chrg.cpMin) >= span.start &&
          static_cast<size_t>(link.chrg.cpMin) < span.start + span.length) {
        const std::string target = span.link;
        bool handled = false;
        dialog_.Report([&](DialogEvents& e) { handled = e.HotSpot(model_, target); });
        if (!handled) Follow(target);
        break;
      }
    }
    return true;
  }

 private:
  // A private message this window posts to itself.
  static constexpr UINT kRefreshRequest = WM_APP + 0x52;

  // A link the engine leaves to the viewer: a page beside the one shown
  // replaces it; anything else the stand-in cannot show.
  void Follow(const std::string& target) {
    const std::string& document = model_.state.document;
    // Empty targets, fragment-only targets and any target with a colon, such as a scheme or a
    // drive, are left alone.
    if (target.empty() || target[0] == '#' || target.find(':') != std::string::npos) return;
    const size_t slash = document.find_last_of("\\/");
    if (slash == std::string::npos) return;
    // Example: document help\readme.htm and target next.htm#top give help\next.htm, with forward
    // slashes turned into backslashes.
    std::string path = document.substr(0, slash + 1) + target.substr(0, target.find('#'));
    std::replace(path.begin(), path.end(), '/', '\\');
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    // A missing file or a folder leaves the shown page as it is.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    model_.state.document = path;
    // Apply sees the new document path in its key and loads the new page.
    Apply();
  }

  std::string shown_;
  HtmlText page_;
};

}  // namespace

std::unique_ptr<ControlView> MakeRichEditView(Win32DialogWindow& dialog, Component& c) {
  return std::make_unique<RichEditView>(dialog, c);
}

std::unique_ptr<ControlView> MakeHtmlView(Win32DialogWindow& dialog, Component& c) {
  return std::make_unique<HtmlView>(dialog, c);
}

}  // namespace qm::platform::win32
