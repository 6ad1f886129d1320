#include "link/terminal.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "link/device_access.h"
#include "link/modbus_frame.h"
#include "util/atomic_files.h"
#include "util/convert.h"
#include "util/number_text.h"

namespace qvr {
namespace {

std::optional<std::uint8_t> ToByte(double rounded) {
  if (!(rounded >= 0.0 && rounded <= 255.0)) return std::nullopt;
  return static_cast<std::uint8_t>(rounded);
}

// Function codes whose request carries a byte count and that many data bytes.
bool CarriesData(std::uint8_t function) {
  return function == 15 || function == 16 || function == 20 || function == 23 || function == 32;
}

}  // namespace

TerminalFields InitialTerminalFields() {
  TerminalFields fields;
  const std::array<const char*, 7> header = {"1", "4", "0", "1", "0", "1", ""};
  std::copy(header.begin(), header.end(), fields.begin());
  std::fill(fields.begin() + kTerminalFirstDataField, fields.end(), "0");
  return fields;
}

std::optional<std::uint8_t> TerminalFieldByte(std::string_view text, const NumberSeparators& separators) {
  const auto value = ReadTypedNumber(text, separators);
  if (!value) return std::nullopt;
  return ToByte(std::nearbyint(*value));
}

std::optional<std::uint8_t> TerminalFieldByteWrapped(std::string_view text, const NumberSeparators& separators) {
  const auto value = ReadTypedNumber(text, separators);
  if (!value) return std::nullopt;
  const double rounded = std::nearbyint(*value);
  return ToByte(rounded < 0.0 ? rounded + 256.0 : rounded);
}

std::optional<std::vector<std::uint8_t>> BuildTerminalRequest(const TerminalFields& fields,
                                                                const NumberSeparators& separators) {
  std::vector<std::uint8_t> request;
  for (int i = 0; i < 4; ++i) {
    const auto b = TerminalFieldByte(fields[static_cast<std::size_t>(i)], separators);
    if (!b) return std::nullopt;
    request.push_back(*b);
  }
  const std::uint8_t function = request[1];
  // Quantity or value: typed negative it stands for its low byte, except where the request
  // goes on with data (a read-write request counts registers there).
  const bool plain = function == 23;
  for (int i = 4; i < 6; ++i) {
    const auto& text = fields[static_cast<std::size_t>(i)];
    const auto b = plain ? TerminalFieldByte(text, separators) : TerminalFieldByteWrapped(text, separators);
    if (!b) return std::nullopt;
    request.push_back(*b);
  }
  if (!CarriesData(function)) return request;

  const auto count = TerminalFieldByte(fields[kTerminalCountField], separators);
  if (!count || *count > kTerminalDataFields) return std::nullopt;
  request.push_back(*count);
  for (int i = 0; i < *count; ++i) {
    const auto b = TerminalFieldByte(fields[static_cast<std::size_t>(kTerminalFirstDataField + i)], separators);
    if (!b) return std::nullopt;
    request.push_back(*b);
  }
  return request;
}

std::string ReplyHexText(std::span<const std::uint8_t> reply) {
  std::string text;
  text.reserve(reply.size() * 3);
  for (const std::uint8_t b : reply) {
    text += ByteToHex(b);
    text += ' ';
  }
  return text;
}

std::string FormatMilliseconds(std::int64_t ms, std::string_view groupSeparator) {
  const std::string digits = std::to_string(ms < 0 ? -ms : ms);
  std::string text = ms < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += groupSeparator;
    text += digits[i];
  }
  return text;
}

std::string EventLogLine(std::string_view dateTime, int bit) {
  return std::string(dateTime) + ";" + std::to_string(bit) + "\r\n";
}

bool AppendEventLog(const std::filesystem::path& folder, std::string_view line, std::string* reason) {
  if (folder.empty()) return false;
  std::string why;
  if (AppendWhole((folder / kEventLogFileName).string(), line, why)) return true;
  if (reason) *reason = why;
  return false;
}

SteadyClock::duration IdlePassPause(const LinkState& link) {
  const SteadyClock::duration timeout =
      link.Protocol == ProtoRtu
          ? SteadyClock::duration(std::chrono::seconds(std::max(link.SerialTimeoutSec, 0)))
          : SteadyClock::duration(std::chrono::milliseconds(std::max(link.Connection.TimeoutMs, 0)));
  return std::max<SteadyClock::duration>(timeout, kIdlePassMinimum);
}

TerminalSession::TerminalSession(ModbusLink& link, RegisterTable& registers, TerminalView& view,
                                 std::filesystem::path dataFolder, const LanguageTexts& texts,
                                 DateTimeText now, RandomBit random)
    : link_(link), registers_(registers), view_(view), dataFolder_(std::move(dataFolder)), texts_(texts),
      now_(std::move(now)), random_(std::move(random)) {
  if (!random_) {
    auto engine = std::make_shared<std::mt19937>(
        static_cast<std::mt19937::result_type>(SteadyClock::now().time_since_epoch().count()));
    random_ = [engine] { return std::uniform_int_distribution<int>(0, 7)(*engine); };
  }
}

TerminalSession::~TerminalSession() { *alive_ = false; }

std::optional<ComResult> TerminalSession::Send() { return Send(view_.Fields()); }

