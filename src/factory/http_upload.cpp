#include "factory/http_upload.h"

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

  const auto finish = [&](UploadResult result) {
    socket->abort();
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

  socket->write(request);
  ui_.WaitUntil(ui_.Now() + completeTimeout,
                [&] { return failed || socket->state() == QAbstractSocket::UnconnectedState; });
  if (failed) return fail(UploadResult::SocketError, socket->errorString().toStdString());
  if (socket->state() != QAbstractSocket::UnconnectedState) {
    return fail(UploadResult::CompleteTimeout, kUploadCompleteTimeoutText);
  }
  keepAnswer();
  // A close alone proves nothing: a device that stopped reading, or reset the connection, closes
  // too. Only its answer says it took the image.
  const QByteArray statusLine = StatusLine(answer);
  const std::optional<int> status = StatusCode(statusLine);
  if (status && (*status < 200 || *status >= 400)) {
    return fail(UploadResult::Refused, kUploadRefusedText + statusLine.toStdString());
  }
  if (written < request.size()) return fail(UploadResult::Incomplete, kUploadIncompleteText);
  if (!status) return fail(UploadResult::NoAnswer, kUploadNoAnswerText);
  return finish(UploadResult::Done);
}

}  // namespace qvr
