/*
 * Writes a whole file through the machine's FileSystem and maps each failure to a Windows error
 * code.
 */
#include "sandbox/file_bytes.h"

#include "text/win_path.h"

namespace qm::platform::sandbox {

Outcome WriteFileBytes(FileSystem& files, const std::string& path, const std::string& bytes) {
  auto out = files.Open(path, OpenMode::kWrite);
  if (!out) {
    const bool folderThere = DirectoryExists(files, ExtractFilePath(path));
    return Outcome(folderThere ? kErrorAccessDenied : kErrorPathNotFound);
  }
  // A short write counts as a full disk.
  return Outcome::Of(out->Write(bytes.data(), bytes.size()) == bytes.size(), kErrorDiskFull);
}

}  // namespace qm::platform::sandbox
