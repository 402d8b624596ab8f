/*
 * Turns a SetupPayload into the line text of a package payload. PayloadText appends each entry
 * followed by CR LF, closes every list with a line holding only "$", and writes numbers in
 * decimal. WritePayload emits the 27 sections in a fixed order and passes each section number only
 * so that a failure can name it. No section carries a label, so a section is known only by its
 * position.
 */
#include "payload_writer.h"

#include "pack_error.h"

namespace qm::pack {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kListEnd = "$";

class PayloadText {
 public:
  void Line(int section, std::string_view line) {
    // A CR or LF inside an entry would split it into two payload lines and shift every later
    // section.
    if (line.find_first_of("\r\n") != std::string_view::npos) {
      throw PackError("section " + std::to_string(section) + ": the entry \"" + Shown(line) +
                      "\" holds a line break, which a payload line cannot");
    }
    text_.append(line);
    text_.append(kLineEnd);
  }

  void List(int section, const StringList& entries) {
    for (const std::string& entry : entries) {
      // The comparison is exact, so entries such as "$$" or " $" pass unchanged.
      if (entry == kListEnd) {
        throw PackError("section " + std::to_string(section) +
                        ": an entry that is exactly \"$\" would end the list early");
      }
      Line(section, entry);
    }
    Line(section, kListEnd);
  }

  void Number(int section, int64_t value) { Line(section, std::to_string(value)); }

  std::string Take() { return std::move(text_); }

 private:
  static std::string Shown(std::string_view line) {
    std::string shown;
    // CR and LF are spelled as \r and \n so the error message stays on one line.
    for (char c : line)
      shown += c == '\r' ? std::string("\\r") : c == '\n' ? "\\n" : std::string(1, c);
    return shown;
  }

  std::string text_;
};

}  // namespace

std::string WritePayload(const SetupPayload& p) {
  PayloadText out;
  out.List(1, p.commands.Lines());
  out.List(2, p.identifiers.Lines());
  StringList parameters = p.parameters.Lines();
  for (std::string& parameter : parameters) {
    // Only the parameter block may carry a "$" entry, and it is swapped before List sees it. For
    // example, {"{id}", "$", "x"} goes out as "{id}", "$WILD_DOLLAR$", "x", "$".
    if (parameter == kListEnd) parameter = "$WILD_DOLLAR$";
  }
  out.List(3, parameters);
  out.List(4, p.commentFlags.Lines());
  out.Line(5, p.productCode);
  out.Line(6, p.productTitle);
  out.List(7, p.pluginCommands);
  out.Line(8, p.publisher);
  out.Line(9, p.contact);
  out.Line(10, p.supportLink);
  out.Line(11, p.updateLink);
  out.Line(12, p.comments);
  out.Line(13, p.productVersion);
  out.List(14, p.mediaPasswords);
  out.List(15, p.mediaFolders.Lines());
  out.Number(16, p.buildMode);
  out.List(17, p.componentSizes);
  out.Line(18, p.revisionCode);
  out.List(19, p.mediaFiles);
  // Booleans go out as the words TRUE and FALSE.
  out.Line(20, p.languagePrompt ? "TRUE" : "FALSE");
  out.Line(21, p.defaultLanguage);
  out.List(22, p.commandHeaders);
  out.List(23, p.compilerVariables);
  out.Number(24, p.codePage);
  out.List(25, p.sourceMap.Lines());
  out.Number(26, p.totalSize);
  out.List(27, p.nativeFiles);
  return out.Take();
}

}  // namespace qm::pack
