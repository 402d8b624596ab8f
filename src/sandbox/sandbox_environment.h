// The sandbox machine's environment variables.
#ifndef QUILLMARK_SANDBOX_SANDBOX_ENVIRONMENT_H
#define QUILLMARK_SANDBOX_SANDBOX_ENVIRONMENT_H

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "sandbox/machine_profile.h"
#include "text/code_page.h"

namespace qm::platform::sandbox {

// The environment Windows would give the 32-bit engine on the profile's
// machine; the host's own environment is not part of it.
class SandboxEnvironment : public Environment {
 public:
  SandboxEnvironment(const MachineProfile& profile, const CodePage& cp);
  std::optional<std::string> Get(const std::string& name) override;
  bool Set(const std::string& name, const std::string& value) override;
  bool Remove(const std::string& name) override;
  std::string ExpandStrings(const std::string& text) override;
  std::vector<std::string> Block() override;

 private:
  std::vector<std::pair<std::string, std::string>>::iterator FindLocked(const std::string& name);

  const CodePage& cp_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> variables_;
};

// The variables of the profile's engine process, in the order Windows
// sorts them; names fold case with the machine's code page `cp`.
std::vector<std::pair<std::string, std::string>> ProfileEnvironment(const MachineProfile& profile,
                                                                    const CodePage& cp);

}  // namespace qm::platform::sandbox

#endif
