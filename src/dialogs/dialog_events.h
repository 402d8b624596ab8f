// The core's side of a dialog window: each action the user takes on the
// window is written into the dialog model, the handler the model attaches
// to the control's event runs, and the window shows the result.
#ifndef QUILLMARK_DIALOGS_DIALOG_EVENTS_H
#define QUILLMARK_DIALOGS_DIALOG_EVENTS_H

#include <memory>

#include "dialogs/dialog_model.h"
#include "platform/dialog_windows.h"

namespace qm {

class Engine;

std::unique_ptr<platform::DialogEvents> MakeDialogEvents(Engine& engine, DialogForm& form);

}  // namespace qm

#endif
