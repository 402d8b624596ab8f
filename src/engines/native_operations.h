// The install actions' native operations: what each builds from its line's
// parameters (the operation data, a comma text in the undo and delayed
// lists), and what the native engine does with it on its worker thread.
// The command registry's rows name these for their commands.
#ifndef QUILLMARK_ENGINES_NATIVE_OPERATIONS_H
#define QUILLMARK_ENGINES_NATIVE_OPERATIONS_H

#include <cstdint>
#include <string>

#include "engines/native_context.h"
#include "engines/native_operation.h"
#include "platform/outcome.h"
#include "text/string_list.h"

namespace qm {

class Engine;
class ScriptLine;

// ---- operation data, built from the line when the operation is made ----
StringList InstallFilesData(ScriptLine& line);
StringList InstallAssemblyData(ScriptLine& line);
StringList InstallServiceData(ScriptLine& line);
StringList InstallOdbcDriverData(ScriptLine& line);
StringList CreateOdbcDsnData(ScriptLine& line);
StringList ControlServiceData(ScriptLine& line);
StringList WriteRegistryData(ScriptLine& line);
StringList CreateFolderData(ScriptLine& line);
StringList CreateShortcutData(ScriptLine& line);
StringList CreateFileTypeData(ScriptLine& line);
StringList CopyMoveLocalFilesData(ScriptLine& line);
StringList DeleteFilesData(ScriptLine& line);
StringList EditIniFileData(ScriptLine& line);
StringList SetEnvironmentData(ScriptLine& line);

// The weight an operation adds to the delayed total when it is collected:
// the row's estimate, or for "Copy/Move Local Files" the bytes of the files
// it will copy.
uint64_t EstimatedWeight(Engine& engine, const NativeOperation& operation);

// ---- executors: false when the operation was aborted ----------------------
bool ExecuteInstallFiles(NativeContext& context, const NativeOperation& operation);
bool ExecuteInstallAssembly(NativeContext& context, const NativeOperation& operation);
bool ExecuteInstallService(NativeContext& context, const NativeOperation& operation);
bool ExecuteInstallOdbcDriver(NativeContext& context, const NativeOperation& operation);
bool ExecuteCreateOdbcDsn(NativeContext& context, const NativeOperation& operation);
bool ExecuteControlService(NativeContext& context, const NativeOperation& operation);
bool ExecuteWriteRegistry(NativeContext& context, const NativeOperation& operation);
bool ExecuteCreateFolder(NativeContext& context, const NativeOperation& operation);
bool ExecuteCreateShortcut(NativeContext& context, const NativeOperation& operation);
bool ExecuteCreateFileType(NativeContext& context, const NativeOperation& operation);
bool ExecuteCopyMoveLocalFiles(NativeContext& context, const NativeOperation& operation);
bool ExecuteDeleteFiles(NativeContext& context, const NativeOperation& operation);
bool ExecuteEditIniFile(NativeContext& context, const NativeOperation& operation);
bool ExecuteSetEnvironment(NativeContext& context, const NativeOperation& operation);

// ---- inverses, run by replay ---------------------------------------------
platform::Outcome UndoDeleteFile(NativeContext& context, const StringList& data);
platform::Outcome UndoDeleteFolder(NativeContext& context, const StringList& data);
platform::Outcome UndoRestoreFile(NativeContext& context, const StringList& data);
platform::Outcome UndoUnregisterFile(NativeContext& context, const StringList& data);
platform::Outcome UndoUnshareFile(NativeContext& context, const StringList& data);
platform::Outcome UndoUnshareSelfRegisteringFile(NativeContext& context, const StringList& data);
platform::Outcome UndoRemoveAssembly(NativeContext& context, const StringList& data);
platform::Outcome UndoDeleteService(NativeContext& context, const StringList& data);
platform::Outcome UndoDeleteOdbcDriver(NativeContext& context, const StringList& data);
platform::Outcome UndoRemoveOdbcDsn(NativeContext& context, const StringList& data);
platform::Outcome UndoDeleteEnvironment(NativeContext& context, const StringList& data);
platform::Outcome UndoRemoveIniEntry(NativeContext& context, const StringList& data);
platform::Outcome UndoDeleteRegistry(NativeContext& context, const StringList& data);
platform::Outcome UndoRestoreRegistry(NativeContext& context, const StringList& data);

// The files of a group of the native file table: (archive path, second
// entry) pairs after the group id and its "NEWHEADER" line.
struct GroupFile {
  std::string archivePath;
  std::string second;  // target folder, assembly name or ODBC setup file
};
std::vector<GroupFile> GroupFiles(const Engine& engine, const std::string& group);

}  // namespace qm

#endif
