// The windows the engine shows: a wizard dialog's window, the start-up
// forms, and what the links of a dialog page start. The win32 machine makes
// real windows; the sandbox journals them and acts for the user from its
// answers file.
#ifndef QUILLMARK_PLATFORM_DIALOG_WINDOWS_H
#define QUILLMARK_PLATFORM_DIALOG_WINDOWS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_handle.h"

namespace qm {
class Component;
class DialogForm;
}  // namespace qm

namespace qm::platform {

// What the user does on a wizard dialog's window. The window reports each
// action here; the core writes the new value into the dialog model, runs the
// control's handler on the model and then has the window show the model
// again (DialogWindow::Refresh). A hidden window reports nothing. Controls
// are the dialog model's components, so both machines report the same thing.
class DialogEvents {
 public:
  virtual ~DialogEvents() = default;
  // A button, label, glow label or image was clicked, or the mouse button
  // was released on a shape.
  virtual void Click(Component& control) = 0;
  // The text of an edit, mask edit, memo, rich edit or combo box is now
  // `text` (lines separated by CR LF).
  virtual void TextChange(Component& control, const std::string& text) = 0;
  // A check box or radio button was clicked and is now `checked`.
  virtual void CheckClick(Component& control, bool checked) = 0;
  // Items were picked: every selected item of a list box, the one item of a
  // combo box's list, the current item of a check list box (indices into
  // Items.Strings, in list order).
  virtual void ItemPick(Component& control, const std::vector<size_t>& items) = 0;
  // An item of a check list box got or lost its check mark.
  virtual void ItemCheck(Component& control, size_t item, bool checked) = 0;
  // A track bar's position changed.
  virtual void PositionChange(Component& control, int position) = 0;
  // A tree node was selected: its child indices from the root.
  virtual void NodePick(Component& tree, const std::vector<size_t>& node) = 0;
  // The user asked for a feature tree node's menu: a click on the node's
  // icon (at the mouse) or the context-menu key (at the bottom-right corner
  // of the node's text); screen coordinates.
  virtual void NodeMenu(Component& tree, const std::vector<size_t>& node, int x, int y) = 0;
  // A folder control picked `path`: the folder of a directory list, shell
  // tree or shell combo; the file of a file list; the item of a shell list;
  // "X:\" of a drive combo.
  virtual void FolderPick(Component& control, const std::string& path) = 0;
  // A shell list went into another folder.
  virtual void FolderChange(Component& control, const std::string& folder) = 0;
  // A key went up on a control (virtual-key code); `textSelected`: an edit
  // has a selection.
  virtual void KeyUp(Component& control, int virtualKey, bool textSelected) = 0;
  // A read-only memo or rich edit was scrolled to its last line.
  virtual void ScrollToEnd(Component& control) = 0;
  // A link of an HTML viewer was clicked; true: handled, the viewer does not
  // follow it.
  virtual bool HotSpot(Component& viewer, const std::string& url) = 0;
  // The page of an HTML viewer asks to be replaced by `url` after `seconds`.
  virtual void MetaRefresh(Component& viewer, int seconds, const std::string& url) = 0;
  // The user tried to close the window (Close button, Alt+F4); false keeps
  // it open.
  virtual bool CloseQuery() = 0;
  // The window was minimised, or it became active or inactive.
  virtual void Minimise() = 0;
  virtual void Activate(bool active) = 0;
};

// The outer bounds of a window on the screen.
struct WindowBounds {
  int left = 0, top = 0, width = 0, height = 0;
};

// The window of a prepared wizard dialog. It shows the dialog model as it
// stands: the form's and every control's published properties (caption,
// position, Enabled, Visible, items, fonts ...) and their run-time state
// (Component::state: folders, check marks, selections, tree nodes,
// documents, folder auto-completion; DialogState::captionHidden). On its
// own it keeps a taskbar button of its own, greys out Close in its window
// menu, lets the user drag it by a glass frame and paints that frame when
// the desktop does not, and animates a progress bar in marquee style.
// Destroying the object destroys the window.
class DialogWindow {
 public:
  virtual ~DialogWindow() = default;
  virtual WindowHandle Handle() = 0;
  // Shows the window in front with the focus. `modal`: the script waits for
  // the user's choice on this dialog; the core then processes messages
  // until a handler sets the result. Not modal: the script goes on.
  virtual void Show(bool modal) = 0;
  virtual void Hide() = 0;
  // The model changed (a handler, a rule, a progress refresh): show it.
  virtual void Refresh() = 0;
  // While locked, the window does not draw; unlocking shows the model.
  virtual void LockUpdates(bool locked) = 0;
  virtual void Focus(Component& control) = 0;
  // Placement: in the middle of the screen, or with the top-left corner at
  // (left, top); where the window stands now (the user may have moved it).
  virtual void CentreOnScreen() = 0;
  virtual void MoveTo(int left, int top) = 0;
  virtual WindowBounds Bounds() = 0;
};

// How the progress form of the start looks on the machine's Windows.
struct StartupLook {
  // Windows XP and later: a glowing text beside a PNG picture, at first
  // the engine's own, which is read from the file `builtInPicture`. Earlier
  // systems: a plain text beside an icon.
  bool glowing = true;
  std::string builtInPicture;
  // From Windows 8 on the form is blended with what lies behind it; 255 is
  // opaque.
  int alpha = 255;
};

// The splash and progress forms shown while the package is prepared.
class StartupForms {
 public:
  virtual ~StartupForms() = default;
  // Shows the splash picture when the file exists; places the progress form.
  virtual void Show(const std::string& splashBitmapPath) = 0;
  virtual void SetRange(int minimum, int maximum, int position) = 0;
  virtual void Advance() = 0;
  // The package's own picture replaces the one beside the glowing text; the
  // plain form has no place for it.
  virtual void ReloadPicture(const std::string& pngPath) = 0;
  virtual WindowHandle ProgressWindow() = 0;
  virtual void Close() = 0;
};

// How the desktop draws windows: visual styles, desktop composition (the
// glass of Windows Vista and later) and the screen's dots per inch.
struct DisplayTraits {
  bool visualStyles = true;
  bool composition = false;
  int dpi = 96;
};

// The measures of a font that layout needs: the average width of the
// characters 0-9, A-Z and a-z, and the height of a line.
struct FontMetrics {
  int averageCharWidth = 0;
  int lineHeight = 0;
};

class DialogWindows {
 public:
  virtual ~DialogWindows() = default;
  // The window of a pooled dialog, hidden until shown; it reports the
  // user's actions to `events`. Both outlive the window.
  virtual std::unique_ptr<DialogWindow> CreateDialogWindow(DialogForm& form,
                                                           DialogEvents& events) = 0;
  virtual std::unique_ptr<StartupForms> CreateStartupForms(const std::string& caption,
                                                           const std::string& text,
                                                           const StartupLook& look) = 0;
  virtual DisplayTraits Display() = 0;
  // A font by face name and height in pixels (negative: character height,
  // as fonts are designed).
  virtual FontMetrics MeasureFont(const std::string& face, int height, bool bold) = 0;
  // Hides a window; brings one back to the top, restored and in front.
  virtual void HideWindow(WindowHandle window) = 0;
  virtual void RestoreWindow(WindowHandle window) = 0;

  // What the links of a dialog page start: a sound played without waiting,
  // a program started from its command line, a document or address opened
  // by the shell; each shown normally. False when it could not start.
  virtual bool PlaySound(const std::string& path) = 0;
  virtual bool StartProgram(const std::string& commandLine) = 0;
  virtual bool OpenWithShell(const std::string& target) = 0;
};

}  // namespace qm::platform

#endif
