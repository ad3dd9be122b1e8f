#pragma once
// The registry's handle and access rights as Windows names them, for the
// registry wrapper's stand-in (registry.h): the one root key the program
// uses, and the access its wrappers ask for.

#include <cstdint>

enum class HKEY : uint32_t { HKEY_LOCAL_MACHINE = 0x80000002 };
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::HKEY_LOCAL_MACHINE;

constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;
