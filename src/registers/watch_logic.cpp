#include "registers/watch_logic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "model/value_format.h"
#include "util/convert.h"
#include "util/number_text.h"
#include "util/wait.h"

namespace qvr {
namespace {

constexpr int kBlockCount = (kRegisterEntries + kRegisterBlockSize - 1) / kRegisterBlockSize;

// The register number at the start of `text` by the explicit parse (a point whatever the
// desktop), whole part toward minus infinity; nothing when the text does not begin with one.
// `goesOn` tells whether the number goes on with a separator and a digit.
std::optional<int> LeadingWhole(std::string_view text, bool& goesOn) {
  goesOn = LeadingNumberGoesOn(text);
  const std::optional<double> value = ReadLeadingNumber(text);
  if (!value) return std::nullopt;
  // Out of int range is out of register range all the same.
  const double whole = std::clamp(std::floor(*value), double{std::numeric_limits<int>::min()},
                                  double{std::numeric_limits<int>::max()});
  return static_cast<int>(whole);
}

}  // namespace

int WatchCount(const AppState& state) {
  return std::clamp<int>(state.Project.WatchList[0], 0, kMaxWatched);
}

std::vector<WatchChooserEntry> WatchChooserEntries(const AppState& state) {
  std::vector<WatchChooserEntry> entries;
  const int count = ShownRegisterCount(state);
  for (int r = 0; r < count; ++r) {
    const std::string& label = state.Device.Registers[static_cast<std::size_t>(r)].Label;
    if (label.empty() || label == kReservedLabel) continue;
    entries.push_back({"[%R" + std::to_string(r) + "] " + label, r});
  }
  return entries;
}

std::optional<int> WatchTextRegister(std::string_view text, std::optional<int> entryRegister) {
  if (!text.empty() && text.front() == '[') return entryRegister;
  bool goesOn = false;
  std::optional<int> reg;
  if (!text.empty() && text.front() == '%') {
    reg = LeadingWhole(text.size() > 2 ? text.substr(2) : std::string_view{}, goesOn);
  } else {
    reg = LeadingWhole(text, goesOn).value_or(0);
  }
  // "1,000" would watch register 1: it names none, and the add refuses it.
  if (goesOn) return kNoWatchRegister;
  return reg;
}

WatchAdd AddWatched(AppState& state, int reg) {
  const int n = WatchCount(state);
  if (n >= kMaxWatched) return WatchAdd::ListFull;
  if (reg < 0 || reg >= ShownRegisterCount(state)) return WatchAdd::OutOfRange;
  auto& list = state.Project.WatchList;
  list[static_cast<std::size_t>(n + 1)] = static_cast<std::int16_t>(reg);
  list[0] = static_cast<std::int16_t>(n + 1);
  return WatchAdd::Added;
}

bool RemoveWatched(AppState& state, int row) {
  const int n = WatchCount(state);
  if (row < 1 || row > n) return false;
  auto& list = state.Project.WatchList;
  std::copy(list.begin() + row + 1, list.begin() + n + 1, list.begin() + row);
  list[0] = static_cast<std::int16_t>(n - 1);
  return true;
}

std::vector<RegisterBlock> WatchBlocks(const AppState& state) {
  const int registers = ShownRegisterCount(state);
  std::array<bool, kBlockCount> marks{};
  const int n = WatchCount(state);
  for (int k = 1; k <= n; ++k) {
    const int r = state.Project.WatchList[static_cast<std::size_t>(k)];
    if (r < 0 || r >= registers) continue;
    marks[static_cast<std::size_t>(r / kRegisterBlockSize)] = true;
    // The high word of a pair on a block's last register lives in the next block.
    const bool pair = IsPairFormat(state.Device.Registers[static_cast<std::size_t>(r)].Format);
    if (pair && r + 1 < registers) marks[static_cast<std::size_t>((r + 1) / kRegisterBlockSize)] = true;
  }
  std::vector<RegisterBlock> blocks;
  for (int b = 0; b < kBlockCount; ++b) {
    if (!marks[static_cast<std::size_t>(b)]) continue;
    const int start = b * kRegisterBlockSize;
    blocks.push_back({start, std::min(kRegisterBlockSize, registers - start)});
  }
  return blocks;
}

WatchRead ReadWatchedBlocks(ModbusLink& link, std::span<const RegisterBlock> blocks, RegisterTable& registers,
                            const std::function<bool()>& stopped) {
  if (!link.Settings().Connection.Connected) return WatchRead::NotConnected;
  if (link.IsBusy()) return WatchRead::Busy;
  for (const RegisterBlock& block : blocks) {
    if (stopped && stopped()) return WatchRead::Stopped;
    switch (ReadRegisterBlock(link, registers, block.start, block.count)) {
      case BlockRead::Done:
        break;
      case BlockRead::Busy:
        return WatchRead::Busy;
      case BlockRead::Failed:
        // The exchange has reported it; more requests would only repeat its time-out and box.
        return WatchRead::Failed;
    }
  }
  return WatchRead::Read;
}

WatchRowTexts WatchRow(const AppState& state, int reg, bool showValue, char decimalPoint) {
  WatchRowTexts row;
  row.valueColour = kWatchSteadyColour;
  if (reg < 0 || reg >= kRegisterEntries) {
    // Only a damaged watch file brings a register the table does not have.
    row.reg = "%R" + std::to_string(reg);
    row.value = kNoValueText;
    return row;
  }
  const RegisterRecord& r = state.Device.Registers[static_cast<std::size_t>(reg)];
  row.reg = r.Name;
  row.label = r.Label;
  row.labelColour = ClassColour(r.Class);
  if (r.Changed) row.valueColour = kWatchChangedColour;
  if (!showValue) {
    row.value = kNoValueText;
    return row;
  }
  const std::int64_t v = r.Value;
  switch (r.Format) {
    case FmtUInt:
      row.value = WholeText(v < 0 ? v + 65536 : v);
      row.format = "uInt";
      break;
    case FmtInt:
      row.value = WholeText(v > 32767 ? v - 65536 : v);
      row.format = " Int";
      break;
    case FmtHex:
      row.value = WordToHex(r.Value);
      row.format = "Hex";
      break;
    case FmtAscii:
      row.value = WordCharsText(RegisterWord(state, reg));
      row.format = "Ascii";
      break;
    case FmtBin:
      row.value = WordToBits(r.Value, true);
      row.format = "Bin";
      break;
    case FmtULong:
    case FmtLong:
    case FmtKLong:
      // The high word is always the second register here, whatever the edition. An unsigned
      // pair reads as the register table shows it, never as a negative number.
      row.value = WholeText(PairLong(state, reg, false, r.Format != FmtULong));
      row.format = "Long";
      break;
    case FmtFloat:
      row.value = FiveDecimalsText(PairFloat(state, reg), decimalPoint);
      row.format = "Float";
      break;
    default:
      row.value = WholeText(v);
      row.format = "uInt";
      break;
  }
  return row;
}

WatchLoopEnd RunWatchLoop(ModbusLink& link, AppState& state, const std::function<bool()>& ticked,
                          const std::function<void(WatchRead)>& passDone,
                          const std::function<bool()>& stopped) {
  bool ended = false;
  const LinkLoop loop(link, [&ended] { ended = true; });
  link.StopFlag() = false;
  while (true) {
    // The list and the device type are taken again each pass: a click in the pause may change them.
    const WatchRead read = ReadWatchedBlocks(link, WatchBlocks(state), state.Device.Registers, stopped);
    if (passDone) passDone(read);
    switch (read) {
      case WatchRead::Read:
        break;
      case WatchRead::NotConnected:
        return WatchLoopEnd::Disconnected;
      case WatchRead::Failed:
        return WatchLoopEnd::Failed;
      case WatchRead::Busy:
        // Started inside another exchange's wait: looping here would hold that exchange up.
        return WatchLoopEnd::Busy;
      case WatchRead::Stopped: return WatchLoopEnd::Stopped;
    }
    if (ended) return WatchLoopEnd::Stopped;
    auto ends = [&] { return ended || !link.Settings().Connection.Connected || !ticked(); };
    if (!ends()) PauseSeconds(link.GetUi(), kWatchPeriodSeconds, ends);
    if (ended) return WatchLoopEnd::Stopped;
    if (!ticked()) return WatchLoopEnd::Unticked;
    if (!link.Settings().Connection.Connected) return WatchLoopEnd::Disconnected;
  }
}

}  // namespace qvr
