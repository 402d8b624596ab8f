// The native operations that write settings: "Write Registry", "Create File
// Type", "Set Environment", "Edit INI File" and "Create Shortcut", with the
// inverses of the last three.
#include "engines/install_run_state.h"
#include "engines/native_files.h"
#include "engines/native_operations.h"
#include "engines/native_registry.h"
#include "localization/engine_messages.h"
#include "script/conditions.h"
#include "script/engine.h"
#include "script/script_line.h"
#include "text/comma_text.h"
#include "text/text.h"
#include "text/win_path.h"

namespace qm {
namespace {

using platform::Outcome;
using platform::RegistryValue;
using platform::RootKey;

// The error reported for an INTEGER value that RegistryValueOf cannot make from the script's text.
// Other types that cannot be converted report kErrorInvalidParameter instead.
constexpr uint32_t kErrorInvalidStringBinding = 1700;  // a number that is none
constexpr int kMsgUnableToCreateShortcut = 117;
// The most characters ReadString returns for one INI key. The edit and its undo both read the
// current value with this limit.
constexpr size_t kIniValueLength = 266240;

// Gives item i of an operation's data, or a shared empty string when the list is shorter, so
// missing trailing items read as empty. The static keeps the returned reference valid after the
// call.
const std::string& Field(const StringList& data, size_t i) {
  static const std::string kNone;
  return i < data.size() ? data[i] : kNone;
}

// ---- Write Registry -------------------------------------------------------

ChangeResult WriteValue(NativeContext& context, RootKey root, const std::string& key,
                        const std::string& name, const std::string& text) {
  // Writes text as a string value, with root\key\name as the object text. The last RegistryWrite
  // field is false here, where ExecuteWriteRegistry takes it from data item 0.
  RegistryWrite write{root, key, name, RegistryValue::String(text), false};
  return WriteRegistryValue(context, write,
                            std::string(platform::RootKeyName(root)) + "\\" + key + "\\" + name);
}

// ---- Edit INI File --------------------------------------------------------

enum IniOperation { kIniWrite, kIniWriteNew, kIniDelete, kIniAddToList, kIniRemoveFromList };

// The list `current` without `value` (letter case ignored); nothing when it
// does not hold it, and the empty text when it was the list's only item.
std::optional<std::string> WithoutListItem(const std::string& current, const std::string& value,
                                           const CodePage& cp) {
  // A value found nowhere gives nothing at once. The forms with a trailing separator are tried
  // first, so an item takes the separator after it. In "a, b, c", removing "b" matches "b, " and
  // leaves "a, c"; removing "c" falls through to ", c" and leaves "a, b".
  if (FindText(current, value, cp) == std::string::npos) return std::nullopt;
  for (const std::string& form : {value + ", ", value + ",", ", " + value, "," + value}) {
    const size_t at = FindText(current, form, cp);
    if (at != std::string::npos) return current.substr(0, at) + current.substr(at + form.size());
  }
  if (SameText(Trim(current), value, cp)) return std::string();
  return std::nullopt;
}

Outcome WriteOrDeleteIni(platform::IniFiles& ini, const std::string& file,
                         const std::string& section, const std::string& key,
                         const std::optional<std::string>& value) {
  return value ? ini.WriteString(file, section, key, *value) : ini.DeleteKey(file, section, key);
}

// ---- Set Environment ------------------------------------------------------

struct EnvironmentKey {
  RootKey root;
  std::string key;
};

// Machine-wide variables live in the local machine's Session Manager key; a user's live in the
// current user's Environment key.
EnvironmentKey EnvironmentOf(bool system) {
  if (system) {
    return {RootKey::kLocalMachine, "System\\CurrentControlSet\\Control\\Session Manager\\Environment"};
  }
  return {RootKey::kCurrentUser, "Environment"};
}

// ---- Create Shortcut -------------------------------------------------------

int ShowCommandOf(const std::string& word) {
  // Only "1" and "2" change the window state; any other word, the empty one included, gives the
  // normal state.
  if (word == "1") return platform::kShowMaximized;
  if (word == "2") return platform::kShowMinimizedNoActive;
  return platform::kShowNormal;
}

bool Listed(const StringList& list, const std::string& path, const CodePage& cp) {
  return IndexOfText(list, path, cp) >= 0;
}

// The link's properties the run recorded for it, where the machine's
// Windows has them.
void ApplyLinkLists(NativeContext& context, const std::string& path, platform::ShellLink& link) {
  const InstallRunState& lists = context.engine.installRun;
  const CodePage& cp = context.engine.Codes();
  const platform::WindowsVersion version = context.engine.Machine().SystemInfo().Version();
  // Run as administrator is applied on every version; everything after this needs version 6.1 or
  // later.
  if (Listed(lists.runAsAdministrator, path, cp)) link.extraFlags |= platform::kLinkRunAsUser;
  if (!version.AtLeast(6, 1)) return;
  // applicationIds is a flat list of path, id pairs. The bound i + 1 < size skips an unpaired last
  // item, and a later pair for the same path wins: {"a.lnk","A","a.lnk","B"} gives "B".
  for (size_t i = 0; i + 1 < lists.applicationIds.size(); i += 2) {
    if (SameText(lists.applicationIds[i], path, cp)) link.appUserModelId = lists.applicationIds[i + 1];
  }
  if (Listed(lists.preventPinning, path, cp)) link.preventPinning = true;
  if (version.major == 6 && version.minor == 1 && Listed(lists.excludeFromNewInstall, path, cp)) {
    link.excludeFromShowInNewInstall = true;
  }
}

}  // namespace

// Data items are 0, the flag passed to RegistryWrite; 1, the root as a number; 2, the key; 3, the
// value name; 4, the value text; 5, the type word. A root number that RootOfNumber cannot read
// falls back to the local machine. Only an abort returns false; an ignored failure counts as
// success.
bool ExecuteWriteRegistry(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  auto root = RootOfNumber(Field(data, 1));
  if (!root) root = RootKey::kLocalMachine;
  const std::string& key = Field(data, 2);
  const std::string& name = Field(data, 3);
  const std::string& text = Field(data, 4);
  const std::string& type = Field(data, 5);
  const std::string object =
      std::string(platform::RootKeyName(*root)) + "\\" + key + "\\" + name + "\\" + text;
  if (!context.Report(object, 512)) return false;
  std::optional<RegistryValue> existing;
  // APPEND and PREPEND combine with the value already there, so RegistryValueOf is given it; for
  // other types existing stays empty.
  if (type == "APPEND" || type == "PREPEND") {
    existing = context.Registry().GetValue(*root, key, name, context.View());
  }
  auto value = RegistryValueOf(type, text, existing);
  if (!value) {
    // Not a value the machine could take: the error processor hears why.
    const uint32_t error =
        type == "INTEGER" ? kErrorInvalidStringBinding : platform::kErrorInvalidParameter;
    return context.Attempt(object, [&] { return Outcome(error); }) != ChangeResult::kAborted;
  }
  RegistryWrite write{*root, key, name, *value, IsTrue(Field(data, 0))};
  const ChangeResult result = WriteRegistryValue(context, write, object);
  if (result == ChangeResult::kMade) context.Trace("        < " + object + " >");
  return result != ChangeResult::kAborted;
}

// Every write sets a default value under the classes root. The ProgID gets the description,
// DefaultIcon gets "file,index" ("app.exe" with index "1" gives "app.exe,1", no index gives
// "app.exe"), each extension in item 5 gets the ProgID, and each verb in item 6 gets its command.
// An aborted write stops the rest.
bool ExecuteCreateFileType(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string& progId = Field(data, 0);
  const std::string& program = Field(data, 1);
  const std::string& description = Field(data, 2);
  const std::string& iconFile = Field(data, 3);
  const std::string& iconIndex = Field(data, 4);
  if (!context.Report(progId + ": " + description + "/" + program, 5120)) return false;
  auto write = [&](const std::string& key, const std::string& value) {
    return WriteValue(context, RootKey::kClassesRoot, key, "", value) != ChangeResult::kAborted;
  };
  if (!write(progId, description)) return false;
  if (!iconFile.empty() &&
      !write(progId + "\\DefaultIcon", iconIndex.empty() ? iconFile : iconFile + "," + iconIndex)) {
    return false;
  }
  for (const std::string& extension : FromCommaText(Field(data, 5))) {
    if (!extension.empty() && !write(extension, progId)) return false;
  }
  // Each verb is itself comma text: name, arguments, DDE command, DDE application and DDE topic. A
  // verb without a name is skipped.
  for (const std::string& verbText : FromCommaText(Field(data, 6))) {
    const StringList verb = FromCommaText(verbText);
    const std::string& name = Field(verb, 0);
    if (name.empty()) continue;
    const std::string shell = progId + "\\Shell\\" + name;
    // The program is quoted and the arguments follow one space later, so C:\P\a.exe with %1 gives
    // "C:\P\a.exe" %1.
    if (!write(shell + "\\Command", "\"" + program + "\" " + Field(verb, 1))) return false;
    // The three ddeexec keys are written only for a verb with a DDE command.
    if (Field(verb, 2).empty()) continue;
    if (!write(shell + "\\ddeexec", Field(verb, 2)) ||
        !write(shell + "\\ddeexec\\application", Field(verb, 3)) ||
        !write(shell + "\\ddeexec\\topic", Field(verb, 4))) {
      return false;
    }
  }
  context.Trace("        < " + progId + " >");
  return true;
}

// Data items are 0, the file; 1, the section; 2, the key; 3, the value; 4, the operation number,
// which is a plain write when it is no number or an unknown one. An empty current value counts as
// no key, so "write new" and "delete" treat a key set to nothing as absent.
bool ExecuteEditIniFile(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string& file = Field(data, 0);
  const std::string& section = Field(data, 1);
  const std::string& key = Field(data, 2);
  const std::string& value = Field(data, 3);
  const int operationNumber = static_cast<int>(ParseInteger(Field(data, 4)).value_or(kIniWrite));
  platform::IniFiles& ini = context.engine.Machine().IniFiles();
  const CodePage& cp = context.engine.Codes();
  const std::string current = ini.ReadString(file, section, key, "", kIniValueLength);
  const bool existed = !current.empty();

  std::optional<std::string> result = value;  // nothing: the key is deleted
  switch (operationNumber) {
    case kIniWriteNew:
      // "Write new" leaves a key that has a value alone, and "delete" has nothing to remove
      // without one. Both return before any undo is logged.
      if (existed) return true;
      break;
    case kIniDelete:
      if (!existed) return true;
      result = std::nullopt;
      break;
    case kIniAddToList:
      // The new item goes in front: "b, c" with value "a" becomes "a, b, c". Without a current
      // value the key just gets "a".
      if (existed) result = value + ", " + current;
      break;
    case kIniRemoveFromList: {
      auto reduced = WithoutListItem(current, value, cp);
      if (!reduced) return true;
      // Removing the last item deletes the key rather than writing an empty value.
      result = reduced->empty() ? std::nullopt : reduced;
      break;
    }
    default:
      break;
  }
  // The entry names the list item an addition made, or the value the key
  // had (so that the undo puts it back instead of deleting the key), and
  // whether the section and the file are new (the undo takes them away
  // again once they are empty).
  const std::string listItem = operationNumber == kIniAddToList ? value : std::string();
  // An addition to a list keeps no old value, since its undo removes the item again.
  const bool keepsOld = existed && listItem.empty();
  const bool fileNew = !platform::FileExists(context.Files(), file);
  bool sectionNew = true;
  for (const std::string& name : ini.SectionNames(file)) {
    sectionNew = sectionNew && !SameText(name, section, cp);
  }
  // UndoIniValue and UndoRemoveIniEntry read these eight fields back by the same positions. The
  // entry is logged before the attempt and withdrawn when the failure is ignored.
  context.LogUndo(NativeChange::kEditIniFile,
                  {file, section, key, listItem, keepsOld ? current : std::string(),
                   BoolText(keepsOld), BoolText(sectionNew), BoolText(fileNew)});
  const std::string object = file + ": [" + section + "] " + key + "=" + value;
  if (!context.Report(object, 10240)) return false;
  const ChangeResult made = context.Attempt(
      object, [&] { return WriteOrDeleteIni(ini, file, section, key, result); });
  if (made == ChangeResult::kIgnored) context.WithdrawUndo();
  if (made == ChangeResult::kMade) context.Trace("        < " + object + " >");
  return made != ChangeResult::kAborted;
}

// Data items are 0, the name; 1, the value; 2, the operation word ("1" sets only a missing
// variable, "2" deletes, any other word sets); 3, the combine word; 4, whether to log the undo; 5,
// machine-wide rather than the current user.
bool ExecuteSetEnvironment(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string& name = Field(data, 0);
  const std::string& operationWord = Field(data, 2);
  const std::string& combine = Field(data, 3);
  const bool logged = IsTrue(Field(data, 4));
  const EnvironmentKey where = EnvironmentOf(IsTrue(Field(data, 5)));
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  const auto old = registry.GetValue(where.root, where.key, name, view);
  if (operationWord == "1" && old) return true;

  // A REG_EXPAND_SZ variable keeps that type; anything else is written as REG_SZ.
  const bool expandable = old && old->type == platform::kRegExpandSz;
  std::string value = Field(data, 1);
  // Combine "0" puts the new text in front, "2" replaces, and any other word appends, but only
  // onto an old string value. Old "C:\a" with ";C:\b" and combine "1" gives "C:\a;C:\b".
  if (combine != "2" && old && old->IsString()) {
    value = combine == "0" ? value + old->data : old->data + value;
  }
  const uint32_t type = expandable ? platform::kRegExpandSz : platform::kRegSz;
  const bool deleting = operationWord == "2";
  // Deleting a missing variable logs nothing. The entry keeps the uncombined text so that the undo
  // can cut exactly that text out. For a replacement or a deletion it also keeps the old type and
  // bytes in hex, for UndoDeleteEnvironment to restore.
  if (logged && (!deleting || old)) {
    // What the undo needs to put a replaced or deleted value back.
    context.LogUndo(NativeChange::kSetEnvironment,
                    {HandleTextOf(where.root), where.key, name, Field(data, 1),
                     std::to_string(type), BoolText(combine == "2" || deleting),
                     BoolText(old.has_value()), old ? std::to_string(old->type) : "",
                     old ? HexOfBytes(old->data) : ""});
  }
  const std::string object = name + "=" + value;
  if (!context.Report(object, 1024)) return false;
  const ChangeResult made = context.Attempt(object, [&]() -> Outcome {
    if (deleting) {
      Outcome deleted = registry.DeleteValue(where.root, where.key, name, view);
      return deleted || deleted.Error() == platform::kErrorFileNotFound ? Outcome() : deleted;
    }
    // The key is created before the value is set, so a missing Environment key does not fail the
    // write.
    if (Outcome key = registry.CreateKey(where.root, where.key, view); !key) return key;
    return registry.SetValue(where.root, where.key, name, RegistryValue::String(value, type), view);
  });
  if (made == ChangeResult::kIgnored && logged) context.WithdrawUndo();
  // Only a change actually made is broadcast to running programs and traced; an ignored failure
  // still returns true.
  if (made != ChangeResult::kMade) return made != ChangeResult::kAborted;
  context.engine.Machine().Programs().BroadcastSettingChange("Environment");
  context.Trace("        < " + object + " >");
  return true;
}

// Data items are 0, the link name; 1, the description; 2, the folder; 3, the target; 4, the
// arguments; 5, the working folder; 6, the icon file; 7, the icon index, which becomes 0 when it
// is no number; 8, the show word.
bool ExecuteCreateShortcut(NativeContext& context, const NativeOperation& operation) {
  const StringList& data = operation.data;
  const std::string folder = Field(data, 2);
  const std::string path = CollapseBackslashes(folder + "\\" + Field(data, 0) + ".lnk");
  // A missing folder is made first. If that failure is ignored, the shortcut is skipped and the
  // operation still succeeds.
  if (!folder.empty() && !platform::DirectoryExists(context.Files(), folder)) {
    const ChangeResult made = MakeFolder(context, folder);
    if (made == ChangeResult::kAborted) return false;
    if (made == ChangeResult::kIgnored) return true;
  }
  if (!context.Report(path, 10240)) return false;
  platform::ShellLink link;
  link.description = Field(data, 1);
  link.target = Field(data, 3);
  link.arguments = Field(data, 4);
  link.workingFolder = Field(data, 5);
  link.iconFile = Field(data, 6);
  link.iconIndex = static_cast<int>(ParseInt32(Field(data, 7)).value_or(0));
  link.showCommand = ShowCommandOf(Field(data, 8));
  ApplyLinkLists(context, path, link);

  platform::FileSystem& files = context.Files();
  const bool replacing = platform::FileExists(files, path);
  std::optional<std::string> kept;
  // With logging on, an existing link is copied aside and logged as replaced, so that the undo
  // restores it. A new link, or one whose copy failed, is logged as created.
  if (context.Logging()) {
    if (replacing) {
      // The link there before comes back with the undo.
      kept = IncludeTrailingBackslash(context.state.logPrefix + ".kept") +
             std::to_string(context.state.nextBackup++) + "." + ExtractFileName(path);
      // The copy goes into the folder "<logPrefix>.kept", named by the backup counter and the file
      // name: prefix "C:\C\P", counter 3 and "App.lnk" give "C:\C\P.kept\3.App.lnk". The counter
      // rises even when the copy fails.
      if (!platform::ForceDirectories(files, ExtractFilePath(*kept)) ||
          !files.CopyFile(path, *kept, true)) {
        kept.reset();
      }
    }
    if (kept) {
      context.LogUndo(NativeChange::kReplaceFile, {path, *kept});
    } else {
      context.LogUndo(NativeChange::kCreateFile, {path});
    }
  }
  const std::string unable = context.engine.messages.Get(kMsgUnableToCreateShortcut);
  const ChangeResult made = context.AttemptWithMessage([&]() -> std::optional<std::string> {
    const Outcome saved = context.engine.Machine().ShellLinks().Save(path, link);
    if (saved) return std::nullopt;
    return unable + "\r\r" + path;
  });
  // An ignored failure withdraws only a created-file entry. A replaced-file entry stays, and
  // restores the copy of the link that is still there.
  if (made == ChangeResult::kIgnored && context.Logging() && !kept) context.WithdrawUndo();
  if (made == ChangeResult::kMade) context.Trace("        < " + path + " >");
  return made != ChangeResult::kAborted;
}

// ---- inverses -----------------------------------------------------------

Outcome UndoDeleteEnvironment(NativeContext& context, const StringList& data) {
  // Reads the entry that ExecuteSetEnvironment logged; a root handle text that cannot be read
  // gives kErrorInvalidData.
  auto root = RootOfHandleText(Field(data, 0));
  if (!root) return Outcome(platform::kErrorInvalidData);
  const std::string& key = Field(data, 1);
  const std::string& name = Field(data, 2);
  const std::string& added = Field(data, 3);
  auto type = ParseInteger(Field(data, 4));
  platform::Registry& registry = context.Registry();
  const platform::RegistryView view = context.View();
  if (IsTrue(Field(data, 5))) {
    // A replaced or deleted value: put the old one back where it is known.
    if (Field(data, 6) == "TRUE") {
      auto oldType = ParseInteger(Field(data, 7));
      auto bytes = BytesOfHex(Field(data, 8));
      if (!oldType || !bytes) return Outcome(platform::kErrorInvalidData);
      RegistryValue old;
      old.type = static_cast<uint32_t>(*oldType);
      old.data = *bytes;
      if (Outcome made = registry.CreateKey(*root, key, view); !made) return made;
      return registry.SetValue(*root, key, name, old, view);
    }
    // The variable did not exist before, so it is deleted; one already gone counts as done.
    Outcome deleted = registry.DeleteValue(*root, key, name, view);
    return deleted || deleted.Error() == platform::kErrorFileNotFound ? Outcome() : deleted;
  }
  // For a combined value, the first occurrence of the added text is cut out: "C:\a;C:\b" with
  // ";C:\b" gives "C:\a". There is nothing to undo when that text, or a string value, is gone.
  auto current = registry.GetValue(*root, key, name, view);
  if (!current || !current->IsString()) return Outcome();
  const size_t at = current->data.find(added);
  if (at == std::string::npos || added.empty()) return Outcome();
  std::string rest = current->data;
  rest.erase(at, added.size());
  // Cutting the whole value away deletes the variable. Otherwise the rest is written with the
  // logged type, or as REG_SZ when that type is no number.
  if (rest.empty()) {
    Outcome deleted = registry.DeleteValue(*root, key, name, view);
    return deleted || deleted.Error() == platform::kErrorFileNotFound ? Outcome() : deleted;
  }
  return registry.SetValue(
      *root, key, name,
      RegistryValue::String(rest, type ? static_cast<uint32_t>(*type) : platform::kRegSz), view);
}

namespace {

// An addition to a list is undone by removing the item, which deletes the key when it was the only
// item. Otherwise the entry's old value is written back when it kept one, and the key is deleted
// when it had none.
Outcome UndoIniValue(platform::IniFiles& ini, const StringList& data, const CodePage& cp) {
  const std::string& file = Field(data, 0);
  const std::string& section = Field(data, 1);
  const std::string& key = Field(data, 2);
  const std::string& listItem = Field(data, 3);
  if (!listItem.empty()) {
    const std::string current = ini.ReadString(file, section, key, "", kIniValueLength);
    auto reduced = WithoutListItem(current, listItem, cp);
    if (!reduced) return Outcome();
    return WriteOrDeleteIni(ini, file, section, key,
                            reduced->empty() ? std::nullopt : std::optional(*reduced));
  }
  if (Field(data, 5) == "TRUE") return ini.WriteString(file, section, key, Field(data, 4));
  return ini.DeleteKey(file, section, key);
}

}  // namespace

Outcome UndoRemoveIniEntry(NativeContext& context, const StringList& data) {
  platform::IniFiles& ini = context.engine.Machine().IniFiles();
  if (Outcome undone = UndoIniValue(ini, data, context.engine.Codes()); !undone) return undone;
  const std::string& file = Field(data, 0);
  const std::string& section = Field(data, 1);
  // What the change made and nothing else filled since goes again.
  if (Field(data, 6) == "TRUE" && ini.KeyNames(file, section).empty()) {
    if (Outcome removed = ini.DeleteSection(file, section); !removed) return removed;
  }
  // A new file is removed only when it has no sections left and holds nothing but whitespace.
  if (Field(data, 7) == "TRUE" && ini.SectionNames(file).empty()) {
    auto bytes = platform::ReadWholeFile(context.Files(), file);
    if (bytes && Trim(*bytes).empty()) return RemoveFile(context, file);
  }
  return Outcome();
}

}  // namespace qm
