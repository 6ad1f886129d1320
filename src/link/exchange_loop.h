#pragma once

#include <cstdint>
#include <functional>

namespace qvr {

class ModbusLink;

enum class ExchangeLoopEnd : std::uint8_t { Stopped, Failed, Disconnected, Closed };

// The "Start" loop of a tool window: StopFlag := 0, then `once` one after another with no pause
// and `between` after each (the window's waiting clicks and events), until `closed` says the
// window went, the link is closed, a pass fails or StopFlag rises. StopFlag is 1 when it returns.
ExchangeLoopEnd RunExchangeLoop(ModbusLink& link, const std::function<bool()>& once, const std::function<void()>& between,
                        const std::function<bool()>& closed);

}  // namespace qvr
