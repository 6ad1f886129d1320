#include "link/qt_transports.h"

#include <unistd.h>

#include <cerrno>

namespace qvr {
namespace {

void Append(const QByteArray& data, std::vector<std::uint8_t>& out) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data.constData());
  out.insert(out.end(), begin, begin + data.size());
}

QByteArray Bytes(std::span<const std::uint8_t> bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

SerialTransport::SerialTransport(SerialSettings settings) : settings_(std::move(settings)) {}

bool SerialTransport::Open() {
  openError_.clear();
  port_.setPortName(QString::fromStdString(settings_.PortName));
  if (!port_.open(QIODevice::ReadWrite)) return false;
  const bool set = port_.setBaudRate(settings_.Baud) && port_.setDataBits(QSerialPort::Data8) &&
                   port_.setParity(QSerialPort::NoParity) &&
                   port_.setStopBits(settings_.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                   port_.setFlowControl(settings_.Handshake == SerialHandshake::RtsCts
                                            ? QSerialPort::HardwareControl
                                            : QSerialPort::NoFlowControl);
  if (!set) {
    // The refused setting's reason, before the close can put its own in its place.
    openError_ = port_.errorString().toStdString();
    port_.close();
  }
  return set;
}

std::string SerialTransport::ErrorText() const {
  return openError_.empty() ? port_.errorString().toStdString() : openError_;
}

bool SerialTransport::Write(std::span<const std::uint8_t> bytes) {
  // Straight to the descriptor: QSerialPort's own write arms a write notifier that costs a
  // further pass of the event loop on every request. What the line cannot take now (a modem
  // holding CTS) goes to QSerialPort's queue, which keeps the order.
  std::size_t done = 0;
  while (done < bytes.size() && port_.bytesToWrite() == 0) {
    const ssize_t n = ::write(port_.handle(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const auto rest = bytes.subspan(done);
  return rest.empty() || port_.write(Bytes(rest)) == static_cast<qint64>(rest.size());
}

void SerialTransport::ReadArrived(std::vector<std::uint8_t>& out) { Append(port_.readAll(), out); }

std::size_t SerialTransport::BytesArrived() const {
  return static_cast<std::size_t>(port_.bytesAvailable());
}

TcpTransport::TcpTransport(TcpEndpoint endpoint) : endpoint_(std::move(endpoint)) {
  // Requests are single small frames: Nagle's delay would only hold them back.
  QObject::connect(&socket_, &QTcpSocket::connected,
                   [this] { socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1); });
}

bool TcpTransport::Open() {
  // Unbuffered: a request goes to the socket at once and a reply is read from it directly,
  // without a write notifier and an extra pass of the event loop per exchange.
  socket_.connectToHost(QString::fromStdString(endpoint_.Host), endpoint_.Port,
                        QIODevice::ReadWrite | QIODevice::Unbuffered);
  return true;
}

bool TcpTransport::Write(std::span<const std::uint8_t> bytes) {
  return socket_.write(Bytes(bytes)) == static_cast<qint64>(bytes.size());
}

void TcpTransport::ReadArrived(std::vector<std::uint8_t>& out) { Append(socket_.readAll(), out); }

std::size_t TcpTransport::BytesArrived() const {
  return static_cast<std::size_t>(socket_.bytesAvailable());
}

std::unique_ptr<Transport> QtTransportFactory::MakeSerial(const SerialSettings& settings) {
  return std::make_unique<SerialTransport>(settings);
}

std::unique_ptr<Transport> QtTransportFactory::MakeTcp(const TcpEndpoint& endpoint) {
  return std::make_unique<TcpTransport>(endpoint);
}

}  // namespace qvr
