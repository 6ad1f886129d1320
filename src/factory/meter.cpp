/*
 * Reads the energy meter's six register blocks in table order, one request per block, and turns
 * each value into a text row. `UpdateMeter` drives it: it builds the request, sends it, decodes
 * the reply and overwrites the rows of that block's list. The first block that fails ends the
 * update, and the lists from there on keep their earlier rows. The returned `MeterUpdate` tells
 * how far it got, and `MeterStaleNote` makes the window's note from it.
 */
#include "factory/meter.h"

#include <charconv>
#include <optional>

#include "link/device_access.h"

namespace qvr {
namespace {

// Entry k names value k of its block, so the entries must stay in register order or values get the
// wrong name. The number is how many TABs `MeterRow` puts after the name.
constexpr MeterValueName kEnergyNames[] = {
    {"Partial Positive Active Energy", 2},   {"Partial Positive Reactive Energy", 1},
    {"Partial Apparent Energy", 2},          {"Partial Negative Active Energy", 1},
    {"Partial Negative Reactive Energy", 1},
};

constexpr MeterValueName kDistortionNames[] = {
    {"THD U12", 1}, {"THD U23", 1}, {"THD U31", 1}, {"THD V1", 2}, {"THD V2", 2},
    {"THD V3", 2},  {"THD I1", 2},  {"THD I2", 2},  {"THD I3", 2}, {"THD In", 2},
};

// Each value here takes two registers: "Frequency" is entry 6, so it is read from C552 + 12 =
// C55E.
constexpr MeterValueName kMeasureNames[] = {
    {"Chained Voltage U12", 1},    {"Chained Voltage U23", 1},    {"Chained Voltage U31", 1},
    {"Voltage V1", 2},             {"Voltage V2", 2},             {"Voltage V3", 2},
    {"Frequency", 2},              {"Current I1", 2},             {"Current I2", 2},
    {"Current I3", 2},             {"Current In", 2},             {"Active Power", 2},
    {"Reactive Power", 2},         {"Apparent Power", 2},         {"Power Factor", 2},
    {"Active Power phase 1", 1},   {"Active Power phase 2", 1},   {"Active Power phase 3", 1},
    {"Reactive Power phase 1", 1}, {"Reactive Power phase 2", 1}, {"Reactive Power phase 3", 1},
    {"Apparent Power phase 1", 1}, {"Apparent Power phase 2", 1}, {"Apparent Power phase 3", 1},
    {"Power Factor phase 1", 1},   {"Power Factor phase 2", 1},   {"Power Factor phase 3", 1},
};

constexpr std::uint8_t kReadHoldingRegisters = 3;

}  // namespace

// A named block has one name per value: 10 registers in pairs give the 5 energy names, 54 give the
// 27 measures, and 10 single ones give the 10 distortions. A wide block needs an even register
// count. The window's lists follow this order, so moving a block moves its list.
const std::array<MeterBlock, kMeterBlockCount> kMeterBlocks = {{
    {0xC65C, 10, true, kEnergyNames},
    {0xC950, 10, false, kDistortionNames},
    {0xC552, 54, true, kMeasureNames},
    {0xC95B, 48, false, {}},
    {0xC9D8, 36, false, {}},
    {0xCA36, 36, false, {}},
}};

// Node 5 and the first block give 05 03 C6 5C 00 0A. The count's high byte can be a fixed 0
// because `registers` is a single byte.
std::vector<std::uint8_t> MeterRequest(std::uint8_t node, const MeterBlock& block) {
  return {node, kReadHoldingRegisters, static_cast<std::uint8_t>(block.first >> 8),
          static_cast<std::uint8_t>(block.first & 0xFF), 0, block.registers};
}

std::optional<std::vector<std::int32_t>> DecodeMeterBlock(const MeterBlock& block, std::span<const std::uint8_t> data) {
  // This check covers every index below: 10 registers need 20 bytes, and the last value ends at
  // byte 19. A short reply gives no values at all rather than the first few, and surplus bytes are
  // ignored.
  if (data.size() < static_cast<std::size_t>(block.registers) * 2) return std::nullopt;
  std::vector<std::int32_t> values;
  for (int k = 0; k < block.Values(); ++k) {
    if (block.wide) {
      const auto i = static_cast<std::size_t>(4 * k);
      // The bytes are joined unsigned and the sign comes only from the final cast: FF FF FF FE
      // becomes -2.
      const std::uint32_t raw = std::uint32_t{data[i]} << 24 | std::uint32_t{data[i + 1]} << 16 |
                                std::uint32_t{data[i + 2]} << 8 | data[i + 3];
      values.push_back(static_cast<std::int32_t>(raw));
    } else {
      const auto i = static_cast<std::size_t>(2 * k);
      // The cast through 16 bits gives the sign: FF 9C is -100, where a plain int would hold
      // 65436.
      values.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(data[i] << 8 | data[i + 1])));
    }
  }
  return values;
}

