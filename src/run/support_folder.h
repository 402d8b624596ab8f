// The run's private support folder under the temporary folder, where the
// package's resource archive was extracted.
#ifndef QUILLMARK_RUN_SUPPORT_FOLDER_H
#define QUILLMARK_RUN_SUPPORT_FOLDER_H

namespace qm {

class Engine;

// Empties and removes the support folder, as the end of every run does.
void RemoveSupportFolder(Engine& engine);

}  // namespace qm

#endif
