/*
 * Checks that HtmlToText, given the Windows-1252 code page, turns HTML into plain text. The table
 * cases show how whitespace collapses, how blocks and breaks become blank lines or newlines, and
 * that hidden elements and comments drop out. They also show that entities are decoded while
 * unknown or out-of-range ones stay as written, and that pre keeps its layout. The other tests
 * read the title, the link and bold spans, and a refresh meta tag from the same result.
 */
#include "dialogs/html_text.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// One table row: the input markup and the exact text expected back, which ends in a newline unless
// the input is empty.
struct HtmlCase {
  const char* html;
  const char* text;
};

TEST(HtmlText, TextOfAPage) {
  const HtmlCase cases[] = {
      {"plain   text\nacross lines", "plain text across lines\n"},
      {"<p>one</p><p>two</p>", "one\n\ntwo\n"},
      {"a<br>b<BR/>c", "a\nb\nc\n"},
      {"<ul><li>first<li>second</ul>", "- first\n- second\n"},
      {"<head><title>T</title><style>p{}</style></head><body>x<script>y()</script></body>", "x\n"},
      {"&lt;tag&gt; &amp; &quot;q&quot; &#65;&#x42; &copy; &bogus; &#999999999;",
       "<tag> & \"q\" AB \xA9 &bogus; &#999999999;\n"},
      {"<!-- hidden -->shown", "shown\n"},
      {"<pre>  kept\n  as is</pre>after", "  kept\n  as is\n\nafter\n"},
      {"<h1>Head</h1>body", "Head\n\nbody\n"},
      {"unclosed <b", "unclosed\n"},
      {"", ""},
  };
  // Streaming the input into the failure message shows which row failed.
  for (const HtmlCase& c : cases)
    EXPECT_EQ(HtmlToText(c.html, CodePage::Windows1252()).text, c.text) << c.html;
}

TEST(HtmlText, TitleLinksAndBoldSpans) {
  const HtmlText page = HtmlToText(
      "<html><head><title> Read\nme </title></head><body>"
      "See <a href=\"setup2.exe /quiet\">the tool</a> or <A HREF='http://example.test/x'>site</A>."
      "<p><b>Bold</b> <strong>also <a href=mailto:a@b.test>mail</a></strong></p>"
      "<a href=\"never-closed\">tail",
      CodePage::Windows1252());
  // The title's newline and padding collapse to single inner spaces and are trimmed.
  EXPECT_EQ(page.title, "Read me");
  EXPECT_EQ(page.text, "See the tool or site.\n\nBold also mail\n\ntail\n");
  // Offsets index into text: "See " puts the first link at 4 with length 8. The second link is at
  // 4+8+4=16. Bold starts at 23, after "site.\n\n". Spans come in closing order, so the inner mail
  // link at 33 precedes its strong span at 28. An unclosed anchor runs to the end at 39. An empty
  // target marks bold.
  const std::vector<HtmlSpan> expected = {
      {4, 8, "setup2.exe /quiet"},
      {16, 4, "http://example.test/x"},
      {23, 4, ""},
      {33, 4, "mailto:a@b.test"},
      {28, 9, ""},
      {39, 4, "never-closed"},
  };
  EXPECT_EQ(page.spans, expected);
  for (const HtmlSpan& span : page.spans) {
    // Every span must lie wholly inside the text.
    EXPECT_LE(span.start + span.length, page.text.size());
  }
}

TEST(HtmlText, ARefreshMetaTagNamesTheNextPage) {
  const HtmlText page =
      HtmlToText("<head><META HTTP-EQUIV=\"Refresh\" CONTENT=\"5; URL=page%202.htm\"></head>wait",
                 CodePage::Windows1252());
  EXPECT_EQ(page.refreshSeconds, 5);
  EXPECT_EQ(page.refreshUrl, "page%202.htm");
  EXPECT_EQ(page.text, "wait\n");
  // Content without a leading number yields no refresh, marked by -1.
  EXPECT_EQ(
      HtmlToText("<meta http-equiv='refresh' content='x'>", CodePage::Windows1252()).refreshSeconds,
      -1);
  // Only http-equiv counts; a name attribute of refresh is ignored.
  EXPECT_EQ(
      HtmlToText("<meta name='refresh' content='3;url=a'>", CodePage::Windows1252()).refreshSeconds,
      -1);
}

}  // namespace
}  // namespace qm
