/*
 * Answers shell-folder queries from the profile's [Folders] keys and records pin requests in the
 * journal without acting on them. FolderPath maps a CSIDL number to a key through a fixed table
 * and asks the profile for that folder. The pin methods check only that the shortcut exists on the
 * sandbox file system before they journal.
 */
#include "sandbox/sandbox_shell.h"

#include "sandbox/ini_file.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm::platform::sandbox {
namespace {

// CSIDL numbers and the [Folders] keys that hold them, as a 32-bit program
// sees them: the system and program files folders of a 64-bit machine are
// its x86 ones.
struct FolderKey {
  int csidl;
  const char* key;
};

// Several numbers share one key, so they answer the same folder: Desktop, SystemX86,
// ProgramFilesX86 and ProgramFilesCommonX86 each appear twice. No number appears twice, so the
// order of the entries changes no answer.
constexpr FolderKey kFolderKeys[] = {
    {0x00, "Desktop"},          {0x02, "Programs"},
    {0x05, "Personal"},         {0x06, "Favorites"},
    {0x07, "Startup"},          {0x08, "Recent"},
    {0x09, "SendTo"},           {0x0B, "StartMenu"},
    {0x0D, "MyMusic"},          {0x0E, "MyVideo"},
    {0x10, "Desktop"},          {0x13, "NetHood"},
    {0x14, "Fonts"},            {0x15, "Templates"},
    {0x16, "CommonStartMenu"},  {0x17, "CommonPrograms"},
    {0x18, "CommonStartup"},    {0x19, "CommonDesktop"},
    {0x1A, "AppData"},          {0x1B, "PrintHood"},
    {0x1C, "LocalAppData"},     {0x1F, "CommonFavorites"},
    {0x20, "InternetCache"},    {0x21, "Cookies"},
    {0x22, "History"},          {0x23, "CommonAppData"},
    {0x24, "Windows"},          {0x25, "SystemX86"},
    {0x26, "ProgramFilesX86"},  {0x27, "MyPictures"},
    {0x28, "Profile"},          {0x29, "SystemX86"},
    {0x2A, "ProgramFilesX86"},  {0x2B, "ProgramFilesCommonX86"},
    {0x2C, "ProgramFilesCommonX86"}, {0x2D, "CommonTemplates"},
    {0x2E, "CommonDocuments"},  {0x2F, "CommonAdminTools"},
    {0x30, "AdminTools"},       {0x35, "CommonMusic"},
    {0x36, "CommonPictures"},   {0x37, "CommonVideo"},
    {0x38, "Resources"},        {0x3B, "CDBurnArea"},
    {0x3E, "Profiles"},
};

}  // namespace

std::string SandboxShellFolders::FolderPath(int csidl) {
  for (const FolderKey& entry : kFolderKeys) {
    // The first match wins, and its profile value is passed through ExcludeTrailingBackslash
    // before it is returned.
    if (entry.csidl == csidl) return ExcludeTrailingBackslash(profile_.Folder(entry.key));
  }
  // An unlisted number gives an empty string rather than an error, so callers must treat empty as
  // "no such folder".
  return std::string();
}

bool SandboxShellFolders::PinShortcut(const std::string& linkPath, PinPlace place, bool pin) {
  // A missing link returns false and journals nothing. For an existing link the journal entry is
  // the only effect, and the link file is not touched.
  if (!FileExists(files_, linkPath)) return false;
  journal_.Record(pin ? "Shortcut.Pin" : "Shortcut.Unpin",
                  {{"path", linkPath},
                   {"place", place == PinPlace::kTaskbar ? "taskbar" : "start menu"}});
  return true;
}

// This uses the same existence check as PinShortcut. The option is journaled in decimal as given,
// with no check of its value.
bool SandboxShellFolders::SetStartPinOption(const std::string& linkPath, uint32_t option) {
  if (!FileExists(files_, linkPath)) return false;
  journal_.Record("Shortcut.PinOption", {{"path", linkPath}, {"option", std::to_string(option)}});
  return true;
}

}  // namespace qm::platform::sandbox
