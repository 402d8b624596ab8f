// The services the engine sees on the sandbox machine: each change it asks
// for passes the machine's ChangeFaults first, at the granularity of the
// engine's own request (creating a service is one change, however many
// registry values the machine writes for it), so an injected failure never
// leaves half a change behind. Reads pass straight through.
#ifndef QUILLMARK_SANDBOX_GATED_SERVICES_H
#define QUILLMARK_SANDBOX_GATED_SERVICES_H

#include <memory>
#include <string>
#include <vector>

#include "platform/assembly_cache.h"
#include "platform/file_system.h"
#include "platform/ini_files.h"
#include "platform/odbc_installer.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/shell_links.h"
#include "sandbox/change_faults.h"

namespace qm::platform::sandbox {

// Wraps a FileSystem. The members defined out of line change files, attributes, times, compression
// or folders, and they ask faults_ first. The inline members forward straight to inner_ and return
// its answers untouched.
class GatedFileSystem : public FileSystem {
 public:
  // Holds both by reference and owns neither, so inner and faults must outlive the wrapper.
  // Several wrappers can be built on one ChangeFaults.
  GatedFileSystem(FileSystem& inner, ChangeFaults& faults) : inner_(inner), faults_(faults) {}

  std::optional<uint32_t> GetAttributes(const std::string& path) override {
    return inner_.GetAttributes(path);
  }
  Outcome SetAttributes(const std::string& path, uint32_t attributes) override;
  std::optional<DirectoryEntry> Stat(const std::string& path) override { return inner_.Stat(path); }
  Outcome SetTimes(const std::string& path, FileTime creation, FileTime access,
                   FileTime write) override;
  Outcome SetCompression(const std::string& path, bool compressed) override;
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  Outcome DeleteFile(const std::string& path) override;
  Outcome CopyFile(const std::string& from, const std::string& to, bool failIfExists) override;
  // Defined out of line: the check uses the destination path, and a successful move is reported to
  // faults_.
  Outcome MoveFile(const std::string& from, const std::string& to) override;
  Outcome CopyFileReporting(const std::string& from, const std::string& to,
                            const CopyProgress& progress) override;
  Outcome MoveAtRestart(const std::string& from, const std::string& to) override;
  Outcome CreateDirectory(const std::string& path) override;
  Outcome RemoveDirectory(const std::string& path) override;
  std::vector<DirectoryEntry> List(const std::string& folder, const std::string& pattern) override {
    return inner_.List(folder, pattern);
  }
  std::vector<DirectoryEntry> SearchEntries(const std::string& folder,
                                            const std::string& pattern) override {
    return inner_.SearchEntries(folder, pattern);
  }
  std::string TempFolder() override { return inner_.TempFolder(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::string ShortPath(const std::string& path) override { return inner_.ShortPath(path); }
  std::string NativePath(const std::string& path) override { return inner_.NativePath(path); }
  // Forwarded without asking faults_, so an injected fault shows only when the change itself is
  // attempted, not here.
  Outcome MayChange(const std::string& path) override { return inner_.MayChange(path); }
  // The report is moved on to inner_, not kept here.
  void ReportFailures(FailureReport report) override { inner_.ReportFailures(std::move(report)); }
  // Forwarded without a check, like the reads.
  bool SetRedirection(bool enabled) override { return inner_.SetRedirection(enabled); }
  std::optional<FileVersionInfo> VersionInfo(const std::string& path) override {
    return inner_.VersionInfo(path);
  }
  uint32_t DriveType(const std::string& path) override { return inner_.DriveType(path); }
  std::optional<DiskSpace> SpaceOf(const std::string& folder) override {
    return inner_.SpaceOf(folder);
  }
  // Defined out of line: creating a temporary file is checked with faults_.
  std::optional<std::string> CreateTempFile(const std::string& folder,
                                            const std::string& prefix) override;

 private:
  // The wrapped file system that does the real work; every call ends here unless faults_ refuses
  // it.
  FileSystem& inner_;
  // The fault source that decides whether a change may go ahead; not owned.
  ChangeFaults& faults_;
};

// Wraps a Registry. Creating and deleting keys and setting and deleting values are checked, keyed
// on root and key, with the value name added for value changes. KeyExists, SubKeys, ValueNames and
// GetValue forward unchecked.
class GatedRegistry : public Registry {
 public:
  GatedRegistry(Registry& inner, ChangeFaults& faults) : inner_(inner), faults_(faults) {}

  bool KeyExists(RootKey root, const std::string& key, RegistryView view) override {
    return inner_.KeyExists(root, key, view);
  }
  Outcome CreateKey(RootKey root, const std::string& key, RegistryView view) override;
  Outcome DeleteKey(RootKey root, const std::string& key, RegistryView view,
                    bool recursive) override;
  std::vector<std::string> SubKeys(RootKey root, const std::string& key,
                                   RegistryView view) override {
    return inner_.SubKeys(root, key, view);
  }
  std::vector<std::string> ValueNames(RootKey root, const std::string& key,
                                      RegistryView view) override {
    return inner_.ValueNames(root, key, view);
  }
  std::optional<RegistryValue> GetValue(RootKey root, const std::string& key,
                                        const std::string& name, RegistryView view) override {
    return inner_.GetValue(root, key, name, view);
  }
  Outcome SetValue(RootKey root, const std::string& key, const std::string& name,
                   const RegistryValue& value, RegistryView view) override;
  Outcome DeleteValue(RootKey root, const std::string& key, const std::string& name,
                      RegistryView view) override;

 private:
  // Same roles as in GatedFileSystem: the real registry, and the fault source asked before each
  // change.
  Registry& inner_;
  ChangeFaults& faults_;
};

// Wraps a ServiceManager. Create, Delete, Start and Stop are each one check keyed on the service
// name. Exists and State forward unchecked.
class GatedServiceManager : public ServiceManager {
 public:
  GatedServiceManager(ServiceManager& inner, ChangeFaults& faults)
      : inner_(inner), faults_(faults) {}

  bool Exists(const std::string& name) override { return inner_.Exists(name); }
  Outcome Create(const ServiceDefinition& service) override;
  Outcome Delete(const std::string& name) override;
  Outcome Start(const std::string& name, const std::vector<std::string>& arguments) override;
  Outcome Stop(const std::string& name) override;
  std::optional<uint32_t> State(const std::string& name) override { return inner_.State(name); }

 private:
  ServiceManager& inner_;
  ChangeFaults& faults_;
};

// Wraps IniFiles. Writing a string and deleting a key or a section are checked, keyed on the file
// only. Reading a string and listing section or key names forward unchecked.
class GatedIniFiles : public IniFiles {
 public:
  GatedIniFiles(IniFiles& inner, ChangeFaults& faults) : inner_(inner), faults_(faults) {}

  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& defaultValue,
                         size_t bufferSize) override {
    return inner_.ReadString(file, section, key, defaultValue, bufferSize);
  }
  Outcome WriteString(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& value) override;
  Outcome DeleteKey(const std::string& file, const std::string& section,
                    const std::string& key) override;
  std::vector<std::string> SectionNames(const std::string& file) override {
    return inner_.SectionNames(file);
  }
  std::vector<std::string> KeyNames(const std::string& file, const std::string& section) override {
    return inner_.KeyNames(file, section);
  }
  Outcome DeleteSection(const std::string& file, const std::string& section) override;

 private:
  IniFiles& inner_;
  ChangeFaults& faults_;
};

// Wraps ShellLinks: Save is checked as a file change of the link's path, and Load forwards
// unchecked.
class GatedShellLinks : public ShellLinks {
 public:
  GatedShellLinks(ShellLinks& inner, ChangeFaults& faults) : inner_(inner), faults_(faults) {}

