#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

#include "factory/http_upload.h"
#include "http_test_server.h"
#include "support/live_ui.h"

// The image upload on a real socket against an HTTP server on 127.0.0.1: the bytes it receives,
// and every way the upload can end without hanging.
namespace qvr::test {
namespace {

constexpr const char* kBoundary = "0123456789abcdefghijKLMNOPQRSTUV";

// A socket that never gets a connection: the connect wait must end by itself.
class NeverConnectingSocket : public QTcpSocket {
 public:
  explicit NeverConnectingSocket(int& attempts) : attempts_(attempts) {}
  void connectToHost(const QString&, quint16, OpenMode, NetworkLayerProtocol) override { ++attempts_; }

 private:
  int& attempts_;
};

class Upload : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString File(const QByteArray& bytes) {
    const QString path = dir.filePath("x.bin");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  HttpUpload Make(HttpUpload::SocketFactory sockets = {}) {
    return HttpUpload(ui, std::move(sockets), [] { return QByteArray(kBoundary); });
  }

  QTemporaryDir dir;
  LiveUi ui;
};

TEST_F(Upload, ServerReceivesTheExactRequest) {
  HttpTestServer server;
  const QString file = File("abc");
  HttpUpload upload = Make();
  EXPECT_EQ(upload.Upload("127.0.0.1", server.Port(), file), UploadResult::Done);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(upload.Running());
  EXPECT_FALSE(upload.SocketConnected());
  // The body is 182 bytes with the 8-character name "c:\x.bin"; here the name is the path.
  const QByteArray name = file.toLatin1();
  const QByteArray expected =
      "POST /mpfsupload HTTP/1.0\r\n"
      "Host: 127.0.0.1\r\n"
      "Authorization: Basic a2VzdHJlbDpSVzU3\r\n"
      "Content-Type: multipart/form-data, boundary=0123456789abcdefghijKLMNOPQRSTUV\r\n"
      "Content-Length: " + QByteArray::number(174 + name.size()) + "\r\n"
      "\r\n"
      "--0123456789abcdefghijKLMNOPQRSTUV\r\n"
      "Content-Disposition: form-data; name=\"i\"; filename=\"" + name + "\"\r\n"
      "Content-Type: application/octet-stream\r\n"
      "\r\n"
      "abc\r\n"
      "--0123456789abcdefghijKLMNOPQRSTUV--";
  EXPECT_EQ(server.received, expected);
}

TEST_F(Upload, UnreadableFileSendsNothing) {
  HttpTestServer server;
  HttpUpload upload = Make();
  EXPECT_EQ(upload.Upload("127.0.0.1", server.Port(), dir.filePath("missing.bin")), UploadResult::FileError);
  EXPECT_EQ(upload.Upload("127.0.0.1", server.Port(), QString()), UploadResult::FileError);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.lastTitle, "ERROR");
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);
  // Let a connection that should not exist show up.
  ui.WaitUntil(ui.Now() + std::chrono::milliseconds(50), {});
  EXPECT_EQ(server.connections, 0);
}

TEST_F(Upload, EveryWaitEndsWithAMessage) {
  struct Case {
    const char* name;
    HttpTestServer::Mode mode;
    bool injectNeverConnecting;
    bool closedPort;
    UploadResult result;
    std::string message;  // empty: the socket's own error text
  };
  const Case cases[] = {
      {"never connects", HttpTestServer::Mode::Close, true, false, UploadResult::ConnectTimeout,
       kUploadConnectTimeoutText},
      {"never closes", HttpTestServer::Mode::NeverClose, false, false, UploadResult::CompleteTimeout,
       kUploadCompleteTimeoutText},
      {"connection refused", HttpTestServer::Mode::Close, false, true, UploadResult::SocketError, {}},
  };
  const QString file = File("abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    HttpTestServer server(c.mode);
    quint16 port = server.Port();
    if (c.closedPort) {
      QTcpServer gone;
      ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
      port = gone.serverPort();
    }
    int attempts = 0;
    HttpUpload::SocketFactory sockets;
    if (c.injectNeverConnecting) {
      sockets = [&attempts] { return std::make_unique<NeverConnectingSocket>(attempts); };
    }
    HttpUpload upload = Make(sockets);
    upload.connectTimeout = std::chrono::milliseconds(200);
    upload.completeTimeout = std::chrono::milliseconds(300);
    EXPECT_EQ(upload.Upload("127.0.0.1", port, file), c.result);
    ASSERT_EQ(ui.messages.size(), 1u);
    if (!c.message.empty()) {
      EXPECT_EQ(ui.messages[0], c.message);
    }
    EXPECT_EQ(ui.lastTitle, "ERROR");
    EXPECT_FALSE(upload.Running());
    EXPECT_FALSE(upload.SocketConnected());
    if (c.injectNeverConnecting) {
      EXPECT_EQ(attempts, 1);
    }
  }
}

