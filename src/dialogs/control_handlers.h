// The handlers of a dialog's controls. Preparation attaches them to the
// controls' events by name ("Button1Click", "Edit1Change" ...); when the
// user acts, the handler the model names runs on the model: it writes the
// control's value into the variable its Hint names, does its extra steps and
// evaluates the dialog's rules. Buttons end the dialog with a result by
// their Tag.
#ifndef QUILLMARK_DIALOGS_CONTROL_HANDLERS_H
#define QUILLMARK_DIALOGS_CONTROL_HANDLERS_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/dialog_model.h"
#include "dialogs/dialog_pool.h"

namespace qm {

class Engine;

// The result codes of a displayed dialog.
enum DialogResult : int {
  kDialogOpen = -1,
  kDialogNotModal = 0,
  kDialogWorkerDone = 1,
  kDialogCancel = 2,
  kDialogNext = 6,
  kDialogBack = 7,
  kDialogCustom = 8,
};

// The roles of a clickable control's Tag.
enum ButtonTag : int {
  kButtonNext = 1,
  kButtonBack = 2,
  kButtonCancel = 3,
  kButtonBrowseTarget = 4,
  kButtonCustom = 5,
  kButtonBrowseVariable = 6,
};

// The context-menu key, which opens a feature tree node's menu.
inline constexpr int kContextMenuKey = 93;

// One event of a control, with what its handler needs to know beyond the
// control: where the mouse was, for which tree node a menu is asked, the key
// released, the link or page of an HTML viewer.
struct ControlEvent {
  Engine& engine;
  DialogForm& form;
  Component& control;
  int x = 0, y = 0;
  std::vector<size_t> node;
  int key = 0;
  bool textSelected = false;
  std::string url;
  int seconds = 0;
  // A hot-spot handler's answer: the engine handled the link.
  bool handled = false;
};

// Runs the handler that the model attaches to the control's event ("OnClick",
// "OnChange" ...). An event without a handler, or with one the engine does
// not have, does nothing: an unbound dialog reacts to nothing.
void RunControlHandler(ControlEvent& event, std::string_view eventName);

// Whether a handler of this name exists (for the table tests).
bool IsControlHandler(std::string_view name);

// The variable a control's Hint names (one enclosing pair of "$" taken
// off), set to `value` with the handler's name as tag; created when
// missing. Nothing for a control without a Hint.
void WriteBoundVariable(Engine& engine, const Component& control, std::string_view value,
                        std::string_view tag);

// The events preparation sets off once the dialog is bound, answered by the
// handlers above.
std::unique_ptr<DialogEventSink> MakePreparationEvents(Engine& engine);

}  // namespace qm

#endif
