#include "link/modbus_link.h"

#include <algorithm>
#include <utility>

#include "link/link_connection.h"
#include "link/modbus_frame.h"
#include "link/qt_transports.h"
#include "util/checksum.h"

namespace qvr {

ModbusLink::ModbusLink(LinkState& settings, bool& stopFlag, Ui& ui, const LanguageTexts& texts)
    : ModbusLink(settings, stopFlag, ui, texts, std::make_unique<QtTransportFactory>()) {}

ModbusLink::ModbusLink(LinkState& settings, bool& stopFlag, Ui& ui, const LanguageTexts& texts,
                       std::unique_ptr<TransportFactory> factory)
    : settings_(settings), stopFlag_(stopFlag), ui_(ui), texts_(texts), factory_(std::move(factory)),
      commands_(std::make_unique<CommandQueue>()) {
  commands_->SetBusyCheck([this] { return Engaged(); });
  commands_->SetMoveBusyCheck([this] { return LinkMoveWaits(*this); });
}

ModbusLink::~ModbusLink() = default;

ExchangeSequence::ExchangeSequence(ModbusLink& link) : link_(link) {
  if (RefusedDuringSequence(link_)) return;
  ++link_.sequences_;
  held_ = true;
}

ExchangeSequence::~ExchangeSequence() {
  if (held_) --link_.sequences_;
}

LinkLoop::LinkLoop(ModbusLink& link, std::function<void()> end) : link_(link), end_(std::move(end)) {
  link_.loops_.push_back(this);
}

LinkLoop::~LinkLoop() { std::erase(link_.loops_, this); }

void ModbusLink::EndLoops() {
  if (loops_.empty()) return;
  stopFlag_ = true;
  // Copies: an end may let its loop's hold go.
  std::vector<std::function<void()>> ends;
  for (const LinkLoop* loop : loops_) {
    if (loop->end_) ends.push_back(loop->end_);
  }
  for (const auto& end : ends) end();
}

std::function<void()> AsSequence(ModbusLink& link, std::function<void()> command) {
  return [&link, command = std::move(command)] {
    const ExchangeSequence sequence(link);
    if (sequence) command();
  };
}

bool RefusedDuringSequence(ModbusLink& link) {
  if (!link.SequenceRunning()) return false;
  Ui& ui = link.GetUi();
  const std::string& text = link.Texts().UiText[kTransferRunningText];
  ui.LogStart();
  ui.LogWrite(text);
  ui.ShowMessage(text, MessageIcon::Exclamation);
  return true;
}

bool LinkMoveWaits(ModbusLink& link) {
  // A sequence on top of a loop goes first, untouched: its own steps may test StopFlag.
  if (link.SequenceRunning()) return true;
  // A loop is told even while its exchange is in flight: a loop that exchanges back to back
  // lets events run only then.
  link.EndLoops();
  // A loop between its passes (a timer's) may have let the link go at once.
  return link.LoopRunning() || link.IsBusy();
}

namespace {

// How an exchange ended, and the box it shows when messages are allowed.
struct Outcome {
  ComResult result = ComOk;
  std::string box;
  MessageIcon icon = MessageIcon::None;
  std::string title;
  // The device may still answer after the wait gave up.
  bool replyMayComeLate = false;
};

Outcome Success() { return {}; }
Outcome TimedOut() { return {ComTimeout}; }
Outcome Refused(std::string box = {}) { return {ComError, std::move(box)}; }
// A failure of the link itself rather than of the device's answer.
Outcome Failed(std::string description) {
  return {ComTimeout, std::move(description), MessageIcon::Critical, "MOD-RTU"};
}
Outcome Failed(const LanguageTexts& texts, int offset) {
  return Failed(texts.UiText[static_cast<std::size_t>(offset)]);
}

// A write the transport refused, in the transport's words; some transports have none.
Outcome WriteRefused(const Transport& transport, const LanguageTexts& texts) {
  std::string description = transport.ErrorText();
  return description.empty() ? Failed(texts, kRequestNotSentText) : Failed(std::move(description));
}

SteadyClock::duration Seconds(double s) {
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(s));
}

// The reply as it stands in the reply buffer. Nothing past the buffer is ever written.
bool StoreReply(ModbusBuffers& link, std::span<const std::uint8_t> reply) {
  if (reply.size() > link.ModbusRxBuffer.size()) return false;
  std::copy(reply.begin(), reply.end(), link.ModbusRxBuffer.begin());
  link.ModbusRxLength = static_cast<int>(reply.size());
  return true;
}

// Only the serial transport names the wrong field in a box.
Outcome Judge(std::span<const std::uint8_t> request, std::span<const std::uint8_t> reply,
              bool serial, std::optional<std::size_t> replyDataBytes) {
  switch (CheckReply(request, reply, replyDataBytes)) {
    case ReplyFault::None:
      return Success();
    case ReplyFault::Address:
      return Refused(serial ? "Risposta Errata (indirizzo)" : "");
    case ReplyFault::Function:
      return Refused(serial ? "Risposta Errata (funzione)" : "");
    case ReplyFault::Length:
    case ReplyFault::Echo:
      return Refused();
  }
  return Refused();
}

// What a serial wait collected, and whether it ran out of time before a whole reply was there:
// the device may then still be answering.
struct RtuReceipt {
  std::vector<std::uint8_t> bytes;
  bool timedOut = false;
};

// Collects serial bytes until they form a whole reply to `request`, 50 ms pass without a new
// byte, or the overall time-out ends. `skip` bytes (the echo) come before the reply.
RtuReceipt ReceiveRtu(Ui& ui, Transport& port, std::span<const std::uint8_t> request, std::size_t skip,
                      std::int32_t timeoutSec, std::optional<std::size_t> replyDataBytes) {
  const auto end = ui.Now() + Seconds(timeoutSec);
  const auto whole = [&](const std::vector<std::uint8_t>& received) {
    return received.size() > skip && RtuReplyComplete(request, std::span(received).subspan(skip), replyDataBytes);
  };
  RtuReceipt receipt;
  std::vector<std::uint8_t>& received = receipt.bytes;
  std::optional<SteadyClock::time_point> lastArrival;
  bool outOfTime = false;
  while (true) {
    const std::size_t before = received.size();
    port.ReadArrived(received);
    const auto now = ui.Now();
    if (received.size() > before) {
      lastArrival = now;
      if (whole(received)) return receipt;
    }
    if (now >= end) {
      outOfTime = true;
      break;
    }
    if (lastArrival && now - *lastArrival >= kRtuSilence) break;
    port.WaitForData(ui, lastArrival ? std::min(end, *lastArrival + kRtuSilence) : end);
  }
  port.ReadArrived(received);
  receipt.timedOut = outOfTime && !whole(received);
  return receipt;
}

// Lets events run until `until`, dropping what the line carries meanwhile: a reply that came
// too late for its request, or the rest of it. Ends early when the port closes.
void LetLineFallQuiet(Ui& ui, Transport& port, SteadyClock::time_point until) {
  std::vector<std::uint8_t> late;
  while (port.IsOpen() && ui.Now() < until) {
    port.WaitForData(ui, until);
    port.ReadArrived(late);
    late.clear();
  }
}

// `quietUntil`: set after a reply that did not come in time; this request first waits for it.
Outcome RtuExchange(const LinkState& settings, ModbusBuffers& link, Ui& ui, const LanguageTexts& texts,
                    Transport* port, std::optional<SteadyClock::time_point>& quietUntil,
                    std::optional<std::size_t> replyDataBytes) {
  const auto n = static_cast<std::size_t>(std::max(link.ModbusTxLength, 0));
  if (n < 2 || n + kCrcSize > link.ModbusTxBuffer.size()) return Failed(texts, kRequestLengthText);
  const std::vector<std::uint8_t> request(link.ModbusTxBuffer.begin(),
                                          link.ModbusTxBuffer.begin() + static_cast<std::ptrdiff_t>(n));
  const std::vector<std::uint8_t> frame = RtuFrame(request);
  std::copy(frame.begin(), frame.end(), link.ModbusTxBuffer.begin());
  link.ModbusTxLength = static_cast<int>(frame.size());

  if (!port || !port->IsOpen()) return Failed(texts, kPortNotOpenText);
  // A device still busy with a late answer would not hear this request, and its answer would
  // be read as this one's.
  if (quietUntil) {
    LetLineFallQuiet(ui, *port, *quietUntil);
    quietUntil.reset();
  }
  // Bytes left from an earlier exchange must not be read as this reply.
  std::vector<std::uint8_t> stale;
  port->ReadArrived(stale);
  if (!port->Write(frame)) return WriteRefused(*port, texts);
  if (!settings.ExpectReply) return Success();

  const bool echo = settings.Connection.EchoRemove;
  if (!echo) link.ModbusTxLength = 0;
  const std::size_t skip = echo ? frame.size() : 0;
  const RtuReceipt receipt = ReceiveRtu(ui, *port, request, skip, settings.SerialTimeoutSec, replyDataBytes);
  if (receipt.timedOut) quietUntil = ui.Now() + Seconds(settings.SerialTimeoutSec);
  const std::vector<std::uint8_t>& received = receipt.bytes;
  if (received.empty()) return TimedOut();
  if (received.size() < skip) return Failed(texts, kReplyShorterThanEchoText);
  const auto reply = std::span(received).subspan(skip);
  if (!StoreReply(link, reply)) return Failed(texts, kReplyTooLongText);

  // The CRC check speaks for itself whether or not this exchange may show messages.
  const bool crcOk = CheckRtuCrc(reply, [&ui](std::string_view text) { ui.ShowMessage(std::string(text)); });
  // Fewer than 4 bytes cannot hold an address, a function code and a CRC.
  if (!crcOk || reply.size() < 2 + kCrcSize) return {ComTimeout, "CheckSum Rx Errato"};
  return Judge(request, reply.first(reply.size() - kCrcSize), true, replyDataBytes);
}

Outcome TcpExchange(const LinkState& settings, ModbusBuffers& link, Ui& ui, const LanguageTexts& texts,
                    Transport* socket, SteadyClock::duration preSendDelay,
                    std::optional<std::size_t> replyDataBytes) {
  const auto n = static_cast<std::size_t>(std::max(link.ModbusTxLength, 0));
  if (n < 2 || n > kTcpMaxRequest) return Failed(texts, kRequestLengthText);
  const std::vector<std::uint8_t> request(link.ModbusTxBuffer.begin(),
                                          link.ModbusTxBuffer.begin() + static_cast<std::ptrdiff_t>(n));
  PauseSeconds(ui, std::chrono::duration<double>(preSendDelay).count());

  // A socket that is not connected sends nothing; the exchange then times out.
  if (socket && socket->IsOpen()) {
    // A late reply to an earlier, timed-out request is not this reply.
    std::vector<std::uint8_t> stale;
    socket->ReadArrived(stale);
    if (!socket->Write(TcpFrame(request))) return WriteRefused(*socket, texts);
  }
  if (!settings.ExpectReply) return Success();

  const auto end = ui.Now() + Seconds(settings.Connection.TimeoutMs / 1000.0);
  std::vector<std::uint8_t> received;
  TcpReply framed;
  while (true) {
    if (socket) socket->ReadArrived(received);
    framed = FrameTcpReply(received);
    if (framed.status != TcpReply::Incomplete || ui.Now() >= end) break;
    if (socket) {
      socket->WaitForData(ui, end);
    } else {
      ui.WaitUntil(end, {});
    }
  }
  if (framed.status == TcpReply::Invalid) return Refused();
  if (framed.status == TcpReply::Incomplete) {
    Outcome late = received.empty() || received.size() >= kTcpHeaderSize
                       ? TimedOut()
                       : Failed(texts, kReplyShorterThanHeaderText);
    late.replyMayComeLate = true;
    return late;
  }
  const auto reply = std::span(received).subspan(kTcpHeaderSize, framed.length);
  StoreReply(link, reply);  // at most 254 bytes: always fits
  return Judge(request, reply, false, replyDataBytes);
}

void Report(bool& stopFlag, Ui& ui, const Outcome& outcome, bool showMessages) {
  if (showMessages && !outcome.box.empty()) ui.ShowMessage(outcome.box, outcome.icon, outcome.title);
  switch (outcome.result) {
    case ComOk:
      ui.SetStatusPanel(4, "Com OK");
      return;
    case ComTimeout:
      ui.SetStatusPanel(4, "Com TimeOut");
      ui.LogStart();
      ui.LogWrite(ComResultLogText(outcome.result));
      stopFlag = true;
      return;
    case ComError:
      ui.SetStatusPanel(4, "Com Error");
      ui.LogStart();
      ui.LogWrite(ComResultLogText(outcome.result));
      stopFlag = true;
      return;
    case ComNotConnected:
      ui.SetStatusPanel(4, "Com Error");
      ui.LogStart();
      ui.LogWrite(ComResultLogText(outcome.result));
      return;
  }
}

}  // namespace

