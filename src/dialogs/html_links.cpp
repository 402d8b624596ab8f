/*
 * Decides which links clicked on a dialog's HTML viewer the engine acts on itself, and carries out
 * a page's meta refresh. HandleHotSpot sorts a URL by where its first colon falls and by the
 * scheme text it contains. File links are split into file and parameters, resolved against the
 * page shown, and then played or started by their extension; mail and http addresses go to the
 * shell. ScheduleMetaRefresh records the shown page, the target and the viewer in the form's
 * DialogState and starts its meta timer. MetaRefreshTick later reads that record back and swaps
 * the page only if the viewer has not moved on.
 */
#include "dialogs/html_links.h"

#include <algorithm>

#include "dialogs/dialog_pool.h"
#include "script/engine.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

constexpr size_t kLinkLimit = 255;

// file:///C:/x and file://x name files; the viewer reads them as paths.
std::string WithoutFileScheme(std::string_view path, const CodePage& cp) {
  for (std::string_view scheme : {"file:///", "file://"}) {
    if (StartsWithText(path, scheme, cp)) return std::string(path.substr(scheme.size()));
  }
  return std::string(path);
}

// The viewer resolves a link against the page it shows.
std::string ResolveAgainstPage(Engine& engine, const Component& viewer, std::string_view file) {
  // Slashes become backslashes before the root test, so "sub/page.htm" is checked as
  // "sub\page.htm".
  std::string path = ReplaceAll(WithoutFileScheme(file, engine.Codes()), "/", "\\");
  // A path with any root that ParseRoot recognises is returned unchanged; only relative paths are
  // joined to a base.
  if (ParseRoot(path).kind != PathRoot::Kind::kNone) return path;
  const std::string page = viewer.state.document;
  // With no page shown yet, links resolve against the support folder; otherwise against the folder
  // of the shown page's file.
  const std::string base = page.empty() ? engine.dialogs.SupportFolder() : ExtractFilePath(page);
  return JoinPath(base, path);
}

// A program's path in quotes when it holds a blank, so that the system
// cannot take a shorter path for the program.
std::string QuotedProgram(const std::string& path) {
  // "C:\Program Files\x.exe" comes back quoted; a path without a blank comes back unchanged.
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

}  // namespace

LinkTarget SplitLink(std::string_view url) {
  // The separator itself is dropped: "setup.exe /s?x" gives "setup.exe" and "/s?x", while
  // "a.exe?b" gives "a.exe" and "b".
  size_t cut = url.find(' ');
  if (cut == std::string_view::npos) cut = url.find('?');
  if (cut == std::string_view::npos) return {std::string(url), ""};
  return {std::string(url.substr(0, cut)), std::string(url.substr(cut + 1))};
}

bool HandleHotSpot(Engine& engine, DialogForm&, Component& viewer, const std::string& url) {
  platform::DialogWindows& ui = engine.Machine().DialogWindows();
  // A colon at index 0 or 1 counts as no scheme, so "C:\x.wav" is handled as a file path.
  const size_t colon = url.find(':');
  // No scheme (or a drive letter before the colon), or a file address.
  if (colon == std::string::npos || colon < 2 ||
      FindText(url, "FILE:", engine.Codes()) != std::string::npos) {
    // Only the first kLinkLimit characters of the link are split and resolved.
    const LinkTarget link = SplitLink(std::string_view(url).substr(0, kLinkLimit));
    const std::string file = ResolveAgainstPage(engine, viewer, link.file);
    // Upper-casing the extension lets ".wav" and ".Wav" take the same branch.
    const std::string ext = UpperCase(ExtractFileExt(file), engine.Codes());
    if (ext == ".WAV") {
      ui.PlaySound(file);
      return true;
    }
    if (ext == ".EXE") {
      ui.StartProgram(QuotedProgram(file) + " " + link.parameters);
      return true;
    }
    // Other file types return false, and the viewer follows the link itself.
    return false;
  }
  // "HTTPS:" does not contain "HTTP:": secure addresses stay with the viewer.
  if (FindText(url, "MAILTO:", engine.Codes()) != std::string::npos ||
      FindText(url, "HTTP:", engine.Codes()) != std::string::npos) {
    // The whole URL, query included, is handed to the shell.
    ui.OpenWithShell(url);
    return true;
  }
  return false;
}

