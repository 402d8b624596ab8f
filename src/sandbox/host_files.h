// The sandbox's own files on the host: the profile, the registry hives and
// their change files, the attribute store, the journal.
#ifndef QUILLMARK_SANDBOX_HOST_FILES_H
#define QUILLMARK_SANDBOX_HOST_FILES_H

#include <optional>
#include <string>
#include <string_view>

namespace qm::platform::sandbox {

// The whole file; nothing when it cannot be opened or read.
std::optional<std::string> ReadHostFile(const std::string& path);

// Replaces the file whole: the bytes go to "<path>.tmp", which is then
// renamed over the file, so that an engine that dies meanwhile leaves the
// old file or the new one, never half of either. When a step fails (open,
// write, close, rename) the temporary file goes, the old file stays as it
// was, and the answer is false.
bool ReplaceHostFile(const std::string& path, std::string_view bytes);

// Appends the bytes at the end of the file (made when missing) in one piece,
// even while another process appends to it too. False when a step failed.
bool AppendToHostFile(const std::string& path, std::string_view bytes);

// Sets `size` bytes of the disk aside in a file of their own, while there is
// room; false when they could not be.
bool ReserveHostSpace(const std::string& reserve, long size);

// Appends as AppendToHostFile does, but never leaves the bytes torn: when
// the disk has no room for them, what was written is cut off again, the
// reserve (made by ReserveHostSpace) is given up and the bytes are written
// once more. False when they are not in the file whole.
bool AppendWholeToHostFile(const std::string& path, std::string_view bytes,
                           const std::string& reserve);

}  // namespace qm::platform::sandbox

#endif
