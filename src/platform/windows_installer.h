// What Windows Installer knows about installed products.
#ifndef QUILLMARK_PLATFORM_WINDOWS_INSTALLER_H
#define QUILLMARK_PLATFORM_WINDOWS_INSTALLER_H

#include <optional>
#include <string>

namespace qm::platform {

// Product states with the values Windows Installer reports.
enum ProductState : int {
  kProductUnknown = -1,
  kProductAdvertised = 1,
  kProductAbsent = 2,
  kProductInstalled = 5,
};

class WindowsInstaller {
 public:
  virtual ~WindowsInstaller() = default;
  // The state of a product code ("{...}"); kProductUnknown also when
  // Windows Installer cannot be reached.
  virtual int ProductState(const std::string& productCode) = 0;
  // A property of an installed or advertised product ("PackageCode",
  // "VersionString", "ProductName"); nothing for an unknown product or
  // property.
  virtual std::optional<std::string> ProductInfo(const std::string& productCode,
                                                 const std::string& property) = 0;
};

}  // namespace qm::platform

#endif
