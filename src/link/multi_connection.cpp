/*
 * Writes received bytes as hex text and paces the repeated sends over the channels. Run blocks its
 * caller: connections complete, replies arrive and Stop is called while its pauses let events run.
 */
#include "link/multi_connection.h"

namespace qvr {

std::string MultiSockReplyLine(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string line;
  for (const std::uint8_t b : bytes) {
    // The high digit is left out below 16: 0x10 gives "10", 0x00 gives "0".
    if (b >= 16) line += kDigits[b >> 4];
    line += kDigits[b & 0x0F];
    line += " | ";
  }
  return line;
}

MultiConnectionTest::MultiConnectionTest(EventWait& wait, MultiSockChannels channels)
    : wait_(wait), channels_(channels) {}

MultiConnectionTest::~MultiConnectionTest() { *alive_ = false; }

void MultiConnectionTest::Run(const std::string& host, std::uint16_t port) {
  if (running_ || port == 0) return;
  running_ = true;
  stop_ = false;
  for (MultiSockChannel* channel : channels_) channel->Connect(host, port);
  // A copy on the stack outlives the object, which may be destroyed during a pause.
  const auto alive = alive_;
  // The stop test reads the flag only while the test is still there.
  const auto stopped = [this, &alive] { return !*alive || stop_; };
  const auto pause = [this, &stopped](double seconds) { PauseSeconds(wait_, seconds, stopped); };
  while (!stopped()) {
    for (MultiSockChannel* channel : channels_) {
      pause(kMultiSockSendGapSeconds);
      if (stopped()) break;
      if (channel->IsConnected()) channel->Send(kMultiSockRequest);
    }
    if (stopped()) break;
    pause(kMultiSockCycleSeconds);
  }
  // The members are gone here, so closing the sockets is left to their owner.
  if (!*alive) return;
  for (MultiSockChannel* channel : channels_) channel->Close();
  running_ = false;
}

}  // namespace qvr
