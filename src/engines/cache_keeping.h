// The installer cache an installation leaves behind: the engine's own copy
// with the run's data in the product's cache folder, and the registration
// that makes it the product's uninstall and modify program in the list of
// installed programs. Removal takes both away again.
#ifndef QUILLMARK_ENGINES_CACHE_KEEPING_H
#define QUILLMARK_ENGINES_CACHE_KEEPING_H

namespace qm {

class Engine;

// After an installation that succeeded: the cache folder gets the engine,
// its archive, library and picture, the selections, properties, shortcuts,
// language and instance files; then the product is registered.
void KeepInstallerCache(Engine& engine);

// After a removal that succeeded: the cache folder goes (moved aside and
// deleted at the next start of Windows when it holds files in use), unless
// SAVEDATA or a native MODIFY run keeps it; the registration goes always.
void DropInstallerCache(Engine& engine);

// Before a web build fetches media: its data folder becomes the cache
// folder of the current ALLUSERS choice, and the media an earlier data
// folder of the run holds (its subfolders) move along.
void UseCacheAsDataFolder(Engine& engine);

// After an "Apply Changes" in Windows Installer mode: an advertise-only
// request leaves the marker folder of an advertised product in the cache,
// any other request takes it away.
void MarkAdvertisement(Engine& engine, bool advertiseOnly);

// The end of every run: a web build that keeps no sources drops its
// fetched media but the offline ones; a cache folder that was not removed
// is hidden, compressed as the package says, and gets the selections again.
void FinishInstallerCache(Engine& engine);

}  // namespace qm

#endif
