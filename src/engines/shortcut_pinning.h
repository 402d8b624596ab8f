// Pinning the run's shortcuts to the Start menu, the taskbar and the start
// screen, and taking the previous run's off again, as their pin options
// ask: "X" the Start menu (Windows XP and later), "7" the taskbar (Windows 7
// and later), "8" the start screen (Windows 8 and later).
#ifndef QUILLMARK_ENGINES_SHORTCUT_PINNING_H
#define QUILLMARK_ENGINES_SHORTCUT_PINNING_H

namespace qm {

class Engine;

// `pin`: this run's shortcuts are pinned, leaving alone the options the
// previous run's same shortcut had already; else the previous run's are
// unpinned. A missing shortcut file is skipped unless its target exists.
void PinShortcuts(Engine& engine, bool pin);

}  // namespace qm

#endif
