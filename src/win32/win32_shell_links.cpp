// Shell links through the shell's own link object, so that a link file is
// exactly what the shell writes and reads, whichever version it is.
#include "win32/windows_api.h"
// After windows.h, which they build on.
#include <propsys.h>
#include <shlobj.h>

#include <string>

#include "win32/app_user_model.h"
#include "win32/com_ptr.h"
#include "win32/services.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// Room for any text of a link: arguments may be far longer than a path.
constexpr int kTextRoom = 32768;

// A text of the link read through a getter of the "fills a buffer" kind;
// empty when the link has none.
template <typename Getter>
std::string LinkText(Getter get) {
  std::wstring buffer(kTextRoom, L'\0');
  if (FAILED(get(buffer.data(), kTextRoom))) return {};
  buffer.resize(wcsnlen(buffer.data(), kTextRoom));
  return Narrow(buffer);
}

// The property values, as the store keeps them; the store copies what it
// is given, so a value may point into the caller's text.
PROPVARIANT TextValue(const std::wstring& text) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  value.pwszVal = const_cast<wchar_t*>(text.c_str());
  return value;
}

PROPVARIANT TruthValue(bool truth) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = truth ? VARIANT_TRUE : VARIANT_FALSE;
  return value;
}

PROPVARIANT NumberValue(uint32_t number) {
  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = number;
  return value;
}

// A property read from the store, cleared when it goes out of scope.
class StoredValue {
 public:
  StoredValue(IPropertyStore& store, const PROPERTYKEY& key) {
    PropVariantInit(&value_);
    if (FAILED(store.GetValue(key, &value_))) PropVariantInit(&value_);
  }
  ~StoredValue() { PropVariantClear(&value_); }
  StoredValue(const StoredValue&) = delete;
  StoredValue& operator=(const StoredValue&) = delete;

  std::optional<std::string> Text() const {
    if (value_.vt != VT_LPWSTR || !value_.pwszVal) return std::nullopt;
    return Narrow(value_.pwszVal);
  }
  std::optional<bool> Truth() const {
    if (value_.vt != VT_BOOL) return std::nullopt;
    return value_.boolVal != VARIANT_FALSE;
  }
  std::optional<uint32_t> Number() const {
    if (value_.vt != VT_UI4) return std::nullopt;
    return value_.ulVal;
  }

 private:
  PROPVARIANT value_;
};

HRESULT CreateLink(ComPtr<IShellLinkW>& link) {
  return CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                          link.OutVoid());
}

HRESULT SetLinkFields(IShellLinkW& link, const ShellLink& fields) {
  HRESULT result = link.SetPath(Widen(fields.target).c_str());
  if (SUCCEEDED(result)) result = link.SetArguments(Widen(fields.arguments).c_str());
  if (SUCCEEDED(result)) result = link.SetWorkingDirectory(Widen(fields.workingFolder).c_str());
  if (SUCCEEDED(result)) result = link.SetDescription(Widen(fields.description).c_str());
  if (SUCCEEDED(result) && !fields.iconFile.empty()) {
    result = link.SetIconLocation(Widen(fields.iconFile).c_str(), fields.iconIndex);
  }
  if (SUCCEEDED(result)) result = link.SetShowCmd(fields.showCommand);
  return result;
}

// The extra flags go on top of the ones the link has for its own data.
HRESULT AddDataFlags(IShellLinkW& link, uint32_t flags) {
  if (flags == 0) return S_OK;
  ComPtr<IShellLinkDataList> data;
  HRESULT result = link.QueryInterface(IID_IShellLinkDataList, data.OutVoid());
  DWORD present = 0;
  if (SUCCEEDED(result)) result = data->GetFlags(&present);
  if (SUCCEEDED(result)) result = data->SetFlags(present | flags);
  return result;
}

