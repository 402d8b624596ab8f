/*
 * Answers installer queries from the profile's [Products] section. The constructor reads that
 * section once into a list of products. ProductState and ProductInfo look a product code up in
 * that list with a linear, code-page-aware text comparison and answer from its fields.
 */
#include "sandbox/sandbox_windows_installer.h"

#include "sandbox/ini_file.h"
#include "text/text.h"

namespace qm::platform::sandbox {
namespace {

// Words compare in ASCII without case; any other word, an empty one included, gives
// kProductUnknown.
int StateOf(std::string_view word) {
  if (SameAscii(word, "installed")) return kProductInstalled;
  if (SameAscii(word, "advertised")) return kProductAdvertised;
  if (SameAscii(word, "absent")) return kProductAbsent;
  return kProductUnknown;
}

}  // namespace

SandboxWindowsInstaller::SandboxWindowsInstaller(const MachineProfile& profile, const CodePage& cp)
    : cp_(cp) {
  const IniSection* section = profile.ini.Section("Products");
  // Without the section the list stays empty and every code is unknown.
  if (!section) return;
  for (const IniEntry& entry : section->entries) {
    std::vector<std::string> fields = Split(cp.FromUtf8(entry.value), ";");
    // Padding to four fields leaves missing ones empty and drops any past the fourth: "Tool; 1.0"
    // gives version "1.0", no package code and state kProductUnknown.
    fields.resize(4);
    for (std::string& field : fields) field = Trim(field);
    products_.push_back(
        {cp.FromUtf8(entry.key), fields[0], fields[1], fields[2], StateOf(fields[3])});
  }
}

const SandboxWindowsInstaller::Product* SandboxWindowsInstaller::Find(
    const std::string& code) const {
  for (const Product& product : products_) {
    // When a code appears twice, the first entry wins.
    if (SameText(product.code, code, cp_)) return &product;
  }
  return nullptr;
}

int SandboxWindowsInstaller::ProductState(const std::string& productCode) {
  const Product* product = Find(productCode);
  return product ? product->state : kProductUnknown;
}

std::optional<std::string> SandboxWindowsInstaller::ProductInfo(const std::string& productCode,
                                                                const std::string& property) {
  const Product* product = Find(productCode);
  // Only installed or advertised products have information, and property names match exactly, case
  // included.
  if (!product || (product->state != kProductInstalled && product->state != kProductAdvertised)) {
    return std::nullopt;
  }
  if (property == "PackageCode") return product->packageCode;
  if (property == "VersionString") return product->version;
  if (property == "ProductName") return product->name;
  return std::nullopt;
}

}  // namespace qm::platform::sandbox
