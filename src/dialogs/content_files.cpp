/*
 * Fills a dialog's readme and licence controls from files in the support folder, preferring the
 * name tagged with the active language over the plain one. Each loader leaves alone any control
 * whose tag it does not serve. When no candidate exists, the loader shows a hint naming the files
 * to add. Memos take text files. Rich edits take rich text or text. HTML viewers take the dialog's
 * refresh page or an index page, and .swf players take a movie.
 */
#include "dialogs/content_files.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "dialogs/dialog_pool.h"
#include "dialogs/dialog_services.h"
#include "dialogs/dialog_text.h"
#include "script/engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

// Appended right after the list of file names, so the leading space separates it from them.
constexpr const char* kSupportFileHint = " file to your project as a support file/creative to display it here.";

// The first candidate that exists in the support folder, as a full path.
std::optional<std::string> FirstExisting(Engine& engine, std::initializer_list<std::string> names) {
  // The list order is the preference order: with language L, readme.L.txt is tried before
  // readme.txt.
  for (const std::string& name : names) {
    // The name is appended directly to the folder text, so SupportFolder must already end with a
    // separator.
    const std::string path = engine.dialogs.SupportFolder() + name;
    if (platform::FileExists(engine.FileSystem(), path)) return path;
  }
  return std::nullopt;
}

// Any tag other than the licence tag maps to readme, which is why callers check the tag first.
std::string Base(int tag) { return tag == kContentLicense ? "license" : "readme"; }

void ShowText(Engine& engine, Component& control, const std::string& path) {
  // A file that cannot be read shows as no lines rather than failing.
  control.SetLines("Lines.Strings", TextLines(platform::ReadWholeFile(engine.FileSystem(), path).value_or("")));
}

}  // namespace

void LoadMemoContent(Engine& engine, Component& memo) {
  const int tag = memo.Tag();
  if (tag != kContentReadme && tag != kContentLicense) return;
  const std::string language = ActiveLanguageName(engine);
  const std::string base = Base(tag);
  if (auto file = FirstExisting(engine, {base + "." + language + ".txt", base + ".txt"})) {
    ShowText(engine, memo, *file);
  } else {
    memo.SetLines("Lines.Strings", {"Add a " + base + "." + language + ".txt or " + base + ".txt" +
                                    kSupportFileHint});
  }
}

void LoadRichEditContent(Engine& engine, Component& richEdit) {
  const int tag = richEdit.Tag();
  if (tag != kContentReadme && tag != kContentLicense) return;
  const std::string language = ActiveLanguageName(engine);
  const std::string base = Base(tag);
  // Rich text in either form outranks plain text, so readme.rtf is chosen over readme.L.txt.
  auto file = FirstExisting(engine, {base + "." + language + ".rtf", base + ".rtf",
                                     base + "." + language + ".txt", base + ".txt"});
  // Cleared first, so that a control reloaded with text or a hint drops the rich text of an
  // earlier load.
  richEdit.state.richText.clear();
  if (!file) {
    richEdit.SetLines("Lines.Strings",
                      {"Add a " + base + "." + language + ".rtf or " + base + ".rtf, or " + base +
                       "." + language + ".txt or " + base + ".txt" + kSupportFileHint});
  } else if (SameText(ExtractFileExt(*file), ".rtf", engine.Codes())) {
    // Rich text is shown by the control itself; the lines are its plain text.
    richEdit.state.richText = platform::ReadWholeFile(engine.FileSystem(), *file).value_or("");
    richEdit.SetLines("Lines.Strings", {});
  } else {
    ShowText(engine, richEdit, *file);
  }
}

void LoadHtmlContent(Engine& engine, DialogForm& form, Component& viewer) {
  // Only the readme tag is served here; a viewer tagged for the licence is left unchanged.
  if (viewer.Tag() != kContentReadme) return;
  const std::string language = ActiveLanguageName(engine);
  std::optional<std::string> page;
  // A page from the dialog's meta refresh takes precedence over the index files and is used
  // without checking that it exists.
  if (!form.dialog.metaRefreshPage.empty()) {
    page = form.dialog.metaRefreshPage;
  } else {
    page = FirstExisting(engine, {"index." + language + ".htm", "index.htm"});
  }
  // Exactly one of document and content ends up non-empty: the page when one was chosen, otherwise
  // the hint.
  viewer.state.document = page.value_or("");
  viewer.state.content =
      page ? "" : "Add an index.htm file to your project to display it here, along with any other additional support/linked files.";
}

void LoadFlashContent(Engine& engine, Component& flash) {
  if (flash.Tag() != kContentReadme) return;
  const std::string language = ActiveLanguageName(engine);
  auto movie = FirstExisting(engine, {"movie." + language + ".swf", "movie.swf"});
  flash.state.document = movie.value_or("");
  // The player runs only when a movie was found; otherwise the caption carries the hint instead.
  flash.state.playing = movie.has_value();
  if (!movie) flash.SetStr("Caption", "Add a movie.swf file to your project to display it here.");
}

}  // namespace qm
