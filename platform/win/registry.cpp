#include "platform/win/registry.h"

#include <cstdlib>

#include "platform/win/hivefile.h"
#include "platform/win/hivetext.h"

namespace {

// The access bits that let a key be changed.
constexpr uint32_t kWriteAccess = 0x0002 /* set value */ | 0x0004 /* create subkey */;

const char* rootName(HKEY root) {
  switch (root) {
    case HKEY_LOCAL_MACHINE:
      return "HKEY_LOCAL_MACHINE";
  }
  return nullptr;
}

}  // namespace

struct TRegistry::Impl {
  uint32_t access;
  bool open = false;
  bool readOnly = false;
  std::string key;    // the open key's full path, root included
  int openError = 0;  // why the last OpenKey made no key: the errno, when one said
};

namespace chronalt::registry {

std::string hiveDirectory() {
  // A set-id program does not take its hive from the environment.
  const char* dir = secure_getenv("CHRONALT_HIVE_DIR");
  return dir && *dir ? dir : "/var/lib/chronalt/registry";
}

namespace {

std::string hivePath(const char* root) { return hiveDirectory() + "/" + root + ".reg"; }

}  // namespace
}  // namespace chronalt::registry

TRegistry::TRegistry(uint32_t AAccess) : impl_(new Impl{AAccess, false, false, {}, 0}) {}

TRegistry::~TRegistry() {
  CloseKey();
  delete impl_;
}

namespace {

// The full path of Key (relative to the open key unless it starts with a
// backslash); empty when it names nothing that can be stored.
std::string fullKey(HKEY root, const std::string& openKey, bool isOpen, const std::string& Key) {
  const char* rootText = rootName(root);
  if (!rootText) return {};
  std::string path = Key;
  const bool absolute = !path.empty() && path.front() == '\\';
  while (!path.empty() && path.front() == '\\') path.erase(path.begin());
  while (!path.empty() && path.back() == '\\') path.pop_back();
  std::string base = isOpen && !absolute ? openKey : rootText;
  std::string full = path.empty() ? base : base + "\\" + path;
  return chronalt::registry::HiveText::writableKey(full) ? full : std::string();
}

}  // namespace

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  const std::string full = fullKey(RootKey, impl_->key, impl_->open, Key);
  CloseKey();
  if (full.empty()) return false;
  std::string content;
  const auto status =
      chronalt::registry::readHiveFile(chronalt::registry::hivePath(rootName(RootKey)), content);
  if (status == chronalt::registry::ReadStatus::Failed) return false;
  const bool isRoot = full == rootName(RootKey);
  if (!isRoot && !chronalt::registry::HiveText::parse(content).hasKey(full)) return false;
  impl_->open = true;
  impl_->readOnly = true;
  impl_->key = full;
  return true;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  const std::string full = fullKey(RootKey, impl_->key, impl_->open, Key);
  CloseKey();
  if (full.empty()) return false;
  const std::string path = chronalt::registry::hivePath(rootName(RootKey));
  const bool wantWrite = (impl_->access & kWriteAccess) != 0;
  if (wantWrite) {
    impl_->openError = chronalt::registry::hiveFileWriteError(path);
    if (impl_->openError != 0) return false;
  }

  std::string content;
  const auto status = chronalt::registry::readHiveFile(path, content);
  if (status == chronalt::registry::ReadStatus::Failed) return false;
  const bool exists =
      full == rootName(RootKey) || chronalt::registry::HiveText::parse(content).hasKey(full);
  if (!exists) {
    if (!CanCreate || !wantWrite) return false;
    try {
      chronalt::registry::changeHiveFile(
          path, [&](chronalt::registry::HiveText& hive) { return hive.addKey(full); });
    } catch (const ERegistryException& e) {
      impl_->openError = e.Error;
      return false;
    }
  }
  impl_->open = true;
  impl_->readOnly = !wantWrite;
  impl_->key = full;
  return true;
}

void TRegistry::CloseKey() {
  impl_->openError = 0;
  impl_->open = false;
  impl_->readOnly = false;
  impl_->key.clear();
}

int32_t TRegistry::ReadInteger(const std::string& Name) {
  if (!impl_->open) throw chronalt::registry::readFailed(Name);
  std::string content;
  if (chronalt::registry::readHiveFile(chronalt::registry::hivePath(rootName(RootKey)), content) !=
      chronalt::registry::ReadStatus::Read)
    throw chronalt::registry::readFailed(Name);
  const auto value = chronalt::registry::HiveText::parse(content).value(impl_->key, Name);
  if (!value) throw chronalt::registry::readFailed(Name);
  if (value->type != chronalt::registry::HiveValue::Type::Dword)
    throw chronalt::registry::notAnInteger(Name);
  return static_cast<int32_t>(value->dword);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  if (!impl_->open || impl_->readOnly || !chronalt::registry::HiveText::writableText(Name))
    throw chronalt::registry::writeFailed(Name, impl_->openError);
  try {
    chronalt::registry::changeHiveFile(
        chronalt::registry::hivePath(rootName(RootKey)), [&](chronalt::registry::HiveText& hive) {
          hive.setDword(impl_->key, Name, static_cast<uint32_t>(Value));
          return true;
        });
  } catch (const ERegistryException& e) {
    throw chronalt::registry::writeFailed(Name, e.Error);
  }
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  // A line of the hive cannot hold a line break or another control character.
  if (!impl_->open || impl_->readOnly || !chronalt::registry::HiveText::writableText(Name) ||
      !chronalt::registry::HiveText::writableText(Value))
    throw chronalt::registry::writeFailed(Name, impl_->openError);
  try {
    chronalt::registry::changeHiveFile(chronalt::registry::hivePath(rootName(RootKey)),
                                       [&](chronalt::registry::HiveText& hive) {
                                         hive.setString(impl_->key, Name, Value);
                                         return true;
                                       });
  } catch (const ERegistryException& e) {
    throw chronalt::registry::writeFailed(Name, e.Error);
  }
}