// A link of a system without a property store keeps none of them.
HRESULT SetProperties(IShellLinkW& link, const ShellLink& fields) {
  const bool any = fields.appUserModelId || fields.preventPinning ||
                   fields.excludeFromShowInNewInstall || fields.startPinOption;
  ComPtr<IPropertyStore> store;
  if (!any || FAILED(link.QueryInterface(IID_IPropertyStore, store.OutVoid()))) return S_OK;
  const std::wstring id = Widen(fields.appUserModelId.value_or(""));
  HRESULT result = S_OK;
  if (fields.appUserModelId) result = store->SetValue(kAppUserModelId, TextValue(id));
  if (SUCCEEDED(result) && fields.preventPinning) {
    result = store->SetValue(kPreventPinning, TruthValue(*fields.preventPinning));
  }
  if (SUCCEEDED(result) && fields.excludeFromShowInNewInstall) {
    result = store->SetValue(kExcludeFromShowInNewInstall,
                             TruthValue(*fields.excludeFromShowInNewInstall));
  }
  if (SUCCEEDED(result) && fields.startPinOption) {
    result = store->SetValue(kStartPinOption, NumberValue(*fields.startPinOption));
  }
  if (SUCCEEDED(result)) result = store->Commit();
  return result;
}

void ReadLinkFields(IShellLinkW& link, ShellLink& fields) {
  // The target as stored, not resolved to where the file may have gone.
  fields.target = LinkText([&link](wchar_t* buffer, int room) {
    return link.GetPath(buffer, room, nullptr, SLGP_RAWPATH);
  });
  fields.arguments =
      LinkText([&link](wchar_t* buffer, int room) { return link.GetArguments(buffer, room); });
  fields.workingFolder = LinkText(
      [&link](wchar_t* buffer, int room) { return link.GetWorkingDirectory(buffer, room); });
  fields.description =
      LinkText([&link](wchar_t* buffer, int room) { return link.GetDescription(buffer, room); });
  int iconIndex = 0;
  fields.iconFile = LinkText([&link, &iconIndex](wchar_t* buffer, int room) {
    return link.GetIconLocation(buffer, room, &iconIndex);
  });
  fields.iconIndex = iconIndex;
  int show = kShowNormal;
  if (SUCCEEDED(link.GetShowCmd(&show))) fields.showCommand = show;
}

// Only the flags the engine sets itself come back: the others describe the
// link's own data.
void ReadDataFlags(IShellLinkW& link, ShellLink& fields) {
  ComPtr<IShellLinkDataList> data;
  DWORD flags = 0;
  if (SUCCEEDED(link.QueryInterface(IID_IShellLinkDataList, data.OutVoid())) &&
      SUCCEEDED(data->GetFlags(&flags))) {
    fields.extraFlags = flags & kLinkRunAsUser;
  }
}

void ReadProperties(IShellLinkW& link, ShellLink& fields) {
  ComPtr<IPropertyStore> store;
  if (FAILED(link.QueryInterface(IID_IPropertyStore, store.OutVoid()))) return;
  fields.appUserModelId = StoredValue(*store.Get(), kAppUserModelId).Text();
  fields.preventPinning = StoredValue(*store.Get(), kPreventPinning).Truth();
  fields.excludeFromShowInNewInstall =
      StoredValue(*store.Get(), kExcludeFromShowInNewInstall).Truth();
  fields.startPinOption = StoredValue(*store.Get(), kStartPinOption).Number();
}

class Win32ShellLinks : public ShellLinks {
 public:
  Outcome Save(const std::string& path, const ShellLink& fields) override {
    ComScope com;
    ComPtr<IShellLinkW> link;
    HRESULT result = CreateLink(link);
    if (SUCCEEDED(result)) result = SetLinkFields(*link.Get(), fields);
    if (SUCCEEDED(result)) result = AddDataFlags(*link.Get(), fields.extraFlags);
    if (SUCCEEDED(result)) result = SetProperties(*link.Get(), fields);
    ComPtr<IPersistFile> file;
    if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, file.OutVoid());
    if (SUCCEEDED(result)) result = file->Save(Widen(path).c_str(), TRUE);
    return OutcomeOf(result);
  }

  std::optional<ShellLink> Load(const std::string& path) override {
    ComScope com;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CreateLink(link)) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.OutVoid())) ||
        FAILED(file->Load(Widen(path).c_str(), STGM_READ))) {
      return std::nullopt;
    }
    ShellLink fields;
    ReadLinkFields(*link.Get(), fields);
    ReadDataFlags(*link.Get(), fields);
    ReadProperties(*link.Get(), fields);
    return fields;
  }
};

}  // namespace

std::unique_ptr<ShellLinks> MakeShellLinks() { return std::make_unique<Win32ShellLinks>(); }

}  // namespace qm::platform::win32
