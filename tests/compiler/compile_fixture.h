#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blocks/family_cases.h"
#include "compiler/compile.h"
#include "compiler/compile_rung.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

namespace qvr::test {

inline constexpr std::uint16_t kProgramMax = 5634;
inline constexpr std::uint16_t kProgramBase = 512;

// A controller without display, enable flag or USB: 5634 bytes of program from address 512,
// room for every task.
inline std::unique_ptr<AppState> MakeCompileState() {
  auto state = MakeBlockState();
  DeviceType& device = TestDevice(*state);
  device.ProgramBase = kProgramBase;
  device.ProgramMaxSize = kProgramMax;
  device.MaxTasks = kMaxTaskCount;
  return state;
}

// Appends an empty rung to a program and returns it.
inline Rung& AppendRung(AppState& state, int program = 0) {
  ProgramSlot& slot = state.Project.Programs[static_cast<std::size_t>(program)];
  slot.RungCount = static_cast<std::int16_t>(slot.RungCount + 1);
  Rung& rung = slot.Rungs[static_cast<std::size_t>(slot.RungCount)];
  rung = Rung{};
  return rung;
}

inline void SetSlot(Rung& rung, int slot, std::initializer_list<std::uint8_t> bytes) {
  std::size_t i = 0;
  for (std::uint8_t b : bytes) rung.Params[static_cast<std::size_t>(slot)][i++] = b;
}

// A local block as the encoder leaves it.
inline Rung& AppendLocal(AppState& state, std::int16_t opcode, std::int16_t length,
                         std::uint8_t sub = 0, int program = 0) {
  Rung& rung = AppendRung(state, program);
  rung.Funzione = ClassLocal;
  rung.TipoFunz = opcode;
  rung.Sottofunzione = sub;
  rung.EncodedLength = length;
  rung.Valid = true;
  return rung;
}

inline Rung& AppendJump(AppState& state, std::int16_t opcode, const std::string& target,
                        int program = 0) {
  Rung& rung = AppendLocal(state, opcode,
                           opcode == OpWhile                        ? 18
                           : (opcode == OpGoto || opcode == OpCall) ? 6
                                                                    : 34,
                           0, program);
  rung.ArgTexts[4] = target;
  return rung;
}

// A block encoded from argument texts through the block dialog's domain code, on a new rung
// of the main program.
inline Rung& AppendEncoded(AppState& state, int code,
                           const std::vector<std::pair<int, std::string>>& texts,
                           const std::vector<std::pair<int, std::string>>& types = {},
                           const std::string& label = {}) {
  AddRungs(state, 1);
  BlockForm form;
  FillForm(form, state, code, texts, types, "", NoFeatures);
  form.Label = label;
  EXPECT_EQ(CompilaComando(form, state, EditorRung(state)), EncodeStatus::Encoded);
  return CurrentRung(state);
}

// Test names from the cases' `name` fields.
struct ByName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& p) const {
    return p.param.name;
  }
};

using Bytes = std::vector<std::uint8_t>;

// Expected image content: runs of bytes at their offsets; everything else is 0.
struct ImageRun {
  std::int32_t offset;
  Bytes bytes;
};

// Compares the image's offsets 0 .. `length` - 1 with the runs; names the first differences.
inline void ExpectImage(const AppState& state, std::int32_t length,
                        const std::vector<ImageRun>& runs) {
  Bytes expected(static_cast<std::size_t>(length), 0);
  for (const ImageRun& run : runs) {
    for (std::size_t i = 0; i < run.bytes.size(); ++i) {
      expected[static_cast<std::size_t>(run.offset) + i] = run.bytes[i];
    }
  }
  int reported = 0;
  for (std::int32_t k = 0; k < length && reported < 8; ++k) {
    const int got = state.Compiler.ControllerImage[static_cast<std::size_t>(k)];
    const int want = expected[static_cast<std::size_t>(k)];
    if (got != want) {
      ADD_FAILURE() << "image offset " << k << ": " << got << ", expected " << want;
      ++reported;
    }
  }
}

inline Bytes ImageSlice(const AppState& state, std::int32_t offset, std::int32_t count) {
  const auto& image = state.Compiler.ControllerImage;
  return Bytes(image.begin() + offset, image.begin() + offset + count);
}

inline std::vector<std::string> SuccessLog(const std::string& resourceLine) {
  return {"-- start --",      "Compiling",  "Error check : OK",
          "Resource usage :", resourceLine, "Compiled"};
}

}  // namespace qvr::test
