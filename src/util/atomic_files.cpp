#include "util/atomic_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace qvr {
namespace {

std::string Leaf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Reason(int error) { return std::strerror(error); }

// Writes `bytes` to a new file at `temp` and syncs it; 0, or the errno of the step that failed
// with nothing left at `temp` that this call made.
int WriteSynced(const std::string& temp, const std::string& final, std::string_view bytes) {
  // A file left by a save that was killed is replaced, not written into.
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int failure = 0;
  // The new file keeps the permissions the old one had.
  struct stat old {};
  if (::stat(final.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  std::size_t done = 0;
  while (done < bytes.size() && failure == 0) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      failure = errno;
    } else if (n == 0) {
      failure = EIO;
    }
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) ::unlink(temp.c_str());
  return failure;
}

// Makes the renames themselves survive a power cut; a folder that cannot be synced (some file
// systems refuse) does not undo a save that is already in place.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string TemporaryNameFor(const std::string& path) { return path + ".tmp"; }

bool WriteFilesAtomically(const std::vector<FileContent>& files, std::string& error) {
  // A folder where a file goes would only fail at its rename, after other files had been
  // replaced.
  for (const FileContent& f : files) {
    struct stat info {};
    if (::stat(f.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      error = "cannot write " + Leaf(f.path) + ": a folder of that name is in the way";
      return false;
    }
  }

  std::vector<std::string> temps;
  temps.reserve(files.size());
  auto removeTemps = [&temps](std::size_t from) {
    for (std::size_t k = from; k < temps.size(); ++k) ::unlink(temps[k].c_str());
  };
  for (const FileContent& f : files) {
    const std::string temp = TemporaryNameFor(f.path);
    const int failure = WriteSynced(temp, f.path, f.bytes);
    if (failure != 0) {
      removeTemps(0);
      error = "cannot write " + Leaf(f.path) + ": " + Reason(failure);
      return false;
    }
    temps.push_back(temp);
  }

  std::set<std::string> folders;
  bool replaced = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(temps[i].c_str(), files[i].path.c_str()) != 0) {
      error = "cannot write " + Leaf(files[i].path) + ": " + Reason(errno);
      if (i > 0) error += " (the files before it were already replaced)";
      removeTemps(i);
      replaced = false;
      break;
    }
    folders.insert(Folder(files[i].path));
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  return replaced;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  return WriteFilesAtomically({FileContent{path, std::string(bytes)}}, error);
}

}  // namespace qvr
