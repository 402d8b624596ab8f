// A file of the machine written whole by a service that keeps its data in
// files (INI files, shell links), with the error Windows gives when the
// file cannot be written.
#ifndef QUILLMARK_SANDBOX_FILE_BYTES_H
#define QUILLMARK_SANDBOX_FILE_BYTES_H

#include <string>

#include "platform/file_system.h"

namespace qm::platform::sandbox {

// Creates or replaces the file; a missing folder is not made.
Outcome WriteFileBytes(FileSystem& files, const std::string& path, const std::string& bytes);

}  // namespace qm::platform::sandbox

#endif
