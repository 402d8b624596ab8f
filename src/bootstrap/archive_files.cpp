/*
 * Binds the archive library's four exports and wraps its listing and extraction calls for the
 * engine. The library's callbacks carry no context, so each wrapper publishes a CallContext
 * through a thread-local pointer for the length of the library call, and the four callbacks here
 * read it to reach the password, the overwrite choice and the caller's ArchiveCallbacks. Listing
 * failures become readable text; extraction failures become "#" followed by the library's error
 * code.
 */
#include "bootstrap/archive_files.h"

#include <cstring>
#include <exception>
#include <vector>

#include "bootstrap/image_end.h"
#include "tul_api.h"

namespace qm {
namespace {

// The library's callbacks carry no context argument, so the call in
// progress on this thread is reached through this pointer while it runs.
struct CallContext {
  // Points at the wrapper's own argument, so it is only valid while that call runs.
  const std::string* password = nullptr;
  // Set once the stored password has been handed out.
  bool passwordGiven = false;
  bool overwrite = false;
  const ArchiveCallbacks* callbacks = nullptr;
};

// This is null outside a wrapper call, and the callbacks then answer their defaults.
thread_local CallContext* tCurrentCall = nullptr;

class CallScope {
 public:
  // Saving the previous pointer and restoring it on destruction lets scopes on one thread nest and
  // unwind in order.
  explicit CallScope(CallContext& context) : previous_(tCurrentCall) { tCurrentCall = &context; }
  ~CallScope() { tCurrentCall = previous_; }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  CallContext* previous_;
};

bool CopyPassword(const std::string& password, char* buffer) {
  // A password of 1023 characters plus its zero fills the 1024-byte buffer exactly. One of 1024
  // characters is refused, so the callback answers that there is no password.
  if (password.size() + 1 > TUL_PASSWORD_BUFFER_SIZE) return false;
  std::memcpy(buffer, password.c_str(), password.size() + 1);
  return true;
}

// A caller's password callback is asked every time the library asks. Otherwise the stored password
// is given out once.
int32_t TUL_CALL PasswordCallback(char* buffer) {
  CallContext* call = tCurrentCall;
  if (!call || !buffer) return 0;
  if (call->callbacks && call->callbacks->password) {
    std::string text;
    return call->callbacks->password(text) && CopyPassword(text, buffer) ? 1 : 0;
  }
  // The given password is offered once; asking again means it was wrong.
  if (call->passwordGiven || !call->password) return 0;
  call->passwordGiven = true;
  return CopyPassword(*call->password, buffer) ? 1 : 0;
}

int32_t TUL_CALL FileProgressCallback(const char* name, uint64_t done, uint64_t total) {
  CallContext* call = tCurrentCall;
  // Without a handler progress answers 1, so it never cancels. A null name reaches the handler as
  // empty text.
  if (!call || !call->callbacks || !call->callbacks->fileProgress) return 1;
  return call->callbacks->fileProgress(name ? name : "", done, total) ? 1 : 0;
}

int32_t TUL_CALL ArchiveProgressCallback(int32_t done, int32_t total) {
  CallContext* call = tCurrentCall;
  if (!call || !call->callbacks || !call->callbacks->archiveProgress) return 1;
  return call->callbacks->archiveProgress(done, total) ? 1 : 0;
}

// The arguments about the existing file are ignored.
int32_t TUL_CALL DecisionCallback(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                  int32_t, int32_t, int32_t) {
  CallContext* call = tCurrentCall;
  if (call && call->callbacks && call->callbacks->decision) return call->callbacks->decision();
  // With overwrite set the answer is overwrite-all, so the library stops asking. Otherwise each
  // existing file is skipped.
  return call && call->overwrite ? TUL_DECISION_OVERWRITE_ALL : TUL_DECISION_SKIP;
}

std::string OpenErrorText(int32_t code) {
  switch (code) {
    case TUL_ERROR_NOT_FOUND: return "The archive file was not found";
    case TUL_ERROR_ILLEGAL_PATH: return "Illegal path used in a wildcard expression";
    case TUL_ERROR_UNSUPPORTED:
      return "The archive cannot be opened: unsupported archive or incorrect password";
    // Every other code gets this text, including the 0 passed when the listing export is absent.
    default: return "General failure opening archive";
  }
}

}  // namespace

LoadedArchiveLibrary LoadArchiveLibrary(platform::FileSystem& fs, platform::Libraries& libraries,
                                        const std::string& exeFolder) {
  LoadedArchiveLibrary loaded;
  loaded.path = exeFolder + "tul.lib";
#if defined(_WIN32)
  (void)fs;
  (void)libraries;
  // Here the functions are the program's own imports, so the library always counts as loaded.
  loaded.functions = {&OpenListArchive, &CloseListArchive, &ExtractArchive, &GetLastArchiveError};
  loaded.status = ArchiveLibraryStatus::kLoaded;
#else
  if (!platform::FileExists(fs, loaded.path)) {
    loaded.reason = "not found";
    return loaded;
  }
  // From here every failure reports kDamaged; only the missing file above reports kMissing.
  loaded.status = ArchiveLibraryStatus::kDamaged;
  // The loader maps the file's segments as its headers give them; pages past
  // the end of a cut file kill the process when touched.
  if (!ImageEndOfFile(fs, loaded.path)) {
    loaded.reason = "its headers give lengths past the end of the file";
    return loaded;
  }
  platform::Libraries::Handle handle = libraries.Load(loaded.path);
  if (!handle) {
    loaded.reason = "the loader refused it";
    // ArchiveLibraryFailure in the bootstrap skips its own note when this is set.
    loaded.noted = true;
    return loaded;
  }
  // Stays loaded for the rest of the process, as an import would.
  ArchiveLibrary& f = loaded.functions;
  f.openList = reinterpret_cast<decltype(f.openList)>(libraries.Symbol(handle, "OpenListArchive"));
  f.closeList =
      reinterpret_cast<decltype(f.closeList)>(libraries.Symbol(handle, "CloseListArchive"));
  f.extract = reinterpret_cast<decltype(f.extract)>(libraries.Symbol(handle, "ExtractArchive"));
  f.lastError =
      reinterpret_cast<decltype(f.lastError)>(libraries.Symbol(handle, "GetLastArchiveError"));
  if (!f.openList || !f.closeList || !f.extract || !f.lastError) {
    // One missing export frees the handle and clears all four pointers, so no partial set is ever
    // returned.
    libraries.Free(handle);
    loaded.functions = ArchiveLibrary();
    loaded.reason = "an export is missing";
    return loaded;
  }
  loaded.status = ArchiveLibraryStatus::kLoaded;
#endif
  return loaded;
}

bool ListArchiveEntries(const ArchiveLibrary& library, platform::FileSystem& fs,
                        const std::string& archive, const std::string& password,
                        StringList& names, std::string& errorText) {
  names.clear();
  CallContext context;
  context.password = &password;
  // The scope is set before the call so that PasswordCallback can find the password.
  CallScope scope(context);
  TulArchiveEntry* entries = nullptr;
  int32_t count = 0;
  if (!library.openList) {
    errorText = OpenErrorText(0);
    return false;
  }
  // The password goes both directly and through the callback. The library uses the direct one when
  // it is not empty and asks the callback otherwise.
  intptr_t handle = library.openList(fs.NativePath(archive).c_str(), 0, PasswordCallback, 0, 0, 0,
                                     password.c_str(), &entries, &count);
  if (handle == 0) {
    errorText = OpenErrorText(library.lastError());
    return false;
  }
  // Names are copied before closeList, because the entry array and its strings belong to the
  // handle.
  for (int32_t i = 0; i < count; ++i) names.emplace_back(entries[i].name ? entries[i].name : "");
  library.closeList(handle);
  return true;
}

bool ExtractArchiveFiles(const ArchiveLibrary& library, platform::FileSystem& fs,
                         const std::string& archive, const std::string& password,
                         const std::string& destination, bool keepFolders, bool overwrite,
                         std::string& errorText, const StringList* names,
                         const ArchiveCallbacks* callbacks) {
  errorText.clear();
  try {
    StringList listed;
    if (!names) {
      // Without a list, every listed name is requested. A listing failure returns its own text
      // instead of a "#" code.
      if (!ListArchiveEntries(library, fs, archive, password, listed, errorText)) return false;
      names = &listed;
    }
    std::vector<const char*> pointers;
    pointers.reserve(names->size());
    for (const auto& name : *names) pointers.push_back(name.c_str());
    // These pointers borrow the strings in names, which outlive the extract call in this scope. An
    // empty list has count 0, which the library treats as all entries.
    TSZW_TARGETFILES files{pointers.data(), static_cast<int32_t>(pointers.size())};

    CallContext context;
    context.password = &password;
    context.overwrite = overwrite;
    context.callbacks = callbacks;
    CallScope scope(context);
    // A destination the machine will not let change fails as "#1007", the same form as the
    // library's write error.
    if (!fs.MayChange(destination)) {
      errorText = "#" + std::to_string(TUL_ERROR_WRITE);
      return false;
    }
    // keepFolders maps to flagA 0, and flagA 1 drops folder names.
    int32_t ok = library.extract(fs.NativePath(archive).c_str(), 1,
                                fs.NativePath(destination).c_str(), &files, keepFolders ? 0 : 1,
                                password.c_str(), PasswordCallback, FileProgressCallback,
                                ArchiveProgressCallback, DecisionCallback);
    if (ok == 0) {
      errorText = "#" + std::to_string(library.lastError());
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    // Exceptions thrown by the wrappers, such as allocation failures, become the error text.
    errorText = e.what();
    return false;
  }
}

}  // namespace qm
