#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

namespace qvr::test {

// Hands each accepted descriptor to its owner before any Qt socket reads from it.
class DescriptorServer : public QTcpServer {
 public:
  std::function<void(qintptr)> accepted;

 protected:
  void incomingConnection(qintptr descriptor) override { accepted(descriptor); }
};

// An HTTP server on 127.0.0.1 for one upload at a time: it records what it receives and, once
// the whole request is there (header plus Content-Length bytes), answers and closes, or resets
// the connection; or keeps it open for ever. It can also close without reading, or after the
// first `readLimit` bytes, or send its close at once and read nothing.
// In Mode::ReadPart it reads straight from the system, so that exactly what it did not read stays
// there: the header, then `bodyRead` bytes of the body (all of it when negative), `readChunk`
// bytes every `readEvery` ms when that is set (a slow reader); then it answers (nothing when
// `answer` is empty) and closes. `received` then holds the last connection's bytes.
class HttpTestServer : public QObject {
 public:
  enum class Mode { Close, NeverClose, Reset, CloseUnread, CloseAfterLimit, HalfCloseUnread, ReadPart };

  explicit HttpTestServer(Mode m = Mode::Close) : mode(m) {
    server_.accepted = [this](qintptr descriptor) {
      ++connections;
      if (mode == Mode::ReadPart) {
        AcceptRaw(static_cast<int>(descriptor));
        return;
      }
      client_ = new QTcpSocket(&server_);
      client_->setSocketDescriptor(descriptor);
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
    };
    server_.listen(QHostAddress::LocalHost, 0);
  }
  ~HttpTestServer() override { CloseRaw(); }

  quint16 Port() const { return server_.serverPort(); }
  Mode mode;
  // Written before the close in Mode::Close.
  QByteArray answer = "HTTP/1.0 200 OK\r\n\r\nDone";
  qsizetype readLimit = 100;
  qsizetype bodyRead = -1;
  qsizetype readChunk = 0;
  int readEvery = 0;
  QByteArray received;
  int connections = 0;
  bool complete = false;
  // Mode::ReadPart: the request's length from its header, and whether the peer has closed.
  qsizetype requestSize = -1;
  bool closed = false;

 private:
  void AcceptRaw(int fd) {
    CloseRaw();
    notifier_.reset();
    pace_.reset();
    rawFd_ = fd;
    received.clear();
    requestSize = -1;
    target_ = -1;
    complete = false;
    closed = false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (readEvery > 0) {
      // A small window, so that the sender waits on the pace too.
      const int small = 64 << 10;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
      pace_ = std::make_unique<QTimer>();
      QObject::connect(pace_.get(), &QTimer::timeout, this, [this] { ReadRaw(); });
      pace_->start(readEvery);
      return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { ReadRaw(); });
  }

  // False when nothing more can come: the client closed or the connection failed.
  bool Receive(char* into, qsizetype size, qsizetype* got) {
    const ssize_t n = ::recv(rawFd_, into, static_cast<size_t>(size), 0);
    *got = n > 0 ? n : 0;
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
  }

  void ReadRaw() {
    if (rawFd_ < 0) return;
    qsizetype got = 0;
    // The header a byte at a time, so that not one byte of the body is taken with it.
    while (requestSize < 0) {
      char c = 0;
      if (!Receive(&c, 1, &got)) return CloseRaw();
      if (got == 0) return;
      received += c;
      if (!received.endsWith("\r\n\r\n")) continue;
      const qsizetype at = received.indexOf("Content-Length: ");
      const qsizetype length =
          at < 0 ? 0 : received.mid(at + 16, received.indexOf("\r\n", at) - at - 16).toLongLong();
      requestSize = received.size() + length;
      target_ = received.size() + (bodyRead < 0 ? length : std::min(bodyRead, length));
    }
    char buffer[64 << 10];
    while (received.size() < target_) {
      const qsizetype want =
          std::min<qsizetype>(target_ - received.size(), readChunk > 0 ? readChunk : sizeof buffer);
      if (!Receive(buffer, std::min<qsizetype>(want, sizeof buffer), &got)) return CloseRaw();
      if (got == 0) return;
      received.append(buffer, got);
      if (readEvery > 0) break;
    }
    if (received.size() < target_) return;
    complete = received.size() == requestSize;
    if (!answer.isEmpty()) {
      (void)::send(rawFd_, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
    }
    CloseRaw();
  }

  // Called from the notifier's and the timer's own signals: they are stopped here, and go with
  // the next connection or the server.
  void CloseRaw() {
    if (notifier_) notifier_->setEnabled(false);
    if (pace_) pace_->stop();
    if (rawFd_ < 0) return;
    ::close(rawFd_);
    rawFd_ = -1;
    closed = true;
  }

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

  DescriptorServer server_;
  QPointer<QTcpSocket> client_;
  int rawFd_ = -1;
  qsizetype target_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> pace_;
};

}  // namespace qvr::test
