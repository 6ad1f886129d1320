#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>
#include <functional>

namespace qvr::test {

// A scripted FTP server on 127.0.0.1 for one client at a time: USER, PASS, TYPE A, PASV, NLST
// and QUIT, with the listing it is given. It records every command line it receives.
class FtpTestServer : public QObject {
 public:
  enum class Mode {
    Normal,
    RefuseLogin,  // PASS answered 530
    Silent,       // accepts the connection and says nothing
    // A server that keeps talking, a chunk every few milliseconds while the client stays, for at
    // most kEndlessChunks chunks:
    EndlessLine,     // greeting bytes that never reach a CR LF
    EndlessReply,    // a multi-line greeting whose lines never end it
    EndlessListing,  // listing lines on the data connection, which never closes
    // Listing lines as fast as the client takes them, until `floodLimit` bytes went out; then
    // the listing ends as a normal one.
    FloodListing,
  };
  static constexpr int kEndlessChunks = 5000;

  explicit FtpTestServer(QByteArray listing, Mode mode = Mode::Normal) : listing_(std::move(listing)), mode_(mode) {
    QObject::connect(&control_, &QTcpServer::newConnection, this, [this] { Accept(); });
    QObject::connect(&data_, &QTcpServer::newConnection, this, [this] {
      dataClient_ = data_.nextPendingConnection();
      ++dataConnections;
      SendListing();
    });
    QObject::connect(&endless_, &QTimer::timeout, this, [this] { SendChunk(); });
    endless_.setInterval(2);
    control_.listen(QHostAddress::LocalHost, 0);
  }

  quint16 Port() const { return control_.serverPort(); }
  QStringList commands;
  int dataConnections = 0;
  // The greeting, written a part at a time `greetingGap` apart.
  QList<QByteArray> greeting{"220-Factory FTP\r\n220 ready\r\n"};
  std::chrono::milliseconds greetingGap{200};
  qint64 floodLimit = qint64{256} << 20;
  // Listing bytes the system took from this server on the data connection.
  qint64 dataSent = 0;
  // The six numbers of the 227 reply for the data port; empty: 127,0,0,1 and the port's bytes.
  std::function<QString(quint16 dataPort)> passiveNumbers;

 private:
  void Accept() {
    client_ = control_.nextPendingConnection();
    if (mode_ == Mode::Silent) return;
    if (mode_ == Mode::EndlessLine || mode_ == Mode::EndlessReply) {
      client_->write(mode_ == Mode::EndlessLine ? "220 Factory FTP" : "220-Factory FTP\r\n");
      endless_.start();
      return;
    }
    QObject::connect(client_, &QTcpSocket::readyRead, this, [this] { Read(); });
    for (int i = 0; i < greeting.size(); ++i) {
      if (i == 0) {
        client_->write(greeting[0]);
        continue;
      }
      QTimer::singleShot(greetingGap * i, this, [part = greeting[i], client = client_] {
        if (client) client->write(part);
      });
    }
  }

  void Flood() {
    if (!dataClient_ || dataClient_->state() != QAbstractSocket::ConnectedState ||
        dataClient_->bytesToWrite() > 0) {
      return;
    }
    if (dataSent >= floodLimit) {
      dataClient_->disconnectFromHost();
      client_->write("226 done\r\n");
      return;
    }
    QByteArray chunk;
    while (chunk.size() < (64 << 10)) chunk += "file.hex\r\n";
    dataClient_->write(chunk);
  }

  void SendChunk() {
    QTcpSocket* peer = mode_ == Mode::EndlessListing ? dataClient_.data() : client_.data();
    if (!peer || peer->state() != QAbstractSocket::ConnectedState || ++chunks_ > kEndlessChunks) {
      endless_.stop();
      return;
    }
    switch (mode_) {
      case Mode::EndlessLine: peer->write(QByteArray(1024, 'x')); break;
      case Mode::EndlessReply: peer->write("still here\r\n"); break;
      default: peer->write("file.hex\r\n"); break;
    }
  }

  void Read() {
    buffer_ += client_->readAll();
    qsizetype end = 0;
    while ((end = buffer_.indexOf("\r\n")) >= 0) {
      const QString line = QString::fromLatin1(buffer_.left(end));
      buffer_.remove(0, end + 2);
      commands << line;
      Answer(line);
    }
  }

  void Answer(const QString& line) {
    const QString verb = line.section(' ', 0, 0);
    if (verb == "USER") {
      client_->write("331 password please\r\n");
    } else if (verb == "PASS") {
      client_->write(mode_ == Mode::RefuseLogin ? "530 Login incorrect\r\n" : "230 logged in\r\n");
    } else if (verb == "TYPE") {
      client_->write("200 type set\r\n");
    } else if (verb == "PASV") {
      data_.listen(QHostAddress::LocalHost, 0);
      const quint16 p = data_.serverPort();
      const QString numbers = passiveNumbers ? passiveNumbers(p) : QStringLiteral("127,0,0,1,%1,%2").arg(p / 256).arg(p % 256);
      client_->write(QStringLiteral("227 Entering Passive Mode (%1)\r\n").arg(numbers).toLatin1());
    } else if (verb == "NLST") {
      client_->write("150 listing\r\n");
      listRequested_ = true;
      SendListing();
    } else if (verb == "QUIT") {
      client_->write("221 bye\r\n");
      client_->disconnectFromHost();
    } else {
      client_->write("502 not here\r\n");
    }
  }

  // Once both the NLST and the data connection are there.
  void SendListing() {
    if (!listRequested_ || !dataClient_) return;
    if (mode_ == Mode::EndlessListing) {
      listRequested_ = false;
      endless_.start();
      return;
    }
    if (mode_ == Mode::FloodListing) {
      listRequested_ = false;
      QObject::connect(dataClient_, &QTcpSocket::bytesWritten, this, [this](qint64 n) {
        dataSent += n;
        Flood();
      });
      Flood();
      return;
    }
    dataClient_->write(listing_);
    dataClient_->disconnectFromHost();
    client_->write("226 done\r\n");
    listRequested_ = false;
  }

  QByteArray listing_;
  Mode mode_;
  QTcpServer control_;
  QTcpServer data_;
  QPointer<QTcpSocket> client_;
  QPointer<QTcpSocket> dataClient_;
  QByteArray buffer_;
  bool listRequested_ = false;
  QTimer endless_;
  int chunks_ = 0;
};

}  // namespace qvr::test