  Outcome Save(const std::string& path, const ShellLink& link) override;
  std::optional<ShellLink> Load(const std::string& path) override { return inner_.Load(path); }

 private:
  ShellLinks& inner_;
  ChangeFaults& faults_;
};

// Wraps OdbcInstaller, whose single call is a change and so is checked first on every call.
class GatedOdbcInstaller : public OdbcInstaller {
 public:
  GatedOdbcInstaller(OdbcInstaller& inner, ChangeFaults& faults)
      : inner_(inner), faults_(faults) {}

  Outcome ConfigureDataSource(OdbcRequest request, const std::string& driver,
                              const std::vector<std::string>& attributes) override;

 private:
  OdbcInstaller& inner_;
  ChangeFaults& faults_;
};

// Wraps AssemblyCache: install and uninstall are both checked, keyed on the display name.
class GatedAssemblyCache : public AssemblyCache {
 public:
  GatedAssemblyCache(AssemblyCache& inner, ChangeFaults& faults)
      : inner_(inner), faults_(faults) {}

  Outcome Install(const std::string& path, const std::string& displayName, bool refresh) override;
  Outcome Uninstall(const std::string& displayName) override;

 private:
  AssemblyCache& inner_;
  ChangeFaults& faults_;
};

}  // namespace qm::platform::sandbox

#endif
