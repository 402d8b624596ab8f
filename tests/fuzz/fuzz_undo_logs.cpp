// The undo logs' reader on any four texts: it answers with entries or a
// place of damage, and never crashes or hangs.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engines/undo_log.h"
#include "run/command_registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is the four files' texts, separated by NUL bytes.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  qm::UndoLogTexts texts;
  std::string* parts[] = {&texts.elements, &texts.data, &texts.weights, &texts.bitness};
  for (std::string* part : parts) {
    const size_t end = input.find('\0');
    *part = std::string(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  auto read = qm::ParseUndoLogs(texts, qm::Commands());
  if (auto* entries = std::get_if<std::vector<qm::UndoEntry>>(&read)) {
    // What reads back formats to texts that read back the same.
    const qm::UndoLogTexts again = qm::FormatUndoEntries(*entries);
    auto reread = qm::ParseUndoLogs(again, qm::Commands());
    if (std::get<std::vector<qm::UndoEntry>>(reread) != *entries) __builtin_trap();
  }
  return 0;
}
