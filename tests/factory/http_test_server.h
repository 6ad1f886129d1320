#pragma once

#include <sys/socket.h>

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace qvr::test {

// An HTTP server on 127.0.0.1 for one upload at a time: it records what it receives and, once
// the whole request is there (header plus Content-Length bytes), answers and closes, or resets
// the connection; or keeps it open for ever. It can also close without reading, or after the
// first `readLimit` bytes, or send its close at once and read nothing.
class HttpTestServer : public QObject {
 public:
  enum class Mode { Close, NeverClose, Reset, CloseUnread, CloseAfterLimit, HalfCloseUnread };

  explicit HttpTestServer(Mode m = Mode::Close) : mode(m) {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      client_ = server_.nextPendingConnection();
      ++connections;
      if (mode == Mode::CloseUnread) {
        client_->close();
        return;
      }
      if (mode == Mode::HalfCloseUnread) {
        // Its close goes out at once, and the request stays in a small window, unread.
        const int fd = static_cast<int>(client_->socketDescriptor());
        const int small = 2048;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        client_->setReadBufferSize(1);
        ::shutdown(fd, SHUT_WR);
        return;
      }
      // The rest stays in the system's buffer, unread, as on a device that gave up.
      if (mode == Mode::CloseAfterLimit) client_->setReadBufferSize(readLimit);
      QObject::connect(client_, &QTcpSocket::readyRead, this, [this] { Read(); });
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }

  quint16 Port() const { return server_.serverPort(); }
  Mode mode;
  // Written before the close in Mode::Close.
  QByteArray answer = "HTTP/1.0 200 OK\r\n\r\nDone";
  qsizetype readLimit = 100;
  QByteArray received;
  int connections = 0;
  bool complete = false;

 private:
  void Read() {
    if (mode == Mode::CloseAfterLimit) {
      received += client_->read(readLimit - received.size());
      if (received.size() >= readLimit) client_->close();
      return;
    }
    received += client_->readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) return;
    const qsizetype at = received.indexOf("Content-Length: ");
    if (at < 0) return;
    const qsizetype lineEnd = received.indexOf("\r\n", at);
    const qsizetype length = received.mid(at + 16, lineEnd - at - 16).toLongLong();
    if (received.size() < end + 4 + length) return;
    complete = true;
    if (mode == Mode::NeverClose) return;
    if (mode == Mode::Reset) {
      // No lingering: the close sends RST instead of FIN.
      const linger hard{1, 0};
      ::setsockopt(static_cast<int>(client_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      client_->abort();
      return;
    }
    client_->write(answer);
    client_->disconnectFromHost();
  }

  QTcpServer server_;
  QPointer<QTcpSocket> client_;
};

}  // namespace qvr::test
