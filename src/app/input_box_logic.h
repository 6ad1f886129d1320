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
  // Without `valueKnown` (the table's value is not of the device in force) the value starts
  // empty and the bits clear, and an OK that leaves it empty writes nothing.
  static InputBoxModel ForRegister(const AppState& state, int indice, char point, std::string group = {},
                                   bool valueKnown = true);
  // Value input of a number text, with the bits as a pattern editor.
  static InputBoxModel ForValue(const std::string& text, char point, std::string group = {});

  Mode mode() const { return mode_; }
  int indice() const { return indice_; }
  const std::string& value() const { return value_; }
  void SetValueText(const std::string& text) { value_ = text; }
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

  // What OK writes to the device for the selected type (register edit, connected).
  // None: nothing to write, as when the value was not known and the field was left empty.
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
  Write OkWrite() const;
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
  bool valueKnown_ = true;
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
