// The binary interface of the archive library tul.lib: four exports, the
// 48-byte entry record, the target-file list and the callbacks. The engine
// and the library both include this header; nothing else crosses the seam.
#ifndef QUILLMARK_ARCHIVE_TUL_API_H
#define QUILLMARK_ARCHIVE_TUL_API_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define TUL_CALL __stdcall
#else
#define TUL_CALL
#endif

#if defined(_WIN32)
#if defined(TUL_BUILDING_LIBRARY)
#define TUL_EXPORT __declspec(dllexport)
#else
#define TUL_EXPORT __declspec(dllimport)
#endif
#else
#define TUL_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Size of the buffer handed to the password callback, terminating zero
// included.
#define TUL_PASSWORD_BUFFER_SIZE 1024

// Error codes of GetLastArchiveError. The first three are the ones the
// engine names in its messages; the rest are the library's own.
enum {
  TUL_OK = 0,
  TUL_ERROR_NOT_FOUND = 1001,         // archive file was not found
  TUL_ERROR_ILLEGAL_PATH = 1002,      // illegal path in a wildcard expression
  TUL_ERROR_UNSUPPORTED = 1003,       // unsupported archive or incorrect password
  TUL_ERROR_CORRUPT = 1004,           // damaged or truncated archive
  TUL_ERROR_CRC = 1005,               // data does not match its CRC
  TUL_ERROR_UNSAFE_PATH = 1006,       // entry would land outside the destination
  TUL_ERROR_WRITE = 1007,             // destination file could not be written
  TUL_ERROR_CANCELLED = 1008,         // a callback asked to stop
  TUL_ERROR_NO_MEMORY = 1009,         // allocation failed
  TUL_ERROR_INVALID_ARGUMENT = 1010,  // bad call (null path, bad list)
  TUL_ERROR_ENTRY_NOT_FOUND = 1011,   // a requested name is not in the archive
  TUL_ERROR_READ = 1012               // archive file could not be read
};
// Inside an encrypted folder or header, damage and CRC failures are reported
// as TUL_ERROR_UNSUPPORTED: that is what a wrong password looks like.

// One archive entry as OpenListArchive reports it: 48 bytes on every target.
typedef struct TulArchiveEntry {
  // offset 0: path inside the archive, '\' separated, in the host's 8-bit
  // code page (Windows-1252 on POSIX, the ANSI code page on Windows);
  // characters it lacks become '?', so wideName is the exact name.
  const char* name;
#if UINTPTR_MAX == 0xFFFFFFFFu
  uint32_t pointerPadding;
#endif
  uint64_t size;        // offset 8: unpacked size in bytes
  uint64_t packedSize;  // offset 16: packed size (0 inside a solid block)
#if UINTPTR_MAX == 0xFFFFFFFFu
  const uint16_t* wideName;  // offset 24: UTF-16 name, '\' separated, zero-terminated
  uint32_t widePadding;
#else
  const uint16_t* wideName;
#endif
  uint64_t modified;    // offset 32: last write time, UTC FILETIME
  uint32_t attributes;  // offset 40: Windows file attributes
  uint32_t reserved;    // offset 44
} TulArchiveEntry;

// The engine reads these records by offset; the layout must not drift.
#ifdef __cplusplus
#define TUL_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define TUL_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif
TUL_STATIC_ASSERT(sizeof(TulArchiveEntry) == 48, "entry record is 48 bytes");
TUL_STATIC_ASSERT(offsetof(TulArchiveEntry, name) == 0, "name at 0");
TUL_STATIC_ASSERT(offsetof(TulArchiveEntry, size) == 8, "size at 8");
TUL_STATIC_ASSERT(offsetof(TulArchiveEntry, packedSize) == 16, "packed size at 16");
TUL_STATIC_ASSERT(offsetof(TulArchiveEntry, wideName) == 24, "wide name at 24");
TUL_STATIC_ASSERT(offsetof(TulArchiveEntry, modified) == 32, "time at 32");
TUL_STATIC_ASSERT(offsetof(TulArchiveEntry, attributes) == 40, "attributes at 40");

