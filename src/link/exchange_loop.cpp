#include "link/exchange_loop.h"

#include "link/modbus_link.h"

namespace qvr {

ExchangeLoopEnd RunExchangeLoop(ModbusLink& link, const std::function<bool()>& once, const std::function<void()>& between,
                        const std::function<bool()>& closed) {
  const LinkLoop loop(link);
  bool& stopFlag = link.StopFlag();
  stopFlag = false;
  ExchangeLoopEnd end = ExchangeLoopEnd::Stopped;
  while (true) {
    const bool ok = once();
    if (between) between();
    if (closed && closed()) {
      end = ExchangeLoopEnd::Closed;
      break;
    }
    // A closed link raises no StopFlag on its failed exchange; without this the loop would
    // repeat its not-connected message until "Stop".
    if (!link.Settings().Connection.Connected) {
      end = ExchangeLoopEnd::Disconnected;
      break;
    }
    if (!ok) {
      end = ExchangeLoopEnd::Failed;
      break;
    }
    if (stopFlag) break;
  }
  stopFlag = true;
  return end;
}

}  // namespace qvr
