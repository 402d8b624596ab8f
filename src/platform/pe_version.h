// The version resource of a Windows executable or library, read from the
// file's bytes: the sandbox machine's way of answering what the version API
// answers on Windows. Also writes small images that carry one, which the
// sandbox puts where Windows keeps its versioned system files.
#ifndef QUILLMARK_PLATFORM_PE_VERSION_H
#define QUILLMARK_PLATFORM_PE_VERSION_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace qm::platform {

// Reads up to `count` bytes at `offset`; fewer at the end of the file.
using ByteRangeReader = std::function<std::string(uint64_t offset, size_t count)>;

// The version resource of a PE image (32- or 64-bit): the fixed information
// and the translation table of its first RT_VERSION resource (identifier 1
// when there is one). Nothing for bytes that are no PE image, an image
// without a version resource, or a resource whose fixed part is missing or
// lacks its signature. Damaged or hostile images only ever give nothing:
// every offset is checked against what the reader returns.
std::optional<FileVersionInfo> ReadPeVersion(const ByteRangeReader& read);
std::optional<FileVersionInfo> ReadPeVersion(std::string_view image);

enum class PeFormat { kPe32, kPe32Plus };

// A minimal image without code whose only section holds a version resource
// with this information (and, when `info.translations` is empty, no
// translation table). A library when `dll` is set; a 64-bit image with
// PeFormat::kPe32Plus.
std::string MakeVersionedPe(const FileVersionInfo& info, bool dll,
                            PeFormat format = PeFormat::kPe32);

// "1.2.3.4" -> the two 32-bit halves; parts beyond 65535 are cut to 16 bits.
FileVersionInfo VersionFromText(std::string_view text, uint32_t translation = 0);

}  // namespace qm::platform

#endif
