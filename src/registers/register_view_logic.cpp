/*
 * Turns entries of the register table into the texts and colours that the windows paint, and
 * exchanges register values with the device. RegisterRow picks a conversion by the entry's format
 * and joins two neighbouring registers for a 32-bit value. ReadRegisterBlock fills the table and
 * stamps the values with the connect count of their request; ValueOfConnect compares that stamp
 * with the present count, which tells values of an earlier connection apart. Reads and clears are
 * refused while the link is busy.
 */
#include "registers/register_view_logic.h"

#include <algorithm>

#include "link/device_access.h"
#include "link/modbus_frame.h"
#include "model/value_format.h"
#include "util/codepage.h"
#include "util/convert.h"
#include "util/number_text.h"

namespace qvr {
namespace {

// Null outside the table lets the pair functions ask for reg + 1 of the last register:
// RegisterWord then gives 0.
const RegisterRecord* Row(const AppState& state, int reg) {
  if (reg < 0 || reg >= kRegisterEntries) return nullptr;
  return &state.Device.Registers[static_cast<std::size_t>(reg)];
}

std::uint8_t High(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
std::uint8_t Low(std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); }

// A failed check of a reply the exchange accepted reads like a failed exchange.
void ReportBadReply(ModbusLink& link) {
  Ui& ui = link.GetUi();
  ui.SetStatusPanel(4, "Com Error");
  ui.LogStart();
  ui.LogWrite("Com Error");
  link.StopFlag() = true;
}

}  // namespace

std::optional<Rgb> ClassColour(std::uint8_t registerClass) {
  switch (registerClass) {
    case RegUser:
      return kUserClassColour;
    case RegSystem:
    case RegSetting:
      return kSystemClassColour;
    case RegParameter:
      return kParameterClassColour;
    default:
      return std::nullopt;
  }
}

Rgb ValueColour(bool changed) { return changed ? kChangedValueColour : kSteadyValueColour; }

Rgb RowBackground(int reg) { return reg % 2 == 0 ? kRowEvenBackground : kRowOddBackground; }

bool IsPairFormat(std::uint8_t format) {
  return format == FmtULong || format == FmtLong || format == FmtFloat || format == FmtKLong;
}

int ShownRegisterCount(const DeviceType& type) {
  return std::clamp<int>(type.RegisterCount, 0, kRegisterEntries);
}

int ShownRegisterCount(const AppState& state) { return ShownRegisterCount(state.CurrentDeviceType()); }

std::uint16_t RegisterWord(const AppState& state, int reg) {
  const RegisterRecord* row = Row(state, reg);
  return row ? DeviceWord(*row) : 0;
}

std::int64_t PairLong(const AppState& state, int reg, bool highFirst, bool isSigned) {
  const std::uint16_t first = RegisterWord(state, reg);
  const std::uint16_t second = RegisterWord(state, reg + 1);
  // Words 1 and 2 at reg and reg + 1 give 2 * 65536 + 1 = 131073 by default, and 1 * 65536 + 2 =
  // 65538 with highFirst.
  const std::uint16_t hi = highFirst ? first : second;
  const std::uint16_t lo = highFirst ? second : first;
  return BytesToLong(High(hi), Low(hi), High(lo), Low(lo), isSigned);
}

double PairFloat(const AppState& state, int reg) {
  const std::uint16_t lo = RegisterWord(state, reg);
  const std::uint16_t hi = RegisterWord(state, reg + 1);
  return BytesToFloat(High(hi), Low(hi), High(lo), Low(lo));
}

std::string WholeText(std::int64_t value) { return std::to_string(value); }

std::string FiveDecimalsText(double value, char decimalPoint) { return FixedText(value, 5, decimalPoint); }

std::string WordCharsText(std::uint16_t word) {
  // Word 0x0041 gives "A" and a zero byte. Zero bytes go before the conversion to UTF-8, so the
  // text has two characters, one or none.
  std::string chars = WordToChars(word);
  // A zero high byte is no character on screen.
  std::erase(chars, '\0');
  return Cp1252ToUtf8(chars);
}

RegisterRowTexts RegisterRow(const AppState& state, int reg, char decimalPoint, bool showValue) {
  RegisterRowTexts texts;
  const RegisterRecord* row = Row(state, reg);
  if (!row) return texts;
  texts.name = row->Name;
  texts.label = row->Label;
  // The format indexes the name table, so one past its end leaves the type blank.
  if (row->Format < kValueFormatNameCount) texts.type = state.Texts.ValueFormatNames[row->Format];

  const std::int32_t v = row->Value;
  const std::uint16_t word = RegisterWord(state, reg);
  switch (row->Format) {
    case FmtUInt:
      // The table may hold a word in signed or unsigned form; a stored -1 reads 65535 here.
      texts.value = std::to_string(v < 0 ? std::int64_t{v} + 65536 : v);
      break;
    case FmtInt:
      // The reverse case: a stored 65535 reads -1, and values up to 32767 stay as they are.
      texts.value = std::to_string(v > 32767 ? std::int64_t{v} - 65536 : v);
      break;
    case FmtHex:
      texts.value = WordToHex(v);
      break;
    case FmtAscii:
    case FmtStringRam:
      texts.value = WordCharsText(word);
      break;
    case FmtBin:
      texts.value = WordToBits(v, true);
      break;
    case FmtULong:
    case FmtLong:
    case FmtKLong:
      texts.value = WholeText(PairLong(state, reg, state.Build.Switches.EditionCustomerRQ, row->Format != FmtULong));
      break;
    case FmtFloat:
      texts.value = FiveDecimalsText(PairFloat(state, reg), decimalPoint);
      break;
    default:
      texts.value = std::to_string(v);
      break;
  }
  // Replaces the value alone, so name, label and type still show for a value that is not current.
  if (!showValue) texts.value = kNoValueText;
  // The format one register before decides, because a pair is marked on its first register. This
  // register's own format does not count, and its type text is cleared.
  if (reg > 0 && IsPairFormat(state.Device.Registers[static_cast<std::size_t>(reg - 1)].Format)) {
    texts.value = kNoValueText;
    texts.type.clear();
  }
  return texts;
}

bool ValueOfConnect(const AppState& state, int reg, std::uint64_t connectCount) {
  const auto readNow = [&](int r) {
    if (r < 0 || r >= kRegisterEntries) return false;
    const std::uint64_t at = state.Device.Registers[static_cast<std::size_t>(r)].ReadAtConnect;
    // Stamp 0 means no reading, so a connect count of 0 cannot match an untouched register.
    return at != 0 && at == connectCount;
  };
  // Also guards the index below: a register outside the table has returned by then.
  if (!readNow(reg)) return false;
  // A pair's high word is the next register's, which may lie in a block that was not read.
  return !IsPairFormat(state.Device.Registers[static_cast<std::size_t>(reg)].Format) || readNow(reg + 1);
}

bool RegisterValueShown(const AppState& state, int reg, std::uint64_t connectCount) {
  return !state.Link.Connection.Connected || ValueOfConnect(state, reg, connectCount);
}

RegisterBlock BlockFrom(int firstRow, int registerCount) {
  if (registerCount <= 0) return {};
  const int count = std::min(kRegisterBlockSize, registerCount);
  // With 100 registers and first row 90 the block starts at 100 - 32 = 68. With 20 registers it is
  // 0..19 whatever the row.
  return {std::clamp(firstRow, 0, registerCount - count), count};
}

BlockRead ReadRegisterBlock(ModbusLink& link, RegisterTable& registers, int start, int count) {
  // The request buffers belong to the exchange in flight; the caller's next pass reads.
  if (link.IsBusy()) return BlockRead::Busy;
  constexpr int kMaxReadRegisters = 125;  // what one Modbus read may carry
  // The loop below writes to the table without a check of its own, and start is cast to 16 bits,
  // so both bounds have to hold here.
  if (count < 1 || count > kMaxReadRegisters || start < 0 || start + count > kRegisterEntries) {
    return BlockRead::Failed;
  }
  const auto request = ReadRequest(link.Node(), FnReadInputRegisters, static_cast<std::uint16_t>(start),
                                   static_cast<std::uint16_t>(count));
  // Taken before the wait: a connect made meanwhile may have moved the link under the reply.
  const std::uint64_t connect = link.ConnectCount();
  const Exchange e = SendRequest(link, request, false);
  if (e.result != ComOk) return BlockRead::Failed;

  const auto& rx = e.reply;
  const int bytes = 2 * count;
  // Byte 2 of the reply is the data length and the words start at byte 3. For 32 registers that
  // means a length of 64 and at least 67 bytes. Testing both before the loop keeps a bad reply
  // from leaving a half-written block.
  if (static_cast<int>(rx.size()) < 3 + bytes || rx[2] != bytes) {
    ReportBadReply(link);
    return BlockRead::Failed;
  }
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(3 + 2 * i);
    const std::int32_t value = BytesToWord(rx[at], rx[at + 1], false);
    RegisterRecord& row = registers[static_cast<std::size_t>(start + i)];
    // Compared before SetDeviceValue replaces the old value; afterwards the two would be equal.
    row.Changed = value != row.Value;
    SetDeviceValue(row, value, connect);
  }
  return BlockRead::Done;
}

std::vector<std::uint8_t> ClearUserRegistersRequest(std::uint8_t node, const DeviceType& type) {
  constexpr int kClearedRegisters = 16;
  const int first = type.FirstUserRegister;
  // With 1000 registers and the first user register at 990, 10 are left to clear, which takes 20
  // zero bytes.
  const int count = std::min(kClearedRegisters, ShownRegisterCount(type) - first);
  // An empty request tells ClearUserRegisters to send nothing. The test also keeps a negative
  // start from being cast to a large address.
  if (first < 0 || count <= 0) return {};
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(2 * count), 0);
  return WriteMultipleRegistersRequest(node, static_cast<std::uint16_t>(first), zeros);
}

ComResult ClearUserRegisters(ModbusLink& link, const DeviceType& type) {
  if (link.IsBusy()) return ComError;
  const auto request = ClearUserRegistersRequest(link.Node(), type);
  if (request.empty()) return ComError;
  return SendRequest(link, request, false).result;
}

}  // namespace qvr
