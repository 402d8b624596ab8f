// Folders on a dialog: the target folder edits that follow a folder the
// user picks (with the part of TARGETDIR that does not exist yet kept), the
// folder pickers behind buttons with Tag 4 and 6, and the folder controls
// that reload from their variables after a change.
#ifndef QUILLMARK_DIALOGS_FOLDER_BROWSING_H
#define QUILLMARK_DIALOGS_FOLDER_BROWSING_H

#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"

namespace qm {

class Engine;

// The control Tag that reloads a folder control from its variable.
inline constexpr int kFolderRefreshTag = 100;
// The Tag of the edits that show the target folder.
inline constexpr int kTargetEditTag = 2;

// When the dialog is shown: TARGETDIR and its part below the nearest
// existing folder, which a picked folder is combined with.
void CaptureTargetFolder(Engine& engine, DialogForm& form);

// The target folder text for a picked `folder`: the folder itself when no
// TARGETDIR was captured; the captured TARGETDIR when it lies in that folder;
// else the folder followed by the captured part that does not exist yet
// (picking D:\Apps for C:\Program Files\Acme\Product, where only
// C:\Program Files exists, gives D:\Apps\Acme\Product).
std::string ComposeFolderText(const DialogForm& form, std::string_view folder, const CodePage& cp);

// Every edit with Tag 2 gets the text and runs its change handler.
void SetTargetEdits(Engine& engine, DialogForm& form, const std::string& text);

// Tag 4: a folder picked for the target folder edits.
void BrowseTargetFolder(Engine& engine, DialogForm& form);
// Tag 6: a folder picked into the variable named like the control.
void BrowseIntoVariable(Engine& engine, DialogForm& form, Component& control);
// The variable named like the control becomes `folder` with a trailing
// backslash; the dialog follows.
void SetCustomDirectory(Engine& engine, DialogForm& form, const std::string& folder,
                        const std::string& controlName);

// Every control with Tag 100 shows its variable again (no handler runs).
void RefreshFolderControls(Engine& engine, DialogForm& form);

}  // namespace qm

#endif
