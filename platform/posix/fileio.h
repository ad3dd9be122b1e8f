#pragma once
// Whole writes, folders made, and atomic replacement of files, as every
// writer of the project does them.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace chronalt::posix {

// Writes every byte, going on after interruptions: false when the write
// fails or the other end has gone (errno then says why).
bool writeAll(int fd, std::string_view bytes);

// The folder that holds `path`'s last part: "." when it has no slash, "/"
// for one at the root.
std::string folderOf(const std::string& path);

// How a folder made gets its mode: `mode` less the process's umask, or
// `mode` exactly (for folders other users' programs must read).
enum class FolderMode { LessUmask, Exact };

// Makes `folder` and every missing folder above it. 0, or the errno of the
// step that failed (ENOTDIR: a file stands where a folder must).
int makeFolders(const std::string& folder, mode_t mode, FolderMode how);

struct FileOwner {
  uid_t uid;
  gid_t gid;
};

// Replaces the file at `path` (or creates it) so that a reader sees the old
// or the new file whole and a crash leaves one of them: a hidden temporary
// file beside it (".<name>.XXXXXX", locked while it is written) is written,
// given `mode` and, where this process may give files away, `owner` (only
// root must succeed), synced and renamed over the file, and the folder is
// synced. Temporary files of `path` that earlier writers left behind (killed
// half way) are removed first; one that a writer still holds is left alone.
// 0, or the errno of the step that failed; the temporary file is then gone
// and the file as it was.
int replaceFile(const std::string& path, std::string_view content, mode_t mode,
                const std::optional<FileOwner>& owner = std::nullopt);

}  // namespace chronalt::posix
