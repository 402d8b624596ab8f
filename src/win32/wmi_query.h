// One WMI query of the local machine, for the few facts only WMI tells.
#ifndef QUILLMARK_WIN32_WMI_QUERY_H
#define QUILLMARK_WIN32_WMI_QUERY_H

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace qm::platform::win32 {

// The named text properties of the first object a query selects in a
// namespace; a property that is not text is empty. Nothing when WMI cannot
// be reached or the query selects nothing.
std::optional<std::vector<std::wstring>> QueryWmiRow(const wchar_t* wmiNamespace,
                                                     const wchar_t* query,
                                                     std::initializer_list<const wchar_t*> names);

}  // namespace qm::platform::win32

#endif
