#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/app_state.h"

namespace qvr {

inline constexpr double kULongMax = 4294967295.0;

// What the register and value input dialog shows and what its OK writes, without widgets.
class InputBoxModel {
 public:
  // Type entries offered, in order: the formats 0..9 and "String (Ram)".
  static constexpr std::array<std::uint8_t, 11> kTypeCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13};

  enum class Mode { RegisterEdit, ValueInput };

  // Register edit of register `indice` (0..2047; the pair reads `indice` + 1). Numbers are
  // shown with `point`, the user's decimal separator, and read back with it or a point;
  // `group` is the user's grouping mark (ReadTypedNumber, the number leading the text).
  // `session` is the device session of the edit: the link's ConnectCount while connected, none
  // while not. The value is offered only when the table got it from the device under that
  // session (RegisterRecord::ReadAtConnect; both registers for a pair type); otherwise it
  // starts empty and the bits clear, and an OK that leaves it empty writes nothing.
  static InputBoxModel ForRegister(const AppState& state, int indice, char point, std::string group = {},
                                   std::optional<std::uint64_t> session = 0);
  // Value input of a number text, with the bits as a pattern editor.
  static InputBoxModel ForValue(const std::string& text, char point, std::string group = {});

  Mode mode() const { return mode_; }
  int indice() const { return indice_; }
  const std::string& value() const { return value_; }
  // The user's own text: written as typed, whatever the session.
  void SetValueText(const std::string& text) {
    value_ = text;
    typed_ = true;
  }
  const std::string& label() const { return label_; }
  void SetLabel(const std::string& text) { label_ = text; }
  bool labelEnabled() const { return labelEnabled_; }
  // Position in kTypeCodes, none when the register's format is not offered.
  std::optional<int> typeIndex() const { return typeIndex_; }
  bool lowBitsVisible() const { return lowBitsVisible_; }
  bool highBitsVisible() const { return highBitsVisible_; }
  bool bit(int i) const { return bits_[static_cast<std::size_t>(i)]; }

  // The user picks a type entry: the value is shown again for it and both bit panels show.
  void SelectType(int index);
  // Toggles bit i (0..31) and recomputes the value from the visible bit panels.
  void ToggleBit(int i);

  // What OK writes to the device for the selected type (register edit, connected), `session`
  // being the device session in force.
  // None: nothing to write, as when the value was not known and the field was left empty, or
  // when it is still the one read under the edit's session and another session is in force.
  // NotANumber: a number type's field holds no number the desktop's reading takes ("abc",
  // "inf", "0,75" where the separator is a point, "10.000" where it is a comma, an empty
  // field). OutOfRange: the number lies outside its type ("uLong" takes 0 .. 4294967295), as
  // the write primitives tell of their own ranges. Either way nothing is written and the user
  // is told.
  struct Write {
    enum class Kind { None, Word, Long, Float, Text, NotANumber, OutOfRange } kind = Kind::None;
    int reg = 0;
    double number = 0;
    std::string text;
  };
  Write OkWrite(std::uint64_t session = 0) const;
  // The format OK stores: the selected type's code, or the register's own when none is selected.
  std::uint8_t OkFormat() const;

 private:
  void ShowRegisterValue();
  void ShowValueInput();

  const AppState* state_ = nullptr;
  char point_ = '.';
  std::string group_;
  Mode mode_ = Mode::ValueInput;
  int indice_ = 0;
  std::optional<std::uint64_t> session_;
  // The value shown is the device's, read under session_.
  bool valueKnown_ = true;
  // The user typed the value, or made it with the bits from an empty field.
  bool typed_ = false;
  std::uint8_t format_ = 0;
  std::string value_;
  std::string label_;
  bool labelEnabled_ = false;
  std::optional<int> typeIndex_;
  bool lowBitsVisible_ = true;
  bool highBitsVisible_ = true;
  std::array<bool, 32> bits_{};
};

}  // namespace qvr
