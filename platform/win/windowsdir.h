#pragma once
// The Windows directory, the home of the "Media" folder with the system's
// sounds. Here it is the installation's own data folder (the data directory
// chosen at build time followed by "chronalt", such as
// /usr/share/chronalt), or the folder named by the environment variable
// CHRONALT_WINDOWS_DIR when that is set and not empty, so tests can use a
// folder of their own.

#include "platform/win/wintypes.h"

// The usual size of a buffer for a path, in characters.
constexpr UINT MAX_PATH = 260;

// Copies the directory, without a trailing separator and with a terminating
// zero, into lpBuffer of uSize characters. Returns its length without the
// zero; when the buffer is too small, the size needed including the zero and
// nothing is copied; 0 on failure.
UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
