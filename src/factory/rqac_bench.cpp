/*
 * Drives the relay bench and the device under test over one Modbus link that is re-pointed between
 * them. The wanted relay states live in `outputs`; callers and Relay change them, and Tick, called
 * by the owner's timer, reads the inputs and then writes those states as register values. A run
 * begins with TimerStarted; when Tick ends it, the reason stays in end_ and the hold on the link
 * is released. The RS-485 test moves the link to the device, loops until it is stopped or the link
 * is lost, and moves it back. The upload and address helpers are free functions that use no link.
 */
#include "factory/rqac_bench.h"

#include <QRandomGenerator>
#include <charconv>

#include "factory/link_repoint.h"
#include "link/device_access.h"
#include "util/wait.h"

namespace qvr {

std::uint16_t BenchNode1Value(const BenchOutputs& outputs) {
  // Each output has its own bit, so the sum never carries: DC with the push-button gives 256 +
  // 1024 = 1280.
  return static_cast<std::uint16_t>((outputs.dcOn ? 256 : 0) + (outputs.threeVolt ? 512 : 0) +
                                    (outputs.buttonPressed ? 1024 : 0));
}

std::uint16_t BenchNode10Value(const BenchOutputs& outputs) { return outputs.acOn ? 768 : 0; }

BenchLamps LampsFromInput(std::optional<std::uint16_t> input) {
  const std::uint16_t x = input.value_or(0);
  return BenchLamps{(x & 256) != 0, (x & 512) != 0};
}

std::vector<std::uint8_t> Rs485LoopRequest(bool error) {
  return {static_cast<std::uint8_t>(error ? 11 : 10), 4, 0, 1, 0, 1};
}

RqacBench::RqacBench(ModbusLink& link, RegisterTable& registers, std::string benchAddress,
                     std::string deviceAddress, Hooks hooks)
    : link_(link),
      registers_(registers), benchAddress_(std::move(benchAddress)), deviceAddress_(std::move(deviceAddress)),
      hooks_(std::move(hooks)) {}

void RqacBench::ConnectBench() {
  if (hooks_.setTimer) hooks_.setTimer(false);
  RepointLink(link_, TcpLinkTarget{benchAddress_, kBenchAcNode});
  if (hooks_.setTimer) hooks_.setTimer(true);
}

void RqacBench::ConnectEut() {
  if (hooks_.setTimer) hooks_.setTimer(false);
  const ConnectionRecord& c = link_.Settings().Connection;
  TcpLinkTarget target{c.IpAddress, c.NodeAddress};
  // Row 2 gives node 128; a row outside the table, such as -1, keeps the link's own target. The
  // sign is tested before the cast, which would make -1 a huge index.
  if (variant && *variant >= 0 && *variant < static_cast<int>(kRqacVariantNodes.size())) {
    target = TcpLinkTarget{deviceAddress_, kRqacVariantNodes[static_cast<std::size_t>(*variant)]};
  }
  RepointLink(link_, target);
}

bool RqacBench::ConnectBenchClick() {
  ConnectBench();
  const bool connected = link_.Settings().Connection.Connected;
  if (connected) {
    // DC and the voltage choice keep their last state and go out with the first good tick.
    outputs.acOn = false;
    outputs.buttonPressed = false;
    TimerStarted();
  }
  // ConnectBench asks for the timer whatever the result, so a failed connect turns it off here.
  if (hooks_.setTimer) hooks_.setTimer(connected);
  return connected;
}

void RqacBench::TimerStarted() {
  timerLoop_.reset();
  timerLoop_.emplace(link_, [this] {
    // A tick in flight ends by itself, on the StopFlag raised with this.
    if (ticking_) return;
    end_ = BenchTimerEnd::Stopped;
    timerLoop_.reset();
  });
  // A flag left raised would end the new run at its first tick.
  link_.StopFlag() = false;
  end_ = BenchTimerEnd::Running;
}

bool RqacBench::WriteBenchOutputs() {
  double node1 = BenchNode1Value(outputs);
  if (!WriteRegister(link_, registers_, kBenchInputNode, kBenchOutputRegister, node1)) return false;
  double node10 = BenchNode10Value(outputs);
  return WriteRegister(link_, registers_, kBenchAcNode, kBenchOutputRegister, node10);
}

std::optional<BenchLamps> RqacBench::Tick() {
  // The link has one exchange at a time, and a sequence (another window's transfer or write)
  // has no frames of others among its own: this tick's turn comes again in 500 ms.
  if (ticking_ || link_.Engaged() || end_ != BenchTimerEnd::Running) return std::nullopt;
  // Marks the exchanges below, so a tick that arrives during them is skipped and a command that
  // moves the link leaves the ending to this one.
  ticking_ = true;
  const auto input = ReadInputRegister(link_, kBenchInputNode, kBenchInputRegister);
  bool ok = input.has_value();
  if (ok) ok = WriteBenchOutputs();
  ticking_ = false;
  // The lost connection is tested first because it can also fail the exchange, and would then be
  // reported as Failed.
  if (!link_.Settings().Connection.Connected) {
    end_ = BenchTimerEnd::Disconnected;
  } else if (!ok) {
    end_ = BenchTimerEnd::Failed;
  } else if (link_.StopFlag()) {
    end_ = BenchTimerEnd::Stopped;
  }
  if (end_ != BenchTimerEnd::Running) timerLoop_.reset();
  return LampsFromInput(input);
}

void RqacBench::Relay(int index) {
  switch (index) {
    case 0:
      outputs.acOn = false;
      PauseSeconds(link_.GetUi(), kRelayPauseSeconds);
      outputs.dcOn = true;
      break;
    case 1:
      outputs.dcOn = false;
      PauseSeconds(link_.GetUi(), kRelayPauseSeconds);
      outputs.acOn = true;
      break;
    default:
      outputs.dcOn = false;
      outputs.acOn = false;
      break;
  }
}

void RqacBench::SetVersion(std::string_view version) {
  if (version.empty()) {
    link_.GetUi().ShowMessage(kEmptyVersionText, MessageIcon::Exclamation);
    return;
  }
  ConnectEut();
  // The character itself is sent, not its number: "0" goes out as byte 48, and "12" sends 49
  // alone.
  const std::array<std::uint8_t, 1> first{static_cast<std::uint8_t>(version.front())};
  WriteDeviceBytes(link_, link_.Node(), 1, first);
}

void RqacBench::Lamp(std::uint32_t colour) {
  if (hooks_.rs485Lamp) hooks_.rs485Lamp(colour);
}

bool RqacBench::TestRs485() {
  // The window may close during any wait here, the connect included: nothing is sent after.
  const auto closed = [this] { return hooks_.closed && hooks_.closed(); };
  ConnectEut();
  // Held by reference, so c.Connected follows the link's present state through the loop and the
  // connect back to the bench.
  const ConnectionRecord& c = link_.Settings().Connection;
  const bool ran = c.Connected;
  if (ran && !closed()) {
    double mode = 4;
    WriteRegister(link_, registers_, c.NodeAddress, 5, mode);
    Lamp(kColourYellow);
    rs485Errors_ = 0;
    // A command that moves the link ends the test as its Stop does, after the pass in flight.
    const LinkLoop loop(link_, [this] { rs485Running_ = false; });
    rs485Running_ = !closed();
    while (rs485Running_) {
      const bool error = hooks_.errorTicked && hooks_.errorTicked();
      // A missing answer is a wrong one: the last good answer says nothing about this pass.
      bool good = false;
      const Exchange e = SendRequest(link_, Rs485LoopRequest(error), false);
      if (e.result == ComOk) {
        const auto rx = ReplyBytes(e, 5);
        // The reply is node, function, byte count, then the value with its high byte first: 9 and
        // 0 give 9 * 256 + 0 = 2304.
        good = rx[3] * 256 + rx[4] == kRs485Good;
      } else {
        link_.GetUi().LogStart();
        link_.GetUi().LogWrite("Error");
      }
      if (!good) {
        Lamp(kColourRed);
        ++rs485Errors_;
      }
      if (hooks_.between) hooks_.between();
      if (closed()) break;
      // Not connected fails every pass at once: end red instead of repeating its message.
      if (!c.Connected) {
        // A bad pass is counted already, so only a good one adds the error that makes the end red.
        if (good) ++rs485Errors_;
        break;
      }
    }
    rs485Running_ = false;
    Lamp(rs485Errors_ > 0 ? kColourRed : kColourGreen);
  }
  if (closed()) return ran;
  ConnectBench();
  if (c.Connected) TimerStarted();
  return ran;
}

QByteArray MakeBoundary(QRandomGenerator& random, int length) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray boundary;
  boundary.reserve(length);
  // sizeof counts the closing null, so minus 1 leaves indexes 0 to 61.
  for (int i = 0; i < length; ++i) boundary.append(kChars[random.bounded(static_cast<int>(sizeof kChars - 1))]);
  return boundary;
}

