// The translation of a line's parameters into the run's language. The
// localization subsystem provides it; the script layer only asks for it, so
// that every command reads translated parameters the same way
// (ScriptLine::Localized).
#ifndef QUILLMARK_SCRIPT_PARAMETER_TRANSLATOR_H
#define QUILLMARK_SCRIPT_PARAMETER_TRANSLATOR_H

#include <string>
#include <string_view>

namespace qm {

class ParameterTranslator {
 public:
  virtual ~ParameterTranslator() = default;
  // Whether a language with translation tables is in force.
  virtual bool Active() const = 0;
  // The text `raw` of translation slot `slot` of the line with this
  // identifier, in the run's language: its translation where the tables
  // and the localization mode give one, else `raw` itself.
  virtual std::string Translate(std::string_view raw, std::string_view identifier,
                                int slot) const = 0;
};

}  // namespace qm

#endif
