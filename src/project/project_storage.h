#pragma once

#include <string>
#include <vector>

#include "util/atomic_files.h"

// Where the project's files are read from and written to.
namespace qvr {

// Project files are a few hundred kilobytes; anything near this is not a project file.
inline constexpr long long kMaxProjectFileBytes = 64LL * 1024 * 1024;

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;
  std::string error;      // why it failed, as the system words it
  bool tooLarge = false;  // failed for its size: no project file is near it
};

class ProjectStorage {
 public:
  virtual ~ProjectStorage() = default;
  // Missing when the path names no file or names a directory.
  virtual ReadResult Read(const std::string& path) = 0;
  // Writes the set: every file is first written whole and synced beside its final name and only
  // then, when all were written, they are renamed over the old ones back to back. False (with
  // `failure` naming the file) when a file could not be written; the old files are then
  // untouched unless putting them in place itself failed part way.
  virtual bool WriteAll(const std::vector<FileContent>& files, WriteFailure& failure) = 0;
};

// The files on disk; the set is written through WriteFilesAtomically.
class DiskProjectStorage : public ProjectStorage {
 public:
  ReadResult Read(const std::string& path) override;
  bool WriteAll(const std::vector<FileContent>& files, WriteFailure& failure) override;
};

}  // namespace qvr
