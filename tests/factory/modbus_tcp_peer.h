#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <map>
#include <vector>

namespace qvr::test {

// A Modbus TCP slave on 127.0.0.1 for the factory tools: answers functions 3 and 4 at any unit
// id from one register map (registers not set read 0), counts the requests and keeps the last
// one. From request `failFrom` on (1-based, 0: never) it answers with exception 04; request
// `shortRequest` (1-based, 0: none) gets two registers fewer than it asks for.
class ModbusTcpPeer : public QObject {
 public:
  // The reply time-out for a link to this peer. The peer answers every request, so the time-out
  // only ends a hang; it is long because the peer answers from the test's own event loop, which
  // a machine running many sanitizer builds' tests side by side can leave waiting over a second.
  static constexpr int kReplyTimeoutMs = 5000;

  ModbusTcpPeer() {
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* client = server_.nextPendingConnection();
      QObject::connect(client, &QTcpSocket::readyRead, this, [this, client] { Serve(*client); });
    });
    server_.listen(QHostAddress::LocalHost, 0);
  }

  quint16 Port() const { return server_.serverPort(); }

  std::map<std::uint16_t, std::uint16_t> registers;
  int failFrom = 0;
  int shortRequest = 0;
  int requests = 0;
  std::vector<std::uint8_t> lastRequest;  // unit id, function, data
  struct Write {
    std::uint8_t unit;
    std::uint16_t reg;
    std::uint16_t value;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;

 private:
  void Serve(QTcpSocket& client) {
    buffer_ += client.readAll();
    while (buffer_.size() >= 7) {
      const auto length = static_cast<qsizetype>(static_cast<std::uint8_t>(buffer_[4]) << 8 | static_cast<std::uint8_t>(buffer_[5]));
      if (buffer_.size() < 6 + length) return;
      const QByteArray header = buffer_.left(4);
      const QByteArray pdu = buffer_.mid(6, length);
      buffer_.remove(0, 6 + length);
      ++requests;
      lastRequest.assign(pdu.begin(), pdu.end());
      QByteArray reply = Answer(pdu);
      QByteArray frame = header;
      frame.append(static_cast<char>(reply.size() >> 8));
      frame.append(static_cast<char>(reply.size() & 0xFF));
      client.write(frame + reply);
    }
  }

  QByteArray Answer(const QByteArray& pdu) {
    const auto byte = [&](int i) { return static_cast<std::uint8_t>(pdu[i]); };
    QByteArray reply;
    reply.append(pdu[0]);
    const std::uint8_t function = byte(1);
    // Function 6 is echoed and kept as (unit id, register, value).
    if (function == 6 && pdu.size() == 6 && !(failFrom && requests >= failFrom)) {
      writes.push_back({byte(0), static_cast<std::uint16_t>(byte(2) << 8 | byte(3)),
                        static_cast<std::uint16_t>(byte(4) << 8 | byte(5))});
      return pdu;
    }
    if ((failFrom && requests >= failFrom) || (function != 3 && function != 4) || pdu.size() < 6) {
      reply.append(static_cast<char>(function | 0x80));
      reply.append(char{4});
      return reply;
    }
    const int first = byte(2) << 8 | byte(3);
    const int count = (byte(4) << 8 | byte(5)) - (requests == shortRequest ? 2 : 0);
    reply.append(static_cast<char>(function));
    reply.append(static_cast<char>(count * 2));
    for (int r = first; r < first + count; ++r) {
      const auto it = registers.find(static_cast<std::uint16_t>(r));
      const std::uint16_t value = it == registers.end() ? 0 : it->second;
      reply.append(static_cast<char>(value >> 8));
      reply.append(static_cast<char>(value & 0xFF));
    }
    return reply;
  }

  QTcpServer server_;
  QByteArray buffer_;
};

}  // namespace qvr::test