namespace {

// A quote or a line break would end the quoted value early and start a header line of its own:
// they go percent-encoded, as browsers send them.
QByteArray QuotedPartValue(QByteArray value) {
  // A name such as a"b becomes a%22b; no replacement adds a character that a later one looks for.
  return value.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
}

}  // namespace

QByteArray BuildUploadRequest(const QByteArray& data, const QByteArray& host, const QByteArray& name,
                              const QByteArray& fileName, const QByteArray& contentType,
                              const QByteArray& boundary) {
  const QByteArray crlf = "\r\n";
  QByteArray body;
  body += "--" + boundary + crlf;
  body += "Content-Disposition: form-data; name=\"" + QuotedPartValue(name) + "\"; filename=\"" +
          QuotedPartValue(fileName) + "\"" + crlf;
  body += "Content-Type: " + contentType + crlf;
  body += crlf;
  body += data;
  // The line break before the closing boundary belongs to the boundary, so the image keeps its
  // exact length.
  body += crlf + "--" + boundary + "--";

  QByteArray request;
  request += "POST /mpfsupload HTTP/1.0" + crlf;
  request += "Host: " + host + crlf;
  request += QByteArray("Authorization: Basic ") + kUploadCredential + crlf;
  request += "Content-Type: multipart/form-data, boundary=" + boundary + crlf;
  request += "Content-Length: " + QByteArray::number(body.size()) + crlf;
  request += crlf;
  request += body;
  return request;
}

std::optional<std::string> ValidIpv4(std::string_view text) {
  int parts = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t dot = text.find('.', pos);
    const std::string_view part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    // Three digits at most cannot overflow an int, and a closing dot, as in "10.0.0.1.", fails as
    // an empty last part.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    int value = 0;
    const auto r = std::from_chars(part.data(), part.data() + part.size(), value);
    if (r.ec != std::errc() || r.ptr != part.data() + part.size() || value > 255) return std::nullopt;
    ++parts;
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  if (parts != 4) return std::nullopt;
  return std::string(text);
}

}  // namespace qvr