namespace {

// A register number in upper-case hexadecimal without leading zeros.
std::string HexRegister(std::uint16_t reg) {
  char hex[8];
  const auto r = std::to_chars(hex, hex + sizeof hex, reg, 16);
  std::string text;
  // `to_chars` writes lower-case letters; digits sort below 'a' and pass unchanged, so c65c
  // becomes C65C.
  for (char* c = hex; c != r.ptr; ++c) text += static_cast<char>(*c >= 'a' ? *c - 'a' + 'A' : *c);
  return text;
}

// "Meter block 5 (C9D8) not read", and how many registers came when the meter answered the
// request with fewer than it asked for.
std::string BlockFailure(std::size_t b, std::optional<std::size_t> registersCame, const LanguageTexts& texts) {
  const MeterBlock& block = kMeterBlocks[b];
  const std::string number = std::to_string(b + 1);
  // No count and a count of 0 differ: without one the block was simply not read, while 0 still
  // means that the meter answered and takes the longer text.
  if (!registersCame) return FillIn(texts.UiText[kMeterBlockNotReadText], {number, HexRegister(block.first)});
  return FillIn(texts.UiText[kMeterBlockShortText], {number, HexRegister(block.first), std::to_string(*registersCame),
                                                     std::to_string(block.registers)});
}

}  // namespace

std::string MeterRow(const MeterBlock& block, int k, std::int32_t value) {
  std::string row;
  // Value 2 of the first block gives "Partial Apparent Energy", two TABs, C660, a TAB and the
  // value. Beyond the names, the row starts with the register.
  if (static_cast<std::size_t>(k) < block.names.size()) {
    const MeterValueName& n = block.names[static_cast<std::size_t>(k)];
    row = n.name;
    row.append(static_cast<std::size_t>(n.tabs), '\t');
  }
  row += HexRegister(block.Register(k));
  row += '\t';
  row += std::to_string(value);
  return row;
}

MeterUpdate UpdateMeter(ModbusLink& link, std::uint8_t node, MeterLists& lists,
                        const std::function<void(std::size_t)>& blockDone, const std::function<bool()>& stopped) {
  MeterUpdate update;
  Ui& ui = link.GetUi();
  // Returns the update as it stands: `blocksRead` still counts only the blocks before `b`, which
  // is what marks `b` and those after it as stale.
  const auto fail = [&](std::size_t b, std::optional<std::size_t> registersCame) {
    update.failure = BlockFailure(b, registersCame, link.Texts());
    ui.LogStart();
    ui.LogWrite(update.failure);
    return update;
  };
  for (std::size_t b = 0; b < kMeterBlocks.size(); ++b) {
    // Calling an empty `std::function` throws, hence the first test. A stopped update comes back
    // incomplete with an empty `failure`, so completeness has to be read from `Complete()`.
    if (stopped && stopped()) return update;
    const MeterBlock& block = kMeterBlocks[b];
    const std::vector<std::uint8_t> request = MeterRequest(node, block);
    // The exchange reports its own failure; the reader adds which block it was.
    const Exchange e = SendRequest(link, request, false);
    const ComResult result = e.result;
    const auto& rx = e.reply;
    if (result != ComOk) {
      // The meter's own reply, refused for its length: its byte count tells how much came.
      const bool meterReplied =
          result == ComError && rx.size() >= 3 && rx[0] == request[0] && rx[1] == request[1];
      return fail(b, meterReplied ? std::optional<std::size_t>(rx[2] / 2u) : std::nullopt);
    }
    const std::size_t available = rx.size() > 3 ? rx.size() - 3 : 0;
    const auto values = DecodeMeterBlock(block, std::span(rx).subspan(3, available));
    // Nothing has been written to the block's list yet, so its earlier rows stay whole.
    if (!values) return fail(b, available / 2);
    std::vector<std::string>& rows = lists[b];
    for (int k = 0; k < static_cast<int>(values->size()); ++k) {
      std::string row = MeterRow(block, k, (*values)[static_cast<std::size_t>(k)]);
      // Rows are replaced in place and never removed. As k rises from 0, an appended row lands at
      // position k; after the first full read the list keeps its length.
      if (static_cast<std::size_t>(k) < rows.size()) {
        rows[static_cast<std::size_t>(k)] = std::move(row);
      } else {
        rows.push_back(std::move(row));
      }
    }
    // Set before the callback, so `blockDone` runs when the block's rows are complete and counted.
    update.blocksRead = b + 1;
    if (blockDone) blockDone(b);
  }
  return update;
}

std::string MeterStaleNote(const MeterUpdate& update, const MeterLists& lists, const LanguageTexts& texts) {
  if (update.Complete()) return {};
  // Only lists this update did not reach are looked at. If block 3 fails on the very first update,
  // lists 1 and 2 have rows but 3 to 6 are empty, so the note is the failure alone.
  for (std::size_t b = update.blocksRead; b < lists.size(); ++b) {
    if (!lists[b].empty()) return FillIn(texts.UiText[kMeterListsStaleText], {update.failure});
  }
  return update.failure;
}

}  // namespace qvr
