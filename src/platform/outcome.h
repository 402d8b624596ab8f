// What became of a change the machine was asked to make: made, or refused
// with the system's error code, so that the engine can tell a file in use
// from a full disk and show the system's own message for it.
#ifndef QUILLMARK_PLATFORM_OUTCOME_H
#define QUILLMARK_PLATFORM_OUTCOME_H

#include <cstdint>

namespace qm::platform {

// Error codes with the values Windows uses; both machines report these.
enum SystemError : uint32_t {
  kErrorSuccess = 0,
  kErrorInvalidFunction = 1,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorAccessDenied = 5,
  kErrorNotReady = 21,
  kErrorWriteProtect = 19,
  kErrorSharingViolation = 32,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorDiskFull = 112,
  kErrorInvalidName = 123,
  kErrorDirectoryNotEmpty = 145,
  kErrorAlreadyExists = 183,
  kErrorRequestAborted = 1235,
  kErrorServiceDoesNotExist = 1060,
  kErrorServiceCannotAcceptControl = 1061,
  kErrorServiceNotActive = 1062,
  kErrorServiceAlreadyRunning = 1056,
  kErrorServiceMarkedForDelete = 1072,
  kErrorServiceExists = 1073,
  kErrorInvalidData = 13,
};

class Outcome {
 public:
  // Made.
  constexpr Outcome() = default;
  // Refused with this error; 0 means made.
  constexpr explicit Outcome(uint32_t error) : error_(error) {}
  // A machine call that reports only whether it worked fails with `error`.
  static constexpr Outcome Of(bool made, uint32_t error) {
    return made ? Outcome() : Outcome(error ? error : kErrorInvalidFunction);
  }

  constexpr bool Ok() const { return error_ == kErrorSuccess; }
  constexpr explicit operator bool() const { return Ok(); }
  constexpr uint32_t Error() const { return error_; }

 private:
  uint32_t error_ = kErrorSuccess;
};

}  // namespace qm::platform

#endif