const char* ComResultLogText(ComResult result) {
  switch (result) {
    case ComOk: return "Com OK";
    case ComTimeout: return "Com Timeout";
    case ComError:
    case ComNotConnected: return "Com Error";
  }
  return "Com Error";
}

std::vector<std::uint8_t> ReplyBytes(const Exchange& exchange, std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy_n(exchange.reply.begin(), std::min(size, exchange.reply.size()), bytes.begin());
  return bytes;
}

Exchange ModbusTransact(ModbusLink& link, std::span<const std::uint8_t> request, bool showMessages,
                        std::optional<std::size_t> replyDataBytes) {
  Ui& ui = link.ui_;
  if (link.busy_) {
    // A command run inside the wait of another exchange: the buffers belong to that one.
    ui.LogStart();
    ui.LogWrite(ComResultLogText(ComError));
    return {ComError, {}};
  }
  ModbusLink::BusyScope busy(link);
  const LinkState& l = link.settings_;
  ModbusBuffers& buffers = link.buffers_;
  // A request too long for the buffer is not copied; the exchange refuses its length.
  if (request.size() <= buffers.ModbusTxBuffer.size()) {
    std::copy(request.begin(), request.end(), buffers.ModbusTxBuffer.begin());
  }
  buffers.ModbusTxLength = static_cast<int>(request.size());
  buffers.ModbusRxLength = 0;
  Outcome outcome;
  if (!l.Connection.Connected) {
    outcome = {ComNotConnected, kNotConnectedText, MessageIcon::Exclamation};
  } else {
    ui.SetStatusPanel(4, "");
    outcome = l.Protocol == ProtoRtu
                  ? RtuExchange(l, buffers, ui, link.texts_, link.transport_.get(), link.rtuQuietUntil_,
                                replyDataBytes)
                  : TcpExchange(l, buffers, ui, link.texts_, link.transport_.get(), link.tcpPreSendDelay_,
                                replyDataBytes);
  }
  Exchange exchange{outcome.result, std::vector<std::uint8_t>(buffers.ModbusRxBuffer.begin(),
                                                              buffers.ModbusRxBuffer.begin() + buffers.ModbusRxLength)};
  Report(link.stopFlag_, ui, outcome, showMessages);
  if (outcome.replyMayComeLate) ReopenTcpAfterTimeout(link);
  return exchange;
}

}  // namespace qvr
