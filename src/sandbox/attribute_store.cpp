/*
 * Keeps one attribute file per host folder and reads and rewrites it whole on every call, holding
 * one mutex; no table is cached between calls. Get, Set, Remove and Move each split the host path
 * into folder and name, load that folder's table, change one name's line and write the table back.
 * A table left empty deletes the file.
 */
#include "sandbox/attribute_store.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "sandbox/host_files.h"
#include "sandbox/machine_paths.h"

namespace qm::platform::sandbox {

namespace {

using Table = std::map<std::string, StoredAttributes>;

void SplitHostPath(const std::string& hostPath, std::string* folder, std::string* name) {
  // "/a/b" gives folder "/a" and name "b"; "/b" gives "/" and "b"; "b" gives "." and "b".
  size_t slash = hostPath.rfind('/');
  *folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
  *name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string FileOf(const std::string& folder) {
  // For the root folder this gives "/" plus the file name rather than "//" plus it.
  return (folder == "/" ? "" : folder) + "/" + kAttributeFileName;
}

// Lines: "<attributes hex or -> <creation time or -> <name>"; the name is the
// rest of the line, since it may hold blanks.
Table ReadTable(const std::string& folder) {
  Table table;
  std::istringstream in(ReadHostFile(FileOf(folder)).value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string attributes, creation;
    if (!(fields >> attributes >> creation)) continue;
    // Drops the one blank after the creation field, so any further leading blanks stay part of the
    // name.
    fields.get();
    std::string name;
    std::getline(fields, name);
    // A line with only two fields has no name and is skipped.
    if (name.empty()) continue;
    StoredAttributes stored;
    // stoul and stoull throw on text that is not a number or is out of range; the catch below
    // turns that into skipping the line.
    try {
      if (attributes != "-")
        stored.attributes = static_cast<uint32_t>(std::stoul(attributes, nullptr, 16));
      if (creation != "-") stored.creation = std::stoull(creation);
    } catch (...) {
      continue;  // a damaged line loses only its own file's attributes
    }
    table[name] = stored;
  }
  return table;
}

void WriteTable(const std::string& folder, const Table& table) {
  std::string path = FileOf(folder);
  // An empty table removes the file instead of writing an empty one, so a folder with nothing
  // stored has no attribute file.
  if (table.empty()) {
    std::remove(path.c_str());
    return;
  }
  std::string text;
  for (const auto& [name, stored] : table) {
    char buf[64];
    if (stored.attributes) {
      // Eight upper-case hex digits: 0x20 is written as "00000020".
      std::snprintf(buf, sizeof buf, "%08X ", *stored.attributes);
    } else {
      std::snprintf(buf, sizeof buf, "- ");
    }
    text += buf;
    text += stored.creation ? std::to_string(*stored.creation) : "-";
    text += ' ';
    text += name;
    text += '\n';
  }
  ReplaceHostFile(path, text);
}

}  // namespace

StoredAttributes AttributeStore::Get(const std::string& hostPath) {
  std::string folder, name;
  SplitHostPath(hostPath, &folder, &name);
  std::lock_guard lock(mutex_);
  Table table = ReadTable(folder);
  auto it = table.find(name);
  return it == table.end() ? StoredAttributes{} : it->second;
}

std::map<std::string, StoredAttributes> AttributeStore::Folder(const std::string& hostFolder) {
  std::lock_guard lock(mutex_);
  return ReadTable(hostFolder);
}

void AttributeStore::Set(const std::string& hostPath, const StoredAttributes& update,
                         uint32_t keptBits) {
  std::string folder, name;
  SplitHostPath(hostPath, &folder, &name);
  std::lock_guard lock(mutex_);
  Table table = ReadTable(folder);
  StoredAttributes& stored = table[name];
  if (update.attributes) {
    // Example: stored 0x21, update 0x80, keptBits 0x01 gives (0x80 & ~0x01) | (0x21 & 0x01) =
    // 0x81. With nothing stored yet, the kept bits come out 0.
    stored.attributes =
        (*update.attributes & ~keptBits) | (stored.attributes.value_or(0) & keptBits);
  }
  if (update.creation) stored.creation = update.creation;
  WriteTable(folder, table);
}

void AttributeStore::Remove(const std::string& hostPath) {
  std::string folder, name;
  SplitHostPath(hostPath, &folder, &name);
  std::lock_guard lock(mutex_);
  Table table = ReadTable(folder);
  // The file is rewritten only when a line was actually removed.
  if (table.erase(name) > 0) WriteTable(folder, table);
}

void AttributeStore::Move(const std::string& from, const std::string& to) {
  std::string fromFolder, fromName, toFolder, toName;
  SplitHostPath(from, &fromFolder, &fromName);
  SplitHostPath(to, &toFolder, &toName);
  std::lock_guard lock(mutex_);
  // The source table is written before the target is read, so when both paths share a folder the
  // target read already lacks the old line.
  Table source = ReadTable(fromFolder);
  auto it = source.find(fromName);
  StoredAttributes moved;
  bool had = it != source.end();
  if (had) {
    moved = it->second;
    source.erase(it);
    WriteTable(fromFolder, source);
  }
  Table target = ReadTable(toFolder);
  if (had) {
    target[toName] = moved;
  } else if (target.erase(toName) == 0) {
    return;
  }
  WriteTable(toFolder, target);
}

}  // namespace qm::platform::sandbox
