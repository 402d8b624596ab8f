// The script as the payload delivers it: parallel lists, one entry per line,
// and the parameter blocks that hold each line's positional parameters.
#ifndef QUILLMARK_SCRIPT_PROGRAM_H
#define QUILLMARK_SCRIPT_PROGRAM_H

#include <string>
#include <string_view>
#include <vector>

#include "script/setup_payload.h"
#include "text/string_list.h"

namespace qm {

class Program {
 public:
  // The program reads the payload's lists in place; the payload outlives it.
  // Labels and settings names fold case with `cp`, the engine's code page,
  // as "GoTo Label" and the compilation check do.
  Program(const SetupPayload& payload, const CodePage& cp);

  size_t LineCount() const { return payload_->commands.Count(); }
  const std::string& Command(size_t line) const;
  const std::string& Identifier(size_t line) const;
  // A line is commented out when its flag is exactly "C".
  bool IsCommented(size_t line) const;
  const std::string& MediaFolder(size_t line) const;

  // Parameter blocks are searched in order; a setup has exactly one, the
  // payload's parameter block, added when the payload has been read.
  void AddParameterBlock(const HashedStringList& block) { blocks_.push_back(&block); }
  void ClearParameterBlocks() { blocks_.clear(); }

  // Parameter n of the line with this identifier (0 is the identifier
  // itself); empty when no block holds the identifier. Reading past the end
  // of the block is a script error.
  std::string GetParameter(std::string_view identifier, int n) const;

  // `#NAME#` references of build-time settings replaced, repeated while the
  // result still holds a '#' and changes, at most kMaxSettingRounds times: a
  // setting that refers to itself stops there with its reference in place.
  std::string ExpandSettings(std::string_view text) const;
  static constexpr int kMaxSettingRounds = 32;
  // Whether a `#NAME#` reference expands to `word`, letter case ignored.
  bool SettingIs(std::string_view reference, std::string_view word) const;

  // Built once at run start from every "Label" line, commented ones too.
  void BuildLabelIndex();
  // The line index of a label (name ignoring case); a script error when the
  // script has no such label.
  size_t FindLabel(std::string_view name) const;

  // The source file's name without folder and extension, "" without a
  // source location; and the 0-based line number in that file.
  std::string SourceFile(size_t line) const;
  int SourceLine(size_t line) const;

 private:
  struct Label {
    std::string name;  // upper case
    size_t line = 0;
  };

  const std::string& Entry(const HashedStringList& list, size_t line) const;

  const SetupPayload* payload_;
  const CodePage* cp_;
  std::vector<const HashedStringList*> blocks_;
  std::vector<Label> labelIndex_;
};

}  // namespace qm

#endif
