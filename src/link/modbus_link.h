#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/transport.h"
#include "model/app_state.h"
#include "model/language_texts.h"
#include "model/project_notice.h"
#include "model/ui.h"
#include "util/command_queue.h"

namespace qvr {

class LinkLoop;

// Pause before every TCP request. Slow Modbus TCP gateways drop a request that follows the
// previous reply too closely, and the pause lets window events run between requests of a
// polling loop. 10 ms is about what the old fixed count of event passes took.
inline constexpr std::chrono::milliseconds kTcpPreSendDelay{10};

// What an exchange says when the link is not open.
inline constexpr const char* kNotConnectedText = "Controller not connected";
// UiTexts of a failure of the link itself, in the "MOD-RTU" box: a request of a length the
// frame cannot carry, a closed port, a reply shorter than the echo, longer than the buffer,
// shorter than the TCP header, and a write the transport refused without words of its own.
inline constexpr int kRequestLengthText = 320;
inline constexpr int kPortNotOpenText = 321;
inline constexpr int kReplyShorterThanEchoText = 322;
inline constexpr int kReplyTooLongText = 323;
inline constexpr int kReplyShorterThanHeaderText = 324;
inline constexpr int kRequestNotSentText = 325;
// UiText of the log line after a TCP link reopened in a time-out ("%1" the address).
inline constexpr int kReconnectedText = 326;
// UiText of a command refused because an exchange sequence holds the link.
inline constexpr int kTransferRunningText = 361;
// UiText that a window's title ends with while a command of it waits for the link.
inline constexpr int kWaitingForLinkText = 401;

// The request and reply of the last exchange, as the link keeps them.
struct ModbusBuffers {
  std::array<std::uint8_t, kModbusBufferSize> ModbusTxBuffer{};
  int ModbusTxLength = 0;
  std::array<std::uint8_t, kModbusBufferSize> ModbusRxBuffer{};
  int ModbusRxLength = 0;
};

// What one exchange gives back: its result and the reply it received (address, function,
// data, and on RTU the CRC), also after a refused reply; empty when none arrived.
struct Exchange {
  ComResult result = ComError;
  std::vector<std::uint8_t> reply;
};

// The link to the device: the live transport and the one exchange in flight. The program owns
// one for its lifetime; ConnectLink, DisconnectLink and ModbusTransact work on it. It connects
// with `settings` and raises `stopFlag` when an exchange fails; what it and the procedures on it
// say to the user is worded with `texts`, the user's language as loaded now.
class ModbusLink {
 public:
  // The program's link: serial ports and sockets of Qt.
  ModbusLink(LinkState& settings, bool& stopFlag, Ui& ui, const LanguageTexts& texts);
  ModbusLink(LinkState& settings, bool& stopFlag, Ui& ui, const LanguageTexts& texts,
             std::unique_ptr<TransportFactory> factory);
  ~ModbusLink();
  ModbusLink(const ModbusLink&) = delete;
  ModbusLink& operator=(const ModbusLink&) = delete;

  LinkState& Settings() { return settings_; }
  const LinkState& Settings() const { return settings_; }
  // The node of the current connection.
  std::uint8_t Node() const { return settings_.Connection.NodeAddress; }
  bool& StopFlag() { return stopFlag_; }
  Ui& GetUi() { return ui_; }
  const LanguageTexts& Texts() const { return texts_; }
  // The last request and reply as the exchange left them.
  ModbusBuffers& Buffers() { return buffers_; }
  const ModbusBuffers& Buffers() const { return buffers_; }
  // True while an exchange or a connect waits. A command clicked meanwhile must wait for it:
  // an exchange started now fails at once, and connect and disconnect leave the link alone.
  bool IsBusy() const { return busy_; }
  // True while an exchange sequence holds the link (ExchangeSequence).
  bool SequenceRunning() const { return sequences_ > 0; }
  // True while a command that could change the device, the link, the node, the type or the
  // project under an exchange must wait: a reply is awaited, or a sequence holds the link.
  bool Engaged() const { return busy_ || sequences_ > 0; }
  // True while a loop works on the link (LinkLoop): live registers, a window's repeat or polling,
  // a bench timer. Nothing may move the link under it: its next pass would go to the new device.
  bool LoopRunning() const { return !loops_.empty(); }
  // Asks every running loop to end at its next test: StopFlag rises, and each loop that does not
  // test it is told its own way. The loops end once their pass in progress is over.
  void EndLoops();
  Transport* CurrentTransport() { return transport_.get(); }
  // The program's one queue of the commands that join the link, in click order. By default a
  // command waits while Engaged, and one that moves the link while LinkMoveWaits too.
  CommandQueue& Commands() { return *commands_; }

  SteadyClock::duration TcpPreSendDelay() const { return tcpPreSendDelay_; }
  void SetTcpPreSendDelay(SteadyClock::duration delay) { tcpPreSendDelay_ = delay; }

  // Raised by every ConnectLink, also one that keeps the open port, since the settings it
  // connects with may name another device or node: a value read under another count may not be
  // the device's in force.
  std::uint64_t ConnectCount() const { return connects_; }
  // Told at the end of every ConnectLink, with the new ConnectCount: a new device session has
  // begun, also on the same address and type, so whatever a window holds from the device before
  // may be another device's. Each window that shows or sends device values listens.
  Notice<std::uint64_t>& Connects() { return connectNotice_; }
  // Why the last ConnectLink opened no serial port, as its log line says it; empty when it
  // opened one or was not serial. For the user's own choice of port, to be shown as well.
  const std::string& PortNotOpened() const { return portNotOpened_; }

