#ifndef QUILLMARK_RUN_SYNC_H
#define QUILLMARK_RUN_SYNC_H

namespace qm {

class Engine;

// Before every line: window messages when more than 314 ms have passed,
// then the engine state that scripts steer through variables (trace log
// path, silent mode, caption, cache override, language) copied back, and
// DATE, TIME, UNINSTALLLINK and ENGINECACHE refreshed.
void SynchroniseBeforeLine(Engine& engine);

// The cache folder is found again before the next line: for code that
// changes what it depends on outside the variables (the product's cache
// registration).
void ForgetCacheLinks(Engine& engine);

}  // namespace qm

#endif
