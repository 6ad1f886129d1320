/*
 * Turns a settings text into checked line parameters, opens a serial device with them and moves
 * raw bytes both ways. InstrumentPort::Open parses the text, has the factory make a transport and
 * keeps it only if it opens. A caller then holds an Exchange, asks CheckReady, calls Send and
 * collects the answer with Gather, which builds on TakeArrived. The Exchange's busy_ flag protects
 * the answer and the transport while Gather lets events run.
 */
#include "factory/instrument_port.h"

#include <unistd.h>

#include <QSerialPort>
#include <cctype>
#include <cerrno>
#include <charconv>

namespace qvr {
namespace {

// A bench instrument's line: any parity and data bits the settings text names.
class InstrumentSerialTransport : public Transport {
 public:
  InstrumentSerialTransport(std::string name, LineSettings line) : name_(std::move(name)), line_(line) {}
  bool Open() override {
    port_.setPortName(QString::fromStdString(name_));
    if (!port_.open(QIODevice::ReadWrite)) return false;
    // The settings go in after the open, and the first one refused ends the chain. The port is
    // then closed, so that a failed Open leaves no line running on half its settings.
    const bool set = port_.setBaudRate(line_.Baud) &&
                     port_.setDataBits(static_cast<QSerialPort::DataBits>(line_.DataBits)) &&
                     port_.setParity(ParityOf(line_.Parity)) &&
                     port_.setStopBits(line_.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                     port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!set) port_.close();
    return set;
  }
  bool IsOpen() const override { return port_.isOpen(); }
  void Close() override { port_.close(); }
  bool Write(std::span<const std::uint8_t> bytes) override {
    // Straight to the descriptor, so that a command is on the line before the pause after it
    // even when no event loop runs; what the line cannot take now goes to the port's queue.
    std::size_t done = 0;
    // Direct writing is allowed only while the port's own queue is empty, because later bytes
    // would otherwise overtake the queued ones. A short write moves done forward: if 6 of 10 bytes
    // are taken, the next turn offers the other 4.
    while (done < bytes.size() && port_.bytesToWrite() == 0) {
      const ssize_t n = ::write(port_.handle(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return false;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    const auto rest = bytes.subspan(done);
    const auto size = static_cast<qint64>(rest.size());
    return rest.empty() || port_.write(reinterpret_cast<const char*>(rest.data()), size) == size;
  }
  void ReadArrived(std::vector<std::uint8_t>& out) override {
    const QByteArray data = port_.readAll();
    out.insert(out.end(), data.begin(), data.end());
  }
  std::size_t BytesArrived() const override { return static_cast<std::size_t>(port_.bytesAvailable()); }
  std::string ErrorText() const override { return port_.errorString().toStdString(); }

 private:
  static QSerialPort::Parity ParityOf(char p) {
    switch (p) {
      case 'e': return QSerialPort::EvenParity;
      case 'o': return QSerialPort::OddParity;
      case 'm': return QSerialPort::MarkParity;
      case 's': return QSerialPort::SpaceParity;
      default: return QSerialPort::NoParity;
    }
  }

  std::string name_;
  LineSettings line_;
  QSerialPort port_;
};

class SerialInstrumentFactory : public InstrumentTransportFactory {
 public:
  std::unique_ptr<Transport> Make(const std::string& portName, const LineSettings& line) override {
    return std::make_unique<InstrumentSerialTransport>(portName, line);
  }
};

std::optional<int> Number(std::string_view s) {
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be one number: an empty part, "8 " or "+8" gives none, and neither does a
  // value too large for int.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<LineSettings> ParseLineSettings(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto comma = text.find(',');
    // A trailing comma adds an empty fifth part, so "9600,n,8,1," fails the count below.
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (parts.size() != 4 || parts[1].size() != 1) return std::nullopt;
  const auto baud = Number(parts[0]);
  const auto data = Number(parts[2]);
  const auto stop = Number(parts[3]);
  const char parity = static_cast<char>(std::tolower(static_cast<unsigned char>(parts[1][0])));
  // These ranges also keep the casts to uint8_t below lossless. "9600,E,7,2" passes as 9600, 'e',
  // 7, 2.
  if (!baud || *baud <= 0 || !data || *data < 5 || *data > 8 || !stop || (*stop != 1 && *stop != 2) ||
      std::string_view("neoms").find(parity) == std::string_view::npos) {
    return std::nullopt;
  }
  return LineSettings{*baud, parity, static_cast<std::uint8_t>(*data), static_cast<std::uint8_t>(*stop)};
}

std::unique_ptr<InstrumentTransportFactory> MakeSerialInstrumentFactory() {
  return std::make_unique<SerialInstrumentFactory>();
}

InstrumentPort::InstrumentPort(EventWait& wait, InstrumentTransportFactory& factory)
    : wait_(wait), factory_(factory) {}

bool InstrumentPort::Open(const std::string& portName, const std::string& settingsText) {
  // An open port is kept as it is, even when another name or other settings are passed.
  if (IsOpen()) return true;
  // An exchange may still be inside Gather after its line has closed; a new transport would
  // destroy the one it waits on.
  if (busy_) return false;
  const auto line = ParseLineSettings(settingsText);
  if (!line || portName.empty()) return false;
  transport_ = factory_.Make(portName, *line);
  if (transport_->Open() && transport_->IsOpen()) return true;
  transport_.reset();
  return false;
}

InstrumentFailure InstrumentPort::CheckReady(const Exchange& exchange) const {
  // Asked first, so a refused exchange gets Busy even when the port is closed too.
  if (!exchange.Held()) return InstrumentFailure::Busy;
  if (!IsOpen()) return InstrumentFailure::PortClosed;
  return InstrumentFailure::None;
}

bool InstrumentPort::Send(std::string_view text) {
  if (!IsOpen()) return false;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return transport_->Write(std::span(bytes, text.size()));
}

void InstrumentPort::Drain() { (void)TakeArrived(); }

std::string InstrumentPort::TakeArrived() {
  if (!IsOpen()) return {};
  std::vector<std::uint8_t> bytes;
  transport_->ReadArrived(bytes);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace qvr
