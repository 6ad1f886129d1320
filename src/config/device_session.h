#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/modbus_link.h"

// Values the configuration windows read from a device belong to the connect they were read
// under: after another connect they may be another device's. A field the user typed or chose
// (or a preset or a reset filled) is the user's, and goes to whichever device is in force.
namespace qvr {

// The connect a field's value was read under; none for the user's.
using ReadUnder = std::optional<std::uint64_t>;

// UiText of a write refused because a value it would send was read under an earlier connect.
inline constexpr int kReadBeforeConnectText = 450;

// True when a value read under `readUnder` is not of the connect in force on `link`.
inline bool ReadBefore(const ModbusLink& link, const ReadUnder& readUnder) {
  return readUnder && *readUnder != link.ConnectCount();
}

// True, and the user told, when any of `readUnder` is of an earlier connect: nothing is sent.
template <class Range>
bool RefusedAsReadBefore(ModbusLink& link, const Range& readUnder) {
  for (const ReadUnder& r : readUnder) {
    if (!ReadBefore(link, r)) continue;
    link.GetUi().ShowMessage(link.Texts().UiText[kReadBeforeConnectText], MessageIcon::Exclamation);
    return true;
  }
  return false;
}

// What each of `N` fields showed when a read filled it, and the connect it was read under. A
// field still showing that is the device's; once the user changed it, it is the user's. Each
// field is compared by the text its window gives it.
template <std::size_t N>
class ReadMarks {
 public:
  void Mark(std::size_t field, std::uint64_t session, std::string shown) {
    marks_[field] = Entry{session, std::move(shown)};
  }
  // The connect the field's value was read under, while it shows `shown`, what the read put there.
  ReadUnder Of(std::size_t field, std::string_view shown) const {
    const auto& m = marks_[field];
    if (!m || m->shown != shown) return std::nullopt;
    return m->session;
  }
  void Clear(std::size_t field) { marks_[field].reset(); }

  bool operator==(const ReadMarks&) const = default;

 private:
  struct Entry {
    std::uint64_t session;
    std::string shown;
    bool operator==(const Entry&) const = default;
  };
  std::array<std::optional<Entry>, N> marks_{};
};

}  // namespace qvr
