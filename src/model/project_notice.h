#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qvr {

// What changed under the windows that show the project's tables.
enum class ProjectChange : std::uint8_t {
  DeviceType,  // another type in force: its counts and register names hold now
  Replaced,    // New or Open: every table is another project's
  Closed,      // Close: the program is emptied and no project is open
};

// Tells each window that listens when something it shows changes underneath it, so that none
// has to be named by whoever changed it. A window subscribes when it is built and keeps the
// handle: the subscription ends with it, also in the middle of a notice.
template <class Event>
class Notice {
 public:
  using Listener = std::function<void(Event)>;

 private:
  struct Listeners {
    std::map<std::uint64_t, Listener> byId;
    std::uint64_t next = 0;
  };

 public:
  // Move-only; ending it (or destroying it) unsubscribes. Safe to outlive the notice.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept
        : listeners_(std::move(other.listeners_)), id_(other.id_) {}
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        Reset();
        listeners_ = std::move(other.listeners_);
        id_ = other.id_;
      }
      return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
      if (const auto listeners = listeners_.lock()) listeners->byId.erase(id_);
      listeners_.reset();
    }

   private:
    friend class Notice;
    Subscription(std::weak_ptr<Listeners> listeners, std::uint64_t id) : listeners_(std::move(listeners)), id_(id) {}

    std::weak_ptr<Listeners> listeners_;
    std::uint64_t id_ = 0;
  };

  Notice() = default;
  // The listeners belong to the place of what they watch, not to its value: a copy starts with
  // none, and a value assigned over keeps the windows that show it.
  Notice(const Notice&) {}
  Notice& operator=(const Notice&) { return *this; }
  ~Notice() = default;

  [[nodiscard]] Subscription Subscribe(Listener listener) {
    const std::uint64_t id = listeners_->next++;
    listeners_->byId.emplace(id, std::move(listener));
    return Subscription(listeners_, id);
  }

  // Each listener subscribed when the notice starts and still subscribed when its turn comes
  // hears it once; one subscribed meanwhile waits for the next notice.
  void Tell(Event change) const {
    const std::shared_ptr<Listeners> listeners = listeners_;
    std::vector<std::uint64_t> ids;
    ids.reserve(listeners->byId.size());
    for (const auto& entry : listeners->byId) ids.push_back(entry.first);
    for (const std::uint64_t id : ids) {
      const auto it = listeners->byId.find(id);
      if (it == listeners->byId.end()) continue;
      // A copy: the listener may end its own subscription while it runs.
      const Listener listener = it->second;
      listener(change);
    }
  }

 private:
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

// Tells each window that shows the project's tables when they change underneath it.
using ProjectNotice = Notice<ProjectChange>;

}  // namespace qvr