TEST_F(Upload, ResetAfterTheRequestIsNotAHang) {
  HttpTestServer server(HttpTestServer::Mode::Reset);
  HttpUpload upload = Make();
  upload.completeTimeout = std::chrono::milliseconds(2000);
  const UploadResult r = upload.Upload("127.0.0.1", server.Port(), File("abc"));
  EXPECT_TRUE(server.complete);
  // A reset may look like a plain close or a socket error; either ends the upload at once.
  EXPECT_NE(r, UploadResult::CompleteTimeout);
  EXPECT_FALSE(upload.Running());
}

TEST_F(Upload, DoneWhenTheDeviceTookTheWholeRequestAndClosed) {
  struct Case {
    const char* name;
    HttpTestServer::Mode mode;
    QByteArray answer;
    std::optional<UploadResult> result;  // none: any failure, as the close races the writes
    std::string message;                 // empty: none when Done, any text otherwise
  };
  const Case cases[] = {
      {"whole request read, 200, closed", HttpTestServer::Mode::Close, "HTTP/1.0 200 OK\r\n\r\nDone", UploadResult::Done,
       {}},
      {"closed without reading", HttpTestServer::Mode::CloseUnread, {}, std::nullopt, {}},
      {"closed after 100 bytes", HttpTestServer::Mode::CloseAfterLimit, {}, std::nullopt, {}},
      {"reset after reading", HttpTestServer::Mode::Reset, {}, UploadResult::Reset, kUploadResetText},
      {"whole request read, closed without an answer", HttpTestServer::Mode::Close, {}, UploadResult::Done, {}},
      {"401", HttpTestServer::Mode::Close, "HTTP/1.0 401 Unauthorized\r\n\r\n", UploadResult::Refused,
       std::string(kUploadRefusedText) + "HTTP/1.0 401 Unauthorized"},
      {"500", HttpTestServer::Mode::Close, "HTTP/1.0 500 Internal Server Error\r\nX: y\r\n\r\nboom",
       UploadResult::Refused, std::string(kUploadRefusedText) + "HTTP/1.0 500 Internal Server Error"},
      {"whole request read, a text that is no status line, closed", HttpTestServer::Mode::Close, "OK\r\n",
       UploadResult::Done, {}},
  };
  const QString file = File(QByteArray(20000, 'x'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    HttpTestServer server(c.mode);
    server.answer = c.answer;
    HttpUpload upload = Make();
    const UploadResult r = upload.Upload("127.0.0.1", server.Port(), file);
    EXPECT_FALSE(upload.Running());
    EXPECT_EQ(server.connections, 1);
    if (c.result == UploadResult::Done) {
      EXPECT_EQ(r, UploadResult::Done);
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_TRUE(server.complete);
      continue;
    }
    if (c.result) {
      EXPECT_EQ(r, *c.result);
    } else {
      EXPECT_NE(r, UploadResult::Done);
      EXPECT_NE(r, UploadResult::CompleteTimeout);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    if (!c.message.empty()) {
      EXPECT_EQ(ui.messages[0], c.message);
    }
    EXPECT_EQ(ui.lastTitle, "ERROR");
  }
}

// Devices that read exactly so much of the request and then close: a success status after part
// of it is no upload, and the ways a whole upload ends stay Done.
TEST_F(Upload, DoneOnlyWhenTheDeviceReadTheWholeRequest) {
  enum class Reads { Nothing, Header, HalfTheBody, AllButTheLastByte, Everything };
  enum class Verdict { Done, NotDone, Refused, TimeOut };
  struct Case {
    const char* name;
    Reads reads;
    QByteArray answer;  // sent before the close; empty: none
    Verdict verdict;
  };
  const QByteArray ok = "HTTP/1.0 200 OK\r\n\r\n";
  const Case cases[] = {
      {"header read, 200, closed", Reads::Header, ok, Verdict::NotDone},
      {"half the body read, 200, closed", Reads::HalfTheBody, ok, Verdict::NotDone},
      {"all but the last byte read, 200, closed", Reads::AllButTheLastByte, ok, Verdict::NotDone},
      {"header read, closed without an answer", Reads::Header, {}, Verdict::NotDone},
      {"whole request read, 200, closed", Reads::Everything, ok, Verdict::Done},
      {"whole request read, closed without an answer", Reads::Everything, {}, Verdict::Done},
      {"whole request read, 401, closed", Reads::Everything, "HTTP/1.0 401 Unauthorized\r\n\r\n",
       Verdict::Refused},
      {"nothing read, never closed", Reads::Nothing, {}, Verdict::TimeOut},
  };
  for (const qsizetype size : {qsizetype{2} << 10, qsizetype{300} << 10}) {
    const QString file = File(QByteArray(size, 'x'));
    // The body is the image plus 171 bytes and the file's path.
    const qsizetype body = size + 171 + file.toLatin1().size();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " bytes");
      ui.messages.clear();
      HttpTestServer device(HttpTestServer::Mode::ReadPart);
      device.answer = c.answer;
      switch (c.reads) {
        case Reads::Nothing: device.readEvery = 3600 * 1000; break;
        case Reads::Header: device.bodyRead = 0; break;
        case Reads::HalfTheBody: device.bodyRead = body / 2; break;
        case Reads::AllButTheLastByte: device.bodyRead = body - 1; break;
        case Reads::Everything: device.bodyRead = -1; break;
      }
      HttpUpload upload = Make();
      if (c.verdict == Verdict::TimeOut) upload.completeTimeout = std::chrono::milliseconds(300);
      const UploadResult r = upload.Upload("127.0.0.1", device.Port(), file);
      EXPECT_FALSE(upload.Running());
      EXPECT_EQ(device.connections, 1);
      switch (c.verdict) {
        case Verdict::Done:
          EXPECT_EQ(r, UploadResult::Done);
          EXPECT_TRUE(ui.messages.empty());
          EXPECT_TRUE(device.complete);
          continue;
        case Verdict::NotDone:
          // Reset when the device's system held the unread rest, Incomplete when part of it was
          // still on its way: which one depends on the timing, never Done.
          EXPECT_TRUE(device.closed);
          EXPECT_FALSE(device.complete);
          if (c.reads == Reads::AllButTheLastByte) {
            EXPECT_EQ(device.received.size(), device.requestSize - 1);
          }
          EXPECT_TRUE(r == UploadResult::Reset || r == UploadResult::Incomplete) << static_cast<int>(r);
          if (r == UploadResult::Done) continue;
          EXPECT_EQ(ui.messages, std::vector<std::string>{r == UploadResult::Reset ? kUploadResetText
                                                                                   : kUploadIncompleteText});
          break;
        case Verdict::Refused:
          EXPECT_EQ(r, UploadResult::Refused);
          EXPECT_EQ(ui.messages,
                    std::vector<std::string>{std::string(kUploadRefusedText) + "HTTP/1.0 401 Unauthorized"});
          break;
        case Verdict::TimeOut:
          EXPECT_EQ(r, UploadResult::CompleteTimeout);
          EXPECT_EQ(ui.messages, std::vector<std::string>{kUploadCompleteTimeoutText});
          break;
      }
      EXPECT_EQ(ui.lastTitle, "ERROR");
    }
  }
}

