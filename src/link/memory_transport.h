#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "link/transport.h"

namespace qvr {

// A transport in memory for tests: records what is written and answers each write with a
// scripted reply. A script is a list of steps, each taken by one wait of the exchange: a piece
// of bytes that arrives at once, or a silence that lets the wait run to its deadline. Steps an
// exchange left untaken come before the next write's script, as a device answers in order,
// until the transport is closed.
class MemoryTransport : public Transport {
 public:
  struct Step {
    std::vector<std::uint8_t> bytes;  // empty: a silence
  };
  using Script = std::vector<Step>;

  bool Open() override;
  bool IsOpen() const override { return open_; }
  // What had arrived or was still to come goes with the connection.
  void Close() override {
    open_ = false;
    arrived_.clear();
    active_.clear();
    if (onClose) onClose();
  }
  bool Write(std::span<const std::uint8_t> bytes) override;
  void ReadArrived(std::vector<std::uint8_t>& out) override;
  std::size_t BytesArrived() const override { return arrived_.size(); }
  std::string ErrorText() const override { return errorText; }
  void WaitForData(EventWait& wait, SteadyClock::time_point deadline) override;

  // The next write is answered by `script`; writes without a queued script get no answer.
  void QueueReply(Script script) { replies_.push_back(std::move(script)); }
  void QueueReply(std::vector<std::uint8_t> bytes) { QueueReply(Script{Step{std::move(bytes)}}); }
  // Bytes that arrive now, outside any script (a late reply, line noise).
  void Arrive(std::span<const std::uint8_t> bytes) { arrived_.insert(arrived_.end(), bytes.begin(), bytes.end()); }
  void SetOpen(bool open) { open_ = open; }

  // What Open() does: open (or, for a socket, connected) at once, or refused.
  bool opensAtOnce = true;
  bool refusesOpen = false;
  bool refusesWrite = false;
  // An echoing line returns every written frame before the reply.
  bool echoes = false;
  std::string errorText = "Port refused";
  std::vector<std::vector<std::uint8_t>> written;
  int opens = 0;
  // Told on Close(); the link destroys a transport right after closing it, except when it
  // reopens a TCP connection after a time-out.
  std::function<void()> onClose;

 private:
  bool open_ = false;
  std::vector<std::uint8_t> arrived_;
  std::deque<Script> replies_;
  std::deque<Step> active_;
};

// Hands out memory transports and remembers how they were asked for.
class MemoryTransportFactory : public TransportFactory {
 public:
  std::unique_ptr<Transport> MakeSerial(const SerialSettings& settings) override;
  std::unique_ptr<Transport> MakeTcp(const TcpEndpoint& endpoint) override;

  // The transport the next Make* returns (a fresh default one when none is set).
  std::unique_ptr<MemoryTransport> next;
  MemoryTransport* last = nullptr;
  std::optional<SerialSettings> serial;
  std::optional<TcpEndpoint> tcp;
};

}  // namespace qvr
