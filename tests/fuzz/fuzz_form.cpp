// Definition files come from the package's resource archive, and the text
// notation from project folders: both readers take any bytes. Neither may
// crash or hang, and whatever they accept must be stable: a tree read from
// a stream is written back byte for byte, and text written from a tree reads
// back as the same tree. The dialog model is built from every definition
// that loads, and picture and tree data are decoded from any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"
#include "dialogs/form_stream.h"
#include "dialogs/form_text.h"

namespace {

void CheckStable(const qm::FormObject& form, const qm::CodePage& cp) {
  const std::string text = qm::FormToText(form, cp);
  const qm::FormObject again = qm::FormFromText(text, cp);
  if (qm::FormToText(again, cp) != text) std::abort();
  if (qm::ReadFormStream(qm::WriteFormStream(again)) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const qm::CodePage& cp = qm::CodePage::Windows1252();
  try {
    const qm::FormObject read = qm::ReadFormResource(bytes);
    if (qm::ReadFormResource(qm::WriteFormResource(read)) != read) std::abort();
    const qm::FormObject loaded = qm::LoadFormDefinition(bytes, cp);
    CheckStable(loaded, cp);
    // The model takes what the designer takes and refuses the rest cleanly.
    try {
      qm::BuildDialogForm(loaded, cp);
    } catch (const qm::DialogDefinitionError&) {
    }
  } catch (const qm::FormStreamError&) {
  }
  // Picture and tree data of any shape.
  if (auto nodes = qm::DecodeTreeNodes(bytes)) {
    if (qm::DecodeTreeNodes(qm::EncodeTreeNodes(*nodes)).has_value() == false) std::abort();
  }
  if (auto picture = qm::DecodePicture(bytes)) {
    if (qm::DecodePicture(qm::EncodePicture(*picture)) != picture) std::abort();
  }
  try {
    CheckStable(qm::FormFromText(bytes, cp), cp);
  } catch (const qm::FormTextError&) {
  } catch (const qm::FormStreamError&) {
  }
  return 0;
}
