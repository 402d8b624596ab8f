// What a fresh machine holds: the folders of its profile on its drives and
// the registry values a Windows installation of that release reliably has.
#ifndef QUILLMARK_PLATFORM_SANDBOX_DEFAULT_MACHINE_H
#define QUILLMARK_PLATFORM_SANDBOX_DEFAULT_MACHINE_H

#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/sandbox/machine_profile.h"

namespace qm::platform::sandbox {

// Creates every [Folders] folder that lies on a sandbox drive.
void CreateDefaultFolders(FileSystem& files, const MachineProfile& profile);

// Writes the default keys and values of all five roots.
void FillDefaultRegistry(Registry& registry, const MachineProfile& profile);

}  // namespace qm::platform::sandbox

#endif
