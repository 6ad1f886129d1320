#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/modbus_link.h"
#include "model/app_state.h"
#include "registers/register_view_logic.h"

// The watch list (state.Project.WatchList) and what the watch window reads and shows of it.
namespace qvr {

inline constexpr double kWatchPeriodSeconds = 0.2;
// UiTexts of a register the list refuses: the list is full, the register is not the device's.
inline constexpr int kWatchListFullText = 329;
inline constexpr int kWatchOutOfRangeText = 330;

// Watched registers: element 0 of the list, kept within 0..100 (a damaged file can say more).
int WatchCount(const AppState& state);

// One entry of the register chooser: "[%R" n "] " and the label, for every register of the
// device type whose label is neither empty nor "--Reserved--".
struct WatchChooserEntry {
  std::string text;
  int reg = 0;
  bool operator==(const WatchChooserEntry&) const = default;
};
std::vector<WatchChooserEntry> WatchChooserEntries(const AppState& state);

// The register the chooser's text names: "%R26" by the number from its third character on;
// "[..." by `entryRegister`, the register of the chooser entry with exactly that text; any
// other text by its leading number, whole part toward minus infinity, 0 when it has none.
// Nothing when a "%" text has no number or a "[" text is no entry; kNoWatchRegister when the
// number goes on with a separator and a digit ("1,000"), which cannot say which it names.
inline constexpr int kNoWatchRegister = -1;
std::optional<int> WatchTextRegister(std::string_view text, std::optional<int> entryRegister);

enum class WatchAdd { Added, ListFull, OutOfRange };
// Appends `reg` (duplicates allowed). Refused past 100 entries and outside the registers
// 0 .. count - 1 of the device type.
WatchAdd AddWatched(AppState& state, int reg);
// Removes list row `row` (1-based) and closes the gap; false when there is no such row.
bool RemoveWatched(AppState& state, int row);

// The 32-register blocks a refresh reads, ascending: every block that holds a watched register
// of the device type, and the next one too when a 32-bit pair starts on a block's last
// register. A block never reaches past the device type's last register.
std::vector<RegisterBlock> WatchBlocks(const AppState& state);

enum class WatchRead {
  Read,
  NotConnected,  // nothing read; the rows show "---"
  Failed,        // a block failed; the blocks after it were not asked for
  Busy,          // another exchange is in flight; nothing read
  Stopped,       // `stopped` said so (the window went); the blocks after were not asked for
};
// Reads `blocks` (WatchBlocks) into the register table, one function-4 request per block.
WatchRead ReadWatchedBlocks(ModbusLink& link, std::span<const RegisterBlock> blocks, RegisterTable& registers,
                            const std::function<bool()>& stopped = {});

// One row of the watch list.
struct WatchRowTexts {
  std::string reg;
  std::string label;
  std::string value;
  std::string format;
  std::optional<Rgb> labelColour;  // none: the list's own
  Rgb valueColour;
};
inline constexpr Rgb kWatchChangedColour{255, 0, 0};
inline constexpr Rgb kWatchSteadyColour{0, 0, 0};
// Without `showValue` the value is "---" and the format empty.
WatchRowTexts WatchRow(const AppState& state, int reg, bool showValue, char decimalPoint = '.');

enum class WatchLoopEnd { Unticked, Failed, Disconnected, Busy, Stopped };
// The continuous refresh: clears StopFlag, then reads every 0.2 s (waiting in the event loop)
// until `ticked` turns false, a read fails, the link is closed or another exchange holds the
// link. StopFlag is not tested: a toolbar click runs in the pause and the watch goes on after
// it. A command that moves the link ends it (LinkLoop), after the pass in progress: Stopped.
// `passDone` runs after every pass, so the rows can follow. `stopped` ends it in the middle
// of a pass, after the block in flight.
WatchLoopEnd RunWatchLoop(ModbusLink& link, AppState& state, const std::function<bool()>& ticked,
                          const std::function<void(WatchRead)>& passDone,
                          const std::function<bool()>& stopped = {});

}  // namespace qvr
