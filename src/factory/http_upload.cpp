#include "factory/http_upload.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <algorithm>
#include <optional>

#include "factory/rqac_bench.h"

namespace qvr {
namespace {

// Enough of the answer for its status line; the page after it is not needed.
constexpr qsizetype kAnswerKept = 256;

QByteArray StatusLine(const QByteArray& answer) {
  const qsizetype end = answer.indexOf("\r\n");
  return end < 0 ? answer : answer.left(end);
}

std::optional<int> StatusCode(const QByteArray& statusLine) {
  static const QRegularExpression kStatus(QStringLiteral("^HTTP/\\d+\\.\\d+ (\\d{3})(?: |$)"));
  const auto m = kStatus.match(QString::fromLatin1(statusLine));
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

// A second handle on the upload's connection. The socket lets go of its own as soon as it reads
// the device's close; this one keeps the connection, and what the system's TCP knows of how it
// ended, until the verdict is taken.
class ConnectionWatch {
 public:
  ConnectionWatch() = default;
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;
  ~ConnectionWatch() { Release(); }

  void Watch(qintptr descriptor) {
    Release();
    // Not handed on to the programs the window starts.
    if (descriptor >= 0) fd_ = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
  }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  enum class End { InOrder, Reset, Unacknowledged };
  // How the device closed. In order: it sent its close after acknowledging every byte of the
  // request, as it does once it has read the whole of it. A device that closes with part of the
  // request unread resets the connection, or closes before acknowledging the rest. A socket
  // without a descriptor tells nothing: its close counts as in order.
  End HowClosed() const {
    if (fd_ < 0) return End::InOrder;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_CLOSE_WAIT) {
      return End::Reset;
    }
    int queued = 0;
    if (::ioctl(fd_, SIOCOUTQ, &queued) != 0 || queued != 0) return End::Unacknowledged;
    return End::InOrder;
  }

 private:
  int fd_ = -1;
};

}  // namespace

HttpUpload::HttpUpload(Ui& ui, SocketFactory sockets, BoundarySource boundary)
    : ui_(ui), sockets_(std::move(sockets)), boundary_(std::move(boundary)) {
  if (!boundary_) boundary_ = [] { return MakeBoundary(*QRandomGenerator::global()); };
}

HttpUpload::~HttpUpload() = default;

UploadResult HttpUpload::Upload(const QString& host, std::uint16_t port, const QString& file) {
  if (running_) return UploadResult::Busy;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    // An empty file part would leave the device without its image: send nothing.
    ui_.ShowMessage(in.errorString().toStdString(), MessageIcon::Critical, "ERROR");
    return UploadResult::FileError;
  }
  const QByteArray data = in.readAll();
  if (in.error() != QFileDevice::NoError) {
    ui_.ShowMessage(in.errorString().toStdString(), MessageIcon::Critical, "ERROR");
    return UploadResult::FileError;
  }
  in.close();

  const QByteArray request = BuildUploadRequest(data, host.toLatin1(), kUploadFieldName, file.toLatin1(),
                                                kUploadContentType, boundary_());
  running_ = true;
  bool failed = false;
  qint64 written = 0;
  QByteArray answer;
  // After the state its signals write into, so that it goes first.
  std::unique_ptr<QAbstractSocket> socket = sockets_ ? sockets_() : std::make_unique<QTcpSocket>();
  QObject::connect(socket.get(), &QAbstractSocket::connected, [this] { connected_ = true; });
  QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, [&failed](QAbstractSocket::SocketError e) {
    // The device ends every upload by closing; what it said before decides the result.
    if (e != QAbstractSocket::RemoteHostClosedError) failed = true;
  });
  QObject::connect(socket.get(), &QIODevice::bytesWritten, [&written](qint64 n) { written += n; });
  QAbstractSocket* raw = socket.get();
  const auto keepAnswer = [raw, &answer] {
    const QByteArray bytes = raw->readAll();
    answer += bytes.left(std::max<qsizetype>(0, kAnswerKept - answer.size()));
  };
  QObject::connect(raw, &QIODevice::readyRead, keepAnswer);

  ConnectionWatch watch;
  const auto finish = [&](UploadResult result) {
    socket->abort();
    watch.Release();
    connected_ = false;
    running_ = false;
    return result;
  };
  const auto fail = [&](UploadResult result, const std::string& reason) {
    ui_.ShowMessage(reason, MessageIcon::Exclamation, "ERROR");
    return finish(result);
  };

  socket->connectToHost(host, port);
  ui_.WaitUntil(ui_.Now() + connectTimeout, [&] { return connected_ || failed; });
  if (failed) return fail(UploadResult::SocketError, socket->errorString().toStdString());
  if (!connected_) return fail(UploadResult::ConnectTimeout, kUploadConnectTimeoutText);

  watch.Watch(socket->socketDescriptor());
  socket->write(request);
  ui_.WaitUntil(ui_.Now() + completeTimeout,
                [&] { return failed || socket->state() == QAbstractSocket::UnconnectedState; });
  if (failed) return fail(UploadResult::SocketError, socket->errorString().toStdString());
  if (socket->state() != QAbstractSocket::UnconnectedState) {
    return fail(UploadResult::CompleteTimeout, kUploadCompleteTimeoutText);
  }
  keepAnswer();
  // The device closes once it has taken the image and need not say anything first; what it says
  // is read only for an error status. A success status proves nothing: a device may answer after
  // the header and close with the image unread, and its system then resets the connection. So
  // however it answered, only an orderly close after every byte was acknowledged is Done.
  const QByteArray statusLine = StatusLine(answer);
  const std::optional<int> status = StatusCode(statusLine);
  if (status && (*status < 200 || *status >= 400)) {
    return fail(UploadResult::Refused, kUploadRefusedText + statusLine.toStdString());
  }
  // `written` counts what our own system took, not what reached the device.
  if (written < request.size()) return fail(UploadResult::Incomplete, kUploadIncompleteText);
  switch (watch.HowClosed()) {
    case ConnectionWatch::End::InOrder:
      break;
    case ConnectionWatch::End::Unacknowledged:
      return fail(UploadResult::Incomplete, kUploadIncompleteText);
    case ConnectionWatch::End::Reset:
      return fail(UploadResult::Reset, kUploadResetText);
  }
  return finish(UploadResult::Done);
}

}  // namespace qvr
