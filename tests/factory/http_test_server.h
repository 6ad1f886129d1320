#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace qvr::test {

// An HTTP server on 127.0.0.1 for one upload at a time: it records what it receives and, once
// the whole request is there (header plus Content-Length bytes), closes, answers and closes, or
// resets the connection; or keeps it open for ever.
class HttpTestServer : public QObject {
 public:
  enum class Mode { Close, NeverClose, Reset };

  explicit HttpTestServer(Mode mode = Mode::Close) : mode_(mode) {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      client_ = server_.nextPendingConnection();
      ++connections;
      QObject::connect(client_, &QTcpSocket::readyRead, this, [this] { Read(); });
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }

  quint16 Port() const { return server_.serverPort(); }
  QByteArray received;
  int connections = 0;
  bool complete = false;

 private:
  void Read() {
    received += client_->readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) return;
    const qsizetype at = received.indexOf("Content-Length: ");
    if (at < 0) return;
    const qsizetype lineEnd = received.indexOf("\r\n", at);
    const qsizetype length = received.mid(at + 16, lineEnd - at - 16).toLongLong();
    if (received.size() < end + 4 + length) return;
    complete = true;
    if (mode_ == Mode::NeverClose) return;
    if (mode_ == Mode::Reset) {
      client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      client_->abort();
      return;
    }
    client_->write("HTTP/1.0 200 OK\r\n\r\nDone");
    client_->disconnectFromHost();
  }

  Mode mode_;
  QTcpServer server_;
  QPointer<QTcpSocket> client_;
};

}  // namespace qvr::test
