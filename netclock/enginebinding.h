#pragma once
// Binds the time engine (libnetclockengine.so, netclockengine.dll) by name,
// with LoadLibraryW and GetProcAddress, once per process,
// and calls its flat interface through the bound entry points. Until the
// engine is bound, and when it cannot be found, every call answers 0 (a null
// handle, an empty text, success) and does nothing.

#include <filesystem>
#include <span>
#include <vector>

#include "netclock/engine/netclockengine.h"

namespace chronalt::netclock {

// Where the engine is looked for, in this order: the executable's own folder,
// then the installed library folder.
std::vector<std::filesystem::path> engineSearchFolders();

// Binds the entry points from the first folder that holds the engine. Binding
// happens once per process: later calls report the first outcome. True when
// the engine is bound. A program binds at start; one that has not bound by
// the time it creates its first component binds from engineSearchFolders()
// then.
bool bindEngine();
bool bindEngineFrom(std::span<const std::filesystem::path> folders);
bool engineBound();

// Releases the engine. While engine instances are still alive the release
// waits for the last one to be destroyed.
void unbindEngine();

// Binds at construction and releases at destruction: one in main() before
// any window is created.
class EngineBinding {
 public:
  EngineBinding() { bindEngine(); }
  ~EngineBinding() { unbindEngine(); }
  EngineBinding(const EngineBinding&) = delete;
  EngineBinding& operator=(const EngineBinding&) = delete;
};

// The flat interface through the bound entry points.
namespace engine {
void* Create(NetClockEngine_EventSink sink, void* user);
int32_t Destroy(void* ctl);
int32_t Set(void* ctl, int32_t propId, int32_t index, void* value, int32_t valueLen);
void* Get(void* ctl, int32_t propId, int32_t index, int32_t* len);
int32_t Do(void* ctl, int32_t methodId, int32_t paramCount, void** params, int32_t* lengths);
// Empty text (never null) when unbound or when the engine has none.
const char* GetLastError(void* ctl);
int32_t CheckIndex(void* ctl, int32_t propId, int32_t index);
}  // namespace engine

}  // namespace chronalt::netclock
