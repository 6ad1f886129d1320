#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "util/wait.h"

// The multi-connection test (MultiSock, factory edition): eight Modbus TCP connections to one
// device, the same read sent on each about once a second, every reply listed. It has its own
// sockets; the controller link, ModbusTransact and StopFlag are not involved. No widgets here.
namespace qvr {

inline constexpr int kMultiSockConnections = 8;
inline constexpr const char* kMultiSockHost = "192.168.1.119";  // the test bench's device
inline constexpr std::uint16_t kMultiSockPort = 502;
// Transaction 0, protocol 0, length 6, unit 11, read input registers from 1, one register.
inline constexpr std::array<std::uint8_t, 12> kMultiSockRequest = {0x00, 0x00, 0x00, 0x00, 0x00, 0x06,
                                                                   0x0B, 0x04, 0x00, 0x01, 0x00, 0x01};
// UiTexts of a port box whose text is no port ("%1" the text), and of an empty address box.
inline constexpr int kNotAPortText = 397;
inline constexpr int kNoAddressText = 398;
inline constexpr double kMultiSockSendGapSeconds = 0.01;  // before each socket's send
inline constexpr double kMultiSockCycleSeconds = 1.0;     // after the eight sends

// One line of List1: each byte in upper-case hex without a leading zero, then " | "
// ("5 | AB | ").
std::string MultiSockReplyLine(std::span<const std::uint8_t> bytes);

// One of the eight client connections. The window's are TCP sockets; tests use their own.
class MultiSockChannel {
 public:
  virtual ~MultiSockChannel() = default;
  // Starts connecting; the connection completes (or fails) while events run.
  virtual void Connect(const std::string& host, std::uint16_t port) = 0;
  virtual bool IsConnected() const = 0;
  virtual void Send(std::span<const std::uint8_t> bytes) = 0;
  // Ends the connection at once.
  virtual void Close() = 0;
};

using MultiSockChannels = std::array<MultiSockChannel*, kMultiSockConnections>;

// "Start" and "Stop" of the window. Run connects every channel, then sends the request on each
// connected one every cycle until Stop, and closes them all. A channel that is not connected
// is skipped; it is not connected again.
class MultiConnectionTest {
 public:
  MultiConnectionTest(EventWait& wait, MultiSockChannels channels);
  ~MultiConnectionTest();
  MultiConnectionTest(const MultiConnectionTest&) = delete;
  MultiConnectionTest& operator=(const MultiConnectionTest&) = delete;

  // "Start": returns when stopped. Does nothing while a run is going on (its connections are
  // open) or for port 0.
  void Run(const std::string& host, std::uint16_t port);
  // "Stop": the run ends at once, without another send, and closes every connection.
  void Stop() { stop_ = true; }
  bool Running() const { return running_; }

 private:
  EventWait& wait_;
  MultiSockChannels channels_;
  bool stop_ = false;
  bool running_ = false;
  // Turns false when the test goes; a run returning from a wait checks it first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qvr
