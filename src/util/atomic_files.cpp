#include "util/atomic_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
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

// Writes `bytes` to `fd`, `done` counting what went; 0, or the errno that stopped it.
int WriteBytes(int fd, std::string_view bytes, std::size_t& done) {
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return errno;
    } else if (n == 0) {
      return EIO;
    }
  }
  return 0;
}

// The longest file name the folder takes.
std::size_t NameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

// `leaf` cut to at most `size` bytes, never inside a UTF-8 character.
std::string CutName(const std::string& leaf, std::size_t size) {
  if (leaf.size() <= size) return leaf;
  while (size > 0 && (static_cast<unsigned char>(leaf[size]) & 0xC0) == 0x80) --size;
  return leaf.substr(0, size);
}

// Six characters that make a name unlikely to be taken; creating the file exclusively settles
// a clash all the same.
std::string RandomPart() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  static std::mutex guard;
  std::lock_guard<std::mutex> lock(guard);
  std::string part(6, ' ');
  for (char& c : part) c = kChars[random() % (sizeof kChars - 1)];
  return part;
}

// Creates a new file beside `final` under a name no other file has ("<name>.<random>.tmp",
// the name cut to fit the folder's limit) and writes `bytes` to it synced. Sets `temp` to the
// name it made; 0, or the errno of the step that failed with the file it made removed again.
// A file already there under a tried name is never opened, only passed over.
int WriteSynced(const std::string& final, std::string_view bytes, std::string& temp) {
  constexpr std::string_view kSuffix = ".tmp";
  constexpr std::size_t kAdded = 1 + 6 + kSuffix.size();
  const std::string leaf = Leaf(final);
  const std::size_t limit = NameLimit(Folder(final));
  const std::string stem = final.substr(0, final.size() - leaf.size()) +
                           CutName(leaf, limit > kAdded ? limit - kAdded : 1) + ".";
  int fd = -1;
  int openError = 0;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + RandomPart() + std::string(kSuffix);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    openError = fd < 0 ? errno : 0;
    if (fd < 0 && openError != EEXIST) break;
  }
  if (fd < 0) {
    temp.clear();
    return openError;
  }
  // The new file keeps the permissions the old one had.
  struct stat old {};
  if (::stat(final.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  std::size_t done = 0;
  int failure = WriteBytes(fd, bytes, done);
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    temp.clear();
  }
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

bool WriteFilesAtomically(const std::vector<FileContent>& files, WriteFailure& failure) {
  const auto fail = [&](const FileContent& f, std::string why) {
    failure = WriteFailure{Leaf(f.path), std::move(why)};
  };
  // A folder where a file goes, or a name longer than the folder takes, would only fail at
  // its rename, after other files had been replaced.
  for (const FileContent& f : files) {
    struct stat info {};
    if (::stat(f.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      fail(f, {});
      failure.folderInTheWay = true;
      return false;
    }
    if (Leaf(f.path).size() > NameLimit(Folder(f.path))) {
      fail(f, Reason(ENAMETOOLONG));
      return false;
    }
  }

  std::vector<std::string> temps;
  temps.reserve(files.size());
  auto removeTemps = [&temps](std::size_t from) {
    for (std::size_t k = from; k < temps.size(); ++k) ::unlink(temps[k].c_str());
  };
  for (const FileContent& f : files) {
    std::string temp;
    const int error = WriteSynced(f.path, f.bytes, temp);
    if (error != 0) {
      removeTemps(0);
      fail(f, Reason(error));
      return false;
    }
    temps.push_back(temp);
  }

  std::set<std::string> folders;
  bool replaced = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(temps[i].c_str(), files[i].path.c_str()) != 0) {
      fail(files[i], Reason(errno));
      failure.earlierReplaced = i > 0;
      removeTemps(i);
      replaced = false;
      break;
    }
    folders.insert(Folder(files[i].path));
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  return replaced;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, WriteFailure& failure) {
  return WriteFilesAtomically({FileContent{path, std::string(bytes)}}, failure);
}

bool AppendWhole(const std::string& path, std::string_view bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = Reason(errno);
    return false;
  }
  int failure = 0;
  struct stat before {};
  if (::fstat(fd, &before) != 0) failure = errno;
  std::size_t done = 0;
  if (failure == 0) failure = WriteBytes(fd, bytes, done);
  if (failure != 0 && done > 0) static_cast<void>(::ftruncate(fd, before.st_size));
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0) return true;
  reason = Reason(failure);
  return false;
}

}  // namespace qvr
