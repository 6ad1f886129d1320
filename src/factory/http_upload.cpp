#include "factory/http_upload.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>

#include "factory/rqac_bench.h"

namespace qvr {
namespace {

void SocketMessage(Ui& ui, const QAbstractSocket& socket) {
  ui.ShowMessage(socket.errorString().toStdString(), MessageIcon::Exclamation, "ERROR");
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
  std::unique_ptr<QAbstractSocket> socket = sockets_ ? sockets_() : std::make_unique<QTcpSocket>();
  bool failed = false;
  QObject::connect(socket.get(), &QAbstractSocket::connected, [this] { connected_ = true; });
  QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, [&failed](QAbstractSocket::SocketError e) {
    // The device ends every upload by closing: that is the answer, not a failure.
    if (e != QAbstractSocket::RemoteHostClosedError) failed = true;
  });
  // The device's answer page is not needed.
  QAbstractSocket* raw = socket.get();
  QObject::connect(raw, &QIODevice::readyRead, [raw] { raw->readAll(); });

  const auto finish = [&](UploadResult result) {
    socket->abort();
    connected_ = false;
    running_ = false;
    return result;
  };

  socket->connectToHost(host, port);
  ui_.WaitUntil(ui_.Now() + connectTimeout, [&] { return connected_ || failed; });
  if (failed) {
    SocketMessage(ui_, *socket);
    return finish(UploadResult::SocketError);
  }
  if (!connected_) {
    ui_.ShowMessage(kUploadConnectTimeoutText, MessageIcon::Exclamation, "ERROR");
    return finish(UploadResult::ConnectTimeout);
  }

  socket->write(request);
  ui_.WaitUntil(ui_.Now() + completeTimeout,
                [&] { return failed || socket->state() == QAbstractSocket::UnconnectedState; });
  if (failed) {
    SocketMessage(ui_, *socket);
    return finish(UploadResult::SocketError);
  }
  if (socket->state() != QAbstractSocket::UnconnectedState) {
    ui_.ShowMessage(kUploadCompleteTimeoutText, MessageIcon::Exclamation, "ERROR");
    return finish(UploadResult::CompleteTimeout);
  }
  return finish(UploadResult::Done);
}

}  // namespace qvr
