/*
 * Turns an HTML page into plain text plus bold and link spans, the page title, and a requested
 * meta refresh, all returned as one HtmlText. Converter scans the input once. A '<' goes to
 * Markup, which skips comments, drops the bodies of script, style and title (keeping the title's
 * text), and passes any other tag to Apply to adjust the output. A '&' goes through ReadEntity,
 * and every other character goes through Character, which turns blanks into one pending space
 * except inside pre. The members pendingSpace_, pre_, bold_/boldStart_ and link_ hold the state
 * carried between these steps. Run finishes by closing any open bold or link, trimming trailing
 * empty lines and clamping the spans to the final text.
 */
#include "dialogs/html_text.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "text/text.h"

namespace qm {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

struct Entity {
  std::string_view name;
  char value;
};

// Each named reference maps to one 8-bit character; a name missing from this table is not decoded,
// and its '&' stays literal.
constexpr Entity kEntities[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},    {"nbsp", '\xA0'},  {"copy", '\xA9'},   {"reg", '\xAE'},
    {"trade", '\x99'}, {"euro", '\x80'},  {"hellip", '\x85'}, {"mdash", '\x97'},
    {"ndash", '\x96'}, {"laquo", '\xAB'}, {"raquo", '\xBB'},  {"bull", '\x95'},
};

// A character reference at `at` ("&amp;", "&#169;", "&#xA9;"): its
// character and the length it takes; nothing when it is none.
std::optional<std::pair<char, size_t>> ReadEntity(std::string_view html, size_t at) {
  const size_t end = html.find(';', at);
  // The ';' must lie within 10 characters of the '&', so "&amp" without a nearby ';' is left as
  // text.
  if (end == std::string_view::npos || end - at > 10) return std::nullopt;
  const std::string_view name = html.substr(at + 1, end - at - 1);
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits(name.substr(hex ? 2 : 1));
    if (digits.empty()) return std::nullopt;
    unsigned long code = 0;
    for (char c : digits) {
      const int digit = DigitValue(c, hex ? 16 : 10);
      if (digit < 0) return std::nullopt;
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
      // Checking inside the loop rejects long digit strings before they can overflow; a code above
      // 0x10FFFF is not a reference.
      if (code > 0x10FFFF) return std::nullopt;
    }
    // Characters outside the 8-bit range have no place in the text.
    return std::pair{code > 0 && code < 256 ? static_cast<char>(code) : '?', end - at + 1};
  }
  for (const Entity& entity : kEntities) {
    if (entity.name == name) return std::pair{entity.value, end - at + 1};
  }
  return std::nullopt;
}

