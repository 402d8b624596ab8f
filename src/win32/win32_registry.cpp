#include <cstring>

#include "win32/services.h"
#include "win32/wide_text.h"
#include "win32/windows_api.h"
#include "text/win_path.h"

namespace qm::platform::win32 {
namespace {

HKEY RootHandle(RootKey root) {
  switch (root) {
    case RootKey::kClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RootKey::kCurrentUser:
      return HKEY_CURRENT_USER;
    case RootKey::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RootKey::kUsers:
      return HKEY_USERS;
    case RootKey::kCurrentConfig:
      return HKEY_CURRENT_CONFIG;
  }
  return HKEY_CURRENT_USER;
}

std::wstring KeyPath(const std::string& key) { return Widen(ExcludeTrailingBackslash(key)); }

// An open key, closed when it goes out of scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) RegCloseKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  HKEY* Out() { return &handle_; }
  HKEY Get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
};

// The wide bytes of a string value, terminated as the system stores it.
std::string StringData(const std::string& text, bool terminated) {
  std::wstring wide = Widen(text);
  if (terminated) wide.push_back(L'\0');
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

std::wstring WideFromBytes(const std::string& bytes) {
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  return wide;
}

// A stored string may lack its terminator, or carry more than one.
std::string TextFromData(const std::string& bytes) {
  std::wstring wide = WideFromBytes(bytes);
  size_t end = wide.find(L'\0');
  if (end != std::wstring::npos) wide.resize(end);
  return Narrow(wide);
}

std::string ItemsFromData(const std::string& bytes) {
  std::wstring wide = WideFromBytes(bytes);
  std::string items;
  size_t pos = 0;
  while (pos < wide.size()) {
    size_t end = wide.find(L'\0', pos);
    if (end == std::wstring::npos) end = wide.size();
    if (end == pos) break;  // the empty item that closes the list
    items += Narrow(std::wstring_view(wide).substr(pos, end - pos));
    items += '\0';
    pos = end + 1;
  }
  return items;
}

std::string ItemsData(const RegistryValue& value) {
  std::wstring wide = WideList(value.Items());
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

class Win32Registry : public Registry {
 public:
  explicit Win32Registry(bool is64BitWindows) : is64BitWindows_(is64BitWindows) {}

  bool KeyExists(RootKey root, const std::string& key, RegistryView view) override {
    Key handle;
    return Open(root, key, view, KEY_QUERY_VALUE, handle).Ok();
  }

  Outcome CreateKey(RootKey root, const std::string& key, RegistryView view) override {
    Key handle;
    return Outcome(static_cast<uint32_t>(
        RegCreateKeyExW(RootHandle(root), KeyPath(key).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE | ViewFlag(view), nullptr,
                        handle.Out(), nullptr)));
  }

  Outcome DeleteKey(RootKey root, const std::string& key, RegistryView view,
                    bool recursive) override {
    std::wstring path = KeyPath(key);
    // Never a whole root.
    if (path.empty()) return Outcome(kErrorAccessDenied);
    if (!recursive) {
      Key handle;
      if (Outcome opened = Open(root, key, view, KEY_QUERY_VALUE, handle); !opened) return opened;
      DWORD subKeys = 0;
      LONG status = RegQueryInfoKeyW(handle.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) return Outcome(static_cast<uint32_t>(status));
      if (subKeys != 0) return Outcome(kErrorAccessDenied);
    }
    return DeleteTree(RootHandle(root), path, ViewFlag(view));
  }

  std::vector<std::string> SubKeys(RootKey root, const std::string& key,
                                   RegistryView view) override {
    std::vector<std::string> names;
    Key handle;
    if (!Open(root, key, view, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, handle)) return names;
    for (const auto& name : SubKeyNames(handle.Get())) names.push_back(Narrow(name));
    return names;
  }

  std::vector<std::string> ValueNames(RootKey root, const std::string& key,
                                      RegistryView view) override {
    std::vector<std::string> names;
    Key handle;
    if (!Open(root, key, view, KEY_QUERY_VALUE, handle)) return names;
    DWORD maxLength = 0;
    if (RegQueryInfoKeyW(handle.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &maxLength, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      return names;
    }
    std::wstring buffer(maxLength + 1, L'\0');
    for (DWORD index = 0;; ++index) {
      DWORD length = static_cast<DWORD>(buffer.size());
      LONG status = RegEnumValueW(handle.Get(), index, buffer.data(), &length, nullptr, nullptr,
                                  nullptr, nullptr);
      if (status == ERROR_MORE_DATA) {
        // A value added since the size was asked for.
        buffer.resize(buffer.size() * 2);
        --index;
        continue;
      }
      if (status != ERROR_SUCCESS) break;
      names.push_back(Narrow(std::wstring_view(buffer.data(), length)));
    }
    return names;
  }

  std::optional<RegistryValue> GetValue(RootKey root, const std::string& key,
                                        const std::string& name, RegistryView view) override {
    Key handle;
    if (!Open(root, key, view, KEY_QUERY_VALUE, handle)) return std::nullopt;
    std::wstring valueName = Widen(name);
    DWORD type = 0;
    DWORD size = 0;
    std::string bytes;
    for (;;) {
      LONG status = RegQueryValueExW(handle.Get(), valueName.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(bytes.data()), &size);
      if (status == ERROR_SUCCESS && size <= bytes.size()) break;
      if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return std::nullopt;
      bytes.resize(size);  // the first call only asks for the size
    }
    bytes.resize(size);
    RegistryValue value;
    value.type = type;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
      case REG_LINK:
        value.data = TextFromData(bytes);
        break;
      case REG_MULTI_SZ:
        value.data = ItemsFromData(bytes);
        break;
      default:
        value.data = std::move(bytes);
        break;
    }
    return value;
  }

  Outcome SetValue(RootKey root, const std::string& key, const std::string& name,
                   const RegistryValue& value, RegistryView view) override {
    Key handle;
    if (Outcome opened = Open(root, key, view, KEY_SET_VALUE, handle); !opened) return opened;
    std::string bytes;
    switch (value.type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
        bytes = StringData(value.data, true);
        break;
      case REG_LINK:
        // A link target is stored without a terminator.
        bytes = StringData(value.data, false);
        break;
      case REG_MULTI_SZ:
        bytes = ItemsData(value);
        break;
      default:
        bytes = value.data;
        break;
    }
    return Outcome(static_cast<uint32_t>(RegSetValueExW(
        handle.Get(), Widen(name).c_str(), 0, value.type,
        reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))));
  }

  Outcome DeleteValue(RootKey root, const std::string& key, const std::string& name,
                      RegistryView view) override {
    Key handle;
    if (Outcome opened = Open(root, key, view, KEY_SET_VALUE, handle); !opened) return opened;
    return Outcome(static_cast<uint32_t>(RegDeleteValueW(handle.Get(), Widen(name).c_str())));
  }

 private:
  using DeleteKeyExFunction = LONG(WINAPI*)(HKEY, const wchar_t*, REGSAM, DWORD);

  REGSAM ViewFlag(RegistryView view) const {
    if (!is64BitWindows_) return 0;
    switch (view) {
      case RegistryView::k32:
        return KEY_WOW64_32KEY;
      case RegistryView::k64:
        return KEY_WOW64_64KEY;
      case RegistryView::kDefault:
        break;
    }
    return 0;
  }

  Outcome Open(RootKey root, const std::string& key, RegistryView view, REGSAM access,
               Key& handle) {
    return Outcome(static_cast<uint32_t>(RegOpenKeyExW(
        RootHandle(root), KeyPath(key).c_str(), 0, access | ViewFlag(view), handle.Out())));
  }

  static std::vector<std::wstring> SubKeyNames(HKEY key) {
    std::vector<std::wstring> names;
    // Key names are at most 255 characters.
    wchar_t buffer[256];
    for (DWORD index = 0;; ++index) {
      DWORD length = 256;
      if (RegEnumKeyExW(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      names.emplace_back(buffer, length);
    }
    return names;
  }

  // Depth first, by hand: the system's tree deletion is missing before
  // Vista, and the key deletion that takes a view before 64-bit XP.
  Outcome DeleteTree(HKEY parent, const std::wstring& path, REGSAM viewFlag) {
    {
      Key handle;
      LONG status = RegOpenKeyExW(parent, path.c_str(), 0,
                                  KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | viewFlag, handle.Out());
      if (status != ERROR_SUCCESS) return Outcome(static_cast<uint32_t>(status));
      for (const auto& name : SubKeyNames(handle.Get())) {
        if (Outcome deleted = DeleteTree(handle.Get(), name, viewFlag); !deleted) return deleted;
      }
    }
    auto deleteKeyEx = BindSystemFunction<DeleteKeyExFunction>(L"advapi32.dll", "RegDeleteKeyExW");
    if (deleteKeyEx && viewFlag) {
      return Outcome(static_cast<uint32_t>(deleteKeyEx(parent, path.c_str(), viewFlag, 0)));
    }
    return Outcome(static_cast<uint32_t>(RegDeleteKeyW(parent, path.c_str())));
  }

  bool is64BitWindows_;
};

}  // namespace

std::unique_ptr<Registry> MakeRegistry(bool is64BitWindows) {
  return std::make_unique<Win32Registry>(is64BitWindows);
}

}  // namespace qm::platform::win32
