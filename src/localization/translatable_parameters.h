// Which parameters of which commands a package translates. The parameters a
// command translates are numbered by slots, in parameter order; the
// translation tables keep one row per slot. The package builder writes the
// rows from this table and the engine reads them back by it.
#ifndef QUILLMARK_LOCALIZATION_TRANSLATABLE_PARAMETERS_H
#define QUILLMARK_LOCALIZATION_TRANSLATABLE_PARAMETERS_H

#include <span>
#include <string_view>

namespace qm {

// The parameters a command translates, in slot order (slot 1 first); empty
// for a command that translates nothing.
std::span<const int> TranslatedParameters(std::string_view command);

// The slot of parameter n of a command, or 0 when it is not translated.
int TranslationSlot(std::string_view command, int parameter);

}  // namespace qm

#endif
