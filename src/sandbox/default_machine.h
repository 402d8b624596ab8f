// What a fresh machine holds: the folders of its profile on its drives and
// the registry values a Windows installation of that release reliably has.
#ifndef QUILLMARK_SANDBOX_DEFAULT_MACHINE_H
#define QUILLMARK_SANDBOX_DEFAULT_MACHINE_H

#include "platform/file_system.h"
#include "platform/registry.h"
#include "sandbox/machine_profile.h"

namespace qm::platform::sandbox {

// Creates every [Folders] folder that lies on a sandbox drive.
void CreateDefaultFolders(FileSystem& files, const MachineProfile& profile);

// Writes the system files whose version resources setups read: winver.exe
// (the Windows version and the system language) and, with Internet
// Explorer, shdocvw.dll, into the system folder (and the 32-bit one of a
// 64-bit Windows). Files that exist are left alone.
void CreateVersionedSystemFiles(FileSystem& files, const MachineProfile& profile);

// Writes the default keys and values of all five roots.
void FillDefaultRegistry(Registry& registry, const MachineProfile& profile);

}  // namespace qm::platform::sandbox

#endif
