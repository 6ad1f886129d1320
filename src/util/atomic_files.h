#pragma once

#include <string>
#include <string_view>
#include <vector>

// Files replaced whole: a reader, or a process killed part way, sees the old file or the new
// one, never a part of each.
namespace qvr {

struct FileContent {
  std::string path;   // UTF-8
  std::string bytes;  // as the file is to hold them
};

// Why a file was not written, for the caller to word in the user's language.
struct WriteFailure {
  std::string file;                // the file's name without its folder
  std::string reason;              // the cause as the system words it; empty for a folder in the way
  bool folderInTheWay = false;     // a folder stands where the file goes
  bool earlierReplaced = false;    // a rename failed after the files before it were replaced
  bool operator==(const WriteFailure&) const = default;
};

// Writes every file whole and synced under a temporary name, then renames them over the old
// files one right after the other and syncs their folders. A temporary is a new file made for
// this save beside its file, so the rename stays in one file system: "<name>.<6 random
// characters>.tmp", the name cut so that the whole stays within the folder's name limit. A file
// that is already there under such a name is never opened or removed: the save touches only
// the files it made and the files it replaces.
// A kill can mix old and new files only during the renames: the files before the one it hit
// are new, the rest old, and the new ones not yet renamed wait under their temporary names.
// False with `failure` when a file could not be written; the temporaries are removed and the
// old files untouched, unless a rename itself failed after others, which `failure` then says.
// A folder standing where a file goes, or a name longer than its folder takes, is refused
// before anything is written.
bool WriteFilesAtomically(const std::vector<FileContent>& files, WriteFailure& failure);

// The same for one file.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteFailure& failure);

// Appends `bytes` to the file (made when missing) whole or not at all: a write that stops part
// way (a full disk) is cut off again, so the next append does not run on from half a line.
// False with `reason`, the cause as the system words it, when it could not be appended.
bool AppendWhole(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace qvr
