// The fake clock setter on Windows: the engine DLL's import of SetSystemTime
// is pointed at the recorder, so the success path of a clock setting can be
// tested while the real clock is never touched. The DLL is patched at start
// and whenever the fake is reset, wherever it was loaded from.

#include <windows.h>

#include <cstring>
#include <mutex>

#include "platform/threads/mutex.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_clock_record.h"

namespace {

chronalt::threads::Mutex patchMutex;
bool patched = false;

// 100-nanosecond ticks from 1601 to 1970.
constexpr ULONGLONG kTicksTo1970 = 116444736000000000ULL;

BOOL WINAPI FakeSetSystemTime(const SYSTEMTIME* time) {
  FILETIME file;
  if (time == nullptr || !SystemTimeToFileTime(time, &file)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG ticks = (ULONGLONG{file.dwHighDateTime} << 32) | file.dwLowDateTime;
  timespec value{};
  value.tv_sec = static_cast<time_t>((ticks - kTicksTo1970) / 10000000ULL);
  value.tv_nsec = static_cast<long>((ticks - kTicksTo1970) % 10000000ULL * 100);
  if (const int err = chronalt::test::recordClockSetting(value); err != 0) {
    SetLastError(static_cast<DWORD>(err));
    return FALSE;
  }
  return TRUE;
}

// Points the module's import of kernel32's SetSystemTime at the fake; true
// when it has one.
bool PatchImport(HMODULE module) {
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return false;
  bool found = false;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* name =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(name->Name), "SetSystemTime") != 0) continue;
      DWORD old;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&FakeSetSystemTime);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      found = true;
    }
  }
  return found;
}

// The engine, wherever it was loaded from: the program's own import of it,
// or the component's binding by name.
void PatchLoadedEngine() {
  if (HMODULE engine = GetModuleHandleW(L"netclockengine.dll"))
    patched = PatchImport(engine) || patched;
}

// At start, for the programs that import the engine.
[[maybe_unused]] const bool startPatched = (PatchLoadedEngine(), true);

}  // namespace

namespace chronalt::test {

void resetFakeClock() {
  {
    std::lock_guard lock(patchMutex);
    PatchLoadedEngine();
  }
  forgetClockSettings();
}

bool fakeClockActive() {
  std::lock_guard lock(patchMutex);
  PatchLoadedEngine();
  return patched;
}

}  // namespace chronalt::test
