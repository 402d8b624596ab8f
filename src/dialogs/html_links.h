// What the engine does with an HTML page on a dialog: links to sounds and
// programs, mail and web addresses (the rest the viewer follows itself),
// and a page that asks to be replaced after a delay (meta refresh).
#ifndef QUILLMARK_DIALOGS_HTML_LINKS_H
#define QUILLMARK_DIALOGS_HTML_LINKS_H

#include <optional>
#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"

namespace qm {

class Engine;

// A link's file part and parameters: at the first blank, or without one at
// the first "?".
struct LinkTarget {
  std::string file;
  std::string parameters;
};
LinkTarget SplitLink(std::string_view url);

// A link clicked on the viewer: a .wav file plays, an .exe file starts with
// its parameters, a mail or http address opens in the shell. True when the
// engine handled it; the viewer follows every other link.
bool HandleHotSpot(Engine& engine, DialogForm& form, Component& viewer, const std::string& url);

// The target of a meta refresh as a file name below the support folder:
// %XX escapes decoded (up to the first malformed one), a leading file://
// or file:/// dropped, "|" as ":" and "/" as "\".
std::string DecodeRefreshTarget(std::string_view url, const CodePage& cp);

// A page asks for `url` after `seconds`: when that file exists, the page
// shown now is recorded and the dialog's meta timer started.
void ScheduleMetaRefresh(Engine& engine, DialogForm& form, Component& viewer, int seconds,
                         const std::string& url);
// The meta timer's tick: a viewer still on the recorded page shows the
// target, and the dialog takes the new page's title as its caption.
void MetaRefreshTick(Engine& engine, DialogForm& form);

// The text of a page's <title> element, if it has one.
std::optional<std::string> PageTitle(std::string_view html, const CodePage& cp);

}  // namespace qm

#endif
