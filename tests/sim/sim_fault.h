#pragma once

#include <optional>
#include <string_view>

namespace qvr::test {

// Faults the simulator can inject into its next replies; the names are those of the
// control command "fault NAME ...".
enum class SimFault {
  None,
  NoReply,        // request ignored: not executed, nothing sent
  BadCrc,         // RTU: reply with a wrong CRC low byte (TCP: sent unchanged)
  WrongAddress,   // reply address / unit id one higher
  WrongFunction,  // reply function code one higher
  Exception,      // exception reply instead of executing (code 04 unless given)
  Split,          // reply sent in three pieces with gaps (20 ms unless given)
  Slow,           // reply sent after a delay in ms
  Drop,           // TCP: connection closed instead of replying (RTU: as NoReply)
  Deaf,           // as Slow; RTU: nothing received is heard until that reply has gone, as on a
                  // half-duplex line a device busy with its answer hears no request
};

constexpr std::string_view SimFaultName(SimFault fault) {
  switch (fault) {
    case SimFault::None: return "none";
    case SimFault::NoReply: return "no_reply";
    case SimFault::BadCrc: return "bad_crc";
    case SimFault::WrongAddress: return "wrong_address";
    case SimFault::WrongFunction: return "wrong_function";
    case SimFault::Exception: return "exception";
    case SimFault::Split: return "split";
    case SimFault::Slow: return "slow";
    case SimFault::Drop: return "drop";
    case SimFault::Deaf: return "deaf";
  }
  return "none";
}

constexpr std::optional<SimFault> SimFaultFromName(std::string_view name) {
  for (SimFault f :
       {SimFault::None, SimFault::NoReply, SimFault::BadCrc, SimFault::WrongAddress,
        SimFault::WrongFunction, SimFault::Exception, SimFault::Split, SimFault::Slow, SimFault::Drop,
        SimFault::Deaf}) {
    if (SimFaultName(f) == name) return f;
  }
  return std::nullopt;
}

}  // namespace qvr::test
