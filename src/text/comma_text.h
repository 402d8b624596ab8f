// Comma text: a list of entries in one line, as the variable snapshot, the
// native operation data and several engine lists are exchanged.
#ifndef QUILLMARK_TEXT_COMMA_TEXT_H
#define QUILLMARK_TEXT_COMMA_TEXT_H

#include <string>
#include <string_view>

#include "text/string_list.h"

namespace qm {

// Entries joined by commas; an entry holding a character up to code 32, a
// comma or a double quote is quoted with its quotes doubled. A list that is
// one empty entry is written as two double quotes.
std::string ToCommaText(const StringList& entries);

// Splits at commas outside quotes, unquotes quoted entries and skips blanks
// and control characters around entries. Inside an unquoted entry a blank
// ends the entry like a comma does; a comma as the very last character adds
// one empty entry.
StringList FromCommaText(std::string_view text);

}  // namespace qm

#endif
