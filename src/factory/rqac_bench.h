#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/modbus_link.h"

class QRandomGenerator;

// The network-device bench without widgets: the relay bench I/O unit polled by the window's
// timer, the RS-485 loop through the device under test, the version byte, and the HTTP upload
// request that carries an image to the device's web server.
namespace qvr {

// The device under test answers at this node, by variant (the window's list entries).
inline constexpr std::array<std::uint8_t, 3> kRqacVariantNodes = {255, 255, 128};

// The bench I/O unit answers as node 1 (inputs, DC relay, measuring voltage, push-button) and
// node 10 (AC relay); the link itself is opened at node 10.
inline constexpr std::uint8_t kBenchInputNode = 1;
inline constexpr std::uint8_t kBenchAcNode = 10;
inline constexpr std::uint16_t kBenchInputRegister = 8;
inline constexpr std::uint16_t kBenchOutputRegister = 9;
inline constexpr std::uint16_t kRs485Good = 2304;
inline constexpr double kRelayPauseSeconds = 1.0;

inline constexpr const char* kEmptyVersionText = "Inserire la versione: nessun carattere da scrivere";

// What the bench outputs should be; written on every timer tick.
struct BenchOutputs {
  bool dcOn = false;
  bool acOn = false;
  bool threeVolt = false;
  bool buttonPressed = false;
};

// Node 1 register 9: 256 DC, 512 "3V", 1024 push-button.
std::uint16_t BenchNode1Value(const BenchOutputs& outputs);
// Node 10 register 9: 768 with AC.
std::uint16_t BenchNode10Value(const BenchOutputs& outputs);

// The two lamps from input register 8 of node 1: bit 8 "V", bit 9 "R"; a failed read shows
// both hollow.
struct BenchLamps {
  bool v = false;
  bool r = false;
};
BenchLamps LampsFromInput(std::optional<std::uint16_t> input);

// Result colours, Windows values with red in the low byte.
inline constexpr std::uint32_t kColourYellow = 0x00FFFF;
inline constexpr std::uint32_t kColourGreen = 0x00FF00;
inline constexpr std::uint32_t kColourRed = 0x0000FF;

// [node, 4, 0, 1, 0, 1]: input register 1 read through the device's RS-485 port; node 11 asks
// a node that is not there, so every answer is wrong.
std::vector<std::uint8_t> Rs485LoopRequest(bool error);

// How a run of the bench timer ended.
enum class BenchTimerEnd { Running, Stopped, Failed, Disconnected };

class RqacBench {
 public:
  struct Hooks {
    // The window's timer on or off.
    std::function<void(bool on)> setTimer;
    // Runs pending window events between two passes of the RS-485 loop.
    std::function<void()> between;
    // True once the window is closing: the loop ends.
    std::function<bool()> closed;
    // The RS-485 lamp colour.
    std::function<void(std::uint32_t colour)> rs485Lamp;
    // "Error" ticked, read on every pass.
    std::function<bool()> errorTicked;
  };

  RqacBench(ModbusLink& link, RegisterTable& registers, std::string benchAddress, std::string deviceAddress,
            Hooks hooks);

  BenchOutputs outputs;
  // The chosen list entry, none at first.
  std::optional<int> variant;

  // Moves the link to the bench I/O unit; the timer is off while it moves and on after.
  void ConnectBench();
  // Moves the link to the device under test of the chosen variant; with none chosen the
  // address and node stay the link's own. The timer stays off.
  void ConnectEut();

  // "Connetti banco": true when the bench answered the connect; AC and the push-button start off.
  bool ConnectBenchClick();

  // One tick: reads the lamps, then writes both output registers. A tick that finds an
  // exchange in flight, or a sequence holding the link, is skipped (nothing). After a failed
  // exchange, a raised StopFlag or a closed link the run ends: LastEnd() says why, and the
  // caller stops the timer.
  std::optional<BenchLamps> Tick();
  BenchTimerEnd LastEnd() const { return end_; }
  // Called when the timer starts: StopFlag is cleared, as the repoint left it raised. The
  // timer's run holds the link as a loop (LinkLoop) until it ends or TimerStopped.
  void TimerStarted();
  // Called when the window stops the timer.
  void TimerStopped() { timerLoop_.reset(); }

  bool WriteBenchOutputs();
  // "START": AC on without touching DC. The outputs go out with the next WriteBenchOutputs,
  // which START's click asks for at once and which may wait for the link.
  void SwitchAcOn() { outputs.acOn = true; }
  // 0 "DC", 1 "AC", 2 "OFF". Switching over turns the other relay off, then waits 1 s while
  // ticks write it, so both relays are never on together.
  void Relay(int index);

  // "Set": the first byte of `version` (8-bit code page) into device memory address 1 of the
  // device. An empty text is refused with a message and nothing is sent.
  void SetVersion(std::string_view version);

  // "Test RS485": true when it ran (the device connected). The lamp ends red when any pass
  // failed or answered anything but 2304, green otherwise.
  bool TestRs485();
  void StopRs485() { rs485Running_ = false; }
  bool Rs485Running() const { return rs485Running_; }
  int Rs485Errors() const { return rs485Errors_; }

 private:
  void Lamp(std::uint32_t colour);

  ModbusLink& link_;
  RegisterTable& registers_;
  std::string benchAddress_;
  std::string deviceAddress_;
  Hooks hooks_;
  BenchTimerEnd end_ = BenchTimerEnd::Running;
  // Held while the timer runs: a command that moves the link ends the run first.
  std::optional<LinkLoop> timerLoop_;
  bool ticking_ = false;
  bool rs485Running_ = false;
  int rs485Errors_ = 0;
};

// The upload: field "i", octet-stream content, Basic credential of the device's web server.
inline constexpr const char* kUploadFieldName = "i";
inline constexpr const char* kUploadContentType = "application/octet-stream";
inline constexpr const char* kUploadCredential = "a2VzdHJlbDpSVzU3";
inline constexpr int kUploadBoundaryLength = 32;

// `length` characters, each of A-Z, a-z, 0-9 at random.
QByteArray MakeBoundary(QRandomGenerator& random, int length = kUploadBoundaryLength);

// The whole HTTP/1.0 POST /mpfsupload request: header lines, then the multipart body with the
// file's bytes unchanged. In the field and file names a quote, CR and LF go percent-encoded.
// Content-Length counts the body's bytes; nothing follows the closing boundary.
QByteArray BuildUploadRequest(const QByteArray& data, const QByteArray& host, const QByteArray& name,
                              const QByteArray& fileName, const QByteArray& contentType,
                              const QByteArray& boundary);

// The text when it is a dotted IPv4 address (four decimal numbers 0..255), else nothing.
std::optional<std::string> ValidIpv4(std::string_view text);

}  // namespace qvr
