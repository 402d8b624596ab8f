// The readable text notation of a form (UTF-8):
//
//   object Welcome: TPoolTemplate
//     Caption = 'Welcome to '#39'$TITLE$'#39
//     Font.Style = [fsBold]
//     object Label1: TLabel
//       Caption =
//         'a text longer than one line is split into parts joined by' +
//         ' a plus sign'
//     end
//   end
//
// Each value type of the stream has one written form, so a tree written as
// text and read back is the same tree, and text written from a tree read
// from text is the same text. docs/package-source.md describes the notation.
#ifndef QUILLMARK_DIALOGS_FORM_TEXT_H
#define QUILLMARK_DIALOGS_FORM_TEXT_H

#include <stdexcept>
#include <string>
#include <string_view>

#include "dialogs/form_stream.h"
#include "text/code_page.h"

namespace qm {

class FormTextError : public std::runtime_error {
 public:
  FormTextError(size_t line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message),
        line_(line),
        message_(message) {}
  size_t Line() const { return line_; }  // counted from 1
  const std::string& Message() const { return message_; }

 private:
  size_t line_;
  std::string message_;
};

// 8-bit strings of the tree are in `cp`. Throws FormStreamError for a value
// the notation cannot hold (an infinite or undefined float).
std::string FormToText(const FormObject& form, const CodePage& cp);

// A string is stored 8-bit in `cp` when every character fits, else as a wide
// string. Throws FormTextError.
FormObject FormFromText(std::string_view text, const CodePage& cp);

// A definition file read the way the designer reads it: the stream is taken
// through its text notation and back, so a stream that does not survive
// that is refused as well. Throws FormStreamError.
FormObject LoadFormDefinition(std::string_view fileBytes, const CodePage& cp);

}  // namespace qm

#endif
