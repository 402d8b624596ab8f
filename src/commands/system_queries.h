// The commands that ask the machine what it is: settings and versions,
// well-known folders, the environment, processes, services, disks,
// temporary files and installed Windows Installer products. None of them
// changes the machine except "Get Temporary File", which makes an empty file;
// a failed query gives the documented empty, zero, "FALSE" or word answer.
#ifndef QUILLMARK_COMMANDS_SYSTEM_QUERIES_H
#define QUILLMARK_COMMANDS_SYSTEM_QUERIES_H

#include <string>

#include "script/script_line.h"

namespace qm {

// 1 result variable, 2 setting number 0-90 (a number above 90, or below 0,
// answers the empty text).
void GetSystemSettingsCommand(ScriptLine& line);
// 1 result variable, 2 flag: the Windows name word, else the service-pack
// number.
void GetOsOrSpLevelCommand(ScriptLine& line);
// 1 result variable, 2 folder number 0-29 (others answer the empty text),
// 3 all-users flag.
void GetFolderLocationCommand(ScriptLine& line);
// 1 variable name (empty: the whole environment), 2 result variable.
void GetEnvironmentCommand(ScriptLine& line);
// 1 executable file name, 2 result variable.
void CheckProcessCommand(ScriptLine& line);
// 1 service name, 2 computer name, 3 result variable: the state word.
void CheckServiceCommand(ScriptLine& line);
// 1 result variable, 2 a path on the drive, 3 flag: free bytes, else total.
void CheckDiskSpaceCommand(ScriptLine& line);
// 1 result variable: the path of a new empty file.
void GetTemporaryFileCommand(ScriptLine& line);
// 1 product code, 2 result variable.
void IsMsiSetupInstalledCommand(ScriptLine& line);

// The answer of one "Get System Settings" setting on the engine's machine.
std::string SystemSetting(Engine& engine, int setting);
// The "Get Folder Location" folder of a number, with a trailing backslash;
// empty when it cannot be determined.
std::string FolderLocation(Engine& engine, int folder, bool allUsers);

}  // namespace qm

#endif
