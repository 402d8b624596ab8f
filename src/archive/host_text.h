// Text at the library's edges: 8-bit names and passwords in the host's code
// page (Windows-1252 on POSIX, the ANSI code page on Windows) and host paths
// (UTF-8 on POSIX, UTF-16 on Windows).
#ifndef QUILLMARK_ARCHIVE_HOST_TEXT_H
#define QUILLMARK_ARCHIVE_HOST_TEXT_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qm::archive {

std::string ToHostCodePage(std::u16string_view text);
std::u16string FromHostCodePage(std::string_view text);
// Case folding for matching requested names against reported ones.
std::string FoldForMatching(std::string_view name);

// A path the caller passed in 8-bit text. On POSIX a path that is valid
// UTF-8 is taken as the host bytes it is; anything else is read as
// Windows-1252 text.
std::filesystem::path HostPath(std::string_view text);
std::filesystem::path JoinComponents(const std::filesystem::path& base,
                                     const std::vector<std::u16string>& components);

}  // namespace qm::archive

#endif
