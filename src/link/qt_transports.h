/*
 * Puts a serial port and a TCP socket behind the one Transport interface, each object owning its
 * settings and its Qt device, so that an exchange opens, writes, polls for arrived bytes and reads
 * without knowing which of the two carries them.
 */
#pragma once

#include <QSerialPort>
#include <QTcpSocket>

#include "link/transport.h"

namespace qvr {

// Modbus RTU line: a serial port, 8 data bits, no parity.
class SerialTransport : public Transport {
 public:
  explicit SerialTransport(SerialSettings settings);
  bool Open() override;
  bool IsOpen() const override { return port_.isOpen(); }
  void Close() override { port_.close(); }
  bool Write(std::span<const std::uint8_t> bytes) override;
  void ReadArrived(std::vector<std::uint8_t>& out) override;
  std::size_t BytesArrived() const override;
  std::string ErrorText() const override;

 private:
  SerialSettings settings_;
  QSerialPort port_;
  std::string openError_;
};

// Modbus TCP connection.
class TcpTransport : public Transport {
 public:
  explicit TcpTransport(TcpEndpoint endpoint);
  bool Open() override;
  // Stays false while the host is looked up or the connection is being made, even after Open() has
  // returned true.
  bool IsOpen() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
  // Drops the connection at once and discards unsent bytes; disconnectFromHost() would first wait
  // to write them.
  void Close() override { socket_.abort(); }
  bool Write(std::span<const std::uint8_t> bytes) override;
  void ReadArrived(std::vector<std::uint8_t>& out) override;
  std::size_t BytesArrived() const override;
  std::string ErrorText() const override { return socket_.errorString().toStdString(); }

 private:
  TcpEndpoint endpoint_;
  QTcpSocket socket_;
};

class QtTransportFactory : public TransportFactory {
 public:
  std::unique_ptr<Transport> MakeSerial(const SerialSettings& settings) override;
  std::unique_ptr<Transport> MakeTcp(const TcpEndpoint& endpoint) override;
};

}  // namespace qvr
