/*
 * Forwards each change request of the sandbox services to the wrapped service only after the
 * shared ChangeFaults object admits it, naming the request and the object it touches. Opening for
 * writing, deleting, copying, moving and saving shell links use AdmitFileChange. The other changes
 * use Admit. A refusal goes back to the engine as the Outcome the check produced, and the inner
 * service is not called. Registry objects are named by RegistryObject as root\key or
 * root\key|value.
 */
#include "sandbox/gated_services.h"

#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

// Names a registry object for ChangeFaults as the root's name, a backslash and the key, plus '|'
// and the value name when one is given. With root name R, key Software\App and name Ver the text
// is R\Software\App|Ver. With no name it is just R\Software\App.
std::string RegistryObject(RootKey root, const std::string& key, const std::string& name = "") {
  std::string object = std::string(RootKeyName(root)) + "\\" + key;
  return name.empty() ? object : object + "|" + name;
}

}  // namespace

Outcome GatedFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  // The refused Outcome goes back unchanged, so the engine sees the injected error in place of the
  // real call's answer.
  if (Outcome admitted = faults_.Admit("SetAttributes", path); !admitted) return admitted;
  return inner_.SetAttributes(path, attributes);
}

Outcome GatedFileSystem::SetTimes(const std::string& path, FileTime creation, FileTime access,
                                  FileTime write) {
  if (Outcome admitted = faults_.Admit("SetTimes", path); !admitted) return admitted;
  return inner_.SetTimes(path, creation, access, write);
}

Outcome GatedFileSystem::SetCompression(const std::string& path, bool compressed) {
  if (Outcome admitted = faults_.Admit("SetCompression", path); !admitted) return admitted;
  return inner_.SetCompression(path, compressed);
}

std::unique_ptr<File> GatedFileSystem::Open(const std::string& path, OpenMode mode) {
  // Only opens that are not for reading are checked. A refusal becomes nullptr, the same answer as
  // a failed open, so the reason the check gave is not passed on.
  if (mode != OpenMode::kRead && !faults_.AdmitFileChange("Open", path)) return nullptr;
  return inner_.Open(path, mode);
}

Outcome GatedFileSystem::DeleteFile(const std::string& path) {
  if (Outcome admitted = faults_.AdmitFileChange("DeleteFile", path); !admitted) return admitted;
  return inner_.DeleteFile(path);
}

Outcome GatedFileSystem::CopyFile(const std::string& from, const std::string& to,
                                  bool failIfExists) {
  // Checked against the destination, which is the file that changes. CopyFileReporting below uses
  // the same request name "CopyFile".
  if (Outcome admitted = faults_.AdmitFileChange("CopyFile", to); !admitted) return admitted;
  return inner_.CopyFile(from, to, failIfExists);
}

Outcome GatedFileSystem::MoveFile(const std::string& from, const std::string& to) {
  if (Outcome admitted = faults_.AdmitFileChange("MoveFile", to); !admitted) return admitted;
  Outcome moved = inner_.MoveFile(from, to);
  // faults_ hears of the move only after the inner move succeeded, so a refused or failed move
  // tells it nothing.
  if (moved) faults_.FileMoved(from, to);
  return moved;
}

Outcome GatedFileSystem::CopyFileReporting(const std::string& from, const std::string& to,
                                           const CopyProgress& progress) {
  if (Outcome admitted = faults_.AdmitFileChange("CopyFile", to); !admitted) return admitted;
  return inner_.CopyFileReporting(from, to, progress);
}

Outcome GatedFileSystem::MoveAtRestart(const std::string& from, const std::string& to) {
  // Keyed on the source path, unlike MoveFile, which is keyed on the destination.
  if (Outcome admitted = faults_.Admit("MoveAtRestart", from); !admitted) return admitted;
  return inner_.MoveAtRestart(from, to);
}

Outcome GatedFileSystem::CreateDirectory(const std::string& path) {
  if (Outcome admitted = faults_.Admit("CreateDirectory", path); !admitted) return admitted;
  return inner_.CreateDirectory(path);
}

Outcome GatedFileSystem::RemoveDirectory(const std::string& path) {
  if (Outcome admitted = faults_.Admit("RemoveDirectory", path); !admitted) return admitted;
  return inner_.RemoveDirectory(path);
}

std::optional<std::string> GatedFileSystem::CreateTempFile(const std::string& folder,
                                                          const std::string& prefix) {
  // A refusal becomes nullopt, as a failed creation would. The check names the folder, not the
  // file that would be made.
  if (!faults_.Admit("CreateTempFile", folder)) return std::nullopt;
  return inner_.CreateTempFile(folder, prefix);
}

