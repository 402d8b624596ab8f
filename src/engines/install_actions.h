// The install action commands: in Windows Installer mode they switch on the
// package database's rows and hand it their values; in native mode
// (NATIVE_ENGINE "TRUE") the native engine carries them out.
#ifndef QUILLMARK_ENGINES_INSTALL_ACTIONS_H
#define QUILLMARK_ENGINES_INSTALL_ACTIONS_H

namespace qm {

class ScriptLine;

// Every install action but "Advertised File Type": the shortcut lists of
// the shortcut commands (both modes), then the mode's own steps.
void InstallActionCommand(ScriptLine& line);
// "Advertised File Type": its texts for the database and its action
// property, in every mode; it has no native operation.
void AdvertisedFileTypeCommand(ScriptLine& line);

}  // namespace qm

#endif
