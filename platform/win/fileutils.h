#pragma once
// The two file-name tests the sound lookup needs, with the run time's names.

#include <string>

// True when the name denotes an existing regular file (a link is followed);
// false for a folder, anything else, or nothing. A relative name is taken
// from the working directory.
bool FileExists(const std::string& FileName);

// The folder part of a name: everything before its last "/", the root "/"
// itself when that is the only one; empty when the name has no folder part.
std::string ExtractFileDir(const std::string& FileName);
