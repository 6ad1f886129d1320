#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <memory>
#include <string>

// The processes the link's tests and benchmark run against: a socat pseudo-terminal pair and
// the libmodbus test server. Each object ends its process when it goes.
namespace qvr::test {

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

// The libmodbus slave of tests/link/modbus_test_server.cpp.
class ModbusTestServer {
 public:
  static std::unique_ptr<ModbusTestServer> StartTcp() {
    auto s = Start({"tcp"}, "PORT ");
    if (s) s->port_ = static_cast<std::uint16_t>(s->line_.mid(5).trimmed().toUInt());
    return s && s->port_ ? std::move(s) : nullptr;
  }
  static std::unique_ptr<ModbusTestServer> StartRtu(const std::string& device) {
    return Start({"rtu", QString::fromStdString(device)}, "READY");
  }

  ~ModbusTestServer() { EndProcess(process_); }
  std::uint16_t Port() const { return port_; }

 private:
  static std::unique_ptr<ModbusTestServer> Start(const QStringList& args, const QByteArray& ready) {
    auto s = std::unique_ptr<ModbusTestServer>(new ModbusTestServer);
    s->process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    s->process_.start(QVR_MODBUS_TEST_SERVER, args);
    if (!s->process_.waitForStarted(5000)) return nullptr;
    while (!s->process_.canReadLine()) {
      if (!s->process_.waitForReadyRead(5000)) return nullptr;
    }
    s->line_ = s->process_.readLine();
    s->process_.closeReadChannel(QProcess::StandardOutput);  // nothing more to read
    return s->line_.startsWith(ready) ? std::move(s) : nullptr;
  }

  ModbusTestServer() = default;
  QProcess process_;
  QByteArray line_;
  std::uint16_t port_ = 0;
};

}  // namespace qvr::test
