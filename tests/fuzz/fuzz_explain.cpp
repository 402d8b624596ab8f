// quillmark-pack --explain reads payloads of packages from anywhere: any
// bytes after the image end are read as a payload and written out as
// project files. That must never crash, and every file it writes must be
// one the project reader could be pointed at (a relative name).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/setup_payload.h"
#include "project_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::SetupPayload payload(qm::CodePage::Windows1252());
  qm::ReadPayload(text, payload);
  const qm::pack::ExplainedProject project = qm::pack::ExplainPayload(payload, "setup.exe");
  for (const qm::pack::ProjectFile& file : project.files) {
    if (file.name.empty() || file.name.front() == '/' || file.name.find("..") == 0) std::abort();
  }
  return 0;
}
