#pragma once
// Playing a sound file the Windows way, over the desktop's event sounds
// (libcanberra, loaded by the first sound; without it nothing plays).

#include <functional>
#include <string>

#include "platform/win/wintypes.h"

// Return at once while the sound plays. Every play here is asynchronous.
constexpr UINT SND_ASYNC = 0x0001;

// Hands the file (a UTF-16 name) to the sound player and returns TRUE at
// once; the sound plays in the background. A file that cannot be played
// gives the desktop's default warning sound instead. Nothing blocks and
// nothing fails when there is no sound device or sound server. A null or
// empty name plays nothing and returns FALSE.
BOOL sndPlaySoundW(LPCWSTR pszSound, UINT fuSound);

namespace chronalt::sound {

// Plays the file, or the warning event sound when the file cannot be played,
// on the calling thread; returns libcanberra's result of the last attempt
// (0 when a sound was started).
int playFileOrWarning(const std::string& file);

// Seam for tests: the file sndPlaySoundW would play (in the locale's 8-bit
// form) is handed to the player instead, on the calling thread, and its
// result returned. An empty function restores the real player.
using Player = std::function<BOOL(const std::string& file)>;
Player setPlayer(Player player);

}  // namespace chronalt::sound
