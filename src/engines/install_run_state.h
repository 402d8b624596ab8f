// What the install actions keep for a run: which action lines have run, and
// the Windows Installer properties the script set.
#ifndef QUILLMARK_ENGINES_INSTALL_RUN_STATE_H
#define QUILLMARK_ENGINES_INSTALL_RUN_STATE_H

#include "text/string_list.h"

namespace qm {

struct InstallRunState {
  // One entry per script line: "SKIP", or for install actions "FALSE" until
  // the action runs in Windows Installer mode ("TRUE"). Built by the
  // compilation check.
  StringList executedLineFlags;

  // Windows Installer properties the script set, in order: name, value,
  // name, value ... (line breaks as "$NEWLINE$"); a later pair for a name
  // does not remove an earlier one. Kept for the whole run.
  StringList runProperties;
  // Rows still to be written into the package database's Property table;
  // emptied once they are written.
  StringList pendingPropertyNames;
  StringList pendingPropertyValues;

  // The shortcuts "Create Shortcut" and "Advertised Shortcut" made, in
  // either mode: "<link path>|<pin options>|<target>" per shortcut (the
  // installer cache keeps it), and the links that get a property or flag.
  StringList shortcuts;
  // The shortcut list of the run that installed the product, from its
  // installer cache: what an update unpins first.
  StringList previousShortcuts;
  StringList applicationIds;  // pairs: link path, application id
  StringList preventPinning;
  StringList excludeFromNewInstall;
  StringList runAsAdministrator;
  // Windows Installer mode: (directory property, name, description) per
  // shortcut and (ProgId, translated ProgId, description) per advertised
  // file type, for the database's rows.
  StringList shortcutTexts;
  StringList fileTypeTexts;

  // A removal took the installer cache away: the end of the run leaves it
  // gone.
  bool cacheRemoved = false;
};

}  // namespace qm

#endif