// The names to extract: an array of entry-name pointers and its length.
typedef struct TSZW_TARGETFILES {
  const char* const* names;
  int32_t count;
} TSZW_TARGETFILES;

// Copies a password (zero-terminated, at most TUL_PASSWORD_BUFFER_SIZE bytes
// with the zero) into buffer and returns 1, or returns 0 for none.
typedef int32_t(TUL_CALL* TulPasswordCallback)(char* buffer);
// Called while an entry is written; 0 cancels the extraction.
typedef int32_t(TUL_CALL* TulFileProgressCallback)(const char* name, uint64_t done, uint64_t total);
// Called once per entry with (entries done, entries total); 0 cancels.
typedef int32_t(TUL_CALL* TulArchiveProgressCallback)(int32_t done, int32_t total);
// Asked when a target file already exists. Arguments: question kind (1 =
// overwrite), entry index, existing size low/high, existing time low/high,
// new size low/high, new time low/high. Answers: 0 cancel, 1 skip, 2
// overwrite, 3 skip all, 4 overwrite all.
typedef int32_t(TUL_CALL* TulDecisionCallback)(int32_t kind, int32_t index, int32_t a, int32_t b,
                                               int32_t c, int32_t d, int32_t e, int32_t f,
                                               int32_t g, int32_t h);

enum {
  TUL_DECISION_CANCEL = 0,
  TUL_DECISION_SKIP = 1,
  TUL_DECISION_OVERWRITE = 2,
  TUL_DECISION_SKIP_ALL = 3,
  TUL_DECISION_OVERWRITE_ALL = 4
};

// Opens an archive and lists its entries. The unused arguments are zero.
// Returns a handle, 0 on failure (GetLastArchiveError tells why). The entry
// array stays valid until CloseListArchive.
TUL_EXPORT intptr_t TUL_CALL OpenListArchive(const char* archivePath, int32_t unused1,
                                             TulPasswordCallback passwordCallback, int32_t unused2,
                                             int32_t unused3, int32_t unused4, const char* password,
                                             TulArchiveEntry** entries, int32_t* count);

TUL_EXPORT void TUL_CALL CloseListArchive(intptr_t handle);

// Extracts the named entries (all when files is null or empty) below
// destination. mode is 1. flagA = 1 drops the folder part of every entry
// name (all files land in the destination itself); 0 keeps the folders.
// Returns nonzero on success.
// Names in files are matched as OpenListArchive reports them, ignoring case
// and '/' versus '\'; a name not in the archive fails the call
// (TUL_ERROR_ENTRY_NOT_FOUND), an absolute one fails with
// TUL_ERROR_ILLEGAL_PATH. When any selected entry would land outside the
// destination (absolute, drive, "..", device names), or be written through
// a symbolic link that lies below the destination, nothing is written and
// the call fails with TUL_ERROR_UNSAFE_PATH. A file that fails its CRC, is
// cut short or cancelled is removed, never left in place; an existing file
// is replaced only by a complete one. Without a decision callback existing
// files are overwritten. The password comes from
// password when not empty, else from passwordCallback, asked once.
// Paths are host paths in 8-bit text: on POSIX valid UTF-8 is used as is and
// anything else is read as Windows-1252; on Windows the ANSI code page.
TUL_EXPORT int32_t TUL_CALL ExtractArchive(const char* archivePath, int32_t mode,
                                           const char* destination, const TSZW_TARGETFILES* files,
                                           int32_t flagA, const char* password,
                                           TulPasswordCallback passwordCallback,
                                           TulFileProgressCallback fileProgress,
                                           TulArchiveProgressCallback archiveProgress,
                                           TulDecisionCallback decision);

// The error code of the last failed call on this thread, TUL_OK when none.
TUL_EXPORT int32_t TUL_CALL GetLastArchiveError(void);

#ifdef __cplusplus
}
#endif

#endif
