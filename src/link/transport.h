#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "util/wait.h"

namespace qvr {

// The byte pipe under every Modbus exchange: a serial port, a TCP socket, or a test's memory.
// Data arrives while window events run, so the exchange waits through the Ui's event wait.
class Transport {
 public:
  virtual ~Transport() = default;

  // A serial port opens at once; a socket starts connecting and IsOpen() turns true later.
  // False when the platform refused at once.
  virtual bool Open() = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // Hands the bytes to the link for sending now; false when refused.
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // Moves every byte that has arrived to the end of `out`.
  virtual void ReadArrived(std::vector<std::uint8_t>& out) = 0;
  virtual std::size_t BytesArrived() const = 0;
  // Description of the last refused operation.
  virtual std::string ErrorText() const = 0;

  // Lets events run until bytes have arrived or the deadline has passed.
  virtual void WaitForData(EventWait& wait, SteadyClock::time_point deadline) {
    wait.WaitUntil(deadline, [this] { return BytesArrived() > 0; });
  }
};

enum class SerialHandshake : std::uint8_t { None, RtsCts };

// Serial line settings: always 8 data bits, no parity.
struct SerialSettings {
  std::string PortName;  // a device name: "/dev/ttyUSB0", a pseudo-terminal
  std::int32_t Baud = 0;
  std::uint8_t StopBits = 1;
  SerialHandshake Handshake = SerialHandshake::None;

  // "9600,n,8,1": the port settings as the program shows them.
  std::string Text() const;
};

struct TcpEndpoint {
  std::string Host;
  std::uint16_t Port = 0;
};

// Makes the transport of a link; the program's makes Qt ports and sockets, a test's hands out
// memory transports.
class TransportFactory {
 public:
  virtual ~TransportFactory() = default;
  virtual std::unique_ptr<Transport> MakeSerial(const SerialSettings& settings) = 0;
  virtual std::unique_ptr<Transport> MakeTcp(const TcpEndpoint& endpoint) = 0;
};

}  // namespace qvr
