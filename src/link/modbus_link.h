#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "link/transport.h"
#include "model/app_state.h"
#include "model/ui.h"

namespace qvr {

// Pause before every TCP request. Slow Modbus TCP gateways drop a request that follows the
// previous reply too closely, and the pause lets window events run between requests of a
// polling loop. 10 ms is about what the old fixed count of event passes took.
inline constexpr std::chrono::milliseconds kTcpPreSendDelay{10};

// What an exchange says when the link is not open.
inline constexpr const char* kNotConnectedText = "Controller not connected";

// The link to the device: the live transport and the one exchange in flight. The program owns
// one for its lifetime; ConnectLink, DisconnectLink and ModbusTransact work on it, and the
// request and reply buffers stay in the state.
class ModbusLink {
 public:
  // The program's link: serial ports and sockets of Qt.
  ModbusLink(AppState& state, Ui& ui);
  ModbusLink(AppState& state, Ui& ui, std::unique_ptr<TransportFactory> factory);
  ~ModbusLink();
  ModbusLink(const ModbusLink&) = delete;
  ModbusLink& operator=(const ModbusLink&) = delete;

  AppState& State() { return state_; }
  Ui& GetUi() { return ui_; }
  // True while an exchange or a connect waits. A command clicked meanwhile must wait for it:
  // an exchange started now fails at once, and connect and disconnect leave the link alone.
  bool IsBusy() const { return busy_; }
  Transport* CurrentTransport() { return transport_.get(); }

  SteadyClock::duration TcpPreSendDelay() const { return tcpPreSendDelay_; }
  void SetTcpPreSendDelay(SteadyClock::duration delay) { tcpPreSendDelay_ = delay; }

 private:
  friend ComResult ModbusTransact(ModbusLink& link, bool showMessages);
// The same for a request whose reply length the request does not tell: the reply must be
// node, function, a byte count of `replyDataBytes` and that many bytes.
ComResult ModbusTransact(ModbusLink& link, bool showMessages, std::optional<std::size_t> replyDataBytes);
  friend ComResult ModbusTransact(ModbusLink& link, bool showMessages,
                                  std::optional<std::size_t> replyDataBytes);
  friend void ConnectLink(ModbusLink& link);
  friend void DisconnectLink(ModbusLink& link);
  friend void ReopenTcpAfterTimeout(ModbusLink& link);

  // Marks the link busy for the life of the scope.
  class BusyScope {
   public:
    explicit BusyScope(ModbusLink& link) : busy_(link.busy_) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    bool& busy_;
  };

  AppState& state_;
  Ui& ui_;
  std::unique_ptr<TransportFactory> factory_;
  std::unique_ptr<Transport> transport_;
  bool busy_ = false;
  SteadyClock::duration tcpPreSendDelay_ = kTcpPreSendDelay;
};

// One Modbus exchange: sends the request in state.Link.ModbusTxBuffer (ModbusTxLength bytes:
// node, function, data) over the open link, waits for the reply while events run, checks it,
// and leaves it in ModbusRxBuffer (ModbusRxLength bytes: address, function, data, and on RTU
// the CRC). Status panel 4 shows the result; every result but ComOk writes two log lines, and
// ComTimeout and ComError raise StopFlag. `showMessages` allows the message boxes.
// After an RTU exchange ModbusTxLength holds the request plus CRC when echo removal is on or
// no reply was expected, else 0; callers set it before every call. A TCP exchange whose reply
// did not come in time reopens the connection before it returns (ReopenTcpAfterTimeout), and
// logs a third line for it.
ComResult ModbusTransact(ModbusLink& link, bool showMessages);
// The same for a request whose reply length the request does not tell: the reply must be
// node, function, a byte count of `replyDataBytes` and that many bytes.
ComResult ModbusTransact(ModbusLink& link, bool showMessages, std::optional<std::size_t> replyDataBytes);

// The Log window's line for an exchange's result: "Com Timeout", "Com Error" (not connected too).
const char* ComResultLogText(ComResult result);

}  // namespace qvr
