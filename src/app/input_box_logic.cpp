#include "app/input_box_logic.h"

#include <cmath>
#include <utility>

#include "util/convert.h"
#include "util/number_text.h"

namespace qvr {
namespace {

const RegisterRecord* Row(const AppState& state, int reg) {
  if (reg < 0 || reg >= kRegisterEntries) return nullptr;
  return &state.Device.Registers[static_cast<std::size_t>(reg)];
}

std::uint16_t Word(const AppState& state, int reg) {
  const RegisterRecord* row = Row(state, reg);
  return row ? DeviceWord(*row) : 0;
}

// Whether the table's value of `reg` came from the device under `session`.
bool OfSession(const AppState& state, int reg, std::optional<std::uint64_t> session) {
  const RegisterRecord* row = Row(state, reg);
  return row && session && row->ReadAtConnect == *session;
}

}  // namespace

InputBoxModel InputBoxModel::ForRegister(const AppState& state, int indice, char point, std::string group,
                                         std::optional<std::uint64_t> session) {
  InputBoxModel m;
  m.session_ = session;
  m.state_ = &state;
  m.point_ = point;
  m.group_ = std::move(group);
  m.mode_ = Mode::RegisterEdit;
  m.indice_ = indice;
  const RegisterRecord& r = state.Device.Registers[static_cast<std::size_t>(indice)];
  m.format_ = r.Format;
  m.label_ = r.Label;
  for (std::size_t i = 0; i < kTypeCodes.size(); ++i) {
    if (kTypeCodes[i] == r.Format) m.typeIndex_ = static_cast<int>(i);
  }
  m.ShowRegisterValue();
  return m;
}

InputBoxModel InputBoxModel::ForValue(const std::string& text, char point, std::string group) {
  InputBoxModel m;
  m.point_ = point;
  m.group_ = std::move(group);
  m.mode_ = Mode::ValueInput;
  m.value_ = text;
  m.ShowValueInput();
  return m;
}

void InputBoxModel::ShowRegisterValue() {
  const AppState& s = *state_;
  lowBitsVisible_ = true;
  highBitsVisible_ = false;
  const int code = typeIndex_ ? kTypeCodes[static_cast<std::size_t>(*typeIndex_)] : -1;
  // Another device's value, offered here, would go to this one with an OK: only words read or
  // written under the session of the edit count, both of them for a pair.
  const bool lowKnown = OfSession(s, indice_, session_);
  const bool nextKnown = OfSession(s, indice_ + 1, session_);
  const bool pair = code == FmtULong || code == FmtLong || code == FmtFloat;
  valueKnown_ = lowKnown && (!pair || nextKnown);
  typed_ = false;
  const std::uint16_t low = lowKnown ? Word(s, indice_) : 0;
  const std::uint16_t next = nextKnown ? Word(s, indice_ + 1) : 0;
  switch (code) {
    case FmtULong:
    case FmtLong: {
      // The customer edition reads the pair high word first.
      const bool highFirst = s.Build.Switches.EditionCustomerRQ;
      const std::uint16_t hi = highFirst ? low : next;
      const std::uint16_t lo = highFirst ? next : low;
      value_ = std::to_string(BytesToLong(static_cast<std::uint8_t>(hi >> 8), static_cast<std::uint8_t>(hi & 0xFF),
                                          static_cast<std::uint8_t>(lo >> 8), static_cast<std::uint8_t>(lo & 0xFF),
                                          code == FmtLong));
      highBitsVisible_ = true;
      break;
    }
    case FmtFloat:
      // Nine digits give back the very single the registers hold.
      value_ = SignificantText(BytesToFloat(static_cast<std::uint8_t>(next >> 8), static_cast<std::uint8_t>(next & 0xFF),
                                       static_cast<std::uint8_t>(low >> 8), static_cast<std::uint8_t>(low & 0xFF)),
                               9, point_);
      break;
    case FmtHex:
      value_ = WordToHex(low);
      break;
    default:
      value_ = std::to_string(low);
      break;
  }
  labelEnabled_ = indice_ >= s.CurrentDeviceType().FirstUserRegister;
  for (int i = 0; i < 16; ++i) {
    bits_[static_cast<std::size_t>(i)] = (low >> i) & 1;
    bits_[static_cast<std::size_t>(i + 16)] = (next >> i) & 1;
  }
  if (!valueKnown_) {
    value_.clear();
    bits_.fill(false);
  }
}

void InputBoxModel::ShowValueInput() {
  lowBitsVisible_ = true;
  highBitsVisible_ = true;
  const double n = ReadTypedNumber(value_, point_, group_, NumberEnd::Leading).value_or(0.0);
  const auto bytes = LongToBytes(std::floor(n), false);
  std::uint32_t v = 0;
  if (bytes) {
    const auto& b = *bytes;
    v = static_cast<std::uint32_t>(BytesToLong(b[1], b[0], b[3], b[2], false));
  }
  for (int i = 0; i < 32; ++i) bits_[static_cast<std::size_t>(i)] = (v >> i) & 1u;
}

void InputBoxModel::SelectType(int index) {
  if (index < 0 || index >= static_cast<int>(kTypeCodes.size())) return;
  typeIndex_ = index;
  if (mode_ == Mode::RegisterEdit) ShowRegisterValue();
  lowBitsVisible_ = true;
  highBitsVisible_ = true;
}

void InputBoxModel::ToggleBit(int i) {
  if (i < 0 || i >= 32) return;
  // Bits set on an empty field make a value of the user's own; on a value read they change it.
  if (!valueKnown_) typed_ = true;
  bits_[static_cast<std::size_t>(i)] = !bits_[static_cast<std::size_t>(i)];
  std::uint64_t sum = 0;
  for (int j = 0; j < 32; ++j) {
    const bool visible = j < 16 ? lowBitsVisible_ : highBitsVisible_;
    if (visible && bits_[static_cast<std::size_t>(j)]) sum += std::uint64_t{1} << j;
  }
  value_ = std::to_string(sum);
}

InputBoxModel::Write InputBoxModel::OkWrite(std::uint64_t session) const {
  Write w;
  if (mode_ != Mode::RegisterEdit || !typeIndex_) return w;
  if (!valueKnown_ && value_.empty()) return w;
  // The device's value of a session since ended: the device in force may be another one.
  if (valueKnown_ && !typed_ && session_ != session) return w;
  w.reg = indice_;
  const std::uint8_t code = kTypeCodes[static_cast<std::size_t>(*typeIndex_)];
  // A field without a number would be written as 0 ("abc", or "inf" and "NaN" that no register
  // holds): refused, and told apart from a number past the type's range.
  const auto number = [this, &w](Write::Kind kind) {
    const std::optional<double> n = ReadTypedNumber(value_, point_, group_, NumberEnd::Leading);
    w.kind = n ? kind : Write::Kind::NotANumber;
    w.number = n.value_or(0.0);
  };
  switch (code) {
    case FmtUInt:
    case FmtInt:
    case FmtKLong:
    case FmtBin:
      number(Write::Kind::Word);
      break;
    case FmtULong:
    case FmtLong:
      number(Write::Kind::Long);
      // The write takes -2147483648 .. 4294967295 for both; an unsigned pair has no sign.
      if (w.kind == Write::Kind::Long && code == FmtULong &&
          !(std::nearbyint(w.number) >= 0.0 && std::nearbyint(w.number) <= kULongMax)) {
        w.kind = Write::Kind::OutOfRange;
      }
      break;
    case FmtFloat:
      number(Write::Kind::Float);
      break;
    case FmtHex:
      w.kind = Write::Kind::Word;
      w.number = HexToWord(value_);
      break;
    case FmtAscii:
      w.kind = Write::Kind::Text;
      w.text = value_;
      break;
    default:
      break;
  }
  return w;
}

std::uint8_t InputBoxModel::OkFormat() const {
  return typeIndex_ ? kTypeCodes[static_cast<std::size_t>(*typeIndex_)] : format_;
}

}  // namespace qvr