 private:
  friend Exchange ModbusTransact(ModbusLink& link, std::span<const std::uint8_t> request, bool showMessages,
                                 std::optional<std::size_t> replyDataBytes);
  friend void ConnectLink(ModbusLink& link);
  friend void DisconnectLink(ModbusLink& link);
  friend void ReopenTcpAfterTimeout(ModbusLink& link);
  friend class ExchangeSequence;
  friend class LinkLoop;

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

  LinkState& settings_;
  bool& stopFlag_;
  Ui& ui_;
  const LanguageTexts& texts_;
  ModbusBuffers buffers_;
  std::unique_ptr<TransportFactory> factory_;
  std::unique_ptr<Transport> transport_;
  bool busy_ = false;
  int sequences_ = 0;
  // The running loops, innermost last: each one's way to end it.
  std::vector<const LinkLoop*> loops_;
  std::uint64_t connects_ = 0;
  std::string portNotOpened_;
  Notice<std::uint64_t> connectNotice_;
  std::unique_ptr<CommandQueue> commands_;
  SteadyClock::duration tcpPreSendDelay_ = kTcpPreSendDelay;
  // Set when a serial reply did not come in time: the device may still be answering, and while
  // it does it hears no request. The next request waits until then and drops what came.
  std::optional<SteadyClock::time_point> rtuQuietUntil_;
};

// Holds the link for a sequence of exchanges that must not see the device, the link, the node
// or the type change under it, nor another sequence's frames among its own: a download with its
// verify and run, a memory transfer, a configuration write, a bench procedure, a reconnect with
// its identification. Its pauses let window events run; meanwhile the frame's commands that
// could change any of that wait for it (Engaged), and a second sequence is refused.
class ExchangeSequence {
 public:
  // Holds the link unless another sequence does; then the user is told and nothing is held,
  // and the caller sends nothing.
  explicit ExchangeSequence(ModbusLink& link);
  ~ExchangeSequence();
  ExchangeSequence(const ExchangeSequence&) = delete;
  ExchangeSequence& operator=(const ExchangeSequence&) = delete;

  explicit operator bool() const { return held_; }

 private:
  ModbusLink& link_;
  bool held_ = false;
};

// Holds the link for the life of a loop: the frame's doors that move the link (Settings OK, a
// reconnect, a bench's re-pointing) end it and wait until it has returned, as they wait for a
// sequence; else the rest of its pass and its next ones would go to another device, or the old
// link would stay open under it. Loops that end on StopFlag need no `end` of their own.
class LinkLoop {
 public:
  explicit LinkLoop(ModbusLink& link, std::function<void()> end = {});
  ~LinkLoop();
  LinkLoop(const LinkLoop&) = delete;
  LinkLoop& operator=(const LinkLoop&) = delete;

 private:
  friend class ModbusLink;
  ModbusLink& link_;
  std::function<void()> end_;
};

// `command` run as one sequence on `link`: refused, and said, while another sequence holds it.
std::function<void()> AsSequence(ModbusLink& link, std::function<void()> command);

// For a single command of a window (a register write, a raw frame, one memory value): true, and
// the user told, while a sequence holds the link, whose frames it would slip in among.
bool RefusedDuringSequence(ModbusLink& link);

// For a command that moves the link (a reconnect, Settings OK, a bench's re-pointing): true
// while it must wait, because a reply is awaited, a sequence holds the link or a loop runs on
// it. A loop is asked to end now (EndLoops), unless a sequence runs on top of it: the command
// runs once the loop's pass in progress is over.
bool LinkMoveWaits(ModbusLink& link);

// One Modbus exchange: sends `request` (node, function, data) over the open link, waits for the
// reply while events run, checks it and returns it. The link's buffers keep both: the request
// in ModbusTxBuffer, the reply in ModbusRxBuffer (ModbusRxLength bytes). Status panel 4 shows
// the result; every result but ComOk writes two log lines, and ComTimeout and ComError raise the
// stop flag. `showMessages` allows the message boxes. While another exchange is in flight the
// buffers are left alone and this one fails at once.
// After an RTU exchange ModbusTxLength holds the request plus CRC when echo removal is on or
// no reply was expected, else 0. A TCP exchange whose reply did not come in time reopens the
// connection before it returns (ReopenTcpAfterTimeout), and logs a third line for it. After an
// RTU exchange whose reply did not come in time, the next RTU request first lets the line fall
// quiet for the reply time-out (events run meanwhile) and drops what arrived, so that a late
// reply is never read as its own.
// `replyDataBytes` is for a request whose reply length the request does not tell: the reply
// must be node, function, a byte count of `replyDataBytes` and that many bytes.
Exchange ModbusTransact(ModbusLink& link, std::span<const std::uint8_t> request, bool showMessages,
                        std::optional<std::size_t> replyDataBytes = std::nullopt);

// The first `size` bytes of the reply, zeros past its end: a success that expected no reply
// carries none, and its data reads as zeros.
std::vector<std::uint8_t> ReplyBytes(const Exchange& exchange, std::size_t size);

// The Log window's line for an exchange's result: "Com Timeout", "Com Error" (not connected too).
const char* ComResultLogText(ComResult result);

}  // namespace qvr
