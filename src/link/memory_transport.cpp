/*
 * Plays the far end of a line in memory: a write moves the oldest queued script into the active
 * steps, waits turn those steps one by one into arrived bytes, and a read drains them. The factory
 * hands over ownership and keeps only a raw pointer, good while the owner holds the transport.
 */
#include "link/memory_transport.h"

namespace qvr {

bool MemoryTransport::Open() {
  ++opens;
  if (refusesOpen) return false;
  open_ = opensAtOnce;
  return true;
}

bool MemoryTransport::Write(std::span<const std::uint8_t> bytes) {
  if (refusesWrite || !open_) return false;
  written.emplace_back(bytes.begin(), bytes.end());
  if (echoes) Arrive(bytes);
  if (!replies_.empty()) {
    active_.insert(active_.end(), replies_.front().begin(), replies_.front().end());
    replies_.pop_front();
  }
  return true;
}

void MemoryTransport::ReadArrived(std::vector<std::uint8_t>& out) {
  out.insert(out.end(), arrived_.begin(), arrived_.end());
  arrived_.clear();
}

void MemoryTransport::WaitForData(EventWait& wait, SteadyClock::time_point deadline) {
  // With bytes still unread no step is taken, so two scripted pieces never merge into one arrival
  // here.
  if (!active_.empty() && arrived_.empty()) {
    Step step = std::move(active_.front());
    active_.pop_front();
    if (!step.bytes.empty()) {
      Arrive(step.bytes);
      return;
    }
  }
  Transport::WaitForData(wait, deadline);
}

std::unique_ptr<Transport> MemoryTransportFactory::MakeSerial(const SerialSettings& settings) {
  serial = settings;
  // Moving out of next leaves it null, so the following call makes a default transport.
  auto t = next ? std::move(next) : std::make_unique<MemoryTransport>();
  last = t.get();
  return t;
}

std::unique_ptr<Transport> MemoryTransportFactory::MakeTcp(const TcpEndpoint& endpoint) {
  tcp = endpoint;
  auto t = next ? std::move(next) : std::make_unique<MemoryTransport>();
  last = t.get();
  return t;
}

}  // namespace qvr