std::string DecodeRefreshTarget(std::string_view url, const CodePage& cp) {
  std::string decoded;
  decoded.reserve(url.size());
  size_t i = 0;
  bool decoding = true;
  while (i < url.size()) {
    // The i > 0 test keeps a '%' at the very start as a literal. A '%' without two hex digits
    // after it ends decoding for the rest of the string: "a%20b%zz%41" gives "a b%zz%41".
    if (decoding && i > 0 && url[i] == '%') {
      if (auto byte = i + 2 < url.size() ? HexByte(url[i + 1], url[i + 2]) : std::nullopt) {
        decoded += static_cast<char>(*byte);
        i += 3;
        continue;
      }
      decoding = false;
    }
    decoded += url[i++];
  }
  // The scheme removal and the separator replacements happen only when a '/' is present; "a|b"
  // keeps its "|".
  if (decoded.find('/') != std::string::npos) {
    decoded = WithoutFileScheme(decoded, cp);
    decoded = ReplaceAll(ReplaceAll(decoded, "|", ":"), "/", "\\");
  }
  return decoded;
}

void ScheduleMetaRefresh(Engine& engine, DialogForm& form, Component& viewer, int seconds,
                         const std::string& url) {
  // The decoded name is appended directly to the support folder string.
  const std::string target =
      engine.dialogs.SupportFolder() + DecodeRefreshTarget(url, engine.Codes());
  // When the target is missing, nothing is recorded and no timer starts, so the page stays as it
  // is.
  if (!platform::FileExists(engine.FileSystem(), target)) return;
  DialogState& d = form.dialog;
  d.metaRefreshPage = viewer.state.document;
  d.metaRefreshTarget = target;
  d.metaRefreshViewer = &viewer;
  // Negative delays become 0; 5 seconds gives 5000 ms.
  d.metaTimer.SetInterval(static_cast<uint32_t>(std::max(seconds, 0)) * 1000);
  // The callback keeps references to engine and form, so both must outlive the running timer.
  d.metaTimer.Start(engine.Machine().MessageLoop(), [&engine, &form] { MetaRefreshTick(engine, form); });
}

void MetaRefreshTick(Engine& engine, DialogForm& form) {
  DialogState& d = form.dialog;
  // Stopping the timer first makes the refresh fire only once.
  d.metaTimer.Stop();
  Component* viewer = d.metaRefreshViewer;
  // If the viewer now shows some other document, the tick does nothing.
  if (!viewer || viewer->state.document != d.metaRefreshPage) return;
  viewer->state.document = d.metaRefreshTarget;
  viewer->state.content.clear();
  const auto page = platform::ReadWholeFile(engine.FileSystem(), d.metaRefreshTarget);
  // A file that cannot be read is treated as an empty page, which has no title, so the caption is
  // kept.
  if (auto title = PageTitle(page.value_or(""), engine.Codes())) form.SetStr("Caption", *title);
  if (d.window) d.window->Refresh();
}

std::optional<std::string> PageTitle(std::string_view html, const CodePage& cp) {
  const size_t open = FindText(html, "<title", cp);
  if (open == std::string::npos) return std::nullopt;
  // Searching for '>' after "<title" skips any attributes. For example, "<title lang=en> Setup
  // </title>" yields "Setup".
  const size_t start = html.find('>', open);
  if (start == std::string::npos) return std::nullopt;
  const size_t end = FindText(html, "</title", cp, start + 1);
  if (end == std::string::npos) return std::nullopt;
  return Trim(html.substr(start + 1, end - start - 1));
}

}  // namespace qm
