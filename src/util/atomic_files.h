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

// The name a file is written under before it replaces `path`: beside it, so the rename stays
// in one file system, and with a name that no reader of `path` looks for.
std::string TemporaryNameFor(const std::string& path);

// Writes every file whole and synced under its temporary name, then renames them over the old
// files one right after the other and syncs their folders. A kill can then mix old and new
// files only during the renames: the files before the one it hit are new, the rest old, and
// the new ones not yet renamed wait under their temporary names.
// False with `error` ("cannot write <leaf>: <reason>") when a file could not be written; the
// temporaries are removed and the old files untouched, unless a rename itself failed after
// others, which `error` then says. A folder standing where a file goes is refused before
// anything is written.
bool WriteFilesAtomically(const std::vector<FileContent>& files, std::string& error);

// The same for one file.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace qvr
