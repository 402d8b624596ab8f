// A page of HTML as the plain text a simple viewer shows: the title, the
// text with its paragraphs, and the spans that are links or bold. Scripts,
// styles and unknown tags are left out; it is no layout engine, only enough
// to read a read-me page and follow its links.
#ifndef QUILLMARK_DIALOGS_HTML_TEXT_H
#define QUILLMARK_DIALOGS_HTML_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page.h"

namespace qm {

struct HtmlSpan {
  size_t start = 0;  // in characters of `text`
  size_t length = 0;
  std::string link;  // the target of a link; empty for a bold span
  bool operator==(const HtmlSpan&) const = default;
};

struct HtmlText {
  std::string title;
  std::string text;  // lines end with "\n"
  std::vector<HtmlSpan> spans;
  // A page that asks to be replaced after a while (a refresh meta tag):
  // the seconds (-1 for none) and the page that follows.
  int refreshSeconds = -1;
  std::string refreshUrl;
};

// The page's bytes in the engine's 8-bit code page `cp`, which folds the
// case of tag and attribute names.
HtmlText HtmlToText(std::string_view html, const CodePage& cp);

}  // namespace qm

#endif
