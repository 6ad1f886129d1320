#pragma once

#include <string>
#include <vector>

// Where the project's files are read from and written to.
namespace qvr {

// Project files are a few hundred kilobytes; anything near this is not a project file.
inline constexpr long long kMaxProjectFileBytes = 64LL * 1024 * 1024;

struct FileContent {
  std::string path;   // UTF-8
  std::string bytes;  // as the file holds them
};

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  std::string bytes;
  std::string error;  // why it failed
};

class ProjectStorage {
 public:
  virtual ~ProjectStorage() = default;
  // Missing when the path names no file or names a directory.
  virtual ReadResult Read(const std::string& path) = 0;
  // Writes the set: every file is first written whole beside its final name and only then, when
  // all were written, put in place of the old one. False (with `error` naming the file) when a
  // file could not be written; the old files are then untouched unless putting them in place
  // itself failed part way.
  virtual bool WriteAll(const std::vector<FileContent>& files, std::string& error) = 0;
};

// The files on disk, each written through a QSaveFile.
class DiskProjectStorage : public ProjectStorage {
 public:
  ReadResult Read(const std::string& path) override;
  bool WriteAll(const std::vector<FileContent>& files, std::string& error) override;
};

}  // namespace qvr
