// The rules file of a dialog: lines of the form
//   IF (Comp.Prop = Value)  THEN  Comp2.Prop2 := Value2;
// read positionally, and evaluated against the dialog's controls after
// every change.
#ifndef QUILLMARK_DIALOGS_DIALOG_RULES_H
#define QUILLMARK_DIALOGS_DIALOG_RULES_H

#include <optional>
#include <string>
#include <string_view>

#include "dialogs/dialog_model.h"

namespace qm {

class Engine;

struct DialogRule {
  std::string sourceComponent;
  std::string sourceProperty;
  bool negated = false;  // " <> " instead of " = "
  std::string compareValue;
  std::string targetComponent;
  std::string targetProperty;
  std::string newValue;
  bool operator==(const DialogRule&) const = default;
};

// Nothing for a line that lacks one of the separators: such a line changes
// nothing.
std::optional<DialogRule> ParseDialogRule(std::string_view line);

// "Comp.Prop" naming an existing property of a control of the form becomes
// that property's text; anything else stays as written.
std::string ResolveRuleValue(DialogForm& form, const std::string& value);

// Every rule in file order, each seeing the effect of those before it.
void ApplyDialogRules(DialogForm& form);

}  // namespace qm

#endif
