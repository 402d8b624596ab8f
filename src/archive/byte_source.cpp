/*
 * Serves archive bytes from memory; ReadAt copies exactly the requested range or throws.
 */
#include "byte_source.h"

#include <cstring>

#include "archive_error.h"
#include "tul_api.h"

namespace qm::archive {

void MemorySource::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
  // Compares against the remaining length, so offset + size cannot overflow.
  if (offset > data_.size() || out.size() > data_.size() - offset)
    Fail(TUL_ERROR_CORRUPT, "archive is truncated");
  if (!out.empty()) std::memcpy(out.data(), data_.data() + offset, out.size());
}

}  // namespace qm::archive
