// Feeds arbitrary bytes to the payload reader as the text after the image
// end. Beyond not crashing or hanging, the reader must report truncation
// with a real section number, leave no escape entry in the parameter block,
// and the password scrambling must undo itself on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/setup_payload.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qm::SetupPayload payload(qm::CodePage::Windows1252());
  const qm::PayloadReadResult result = qm::ReadPayload(text, payload);
  if (result.status == qm::PayloadStatus::kTruncated &&
      (result.truncatedInSection < 1 || result.truncatedInSection > 27)) {
    std::abort();
  }
  for (const std::string& entry : payload.parameters.Lines()) {
    if (qm::SameAscii(entry, "$WILD_DOLLAR$") || qm::SameAscii(entry, "$DOLLAR$")) std::abort();
  }
  if (payload.matrixTitle != payload.productTitle) std::abort();
  for (size_t i = 0; i < payload.identifiers.Count(); ++i) {
    payload.parameters.IndexOf(payload.identifiers[i]);
  }
  for (size_t i = 0; i < payload.mediaPasswords.size(); i += 2) {
    if (auto stored =
            qm::FindMediaPassword(payload.mediaPasswords, payload.mediaPasswords[i],
                                  qm::CodePage::ForNumber(static_cast<int>(payload.codePage)))) {
      qm::UnscramblePassword(*stored);
    }
  }
  if (qm::UnscramblePassword(qm::ScramblePassword(text)) != text) std::abort();
  return 0;
}
