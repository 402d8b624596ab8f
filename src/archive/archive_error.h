// Failures inside the reader travel as ArchiveError up to the exported
// functions, which turn them into the thread's error code. Nothing thrown here
// ever crosses the C boundary.
#ifndef QUILLMARK_ARCHIVE_ARCHIVE_ERROR_H
#define QUILLMARK_ARCHIVE_ARCHIVE_ERROR_H

#include <cstdint>
#include <stdexcept>

namespace qm::archive {

class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(int32_t code, const char* what) : std::runtime_error(what), code_(code) {}
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

[[noreturn]] inline void Fail(int32_t code, const char* what) { throw ArchiveError(code, what); }

}  // namespace qm::archive

#endif
