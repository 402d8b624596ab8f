// Where the native engine keeps its undo logs: NATIVE_LOGGING, when a script
// names a location of its own.
#ifndef QUILLMARK_ENGINES_NATIVE_LOG_H
#define QUILLMARK_ENGINES_NATIVE_LOG_H

#include <string>

namespace qm {

class Engine;

// The value NATIVE_LOGGING takes when a script sets it: empty and "FALSE"
// stay; a path prefix is kept when its four logs all exist, or when none
// does and all four can be created empty; anything else becomes empty.
std::string AcceptNativeLogLocation(Engine& engine, const std::string& value);

}  // namespace qm

#endif
