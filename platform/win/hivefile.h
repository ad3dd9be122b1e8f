#pragma once
// A hive file on disk: consistent reads (a link or another kind of file in
// its place is not read), and changes made under an exclusive lock that
// replace the file atomically (temp file, fsync, rename, fsync of
// the folder), so a second writer never loses a change and a crash never
// leaves a half-written hive.

#include <functional>
#include <string>

#include "platform/win/hivetext.h"

namespace chronalt::registry {

enum class ReadStatus { Read, Missing, Failed };

// The whole file as it was at one moment (a replaced file is never seen half
// way). Missing when neither the file nor its folder exists.
ReadStatus readHiveFile(const std::string& path, std::string& content);

// Whether this process may change the hive file (its folder and, when it
// exists, the file itself must be writable to us): 0, or the errno of why not.
int hiveFileWriteError(const std::string& path);

// Re-reads the file under the writers' lock, lets `change` edit it, and
// writes it back when `change` returns true. Creates the folder when
// missing. The lock lives in the folder's ".locks", which only its owner may
// enter, and is waited for half a second at most. Throws ERegistryException
// (with the errno: EWOULDBLOCK for a lock that stays held) when anything
// fails; the file is then as it was.
void changeHiveFile(const std::string& path, const std::function<bool(HiveText&)>& change);

}  // namespace chronalt::registry