Outcome GatedRegistry::CreateKey(RootKey root, const std::string& key, RegistryView view) {
  // Key changes are checked without a value name; SetValue and DeleteValue below add it.
  if (Outcome admitted = faults_.Admit("CreateKey", RegistryObject(root, key)); !admitted) {
    return admitted;
  }
  return inner_.CreateKey(root, key, view);
}

Outcome GatedRegistry::DeleteKey(RootKey root, const std::string& key, RegistryView view,
                                 bool recursive) {
  if (Outcome admitted = faults_.Admit("DeleteKey", RegistryObject(root, key)); !admitted) {
    return admitted;
  }
  return inner_.DeleteKey(root, key, view, recursive);
}

Outcome GatedRegistry::SetValue(RootKey root, const std::string& key, const std::string& name,
                                const RegistryValue& value, RegistryView view) {
  if (Outcome admitted = faults_.Admit("SetValue", RegistryObject(root, key, name)); !admitted) {
    return admitted;
  }
  return inner_.SetValue(root, key, name, value, view);
}

Outcome GatedRegistry::DeleteValue(RootKey root, const std::string& key, const std::string& name,
                                   RegistryView view) {
  if (Outcome admitted = faults_.Admit("DeleteValue", RegistryObject(root, key, name));
      !admitted) {
    return admitted;
  }
  return inner_.DeleteValue(root, key, name, view);
}

Outcome GatedServiceManager::Create(const ServiceDefinition& service) {
  // The whole creation is one check, keyed on the service name alone.
  if (Outcome admitted = faults_.Admit("CreateService", service.name); !admitted) return admitted;
  return inner_.Create(service);
}

Outcome GatedServiceManager::Delete(const std::string& name) {
  if (Outcome admitted = faults_.Admit("DeleteService", name); !admitted) return admitted;
  return inner_.Delete(name);
}

Outcome GatedServiceManager::Start(const std::string& name,
                                   const std::vector<std::string>& arguments) {
  if (Outcome admitted = faults_.Admit("StartService", name); !admitted) return admitted;
  return inner_.Start(name, arguments);
}

Outcome GatedServiceManager::Stop(const std::string& name) {
  if (Outcome admitted = faults_.Admit("StopService", name); !admitted) return admitted;
  return inner_.Stop(name);
}

Outcome GatedIniFiles::WriteString(const std::string& file, const std::string& section,
                                   const std::string& key, const std::string& value) {
  // INI changes are keyed on the file alone; the section and key are not part of the checked name.
  if (Outcome admitted = faults_.Admit("WriteProfileString", file); !admitted) return admitted;
  return inner_.WriteString(file, section, key, value);
}

Outcome GatedIniFiles::DeleteKey(const std::string& file, const std::string& section,
                                 const std::string& key) {
  if (Outcome admitted = faults_.Admit("DeleteProfileKey", file); !admitted) return admitted;
  return inner_.DeleteKey(file, section, key);
}

Outcome GatedIniFiles::DeleteSection(const std::string& file, const std::string& section) {
  if (Outcome admitted = faults_.Admit("DeleteProfileSection", file); !admitted) return admitted;
  return inner_.DeleteSection(file, section);
}

Outcome GatedShellLinks::Save(const std::string& path, const ShellLink& link) {
  // Saving a link writes a file, so it goes through AdmitFileChange on the link's path.
  if (Outcome admitted = faults_.AdmitFileChange("SaveShellLink", path); !admitted) {
    return admitted;
  }
  return inner_.Save(path, link);
}

Outcome GatedOdbcInstaller::ConfigureDataSource(OdbcRequest request, const std::string& driver,
                                                const std::vector<std::string>& attributes) {
  // The checked name is the driver plus the first attribute, if any. Driver "D" with attributes
  // {"a", "b"} gives "D, a"; with no attributes it is just "D".
  const std::string object = driver + (attributes.empty() ? "" : ", " + attributes.front());
  if (Outcome admitted = faults_.Admit("ConfigureDataSource", object); !admitted) return admitted;
  return inner_.ConfigureDataSource(request, driver, attributes);
}

Outcome GatedAssemblyCache::Install(const std::string& path, const std::string& displayName,
                                    bool refresh) {
  // Checked by display name; the path of the assembly file is not part of the name.
  if (Outcome admitted = faults_.Admit("InstallAssembly", displayName); !admitted) return admitted;
  return inner_.Install(path, displayName, refresh);
}

Outcome GatedAssemblyCache::Uninstall(const std::string& displayName) {
  if (Outcome admitted = faults_.Admit("UninstallAssembly", displayName); !admitted) {
    return admitted;
  }
  return inner_.Uninstall(displayName);
}

}  // namespace qm::platform::sandbox
