// Where an executable image ends and appended data begins. Nothing in the
// file records the payload's size: it is everything after the image end.
#ifndef QUILLMARK_BOOTSTRAP_IMAGE_END_H
#define QUILLMARK_BOOTSTRAP_IMAGE_END_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace qm {

// The image end of a PE image (largest PointerToRawData + SizeOfRawData over
// the section table, which starts SizeOfOptionalHeader bytes after the file
// header) or of an ELF image (the later of the section header table's end and
// the end of the last section or segment in the file). Nothing for a file
// that is neither, or whose headers point outside the file.
std::optional<uint64_t> ImageEndOfFile(platform::FileSystem& fs, const std::string& path);

// Reads `count` bytes at `offset`; shorter or nothing past the end.
using ReadAtFunction = std::function<std::string(uint64_t offset, size_t count)>;

// The same computation over any byte source; `fileSize` bounds every offset
// the headers give.
std::optional<uint64_t> ImageEnd(const ReadAtFunction& readAt, uint64_t fileSize);

}  // namespace qm

#endif
