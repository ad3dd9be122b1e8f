#pragma once
// Whether a program file can be changed by no one but root: what a program
// run as root checks before it trusts a path, and what the install checks
// before it lets polkit run a program as root.

#include <sys/types.h>

#include <string>

namespace chronalt::posix {

// True when `path`, with every link resolved, is a regular file owned by
// root or by `owner`, writable by neither its group nor others, and every
// folder above it up to "/" is the same (a sticky folder, such as /tmp, may
// be writable by others: no one else can replace what root or `owner` owns
// in it). Otherwise false, with the first path that fails and why in `why`.
bool trustedPath(const std::string& path, uid_t owner, std::string& why);

}  // namespace chronalt::posix
