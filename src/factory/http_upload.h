#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "model/ui.h"

class QAbstractSocket;

// One image upload to the device's web server on a TCP socket of its own: the request is built
// byte for byte and sent in one piece, then the device closes the connection when it has taken
// the image, maybe after an answer. Both waits end: on a connection, an error or their time-out.
namespace qvr {

inline constexpr std::chrono::milliseconds kUploadConnectTimeout{5000};
inline constexpr std::chrono::milliseconds kUploadCompleteTimeout{60000};

inline constexpr const char* kUploadConnectTimeoutText = "Timeout: il dispositivo non accetta la connessione";
inline constexpr const char* kUploadCompleteTimeoutText = "Timeout: il dispositivo non ha chiuso la connessione";
inline constexpr const char* kUploadIncompleteText =
    "Il dispositivo ha chiuso la connessione prima di ricevere tutta la richiesta";
inline constexpr const char* kUploadResetText =
    "Il dispositivo ha interrotto la connessione senza confermare il caricamento";
// Followed by the device's status line.
inline constexpr const char* kUploadRefusedText = "Il dispositivo ha rifiutato il caricamento: ";

enum class UploadResult {
  Done,
  FileError,
  ConnectTimeout,
  CompleteTimeout,
  SocketError,
  Busy,
  Incomplete,  // closed before the whole request was written or acknowledged
  Reset,       // reset the connection, with or without a status line before
  Refused,     // answered with an error status
};

class HttpUpload {
 public:
  using SocketFactory = std::function<std::unique_ptr<QAbstractSocket>()>;
  using BoundarySource = std::function<QByteArray()>;

  // `ui` shows the messages and runs the waits. Without a socket factory a QTcpSocket is used;
  // without a boundary source each upload draws a new one from the system's generator.
  HttpUpload(Ui& ui, SocketFactory sockets = {}, BoundarySource boundary = {});
  ~HttpUpload();

  std::chrono::milliseconds connectTimeout = kUploadConnectTimeout;
  std::chrono::milliseconds completeTimeout = kUploadCompleteTimeout;

  // Reads `file`, sends it to host:port and waits until the device closes. Done when the device
  // acknowledged the whole request and then closed the connection in order, with a 2xx or 3xx
  // status or with none; an error status, a reset (whatever status came before it), a close
  // before the request was all acknowledged, and every other end are reported with their
  // reason. A file that cannot be read is reported and nothing is sent. While an upload runs
  // another one does nothing.
  UploadResult Upload(const QString& host, std::uint16_t port, const QString& file);

  bool SocketConnected() const { return connected_; }
  bool Running() const { return running_; }

 private:
  Ui& ui_;
  SocketFactory sockets_;
  BoundarySource boundary_;
  bool running_ = false;
  bool connected_ = false;
};

}  // namespace qvr
