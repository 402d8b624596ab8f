#ifndef QUILLMARK_PLATFORM_ENVIRONMENT_H
#define QUILLMARK_PLATFORM_ENVIRONMENT_H

#include <optional>
#include <string>
#include <vector>

namespace qm::platform {

// Environment variables of the engine process (names ignore letter case).
class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> Get(const std::string& name) = 0;
  virtual bool Set(const std::string& name, const std::string& value) = 0;
  virtual bool Remove(const std::string& name) = 0;
  // Replaces %NAME% references as the system does; unknown ones stay.
  virtual std::string ExpandStrings(const std::string& text) = 0;
  // The whole environment block, entry by entry in its order: each entry's
  // text as "NAME=value" (the system's hidden "=C:=C:\..." entries too).
  virtual std::vector<std::string> Block() = 0;
};

}  // namespace qm::platform

#endif
