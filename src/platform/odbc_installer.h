// The ODBC installer's data source configuration: what a setup asks of it
// to add or remove a data source of an installed driver.
#ifndef QUILLMARK_PLATFORM_ODBC_INSTALLER_H
#define QUILLMARK_PLATFORM_ODBC_INSTALLER_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace qm::platform {

// Configuration requests with the values the ODBC installer uses.
enum OdbcRequest : uint16_t {
  kOdbcAddUserDsn = 1,
  kOdbcRemoveUserDsn = 3,
  kOdbcAddSystemDsn = 4,
  kOdbcRemoveSystemDsn = 6,
};

class OdbcInstaller {
 public:
  virtual ~OdbcInstaller() = default;
  // The request for `driver` (its name as registered under ODBCINST.INI)
  // with "NAME=value" attributes, "DSN=<name>" first.
  virtual Outcome ConfigureDataSource(OdbcRequest request, const std::string& driver,
                                      const std::vector<std::string>& attributes) = 0;
};

}  // namespace qm::platform

#endif
