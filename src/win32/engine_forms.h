// What the engine's own small forms share (the start-up forms, the language
// dialog, the questions with buttons of their own): they are dialog models
// built in code and shown by the same dialog windows as the wizard.
#ifndef QUILLMARK_WIN32_ENGINE_FORMS_H
#define QUILLMARK_WIN32_ENGINE_FORMS_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_model.h"
#include "platform/dialog_windows.h"
#include "win32/dialog_window.h"

namespace qm::platform::win32 {

// The font of the engine's forms, in the units of their design (pixels at
// 96 dots per inch).
inline constexpr char kFormFontName[] = "Tahoma";
inline constexpr int kFormFontHeight = -11;

// A form with its caption, border style and client size, in the forms' font,
// without border icons.
std::unique_ptr<DialogForm> EngineForm(const std::string& caption, const char* border, int width,
                                       int height);

Component& AddControl(DialogForm& form, const char* cls, const char* name, int left, int top,
                      int width, int height);

// A system icon as the bytes of a bitmap file, drawn on the face colour of
// the dialogs, for an image of a dialog model.
std::string IconPicture(const wchar_t* icon, int size);

// The engine's forms hear only what they ask: nothing, or which button was
// clicked.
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

// Processes the messages of the thread, the dialog keys included, until
// `answered` says so or the dialog's window is gone. A quit message ends the
// wait and is posted again for the loop that owns it.
void RunModal(const Win32DialogWindow& dialog, const std::function<bool()>& answered);

}  // namespace qm::platform::win32

#endif
