// The native engine's undo logs: four text files that share a path prefix.
#ifndef QUILLMARK_ENGINES_NATIVE_LOG_H
#define QUILLMARK_ENGINES_NATIVE_LOG_H

#include <string>

namespace qm {

class Engine;

// The suffixes of the four undo logs.
inline constexpr const char* kNativeLogSuffixes[] = {".native.elements.log", ".native.data.log",
                                                     ".native.weight.log", ".native.bitness.log"};

// Whether all four logs exist at this path prefix.
bool NativeLogsExist(Engine& engine, const std::string& prefix);

// The value NATIVE_LOGGING takes when a script sets it: empty and "FALSE"
// stay; a path prefix is kept when its four logs all exist, or when none
// does and all four can be created empty; anything else becomes empty.
std::string AcceptNativeLogLocation(Engine& engine, const std::string& value);

}  // namespace qm

#endif
