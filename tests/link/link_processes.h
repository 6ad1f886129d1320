#pragma once

#include <QProcess>
#include <memory>
#include <string>

#include "support/pty_pair.h"

// The processes the link's tests and benchmark run against: a socat pseudo-terminal pair and
// the libmodbus test server. Each object ends its process when it goes.
namespace qvr::test {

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
