/*
 * Drives the bench's serial instruments: a relay switch unit, a multimeter, a power supply and a
 * calibrator. A command method first takes an Exchange on its port, then sends text or bytes and
 * waits out the pause the instrument needs. Queries also drain old input beforehand, gather the
 * answer up to a deadline and pass it through a strict parser, so a partial or absurd answer comes
 * back as a failure instead of a number. Results carry an InstrumentFailure, and the parsers are
 * free functions that need no port.
 */
#include "factory/bench_instruments.h"

#include <charconv>
#include <cmath>

namespace qvr {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// Pauses the instruments need after a command before they take the next one.
constexpr double kCommandPause = 0.5;
constexpr double kSwitchOverPause = 1.0;
constexpr double kMultimeterSettle = 1.0;
constexpr double kTemperatureSettle = 1.0;
constexpr auto kSupplyAnswerTime = std::chrono::seconds(1);
// ReadAlimCurr waits for this many characters, which covers the characters 2 to 6 that
// ParseSupplyCurrent reads.
constexpr std::size_t kSupplyAnswerLength = 8;
constexpr const char* kBenchVolts = "24.00";
// What each instrument can report. The multimeter reads DC volts or amperes and stays far below
// a million in any unit it may be set to (its top range, 1000 V, is 1e6 mV); its overload
// answer, 9.9E+37, and anything larger is no measurement. The supply's current is 0..100 A; the
// ambient temperature of the calibrator lies within 0..100 degrees Celsius.
constexpr double kMultimeterLimit = 1e6;
constexpr double kSupplyCurrentLimitMa = 100000.0;
constexpr double kAmbientLimit = 100.0;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The whole text must be one number: from_chars stops at the first character it can't use, and the
// end check then refuses input such as "1.5x". An overflowing value is refused through the error
// code.
std::optional<double> ReadDouble(std::string_view s) {
  // from_chars reads no leading plus; a sign after it ("+-1") is no number.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

template <typename T>
InstrumentResult<T> Failed(InstrumentFailure f) {
  return InstrumentResult<T>::Fail(f);
}

InstrumentStatus Sent(bool ok) { return {ok, ok ? InstrumentFailure::None : InstrumentFailure::PortClosed}; }

}  // namespace

std::optional<double> ParseMultimeterReply(std::string_view reply) {
  while (!reply.empty() && IsBlank(reply.front())) reply.remove_prefix(1);
  while (!reply.empty() && IsBlank(reply.back())) reply.remove_suffix(1);
  if (reply.empty()) return std::nullopt;
  // from_chars takes "nan" and "inf" as numbers; NaN would pass every later comparison.
  const auto n = ReadDouble(reply);
  if (!n || !std::isfinite(*n) || std::abs(*n) > kMultimeterLimit) return std::nullopt;
  return n;
}

// The hair added keeps a reading already in whole thousandths (16.002, stored as 16.00199...)
// from losing one.
double TruncateToThousandths(double n) { return std::floor(n * 1000.0 + 1e-7) / 1000.0; }

// Takes five characters after the first and converts amperes to milliamperes. An answer of
// "x01.250x" gives "01.25", then 1.25, and returns 1250.
std::optional<double> ParseSupplyCurrent(std::string_view answer) {
  // An empty answer would make substr(1) throw, and a single character leaves nothing to read.
  if (answer.size() < 2) return std::nullopt;
  std::string_view s = answer.substr(1, 5);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The longest prefix that is a number: sign, digits, one point, digits.
  std::size_t end = 0;
  if (end < s.size() && (s[end] == '+' || s[end] == '-')) ++end;
  bool digits = false;
  bool point = false;
  for (; end < s.size(); ++end) {
    const char c = s[end];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone sign or point is no number. This check also guarantees that the prefix is not empty
  // when back() is called below.
  if (!digits) return std::nullopt;
  std::string_view number = s.substr(0, end);
  if (number.back() == '.') number.remove_suffix(1);
  const auto value = ReadDouble(number);
  if (!value) return std::nullopt;
  return *value * 1000.0;
}

SwitchUnit::SwitchUnit(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line)
    : line_(std::move(line)), port_(wait, factory) {}

// The channel is written with at least two digits after the card number: card 1, channel 3 becomes
// "(@103)" and channel 17 becomes "(@117)". Without the padding, channel 3 would be sent as
// "(@13)".
InstrumentStatus SwitchUnit::RouteSwitch(int card, int channel, bool close) {
  InstrumentPort::Exchange exchange(port_);
  if (!exchange.Held()) return Failed<bool>(InstrumentFailure::Busy);
  if (!port_.IsOpen()) return {true, InstrumentFailure::None};
  std::string text = close ? "rout:close (@" : "rout:open (@";
  text += std::to_string(card);
  if (channel >= 0 && channel < 10) text += '0';
  text += std::to_string(channel);
  text += ")";
  text += kCrLf;
  return Sent(port_.Send(text));
}

Multimeter::Multimeter(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line)
    : line_(std::move(line)), port_(wait, factory) {}

// "REM" with "VOLT" sends ":SYST:REM" and then ":CONF:VOLT:DC"; any other state sends just the
// first command. The pause after the last command lets the caller send the next one at once.
InstrumentStatus Multimeter::Conf_Mult(const std::string& Stato, const std::string& unit) {
  InstrumentPort::Exchange exchange(port_);
  if (const auto f = port_.CheckReady(exchange); f != InstrumentFailure::None) return Failed<bool>(f);
  if (!port_.Send(":SYST:" + Stato + std::string(kCrLf))) return Sent(false);
  PauseSeconds(port_.Wait(), kCommandPause);
  if (Stato == "REM") {
    if (!port_.Send(":CONF:" + unit + ":DC" + std::string(kCrLf))) return Sent(false);
    PauseSeconds(port_.Wait(), kCommandPause);
  }
  return Sent(true);
}

InstrumentResult<double> Multimeter::GetMult() {
  InstrumentPort::Exchange exchange(port_);
  if (const auto f = port_.CheckReady(exchange); f != InstrumentFailure::None) return Failed<double>(f);
  // Leftover input could hold an earlier line end and be taken for this reading.
  port_.Drain();
  if (!port_.Send(":READ?" + std::string(kCrLf))) return Failed<double>(InstrumentFailure::PortClosed);
  PauseSeconds(port_.Wait(), kMultimeterSettle);
  // The reply is whole once its line end has come.
  const auto deadline = port_.Wait().Now() + kInstrumentTimeout;
  const std::string reply =
      port_.Gather(deadline, [](const std::string& got) { return got.find('\n') != std::string::npos; });
  port_.Drain();
  // A reply cut short can still parse: "+1.2" from "+1.23456E+00" would pass as a reading, so a
  // missing line end counts as a timeout.
  if (reply.find('\n') == std::string::npos) return Failed<double>(InstrumentFailure::Timeout);
  const auto n = ParseMultimeterReply(reply);
  if (!n) return Failed<double>(InstrumentFailure::Unreadable);
  return {TruncateToThousandths(*n), InstrumentFailure::None};
}

InstrumentStatus Multimeter::Beep() {
  InstrumentPort::Exchange exchange(port_);
  if (const auto f = port_.CheckReady(exchange); f != InstrumentFailure::None) return Failed<bool>(f);
  return Sent(port_.Send("SYST:BEEP" + std::string(kCrLf)));
}

BenchSupply::BenchSupply(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line)
    : line_(std::move(line)), port_(wait, factory) {}

// The voltage goes out before the output is switched, so the output comes on with the new setting
// already sent. These commands end in a carriage return alone, unlike the multimeter's.
InstrumentStatus BenchSupply::SetAlim(int Status, const std::string& Volt) {
  InstrumentPort::Exchange exchange(port_);
  if (const auto f = port_.CheckReady(exchange); f != InstrumentFailure::None) return Failed<bool>(f);
  if (!port_.Send("SV " + Volt + "\r")) return Sent(false);
  PauseSeconds(port_.Wait(), kCommandPause);
  if (!port_.Send(Status == -1 ? "KOE\r" : "KOD\r")) return Sent(false);
  PauseSeconds(port_.Wait(), kSwitchOverPause);
  return Sent(true);
}

// The result of OpenPort is not looked at here; SetAlim's own readiness check decides what the
// caller gets.
InstrumentStatus BenchSupply::accendi_alim() {
  if (!port_.IsOpen()) OpenPort();
  return SetAlim(-1, kBenchVolts);
}

InstrumentStatus BenchSupply::spegni_alim() {
  if (!port_.IsOpen()) OpenPort();
  return SetAlim(0, kBenchVolts);
}

InstrumentResult<double> BenchSupply::ReadAlimCurr() {
  InstrumentPort::Exchange exchange(port_);
  if (const auto f = port_.CheckReady(exchange); f != InstrumentFailure::None) return Failed<double>(f);
  // A late answer to an earlier query is not this one.
  port_.Drain();
  if (!port_.Send("A\r")) return Failed<double>(InstrumentFailure::PortClosed);
  PauseSeconds(port_.Wait(), kCommandPause);
  // The deadline starts after the command pause, so the answer has about 1.5 s in total from the
  // moment the query is sent.
  const auto deadline = port_.Wait().Now() + kSupplyAnswerTime;
  const std::string answer =
      port_.Gather(deadline, [](const std::string& got) { return got.size() >= kSupplyAnswerLength; });
  if (answer.size() < kSupplyAnswerLength) return {-1.0, InstrumentFailure::Timeout};
  const auto current = ParseSupplyCurrent(answer);
  if (!current || *current < 0 || *current > kSupplyCurrentLimitMa) {
    return Failed<double>(InstrumentFailure::Unreadable);
  }
  return {*current, InstrumentFailure::None};
}

Calibrator::Calibrator(EventWait& wait, InstrumentTransportFactory& factory, InstrumentLine line)
    : line_(std::move(line)), port_(wait, factory) {}

// Sends seven bytes in lockstep: the six values and a checksum. An answer is required after each
// byte but its content is not checked here; a missing one ends the frame with a timeout.
InstrumentResult<Calibrator::Answers> Calibrator::PutCal200(int idname, int comando, int data1, int data2,
                                                            int data3, int data4) {
  const std::array<int, 6> values{idname, comando, data1, data2, data3, data4};
  for (const int v : values) {
    if (v < 0 || v > 255) return Failed<Answers>(InstrumentFailure::OutOfRange);
  }
  InstrumentPort::Exchange exchange(port_);
  if (const auto f = port_.CheckReady(exchange); f != InstrumentFailure::None) return Failed<Answers>(f);
  // The checksum covers the four data bytes and keeps the low seven bits: 8, 1, 0, 192 add up to
  // 201 and give 73.
  const int checksum = (data1 + data2 + data3 + data4) & 127;
  const std::array<int, 7> frame{idname, comando, data1, data2, data3, data4, checksum};
  Answers answers;
  port_.Drain();
  for (std::size_t i = 0; i < frame.size(); ++i) {
    // The string is built with an explicit length of 1, so a zero byte is sent like any other.
    if (!port_.Send(std::string(1, static_cast<char>(frame[i])))) return Failed<Answers>(InstrumentFailure::PortClosed);
    const auto deadline = port_.Wait().Now() + kInstrumentTimeout;
    std::string answer = port_.Gather(deadline, [](const std::string& got) { return !got.empty(); });
    if (answer.empty()) return Failed<Answers>(InstrumentFailure::Timeout);
    // Frame positions 2 to 5 are the data bytes and become answers 0 to 3. The timeout check above
    // makes sure that none of them is empty, which GetTamb relies on when it calls front().
    if (i >= 2 && i < 6) answers[i - 2] = std::move(answer);
  }
  return {answers, InstrumentFailure::None};
}

InstrumentResult<double> Calibrator::GetTamb() {
  // Opening frame and the three setup frames, then the read frame once the reading settled.
  const std::array<std::array<int, 6>, 4> setup{{
      {1, 130, 1, 0, 0, 0},
      {1, 128, 8, 1, 1, 0},
      {1, 128, 8, 1, 0, 0},
      {1, 128, 8, 1, 0, 192},
  }};
  for (const auto& f : setup) {
    const auto r = PutCal200(f[0], f[1], f[2], f[3], f[4], f[5]);
    if (!r.Ok()) return Failed<double>(r.Failure);
  }
  PauseSeconds(port_.Wait(), kTemperatureSettle);
  const auto read = PutCal200(1, 1, 8, 1, 0, 192);
  if (!read.Ok()) return Failed<double>(read.Failure);
  std::uint32_t hundredths = 0;
  // The four answers form one number, high byte first: 0, 0, 9, 196 make 2500, which is 25.00
  // degrees. The cast to unsigned char stops bytes above 127 from being sign-extended.
  for (const std::string& a : read.Value) hundredths = (hundredths << 8) | static_cast<unsigned char>(a.front());
  // The closing frame is sent before the value is judged, so a reading that is out of range still
  // closes the sequence.
  const auto closing = PutCal200(1, 130, 0, 0, 0, 0);
  if (!closing.Ok()) return Failed<double>(closing.Failure);
  const double celsius = hundredths / 100.0;
  if (celsius > kAmbientLimit) return Failed<double>(InstrumentFailure::Unreadable);
  return {celsius, InstrumentFailure::None};
}

InstrumentStatus Calibrator::PutCalVal(std::int64_t numero) {
  // The 64-bit parameter lets a value beyond 32 bits be seen and refused instead of wrapping.
  if (numero < 0 || numero > 0xFFFFFFFFLL) return Failed<bool>(InstrumentFailure::OutOfRange);
  // Splits the number into bytes by shifting: 300 is sent as 0, 0, 1, 44.
  const auto byte = [numero](int shift) { return static_cast<int>((numero >> shift) & 0xFF); };
  const auto r = PutCal200(1, 129, byte(24), byte(16), byte(8), byte(0));
  return {r.Ok(), r.Failure};
}

}  // namespace qvr
