// Feeds arbitrary bytes to the expression evaluator as an expression text and
// as the unexpanded text the compilation check validates. The evaluator must
// answer one of its three words or raise its conversion error, and never
// crash, hang or exhaust the stack on nesting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/expression.h"
#include "script/script_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string result;
  try {
    result = qm::EvaluateExpression(text);
  } catch (const qm::ScriptError&) {
    result = "RAISED";
  }
  if (result != "TRUE" && result != "FALSE" && result != "ERROR" && result != "RAISED") {
    std::abort();
  }
  bool valid = qm::IsValidExpression(text);
  // Without dollar signs validation is evaluation of the same text.
  if (text.find('$') == std::string_view::npos && valid != (result != "ERROR")) std::abort();
  return 0;
}