// The value of an attribute of a tag's text, quoted or not; empty when the
// tag has none.
std::string Attribute(std::string_view body, std::string_view name, const CodePage& cp) {
  // Each occurrence is tried in turn. A preceding blank is required, so neither "data-href" nor
  // the tag name at index 0 matches.
  for (size_t at = FindText(body, name, cp); at != std::string_view::npos;
       at = FindText(body, name, cp, at + 1)) {
    // A whole attribute name: after a blank, before '=' (blanks allowed).
    if (at == 0 || !IsSpace(body[at - 1])) continue;
    size_t i = at + name.size();
    while (i < body.size() && IsSpace(body[i])) ++i;
    // A name followed by anything other than '=', such as "hreflang", is skipped.
    if (i >= body.size() || body[i] != '=') continue;
    ++i;
    while (i < body.size() && IsSpace(body[i])) ++i;
    if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
      // A quote that is never closed takes the value to the end of the tag text.
      const size_t close = body.find(body[i], i + 1);
      return std::string(body.substr(
          i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
    }
    size_t end = i;
    while (end < body.size() && !IsSpace(body[end]) && body[end] != '>') ++end;
    return std::string(body.substr(i, end - i));
  }
  return "";
}

// One tag: its lower-case name (with a leading "/" when it closes) and the
// attributes the viewer uses.
struct Tag {
  std::string name;
  std::string href;
  std::string httpEquiv;
  std::string content;
};

Tag ParseTag(std::string_view body, const CodePage& cp) {
  Tag tag;
  size_t i = 0;
  while (i < body.size() && !IsSpace(body[i]) && body[i] != '/') ++i;
  if (i == 0 && !body.empty() && body[0] == '/') {
    i = 1;
    while (i < body.size() && !IsSpace(body[i])) ++i;
  }
  tag.name = LowerCase(body.substr(0, i), cp);
  // href is read for every tag, but only "a" uses it.
  tag.href = Attribute(body, "href", cp);
  if (tag.name == "meta") {
    tag.httpEquiv = Attribute(body, "http-equiv", cp);
    tag.content = Attribute(body, "content", cp);
  }
  return tag;
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

class Converter {
 public:
  explicit Converter(const CodePage& cp) : cp_(cp) {}

  HtmlText Run(std::string_view html) {
    size_t i = 0;
    while (i < html.size()) {
      const char c = html[i];
      if (c == '<') {
        i = Markup(html, i);
      } else if (c == '&') {
        auto entity = ReadEntity(html, i);
        // A '&' that starts no valid reference is written as itself, and scanning resumes right
        // after it.
        Character(entity ? entity->first : '&');
        i += entity ? entity->second : 1;
      } else {
        Character(c);
        ++i;
      }
    }
    // A link or bold text the page never closes ends with it.
    CloseLink();
    // Setting the depth to 1 lets a single CloseBold emit the span, however deeply the bold was
    // nested.
    if (bold_ > 0) {
      bold_ = 1;
      CloseBold();
    }
    EndLine();
    // Trailing empty lines say nothing.
    while (out_.text.size() >= 2 && out_.text.ends_with("\n\n")) out_.text.pop_back();
    for (HtmlSpan& span : out_.spans) {
      // Spans that reach past the trimmed text are shortened; those that start beyond it get
      // length 0 and are removed below.
      if (span.start + span.length > out_.text.size()) {
        span.length = span.start < out_.text.size() ? out_.text.size() - span.start : 0;
      }
    }
    std::erase_if(out_.spans, [](const HtmlSpan& span) { return span.length == 0; });
    return std::move(out_);
  }

 private:
  // A tag, comment or declaration at `at`; returns where the text goes on.
  size_t Markup(std::string_view html, size_t at) {
    if (html.substr(at, 4) == "<!--") {
      const size_t end = html.find("-->", at + 4);
      // An unterminated comment or tag swallows the rest of the input.
      return end == std::string_view::npos ? html.size() : end + 3;
    }
    const size_t end = html.find('>', at);
    if (end == std::string_view::npos) return html.size();
    const Tag tag = ParseTag(html.substr(at + 1, end - at - 1), cp_);
    size_t next = end + 1;
    // The contents of these elements never reach the text; the title is kept collapsed and
    // trimmed.
    if (OneOf(tag.name, {"script", "style", "title"})) {
      const std::string close = "</" + tag.name;
      const size_t stop = FindText(html, close, cp_, next);
      const std::string_view inner =
          html.substr(next, stop == std::string_view::npos ? std::string_view::npos : stop - next);
      if (tag.name == "title") out_.title = Trim(Collapse(inner));
      if (stop == std::string_view::npos) return html.size();
      const size_t closeEnd = html.find('>', stop);
      return closeEnd == std::string_view::npos ? html.size() : closeEnd + 1;
    }
    Apply(tag);
    return next;
  }

  // Runs of blanks become one space, and leading blanks are dropped: "\n  A\tB " gives "A B ".
  static std::string Collapse(std::string_view text) {
    std::string out;
    for (char c : text) {
      if (IsSpace(c)) {
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else {
        out += c;
      }
    }
    return out;
  }

  void Apply(const Tag& tag) {
    const std::string& name = tag.name;
    if (name == "br") {
      NewLine();
    } else if (OneOf(name, {"p", "/p", "div", "/div", "table", "/table", "tr", "/tr", "ul", "/ul",
                            "ol", "/ol", "blockquote", "/blockquote", "hr"})) {
      Paragraph();
    } else if (name == "li") {
      // A list item starts on its own line with "- ", dropping any pending space.
      EndLine();
      out_.text += "- ";
      pendingSpace_ = false;
    } else if (name == "pre") {
      Paragraph();
      // Nested pre tags are counted, so an inner "/pre" does not end preformatted text.
      ++pre_;
    } else if (name == "/pre") {
      if (pre_ > 0) --pre_;
      Paragraph();
    } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
      // A heading is a paragraph in bold. On close, the bold ends before the paragraph break, so
      // the span holds no newlines.
      Paragraph();
      OpenBold();
    } else if (name.size() == 3 && name[0] == '/' && name[1] == 'h' && name[2] >= '1' &&
               name[2] <= '6') {
      CloseBold();
      Paragraph();
    } else if (name == "b" || name == "strong") {
      OpenBold();
    } else if (name == "/b" || name == "/strong") {
      CloseBold();
    } else if (name == "a" && !tag.href.empty()) {
      // A new anchor closes the open one, so links never nest. The pending space is written before
      // the start is recorded, which keeps it outside the span.
      CloseLink();
      FlushSpace();
      link_ = HtmlSpan{out_.text.size(), 0, tag.href};
    } else if (name == "/a") {
      CloseLink();
    } else if (name == "meta" && SameText(tag.httpEquiv, "refresh", cp_)) {
      Refresh(tag.content);
    } else if (name == "td" || name == "th") {
      // Cells on the same line are separated by one blank; a cell at a line start gets none.
      pendingSpace_ = !AtLineStart();
    }
  }

  // "5; URL=next.htm": the seconds, then the page.
  void Refresh(std::string_view content) {
    size_t i = 0;
    int seconds = 0;
    while (i < content.size() && std::isdigit(static_cast<unsigned char>(content[i]))) {
      // Capping at 86400 on each digit prevents overflow. "5; URL=next.htm" gives 5 and
      // "next.htm"; content with no leading digits records nothing, not even the URL.
      seconds = std::min(seconds * 10 + (content[i++] - '0'), 86400);
    }
    if (i == 0) return;
    out_.refreshSeconds = seconds;
    const size_t url = FindText(content, "url=", cp_);
    if (url == std::string_view::npos) return;
    std::string target = Trim(content.substr(url + 4));
    // A target that starts with a quote loses one character at each end.
    if (target.size() >= 2 && (target.front() == '\'' || target.front() == '"')) {
      target = target.substr(1, target.size() - 2);
    }
    out_.refreshUrl = target;
  }

  bool AtLineStart() const { return out_.text.empty() || out_.text.back() == '\n'; }

  void FlushSpace() {
    // The pending space is written only before visible text and never at a line start, so lines
    // neither begin nor end with it.
    if (pendingSpace_ && !AtLineStart()) out_.text += ' ';
    pendingSpace_ = false;
  }

  void Character(char c) {
    if (pre_ > 0) {
      // Inside pre every character is kept except '\r', so "\r\n" becomes "\n".
      if (c == '\r') return;
      out_.text += c;
      return;
    }
    if (IsSpace(c)) {
      pendingSpace_ = true;
      return;
    }
    FlushSpace();
    // The byte that the table gives for nbsp is written as a plain space.
    out_.text += c == '\xA0' ? ' ' : c;
  }

  void NewLine() {
    out_.text += '\n';
    pendingSpace_ = false;
  }

  void EndLine() {
    if (!AtLineStart()) NewLine();
    pendingSpace_ = false;
  }

  // A paragraph ends its line and leaves one empty line before the next.
  void Paragraph() {
    EndLine();
    // Repeated breaks still leave only one empty line: "a<p><p>b" gives "a\n\nb". Nothing is added
    // at the start of the text.
    if (!out_.text.empty() && !out_.text.ends_with("\n\n")) NewLine();
  }

  void OpenBold() {
    // Only the outermost opening records where the bold starts.
    if (bold_++ == 0) {
      FlushSpace();
      boldStart_ = out_.text.size();
    }
  }

  void CloseBold() {
    // Extra closes are ignored, and only the outermost close emits a span; bold with no text emits
    // none.
    if (bold_ == 0 || --bold_ > 0) return;
    if (out_.text.size() > boldStart_) {
      out_.spans.push_back({boldStart_, out_.text.size() - boldStart_, ""});
    }
  }

  void CloseLink() {
    if (!link_) return;
    link_->length = out_.text.size() - link_->start;
    // An anchor that encloses no text leaves no span.
    if (link_->length > 0) out_.spans.push_back(*link_);
    link_.reset();
  }

  HtmlText out_;
  bool pendingSpace_ = false;
  // The depth of nested pre elements; above 0, blanks are copied as they are.
  int pre_ = 0;
  // The depth of open bold or heading tags.
  int bold_ = 0;
  size_t boldStart_ = 0;
  // The anchor open at the moment, with its start and href; its length is set when it closes.
  std::optional<HtmlSpan> link_;
  const CodePage& cp_;
};

}  // namespace

// A fresh Converter for each call means no state carries over between pages.
HtmlText HtmlToText(std::string_view html, const CodePage& cp) { return Converter(cp).Run(html); }

}  // namespace qm
