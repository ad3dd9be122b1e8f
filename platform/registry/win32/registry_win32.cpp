// TRegistry on the registry's own functions; key paths, names and texts go
// to them in UTF-16.

#include "platform/api/windows.h"
#include "platform/registry/registry.h"

namespace {

using chronalt::api::ToWide;
using chronalt::registry::notAnInteger;
using chronalt::registry::readFailed;
using chronalt::registry::writeFailed;

// The path without the backslashes that start or end it.
std::string trimmed(const std::string& Key) {
  const size_t first = Key.find_first_not_of('\\');
  if (first == std::string::npos) return {};
  return Key.substr(first, Key.find_last_not_of('\\') - first + 1);
}

}  // namespace

struct TRegistry::Impl {
  REGSAM access;
  HKEY key = nullptr;  // the open key

  // Opens Key with `open` from the open key, or from the root key when none
  // is open or Key starts with a backslash; then the key that was open is
  // closed, and the new one, if it opened, is the open key.
  template <typename Open>
  bool reopen(HKEY root, const std::string& Key, Open open) {
    const bool fromRoot = !Key.empty() && Key.front() == '\\';
    const HKEY base = key != nullptr && !fromRoot ? key : root;
    HKEY opened = nullptr;
    const bool isOpen = open(base, ToWide(trimmed(Key)).c_str(), &opened) == ERROR_SUCCESS;
    close();
    if (isOpen) key = opened;
    return isOpen;
  }

  void close() {
    if (key != nullptr) RegCloseKey(key);
    key = nullptr;
  }
};

TRegistry::TRegistry(uint32_t AAccess) : impl_(new Impl{AAccess}) {}

TRegistry::~TRegistry() {
  CloseKey();
  delete impl_;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  return impl_->reopen(RootKey, Key, [](HKEY base, LPCWSTR path, HKEY* opened) {
    return RegOpenKeyExW(base, path, 0, KEY_READ, opened);
  });
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  const REGSAM access = impl_->access;
  return impl_->reopen(RootKey, Key, [&](HKEY base, LPCWSTR path, HKEY* opened) {
    if (CanCreate)
      return RegCreateKeyExW(base, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                             opened, nullptr);
    return RegOpenKeyExW(base, path, 0, access, opened);
  });
}

void TRegistry::CloseKey() { impl_->close(); }

int32_t TRegistry::ReadInteger(const std::string& Name) {
  if (impl_->key == nullptr) throw readFailed(Name);
  const auto name = ToWide(Name);
  // The type first: a value of another type is that, whatever its size.
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(impl_->key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    throw readFailed(Name);
  if (type != REG_DWORD) throw notAnInteger(Name);
  DWORD value = 0;
  size = sizeof value;
  if (RegQueryValueExW(impl_->key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    throw readFailed(Name);
  return static_cast<int32_t>(value);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  const DWORD value = static_cast<DWORD>(Value);
  if (impl_->key == nullptr ||
      RegSetValueExW(impl_->key, ToWide(Name).c_str(), 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS)
    throw writeFailed(Name);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  const auto text = ToWide(Value);
  const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));  // with its NUL
  if (impl_->key == nullptr ||
      RegSetValueExW(impl_->key, ToWide(Name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(text.c_str()), bytes) != ERROR_SUCCESS)
    throw writeFailed(Name);
}
