// Read-me, licence, HTML page and movie: support files that a control with
// Tag 1 (or 2 for the licence) shows, chosen by the active language, with a
// hint for the author when the package lacks them.
#ifndef QUILLMARK_DIALOGS_CONTENT_FILES_H
#define QUILLMARK_DIALOGS_CONTENT_FILES_H

#include "dialogs/dialog_model.h"

namespace qm {

class Engine;

enum ContentTag : int { kContentReadme = 1, kContentLicense = 2 };

void LoadMemoContent(Engine& engine, Component& memo);
void LoadRichEditContent(Engine& engine, Component& richEdit);
void LoadHtmlContent(Engine& engine, DialogForm& form, Component& viewer);
void LoadFlashContent(Engine& engine, Component& flash);

}  // namespace qm

#endif
