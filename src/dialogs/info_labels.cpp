/*
 * Turns the Tag of static texts and glow labels into the text they show: a component description
 * or a size. RefreshInfoLabels walks the form's controls and keeps those whose Tag falls in the
 * info range. It asks InfoText for each one, which reads the focused component, the selection or
 * the free space on the drive of TARGETDIR. Sizes pass through FormatSize, which uses GroupDigits
 * and the engine's unit words. A text that has no value clears the caption.
 */
#include "dialogs/info_labels.h"

#include <optional>

#include "dialogs/dialog_services.h"
#include "localization/engine_messages.h"
#include "script/engine.h"
#include "script/variable_store.h"

namespace qm {
namespace {

constexpr uint64_t kMegabyte = 1048576;
constexpr uint64_t kGigabyte = 1073741824;
constexpr int kMsgBytes = 5, kMsgKilobytes = 6, kMsgMegabytes = 7;

// Puts a comma before each digit that has a multiple of three digits after it. For example,
// 1234567 has seven digits, so commas go before index 1 and index 4, which gives "1,234,567".
std::string GroupDigits(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// Returns nullopt when the focused component, the selection or the drive gives no value.
// RefreshInfoLabels turns that into an empty caption.
std::optional<std::string> InfoText(Engine& engine, DialogForm& form, int tag) {
  const std::string& focused = form.dialog.focusedComponent;
  auto freeSpace = [&] {
    return DriveFreeSpace(engine, engine.variables.GetVariable("TARGETDIR"));
  };
  switch (tag) {
    case kInfoDescription:
      if (auto text = ComponentDescription(engine, focused)) {
        return NewlinesFromMarkers(*text, engine.Codes());
      }
      return std::nullopt;
    case kInfoComponentSize:
      if (auto size = ComponentSize(engine, focused)) return FormatSize(*size, engine.messages);
      return std::nullopt;
    case kInfoSelectedSize:
      if (auto size = SelectedComponentsSize(engine)) return FormatSize(*size, engine.messages);
      return std::nullopt;
    case kInfoFreeSpace:
      if (auto space = freeSpace()) return FormatSize(*space, engine.messages);
      return std::nullopt;
    // Free space minus the selected size can be negative. FormatSize then writes it with a leading
    // "-".
    case kInfoFreeAfterInstall: {
      auto space = freeSpace();
      auto selected = SelectedComponentsSize(engine);
      if (space && selected) return FormatSize(*space - *selected, engine.messages);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// The magnitude is computed in unsigned arithmetic, so even the most negative value does not
// overflow. For example, 5,000,000 bytes falls between the two limits and shows as 5000000/1024 =
// "4,882" plus the kilobyte word. -2048 shows as "-2,048" plus the byte word.
std::string FormatSize(int64_t bytes, const EngineMessages& messages) {
  const uint64_t magnitude =
      bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
  std::string text;
  if (magnitude < kMegabyte) {
    text = GroupDigits(magnitude) + " " + messages.Get(kMsgBytes);
  } else if (magnitude < kGigabyte) {
    text = GroupDigits(magnitude / 1024) + " " + messages.Get(kMsgKilobytes);
  } else {
    text = GroupDigits(magnitude / kMegabyte) + " " + messages.Get(kMsgMegabytes);
  }
  return bytes < 0 ? "-" + text : text;
}

void RefreshInfoLabels(Engine& engine, DialogForm& form) {
  for (Component* control : form.Components()) {
    if (!control->Is("TStaticText") && !control->Is("TGlowLabel")) continue;
    const int tag = control->Tag();
    // Controls whose Tag falls outside the info range keep their caption unchanged.
    if (tag < kInfoDescription || tag > kInfoFreeAfterInstall) continue;
    control->SetStr("Caption", InfoText(engine, form, tag).value_or(""));
  }
}

}  // namespace qm
