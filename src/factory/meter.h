#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "factory/node_text.h"
#include "link/exchange_loop.h"
#include "link/modbus_link.h"

// The energy-meter reader: six holding-register blocks of the meter read with function 3, each
// value listed with its register number.
namespace qvr {

struct MeterValueName {
  const char* name;
  int tabs;
};

struct MeterBlock {
  std::uint16_t first;
  std::uint8_t registers;
  bool wide;  // signed 32-bit values over two registers, high word first; else signed 16-bit
  std::span<const MeterValueName> names;  // empty: the block's values have no names

  int Values() const { return wide ? registers / 2 : registers; }
  std::uint16_t Register(int k) const { return static_cast<std::uint16_t>(first + (wide ? 2 * k : k)); }
};

inline constexpr std::size_t kMeterBlockCount = 6;
// In reading order; the window shows block i in its list i.
extern const std::array<MeterBlock, kMeterBlockCount> kMeterBlocks;

// Window settings: the node the address box starts with.
struct MeterSettings {
  std::string address = "5";
};

// [node, 3, first high, first low, 0, count].
std::vector<std::uint8_t> MeterRequest(std::uint8_t node, const MeterBlock& block);

// The values of a block from the reply's data bytes (after node, function and byte count);
// nothing when there are too few bytes.
std::optional<std::vector<std::int32_t>> DecodeMeterBlock(const MeterBlock& block, std::span<const std::uint8_t> data);

// Name, its TABs, the register in upper-case hex, a TAB and the value.
std::string MeterRow(const MeterBlock& block, int k, std::int32_t value);

// The rows of the six lists. Row k holds value k: replaced on each update, appended while a
// list is shorter.
using MeterLists = std::array<std::vector<std::string>, kMeterBlockCount>;

// UiTexts of a failed update: the block that did not come ("%1" its number, "%2" its first
// register), the same with what came ("%3" registers of "%4"), and the note that the grey lists
// are older ("%1" the failure).
inline constexpr int kMeterBlockNotReadText = 384;
inline constexpr int kMeterBlockShortText = 385;
inline constexpr int kMeterListsStaleText = 386;

// How an update ended. Blocks from `blocksRead` on did not come: their lists still hold the rows
// of an earlier update. `failure` names the block that failed and why; empty when all six came.
struct MeterUpdate {
  std::size_t blocksRead = 0;
  std::string failure;
  bool Complete() const { return blocksRead == kMeterBlockCount; }
  bool Stale(std::size_t block) const { return block >= blocksRead; }
  explicit operator bool() const { return Complete(); }
};

// One update: the six blocks in order, each list filled as its block arrives. A block that
// fails (the exchange, or a reply with fewer registers than asked) ends it, and the Log window
// says which block it was. `blockDone` runs after each block that arrived. Once `stopped` says
// so (the window went) no further block is asked for, and the update is not complete.
MeterUpdate UpdateMeter(ModbusLink& link, std::uint8_t node, MeterLists& lists,
                        const std::function<void(std::size_t block)>& blockDone = {},
                        const std::function<bool()>& stopped = {});

// What the window says under its lists after an update: the failure, and that the grey lists
// show an earlier update when any of them holds rows, in the language of `texts`. Empty after a
// complete update.
std::string MeterStaleNote(const MeterUpdate& update, const MeterLists& lists, const LanguageTexts& texts);

// "Start": the tool windows' exchange loop over `updateOnce`.
using MeterLoopEnd = ExchangeLoopEnd;
inline MeterLoopEnd RunMeterLoop(ModbusLink& link, const std::function<bool()>& updateOnce,
                                 const std::function<void()>& between, const std::function<bool()>& closed) {
  return RunExchangeLoop(link, updateOnce, between, closed);
}

}  // namespace qvr
