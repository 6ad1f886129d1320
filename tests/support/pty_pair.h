#pragma once

#include <sys/prctl.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>
#include <string>

// A socat pseudo-terminal pair for the processes that tests and benchmarks run against: the
// device or instrument simulators, the libmodbus test server.
namespace qvr::test {

// A child dies with the test program, even when the test program crashes.
inline void DieWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

inline void EndProcess(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(2000)) {
    p.kill();
    p.waitForFinished(2000);
  }
}

// Two connected pseudo-terminals, reached through links in a private temporary folder.
class PtyPair {
 public:
  // nullptr when socat is missing or the pair does not come up.
  static std::unique_ptr<PtyPair> Start() {
    const QString socat = QStandardPaths::findExecutable("socat");
    if (socat.isEmpty()) return nullptr;
    auto pair = std::unique_ptr<PtyPair>(new PtyPair);
    if (!pair->dir_.isValid()) return nullptr;
    // The serial port's lock file is named after the link: keep the names unique.
    const QString stem = pair->dir_.path() + "/" + QFileInfo(pair->dir_.path()).fileName();
    pair->a_ = stem + "-a";
    pair->b_ = stem + "-b";
    // No pipes: nothing of socat's is read, and the caller's event loop has fewer descriptors to watch.
    pair->socat_.setStandardOutputFile(QProcess::nullDevice());
    pair->socat_.setStandardErrorFile(QProcess::nullDevice());
    DieWithParent(pair->socat_);
    pair->socat_.start(socat, {"pty,raw,echo=0,link=" + pair->a_, "pty,raw,echo=0,link=" + pair->b_});
    if (!pair->socat_.waitForStarted(5000)) return nullptr;
    for (int i = 0; i < 500; ++i) {
      if (QFileInfo::exists(pair->a_) && QFileInfo::exists(pair->b_)) return pair;
      if (pair->socat_.state() == QProcess::NotRunning) return nullptr;
      QThread::msleep(10);
    }
    return nullptr;
  }

  ~PtyPair() { EndProcess(socat_); }
  std::string A() const { return a_.toStdString(); }
  std::string B() const { return b_.toStdString(); }

 private:
  PtyPair() = default;
  QTemporaryDir dir_;
  QProcess socat_;
  QString a_, b_;
};

}  // namespace qvr::test
