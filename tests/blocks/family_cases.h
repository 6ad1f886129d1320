#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "blocks/block_form.h"
#include "blocks/block_state_fixture.h"
#include "blocks/encoder.h"

// One block encoded through the dialog's domain code: the texts and types a user leaves in
// the rows, and the rung that must come out, worked out by hand.
namespace qvr::test {

enum DeviceFeature : unsigned {
  NoFeatures = 0,
  BlockOperands = 1,  // DeviceType.HasBlockOperands
  PointerArgs = 2,    // DeviceType.HasPointerArgs
};

struct SlotCase {
  const char* name;
  int code;
  std::vector<std::pair<int, std::string>> texts;  // typed into the rows, in this order
  std::vector<std::pair<int, std::string>> types;  // type chosen by name; "" leaves none chosen
  std::string delay;                               // the delay box
  unsigned device;                                 // DeviceFeature bits
  std::int16_t funzione;
  std::int16_t tipo;
  std::uint8_t sub;
  std::int16_t length;  // the rung held 99 before
  std::int16_t delayAfter;  // the rung held 99 before
  // Nine slots of four hexadecimal bytes, "|" between slots; ".." is a byte the block keeps.
  std::string slotPattern;  // "slots" is a Qt macro
};

// Delay and EncodedLength of the rung before the block: 99 tells kept from written.
inline constexpr std::int16_t kBefore = 99;

// The bytes a rung holds before the block is encoded: byte i of slot j is A0 + 4 j + i.
inline std::uint8_t EarlierByte(int slot, int byte) {
  return static_cast<std::uint8_t>(0xA0 + 4 * slot + byte);
}
inline void FillWithEarlierBytes(Rung& rung) {
  for (int j = 0; j < 9; ++j) {
    for (int i = 0; i < 4; ++i) {
      rung.Params[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = EarlierByte(j, i);
    }
  }
  rung.Delay = kBefore;
  rung.EncodedLength = kBefore;
}

inline std::string Hex(std::uint8_t b) {
  char buffer[3];
  std::snprintf(buffer, sizeof buffer, "%02X", b);
  return buffer;
}

inline std::string SlotsText(const Rung& rung) {
  std::string s;
  for (int j = 0; j < 9; ++j) {
    if (j) s += " | ";
    for (int i = 0; i < 4; ++i) {
      if (i) s += ' ';
      s += Hex(rung.Params[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]);
    }
  }
  return s;
}

// The expectation with every ".." replaced by the earlier byte of its place.
inline std::string ExpectedSlots(const std::string& pattern) {
  std::istringstream in(pattern);
  std::string token;
  std::string s;
  int n = 0;
  while (in >> token) {
    if (token == "|") continue;
    const int slot = n / 4;
    const int byte = n % 4;
    if (n && byte == 0) s += " | ";
    else if (n) s += ' ';
    s += token == ".." ? Hex(EarlierByte(slot, byte)) : token;
    ++n;
  }
  EXPECT_EQ(n, 36) << "a slot pattern has nine slots of four bytes: " << pattern;
  return s;
}

// Linearisation tables of every family state: 5, 8 and 12 points.
inline std::unique_ptr<AppState> MakeFamilyState() {
  auto state = MakeBlockState();
  const char* names[] = {"PT100", "NTC", "K"};
  const std::uint8_t points[] = {5, 8, 12};
  for (std::size_t t = 0; t < 3; ++t) {
    state->Project.LinTables[t].Nome = names[t];
    state->Project.LinTables[t].Npunti = points[t];
  }
  state->Project.LinTableCount = 3;
  AddRungs(*state, 1);
  return state;
}

inline void ChooseTypeNamed(BlockForm& form, int row, const std::string& name) {
  ArgumentRow& r = form.Rows[static_cast<std::size_t>(row)];
  if (name.empty()) {
    r.TypeIndex = -1;  // as a restored type the row does not offer leaves it
    return;
  }
  for (int k = 0; k < static_cast<int>(r.Types.size()); ++k) {
    if (r.Types[static_cast<std::size_t>(k)].name == name) {
      ChooseType(form, row, k);
      return;
    }
  }
  ADD_FAILURE() << "row " << row << " offers no type " << name;
}

// The dialog as the user leaves it: the block chosen on the current rung, texts typed (a
// module name in row 0 is picked from its list), types chosen, the delay typed.
inline void FillForm(BlockForm& form, AppState& state,
                     int code, const std::vector<std::pair<int, std::string>>& texts,
                     const std::vector<std::pair<int, std::string>>& types,
                     const std::string& delay, unsigned device) {
  TestDevice(state).HasBlockOperands = device & BlockOperands;
  TestDevice(state).HasPointerArgs = device & PointerArgs;
  ChooseBlock(form, code, state);
  for (const auto& [row, text] : texts) {
    SetRowText(form, row, text);
    if (row == 0) TxtVarClick(form, 0);
  }
  for (const auto& [row, name] : types) ChooseTypeNamed(form, row, name);
  form.DelayText = delay;
}

inline void FillForm(BlockForm& form, AppState& state, const SlotCase& c) {
  FillForm(form, state, c.code, c.texts, c.types, c.delay, c.device);
}

// The current rung against the case: codes, length, delay and all nine slots.
inline void ExpectRung(const SlotCase& c, const Rung& rung) {
  EXPECT_EQ(rung.Funzione, c.funzione);
  EXPECT_EQ(rung.TipoFunz, c.tipo);
  EXPECT_EQ(rung.Sottofunzione, c.sub);
  EXPECT_EQ(rung.EncodedLength, c.length);
  EXPECT_EQ(rung.Delay, c.delayAfter);
  EXPECT_TRUE(rung.Valid);
  EXPECT_EQ(SlotsText(rung), ExpectedSlots(c.slotPattern));
}

// Chooses and fills the block on the current rung, then encodes it over the earlier bytes.
inline void ExpectEncodes(const SlotCase& c) {
  auto state = MakeFamilyState();
  BlockForm form;
  FillForm(form, *state, c);
  FillWithEarlierBytes(CurrentRung(*state));
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  ExpectRung(c, CurrentRung(*state));
}

inline std::string CaseName(const ::testing::TestParamInfo<SlotCase>& info) {
  return info.param.name;
}
inline void PrintTo(const SlotCase& c, std::ostream* out) { *out << c.name; }

// The tables of the family tests.
const std::vector<SlotCase>& ModbusCases();
const std::vector<SlotCase>& IoDeviceCases();
const std::vector<SlotCase>& ArithmeticCases();
const std::vector<SlotCase>& CompareCases();
const std::vector<SlotCase>& BitwiseCases();
const std::vector<SlotCase>& FlowCases();
const std::vector<SlotCase>& TimerDisplayCases();

inline std::vector<SlotCase> AllFamilyCases() {
  std::vector<SlotCase> all;
  for (const auto* table : {&ModbusCases(), &IoDeviceCases(), &ArithmeticCases(), &CompareCases(),
                            &BitwiseCases(), &FlowCases(), &TimerDisplayCases()}) {
    all.insert(all.end(), table->begin(), table->end());
  }
  return all;
}

}  // namespace qvr::test