std::optional<ComResult> TerminalSession::Send(const TerminalFields& fields) {
  const auto request = BuildTerminalRequest(fields, view_.Separators());
  if (!request) return std::nullopt;
  // A frame typed here must not land among a download's or a transfer's own.
  if (RefusedDuringSequence(link_)) return std::nullopt;
  Ui& ui = link_.GetUi();
  // While another exchange waits ModbusTransact refuses at once, and the view stays as it is.
  const bool own = !link_.IsBusy();
  // A request that is not sent leaves the last reply in view.
  if (own && link_.Settings().Connection.Connected) view_.ShowReply({});
  const auto start = ui.Now();
  const auto alive = alive_;
  const Exchange exchange = ModbusTransact(link_, *request, false);
  const ComResult result = exchange.result;
  if (!*alive) return result;
  if (own && result != ComNotConnected) view_.ShowReply(ReplyHexText(exchange.reply));
  view_.ShowDuration(std::chrono::duration_cast<std::chrono::milliseconds>(ui.Now() - start).count());
  return result;
}

bool TerminalSession::RepeatEnds(bool honourStopOnError) const {
  if (terminalLoop_ == -1) return true;
  return honourStopOnError && view_.StopOnError() && link_.StopFlag();
}

bool TerminalSession::Pause(double seconds, const std::function<bool()>& stop) {
  const auto alive = alive_;
  PauseSeconds(link_.GetUi(), seconds, [&alive, &stop] { return !*alive || stop(); });
  return *alive;
}

bool TerminalSession::WaitOutSequence(const std::function<bool()>& stop) {
  const double pause = std::chrono::duration<double>(IdlePassPause(link_.Settings())).count();
  while (link_.SequenceRunning() && !stop()) {
    if (!Pause(pause, stop)) return false;
  }
  return true;
}

void TerminalSession::Repeat(bool honourStopOnError) {
  // A command that moves the link ends the repeat as Stop does, after the exchange in flight.
  const LinkLoop loop(link_, [this, alive = alive_] {
    if (*alive) terminalLoop_ = -1;
  });
  bool& stopFlag = link_.StopFlag();
  stopFlag = false;
  terminalLoop_ = 0;
  const auto alive = alive_;
  Depth depth(*this);
  const auto ends = [this, honourStopOnError] { return RepeatEnds(honourStopOnError); };
  do {
    bool sent = false;
    // Inside another exchange's wait a pass could only fail, and inside a sequence it would
    // slip among its frames: it waits instead, for the link or for Stop.
    if (!link_.Engaged()) {
      const auto start = link_.GetUi().Now();
      const auto result = Send();
      if (!*alive) return;
      // A time-out that came without any wait is a link that refused the request (a serial
      // adapter pulled out): no better than no link at all.
      const bool refused = result == ComTimeout && link_.GetUi().Now() - start < kRtuSilence;
      sent = result && *result != ComNotConnected && !refused;
    }
    if (!sent) {
      const double pause = std::chrono::duration<double>(IdlePassPause(link_.Settings())).count();
      if (!Pause(pause, ends)) return;
    }
  } while (!ends());
}

void TerminalSession::Loop() { Repeat(true); }

void TerminalSession::Cont() { Repeat(false); }

void TerminalSession::Stop() {
  link_.StopFlag() = true;
  terminalLoop_ = -1;
}

void TerminalSession::TestRandom() {
  // Ended as by Stop: the bit set last is still cleared, on the device it was set on.
  const LinkLoop loop(link_, [this, alive = alive_] {
    if (*alive) terminalLoop_ = -1;
  });
  bool& stopFlag = link_.StopFlag();
  stopFlag = false;
  // A Stop pressed before must not cut this run's pauses short.
  terminalLoop_ = 0;
  const auto alive = alive_;
  Depth depth(*this);
  const auto stopped = [this, &stopFlag] { return stopFlag || terminalLoop_ == -1; };
  while (!stopFlag) {
    if (!WaitOutSequence(stopped)) return;
    if (stopped()) return;
    const int bit = std::clamp(random_(), 0, 7);
    double value = static_cast<double>(1 << bit);
    WriteRegister(link_, registers_, kTestRandomNode, kTestRandomRegister, value);
    if (!*alive) return;
    std::string reason;
    if (!dataFolder_.empty() &&
        !AppendEventLog(dataFolder_, EventLogLine(now_ ? now_() : std::string{}, bit), &reason)) {
      Ui& ui = link_.GetUi();
      ui.LogStart();
      ui.LogWriteWrapped(
          FillIn(texts_.UiText[kEventNotLoggedText], {(dataFolder_ / kEventLogFileName).string(), reason}));
    }
    // Stop or a failed write cuts the pauses short, but the bit is still cleared.
    if (!Pause(kTestRandomBitSeconds, stopped)) return;
    // The bit is cleared even after a Stop, once no sequence holds the link.
    if (!WaitOutSequence([] { return false; })) return;
    double zero = 0;
    WriteRegister(link_, registers_, kTestRandomNode, kTestRandomRegister, zero);
    if (!*alive) return;
    if (!Pause(kTestRandomClearSeconds, stopped)) return;
  }
}

}  // namespace qvr
