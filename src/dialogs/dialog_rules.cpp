/*
 * Parses each line of a dialog's rules file into a condition on one component's property and an
 * assignment to another component's property, then applies the rules in file order on the live
 * form. Values of the form "Component.Property" are read from the form, so later rules see what
 * earlier ones changed.
 */
#include "dialogs/dialog_rules.h"

namespace qm {
namespace {

// The text before `separator`, removed from `rest` together with the
// separator; nothing when the separator is missing.
std::optional<std::string> TakeBefore(std::string_view& rest, std::string_view separator) {
  const size_t at = rest.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  std::string part(rest.substr(0, at));
  rest.remove_prefix(at + separator.size());
  return part;
}

}  // namespace

std::optional<DialogRule> ParseDialogRule(std::string_view line) {
  // Expects "IF (Src.Prop = value)  THEN  Dst.Prop := value;" with two spaces around THEN. For
  // example, "IF (CheckBox1.Checked = True)  THEN  Edit1.Enabled := False;" gives source
  // CheckBox1.Checked, compare value True, target Edit1.Enabled and new value False.
  std::string_view rest = line.substr(std::min<size_t>(4, line.size()));  // "IF ("
  DialogRule rule;
  // A " <> " anywhere after the prefix, even in the assigned value, selects the not-equal form.
  rule.negated = rest.find(" <> ") != std::string_view::npos;
  const std::string_view op = rule.negated ? " <> " : " = ";
  auto sourceComponent = TakeBefore(rest, ".");
  if (!sourceComponent) return std::nullopt;
  auto sourceProperty = TakeBefore(rest, op);
  if (!sourceProperty) return std::nullopt;
  auto compareValue = TakeBefore(rest, ")  THEN  ");
  if (!compareValue) return std::nullopt;
  auto targetComponent = TakeBefore(rest, ".");
  if (!targetComponent) return std::nullopt;
  auto targetProperty = TakeBefore(rest, " := ");
  if (!targetProperty) return std::nullopt;
  auto newValue = TakeBefore(rest, ";");
  if (!newValue) return std::nullopt;
  rule.sourceComponent = std::move(*sourceComponent);
  rule.sourceProperty = std::move(*sourceProperty);
  rule.compareValue = std::move(*compareValue);
  rule.targetComponent = std::move(*targetComponent);
  rule.targetProperty = std::move(*targetProperty);
  rule.newValue = std::move(*newValue);
  return rule;
}

std::string ResolveRuleValue(DialogForm& form, const std::string& value) {
  const size_t dot = value.find('.');
  // A value stays literal when it has no dot, when its part before the dot names no component, or
  // when the property has no text form; for example, "1.5" stays as it is unless a component named
  // "1" has a property "5".
  if (dot == std::string::npos) return value;
  Component* component = form.FindComponent(std::string_view(value).substr(0, dot));
  if (!component) return value;
  return component->Get(std::string_view(value).substr(dot + 1)).value_or(value);
}

void ApplyDialogRules(DialogForm& form) {
  for (const std::string& line : form.dialog.rulesText) {
    std::optional<DialogRule> rule = ParseDialogRule(line);
    if (!rule) continue;
    const std::string compare = ResolveRuleValue(form, rule->compareValue);
    Component* source = form.FindComponent(rule->sourceComponent);
    if (!source) continue;
    std::optional<std::string> current = source->Get(rule->sourceProperty);
    if (!current) continue;
    // The comparison is exact text, and the assignment runs only when the result of the equality
    // test differs from negated.
    if ((*current == compare) == rule->negated) continue;
    Component* target = form.FindComponent(rule->targetComponent);
    if (!target) continue;
    // A value the property cannot take changes nothing.
    target->Set(rule->targetProperty, ResolveRuleValue(form, rule->newValue));
  }
}

}  // namespace qm