TEST_F(Upload, SlowReaderThatReadsTheWholeRequestIsDone) {
  // A device that takes 64 KiB every few milliseconds through a small window: the request waits
  // in our buffers for most of the upload.
  HttpTestServer device(HttpTestServer::Mode::ReadPart);
  device.readChunk = 64 << 10;
  device.readEvery = 5;
  const QString file = File(QByteArray(8 << 20, 'x'));
  HttpUpload upload = Make();
  EXPECT_EQ(upload.Upload("127.0.0.1", device.Port(), file), UploadResult::Done);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(device.complete);
}

TEST_F(Upload, CloseBeforeTheDeviceAcknowledgedTheWholeRequestIsIncomplete) {
  // The device sends its close at once and reads nothing: the request lies in our system's
  // buffer, written but never acknowledged.
  HttpTestServer server(HttpTestServer::Mode::HalfCloseUnread);
  const QString file = File(QByteArray(512 << 10, 'x'));
  HttpUpload upload = Make([] {
    auto socket = std::make_unique<QTcpSocket>();
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 << 20);
    return socket;
  });
  EXPECT_EQ(upload.Upload("127.0.0.1", server.Port(), file), UploadResult::Incomplete);
  EXPECT_EQ(ui.messages, std::vector<std::string>{kUploadIncompleteText});
  EXPECT_EQ(server.connections, 1);
}

TEST_F(Upload, CloseBeforeTheWholeRequestWentOutIsIncomplete) {
  HttpTestServer server(HttpTestServer::Mode::CloseAfterLimit);
  // More than the system's buffers hold while the device reads nothing.
  const QString file = File(QByteArray(16 << 20, 'x'));
  EXPECT_EQ(Make().Upload("127.0.0.1", server.Port(), file), UploadResult::Incomplete);
  EXPECT_EQ(ui.messages, std::vector<std::string>{kUploadIncompleteText});
}

}  // namespace
}  // namespace qvr::test
