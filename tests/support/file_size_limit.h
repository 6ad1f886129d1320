#pragma once

#include <sys/resource.h>

#include <csignal>

namespace qvr::test {

// A full disk as this process meets it, without privileges: while the limit stands no file
// grows past `bytes`, so a write that reaches further stores what fits and then fails (EFBIG),
// and the signal that would end the process is ignored. Processes started meanwhile inherit
// the limit, so start peers before.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool IsSet() const { return set_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = SIG_DFL;
  bool set_ = false;
};

}  // namespace qvr::test
