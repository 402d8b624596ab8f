/*
 * Reads named text properties from the first object that a WQL query returns in a local WMI
 * namespace. The COM steps run in order: locator, connection, proxy security, query, first row.
 * Any failed step, or a query that selects no rows, gives nothing. Each BSTR built for a call is
 * freed right after that call, before its result is checked.
 */
#include "win32/wmi_query.h"

// wbemidl.h needs the types windows.h defines first.
// clang-format off
#include "win32/windows_api.h"
#include <wbemidl.h>
// clang-format on

#include "win32/com_ptr.h"

namespace qm::platform::win32 {

std::optional<std::vector<std::wstring>> QueryWmiRow(const wchar_t* wmiNamespace,
                                                     const wchar_t* query,
                                                     std::initializer_list<const wchar_t*> names) {
  ComScope com;
  ComPtr<IWbemLocator> locator;
  if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<void**>(locator.Out())))) {
    return std::nullopt;
  }
  ComPtr<IWbemServices> services;
  BSTR space = SysAllocString(wmiNamespace);
  HRESULT connected =
      locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.Out());
  SysFreeString(space);
  if (FAILED(connected)) return std::nullopt;
  // Sets the impersonation level on the services proxy so the provider acts with the caller's
  // identity. The result of this call is not checked.
  CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                    RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
  ComPtr<IEnumWbemClassObject> rows;
  BSTR language = SysAllocString(L"WQL");
  BSTR text = SysAllocString(query);
  HRESULT executed = services->ExecQuery(
      language, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, rows.Out());
  SysFreeString(language);
  SysFreeString(text);
  if (FAILED(executed)) return std::nullopt;
  ComPtr<IWbemClassObject> row;
  ULONG returned = 0;
  // Only the first row is read, waiting as long as WMI needs. returned is 0 when the query
  // selected nothing.
  if (FAILED(rows->Next(static_cast<LONG>(WBEM_INFINITE), 1, row.Out(), &returned)) ||
      returned == 0) {
    return std::nullopt;
  }
  std::vector<std::wstring> values;
  for (const wchar_t* name : names) {
    VARIANT value;
    VariantInit(&value);
    std::wstring property;
    // A property that is missing, fails to read or is not a string stays empty, so values holds
    // one entry per name, in the given order.
    if (SUCCEEDED(row->Get(name, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
        value.bstrVal) {
      property = value.bstrVal;
    }
    VariantClear(&value);
    values.push_back(std::move(property));
  }
  return values;
}

}  // namespace qm::platform::win32
