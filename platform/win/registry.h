#pragma once
// The registry stand-in: TRegistry (platform/registry/registry.h) over one
// typed hive per root key, kept as a text file in the registry export format
// under the hive folder. Writes replace the file atomically under a lock;
// access follows the files' permissions.

#include <string>

#include "platform/registry/registry.h"

namespace chronalt::registry {

// The folder holding the hive files: CHRONALT_HIVE_DIR when set, else the
// system's (/var/lib/chronalt/registry).
std::string hiveDirectory();

}  // namespace chronalt::registry
