#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/transport.h"
#include "util/wait.h"

namespace qvr {

// How long an instrument may take to answer before the read fails.
inline constexpr std::chrono::seconds kInstrumentTimeout{3};

enum class InstrumentFailure : std::uint8_t {
  None,
  Timeout,     // no answer, or not a whole one, in time
  Unreadable,  // an answer that is no number, or none the instrument can report
  PortClosed,  // the port is not open (or would not open)
  Busy,        // another exchange on this port is waiting
  OutOfRange,  // a value that cannot be sent
};

// The outcome of an instrument command or read: a value, or why there is none.
template <typename T>
struct InstrumentResult {
  T Value{};
  InstrumentFailure Failure = InstrumentFailure::None;
  bool Ok() const { return Failure == InstrumentFailure::None; }
  static InstrumentResult Fail(InstrumentFailure f) { return {T{}, f}; }
};
using InstrumentStatus = InstrumentResult<bool>;

// "9600,n,8,1": baud, parity (n, e, o, m, s), data bits, stop bits.
struct LineSettings {
  std::int32_t Baud = 9600;
  char Parity = 'n';
  std::uint8_t DataBits = 8;
  std::uint8_t StopBits = 1;
};
std::optional<LineSettings> ParseLineSettings(std::string_view text);

// Makes the byte pipe of one instrument; the program's opens a QSerialPort, a test may hand out
// memory transports.
class InstrumentTransportFactory {
 public:
  virtual ~InstrumentTransportFactory() = default;
  virtual std::unique_ptr<Transport> Make(const std::string& portName, const LineSettings& line) = 0;
};
std::unique_ptr<InstrumentTransportFactory> MakeSerialInstrumentFactory();

// One instrument's serial port, shared by every caller, with at most one exchange at a time.
class InstrumentPort {
 public:
  InstrumentPort(EventWait& wait, InstrumentTransportFactory& factory);

  // Opens the named device with the settings text, unless already open.
  bool Open(const std::string& portName, const std::string& settingsText);
  bool IsOpen() const { return transport_ && transport_->IsOpen(); }
  EventWait& Wait() { return wait_; }

  // Held for one whole exchange; a second one while it is held is refused (Busy).
  class Exchange {
   public:
    explicit Exchange(InstrumentPort& port) : port_(port), held_(!port.busy_) { port_.busy_ = true; }
    ~Exchange() {
      if (held_) port_.busy_ = false;
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    bool Held() const { return held_; }

   private:
    InstrumentPort& port_;
    bool held_;
  };
  // None when the exchange may start, else why not.
  InstrumentFailure CheckReady(const Exchange& exchange) const;

  bool Send(std::string_view text);
  // Drops whatever has arrived.
  void Drain();
  // Everything that has arrived so far.
  std::string TakeArrived();
  // Lets events run until `done` says the bytes gathered are complete or the deadline passes;
  // returns what was gathered. Sleeps until data arrives, never spins.
  template <typename Done>
  std::string Gather(SteadyClock::time_point deadline, Done done) {
    std::string got = TakeArrived();
    while (!done(got) && wait_.Now() < deadline && IsOpen()) {
      transport_->WaitForData(wait_, deadline);
      got += TakeArrived();
    }
    return got;
  }

 private:
  EventWait& wait_;
  InstrumentTransportFactory& factory_;
  std::unique_ptr<Transport> transport_;
  bool busy_ = false;
};

}  // namespace qvr
