#include "netclock/enginebinding.h"

#include <mutex>

#include "cmake/buildconfig.h"
#include "platform/api/windows.h"
#include "platform/threads/mutex.h"

namespace chronalt::netclock {
namespace {

using chronalt::api::ProcAddress;
using chronalt::api::WideText;

struct EntryPoints {
  NetClockEngine_Create_fn Create = nullptr;
  NetClockEngine_Destroy_fn Destroy = nullptr;
  NetClockEngine_Set_fn Set = nullptr;
  NetClockEngine_Get_fn Get = nullptr;
  NetClockEngine_GetLastError_fn GetLastError = nullptr;
  NetClockEngine_CheckIndex_fn CheckIndex = nullptr;
  NetClockEngine_Do_fn Do = nullptr;
};

struct Binding {
  threads::Mutex mutex;
  bool attempted = false;
  HMODULE module = nullptr;
  EntryPoints entry;
  int liveInstances = 0;
  bool releaseRequested = false;
};

// Made at the program's start, before any thread can bind.
Binding theBinding;

Binding& binding() { return theBinding; }

template <typename Fn>
bool bindOne(HMODULE module, const char* name, Fn& out) {
  out = ProcAddress<Fn>(module, name);
  return out != nullptr;
}

bool bindAll(HMODULE module, EntryPoints& e) {
  // Only the entry points the component calls; the engine's own start and
  // stop run with its load and unload.
  return bindOne(module, "NetClockEngine_Create", e.Create) &&
         bindOne(module, "NetClockEngine_Destroy", e.Destroy) &&
         bindOne(module, "NetClockEngine_Set", e.Set) &&
         bindOne(module, "NetClockEngine_Get", e.Get) &&
         bindOne(module, "NetClockEngine_GetLastError", e.GetLastError) &&
         bindOne(module, "NetClockEngine_CheckIndex", e.CheckIndex) &&
         bindOne(module, "NetClockEngine_Do", e.Do);
}

// Caller holds the mutex.
bool bindLocked(Binding& b, std::span<const std::filesystem::path> folders) {
  if (b.attempted) return b.module != nullptr;
  b.attempted = true;
  for (const std::filesystem::path& folder : folders) {
    // Always a full path: the library search path never decides which
    // engine a program that sets the clock loads.
    const std::filesystem::path file = folder / CHRONALT_ENGINE_FILE;
    if (!file.is_absolute()) continue;
    const HMODULE module = LoadLibraryW(WideText(file.u16string()));
    if (!module) continue;
    EntryPoints entry;
    if (bindAll(module, entry)) {
      b.module = module;
      b.entry = entry;
      return true;
    }
    FreeLibrary(module);
  }
  return false;
}

// Caller holds the mutex.
void release(Binding& b) {
  b.entry = {};
  if (b.module) FreeLibrary(b.module);
  b.module = nullptr;
}

void instanceGone(Binding& b) {
  std::lock_guard lock(b.mutex);
  if (--b.liveInstances == 0 && b.releaseRequested) release(b);
}

}  // namespace

std::vector<std::filesystem::path> engineSearchFolders() {
  std::vector<std::filesystem::path> folders;
  std::u16string exe(32768, u'\0');  // the longest path the system knows
  const DWORD length = GetModuleFileNameW(nullptr, chronalt::api::WideBuffer(exe.data()),
                                          static_cast<DWORD>(exe.size()));
  if (length > 0 && length < exe.size()) {
    exe.resize(length);
    folders.push_back(std::filesystem::path(exe).parent_path());
  }
  if (*CHRONALT_ENGINE_INSTALL_DIR != '\0') folders.emplace_back(CHRONALT_ENGINE_INSTALL_DIR);
  return folders;
}

bool bindEngine() { return bindEngineFrom(engineSearchFolders()); }

bool bindEngineFrom(std::span<const std::filesystem::path> folders) {
  Binding& b = binding();
  std::lock_guard lock(b.mutex);
  return bindLocked(b, folders);
}

bool engineBound() {
  Binding& b = binding();
  std::lock_guard lock(b.mutex);
  return b.module != nullptr;
}

void unbindEngine() {
  Binding& b = binding();
  std::lock_guard lock(b.mutex);
  b.releaseRequested = true;
  if (b.liveInstances == 0) release(b);
}

namespace engine {

// The engine is called outside the lock: destroying an instance can raise
// its Error event, and a handler may create or destroy another component.
void* Create(NetClockEngine_EventSink sink, void* user) {
  Binding& b = binding();
  NetClockEngine_Create_fn fn;
  {
    std::lock_guard lock(b.mutex);
    // A program that did not bind at start binds before its first component.
    if (!b.attempted) bindLocked(b, engineSearchFolders());
    fn = b.entry.Create;
    if (!fn) return nullptr;
    ++b.liveInstances;  // keeps the module loaded during the call
  }
  void* ctl = fn(sink, user);
  if (!ctl) instanceGone(b);
  return ctl;
}

int32_t Destroy(void* ctl) {
  Binding& b = binding();
  NetClockEngine_Destroy_fn fn;
  {
    std::lock_guard lock(b.mutex);
    fn = b.entry.Destroy;
  }
  if (!fn || !ctl) return 0;
  const int32_t result = fn(ctl);
  instanceGone(b);
  return result;
}

int32_t Set(void* ctl, int32_t propId, int32_t index, void* value, int32_t valueLen) {
  const auto fn = binding().entry.Set;
  return fn ? fn(ctl, propId, index, value, valueLen) : 0;
}

void* Get(void* ctl, int32_t propId, int32_t index, int32_t* len) {
  const auto fn = binding().entry.Get;
  if (!fn) {
    if (len) *len = 0;
    return nullptr;
  }
  return fn(ctl, propId, index, len);
}

int32_t Do(void* ctl, int32_t methodId, int32_t paramCount, void** params, int32_t* lengths) {
  const auto fn = binding().entry.Do;
  return fn ? fn(ctl, methodId, paramCount, params, lengths) : 0;
}

const char* GetLastError(void* ctl) {
  const auto fn = binding().entry.GetLastError;
  const char* text = fn ? fn(ctl) : nullptr;
  return text ? text : "";
}

int32_t CheckIndex(void* ctl, int32_t propId, int32_t index) {
  const auto fn = binding().entry.CheckIndex;
  return fn ? fn(ctl, propId, index) : 0;
}

}  // namespace engine
}  // namespace chronalt::netclock
