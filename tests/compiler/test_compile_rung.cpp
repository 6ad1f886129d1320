// One rung or task at a time: the record forms, the block data, the linearisation and display
// blocks, label resolution and task records.
#include <optional>
#include <string_view>
#include <utility>

#include "compiler/compile_fixture.h"

namespace qvr::test {
namespace {

// Byte i of slot j is 16 j + i + 1, so every record byte names where it came from.
void FillDistinct(Rung& rung) {
  for (int j = 0; j < 9; ++j) {
    for (int i = 0; i < 4; ++i) {
      rung.Params[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(16 * j + i + 1);
    }
  }
}

// The image as CompileProject leaves it before the first rung: data from `dataStart`.
void StartImage(AppState& state, std::int32_t dataStart) {
  CompilerState& c = state.Compiler;
  c.ImageRecordCount = 0;
  c.ImageBlockCount = 0;
  c.ImageDataStart = dataStart;
  c.ImageDataEnd = dataStart;
}

struct RecordCase {
  const char* name;
  std::int16_t cls;
  bool breakpoint;
  Bytes record;
};

class RecordFormTest : public ::testing::TestWithParam<RecordCase> {};

// Slots 1 and 3 go high byte first; slots 0, 2, 4 and 5 give their low byte; the alternate
// form carries slot 0 as a word. Opcode, length, trigger and slots 6..8 are not read.
TEST_P(RecordFormTest, SlotBytesInTheirPlaces) {
  const RecordCase& c = GetParam();
  auto state = MakeCompileState();
  TestDevice(*state).HasEnableFlag = true;
  Rung& rung = AppendRung(*state);
  FillDistinct(rung);
  rung.Funzione = c.cls;
  rung.TipoFunz = 1;
  rung.EncodedLength = 34;
  rung.TriggerEnabled = true;
  rung.Breakpoint = c.breakpoint;
  StartImage(*state, 14);
  const RungResult result = CompileRung(*state, 0, 1);
  EXPECT_EQ(ImageSlice(*state, 4, 10), c.record);
  EXPECT_EQ(state->Compiler.ImageRecordCount, 1);
  EXPECT_EQ(state->Compiler.ImageBlockCount, 0);
  EXPECT_EQ(state->Compiler.ImageDataEnd, 14);
  EXPECT_EQ(ImageSlice(*state, 14, 40), Bytes(40, 0));
  EXPECT_TRUE(result.error.empty());
}

const RecordCase kRecordCases[] = {
    {"write_multiple", 1, false, {1, 0x01, 0x12, 0x11, 0x21, 0x32, 0x31, 0x41, 0x51, 0}},
    {"read_input", 2, true, {2, 0x01, 0x12, 0x11, 0x21, 0x32, 0x31, 0x41, 0x51, 1}},
    {"read_holding", 4, false, {4, 0x01, 0x12, 0x11, 0x21, 0x32, 0x31, 0x41, 0x51, 0}},
    {"read_coils", 6, false, {6, 0x01, 0x12, 0x11, 0x21, 0x32, 0x31, 0x41, 0x51, 0}},
    {"write_coils", 7, true, {7, 0x01, 0x12, 0x11, 0x21, 0x32, 0x31, 0x41, 0x51, 1}},
    {"write_coil", 8, false, {8, 0x01, 0x12, 0x11, 0x21, 0x32, 0x31, 0x41, 0x51, 0}},
    {"write_single", 9, true, {9, 0x01, 0x12, 0x11, 0x21, 0x32, 0x31, 0x41, 0x51, 1}},
    {"alternate_11", 11, false, {11, 0, 0x02, 0x01, 0, 0x32, 0x31, 0x41, 0x51, 0}},
    {"alternate_12", 12, true, {12, 0, 0x02, 0x01, 0, 0x32, 0x31, 0x41, 0x51, 1}},
    {"read_pointer", 14, false, {14, 0, 0x02, 0x01, 0, 0x32, 0x31, 0x41, 0x51, 0}},
};
INSTANTIATE_TEST_SUITE_P(Classes, RecordFormTest, ::testing::ValuesIn(kRecordCases), ByName());

class NoRecordTest : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(NoRecordTest, ClassYieldsNothing) {
  auto state = MakeCompileState();
  Rung& rung = AppendRung(*state);
  FillDistinct(rung);
  rung.Funzione = GetParam();
  rung.TipoFunz = OpGoto;
  rung.EncodedLength = 6;
  rung.ArgTexts[4] = "NOWHERE";
  StartImage(*state, 14);
  const RungResult result = CompileRung(*state, 0, 1);
  EXPECT_EQ(state->Compiler.ImageRecordCount, 0);
  EXPECT_EQ(state->Compiler.ImageDataEnd, 14);
  EXPECT_EQ(ImageSlice(*state, 0, 40), Bytes(40, 0));
  EXPECT_TRUE(result.error.empty());
}

INSTANTIATE_TEST_SUITE_P(Classes, NoRecordTest, ::testing::Values(0, 5, 10, 13, 15, 16, -1, 99));

// A Goto (length 6) to record 9, the first block with the data area at 54.
struct GotoCase {
  const char* name;
  bool enableFlag;
  bool trigger;
  bool breakpoint;
  Bytes record;
  Bytes data;  // from offset 54
  std::int32_t end;
};

class GotoBlockTest : public ::testing::TestWithParam<GotoCase> {};

TEST_P(GotoBlockTest, RecordAndData) {
  const GotoCase& c = GetParam();
  auto state = MakeCompileState();
  TestDevice(*state).HasEnableFlag = c.enableFlag;
  Rung& jump = AppendJump(*state, OpGoto, "T");
  jump.Breakpoint = c.breakpoint;
  jump.TriggerEnabled = c.trigger;
  jump.TriggerValue1 = 1;
  jump.TriggerValue2 = 2;
  for (int r = 2; r <= 10; ++r) AppendLocal(*state, OpReturn, 2);
  state->Project.Programs[0].Rungs[9].Label = "T";
  StartImage(*state, 54);
  CompileRung(*state, 0, 1);
  EXPECT_EQ(ImageSlice(*state, 4, 10), c.record);
  EXPECT_EQ(ImageSlice(*state, 54, 14), c.data);
  EXPECT_EQ(state->Compiler.ImageDataEnd, c.end);
  EXPECT_EQ(state->Compiler.ImageBlockCount, 1);
}

const GotoCase kGotoCases[] = {
    {"plain",
     false,
     false,
     false,
     {3, 1, 0, 54, 0, 0, 0, 6, 0, 0},
     {130, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     60},
    {"break_and_trigger",
     true,
     true,
     true,
     {3, 1, 0, 54, 0, 0, 0, 10, 0, 3},
     {130, 0, 8, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0},
     64},
    {"trigger_without_enable_flag",
     false,
     true,
     true,
     {3, 1, 0, 54, 0, 0, 0, 6, 0, 1},
     {130, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     60},
    {"enable_flag_trigger_off",
     true,
     false,
     false,
     {3, 1, 0, 54, 0, 0, 0, 6, 0, 0},
     {130, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     60},
};
INSTANTIATE_TEST_SUITE_P(Cases, GotoBlockTest, ::testing::ValuesIn(kGotoCases), ByName());

// Blocks follow each other by their length; the data offset takes four bytes, and an end far
// past the program area is still counted (nothing is written there).
TEST(CompileRung, BlocksFollowByLengthAndOffsetIsFourBytes) {
  auto state = MakeCompileState();
  AppendLocal(*state, OpTimer, 10);
  AppendLocal(*state, OpReturn, 2);
  StartImage(*state, 0x0304);
  CompileRung(*state, 0, 1);
  CompileRung(*state, 0, 2);
  EXPECT_EQ(ImageSlice(*state, 4, 20),
            (Bytes{3, 1, 0, 0x04, 0x03, 0, 0, 10, 0, 0, 3, 2, 0, 0x0E, 0x03, 0, 0, 2, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 0x0304, 14), (Bytes{134, 0, 0, 0, 0, 0, 0, 0, 0, 0, 132, 0, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 0x0310);

  state->Compiler.ImageDataEnd = 0x012345;
  CompileRung(*state, 0, 2);
  EXPECT_EQ(ImageSlice(*state, 24, 10), (Bytes{3, 3, 0, 0x45, 0x23, 0x01, 0, 2, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 0x012347);
}

// A stored block longer than its slots: 34 bytes are written, the rest stays clear.
TEST(CompileRung, LengthPastTheSlotsLeavesZeros) {
  auto state = MakeCompileState();
  Rung& rung = AppendLocal(*state, OpCompare, 40);
  for (auto& slot : rung.Params) slot = {0x77, 0x77, 0x77, 0x77};
  StartImage(*state, 14);
  CompileRung(*state, 0, 1);
  Bytes data = {128, 0};
  data.insert(data.end(), 32, 0x77);
  data.insert(data.end(), 6, 0);
  EXPECT_EQ(ImageSlice(*state, 14, 40), data);
  EXPECT_EQ(state->Compiler.ImageDataEnd, 54);
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 14, 0, 0, 0, 40, 0, 0}));
}

// A short block writes its own bytes only: what lies past the last block stays clear.
TEST(CompileRung, ShortBlockWritesItsLengthOnly) {
  auto state = MakeCompileState();
  FillDistinct(AppendLocal(*state, OpClearWatchdog, 6));
  StartImage(*state, 14);
  CompileRung(*state, 0, 1);
  EXPECT_EQ(ImageSlice(*state, 14, 40),
            (Bytes{140, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 20);
}

LinTable& TenPointTable(AppState& state) {
  LinTable& table = state.Project.LinTables[0];
  table.Nome = "T";
  table.Npunti = 10;
  for (int i = 0; i < 10; ++i) {
    table.Ingresso[static_cast<std::size_t>(i)] = i;
    table.Uscita[static_cast<std::size_t>(i)] = 10 * i;
  }
  state.Project.LinTableCount = 1;
  return table;
}

Rung& LinearRung(AppState& state, std::uint8_t table) {
  Rung& rung = AppendLocal(state, OpArith, 34, ArithLinearize);
  SetSlot(rung, 0, {8});
  SetSlot(rung, 2, {table});
  SetSlot(rung, 4, {0xC4, 0xC4, 0xC4, 0xC4});
  SetSlot(rung, 5, {0xC5, 0xC5, 0xC5, 0xC5});
  SetSlot(rung, 6, {0xC6, 0xC6, 0xC6, 0xC6});
  return rung;
}

// A 10-point table with the block data at 100: inputs at 134 (device address 646), outputs
// at 174 (686), the next block at 214.
TEST(CompileRung, LinearisationOfTenPoints) {
  auto state = MakeCompileState();
  TenPointTable(*state);
  Rung& rung = LinearRung(*state, 0);
  StartImage(*state, 100);
  CompileRung(*state, 0, 1);
  EXPECT_EQ(rung.Params[4], (std::array<std::uint8_t, 4>{0x86, 0x02, 0xC4, 0xC4}));
  EXPECT_EQ(rung.Params[5], (std::array<std::uint8_t, 4>{10, 1, 0xC5, 0xC5}));
  EXPECT_EQ(rung.Params[6], (std::array<std::uint8_t, 4>{0xAE, 0x02, 0xC6, 0xC6}));
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 100, 0, 0, 0, 114, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 100 + 18, 10),
            (Bytes{0x86, 0x02, 0xC4, 0xC4, 10, 1, 0xC5, 0xC5, 0xAE, 0x02}));
  EXPECT_EQ(ImageSlice(*state, 134, 8), (Bytes{0, 0, 0, 0, 0, 0, 0x80, 0x3F}));  // 0.0, 1.0
  EXPECT_EQ(ImageSlice(*state, 170, 8), (Bytes{0, 0, 0x10, 0x41, 0, 0, 0, 0}));  // 9.0, 0.0
  EXPECT_EQ(ImageSlice(*state, 210, 4), (Bytes{0, 0, 0xB4, 0x42}));              // 90.0
  EXPECT_EQ(state->Compiler.ImageDataEnd, 214);
}

TEST(CompileRung, LinearisationWithTriggerAfterThePoints) {
  auto state = MakeCompileState();
  TestDevice(*state).HasEnableFlag = true;
  TenPointTable(*state);
  Rung& rung = LinearRung(*state, 0);
  rung.TriggerEnabled = true;
  rung.TriggerValue1 = 0x1234;
  rung.TriggerValue2 = -2;
  StartImage(*state, 100);
  CompileRung(*state, 0, 1);
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 100, 0, 0, 0, 118, 0, 2}));
  EXPECT_EQ(ImageSlice(*state, 134, 4), (Bytes{0, 0, 0, 0}));  // the first input, not the trigger
  EXPECT_EQ(ImageSlice(*state, 214, 4), (Bytes{0x34, 0x12, 0xFE, 0xFF}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 218);
}

struct RefusedCase {
  const char* name;
  std::uint8_t tableCount;
  std::uint8_t table;
  std::uint8_t points;
  bool trigger;
  const char* error;  // the rung's fault; null: encoded
};

class LinearisationLimitTest : public ::testing::TestWithParam<RefusedCase> {};

// A table the project does not hold, or a block the record's length byte cannot describe,
// is an error of the rung that names it, with nothing written.
TEST_P(LinearisationLimitTest, RefusedOrEncoded) {
  const RefusedCase& c = GetParam();
  auto state = MakeCompileState();
  TestDevice(*state).HasEnableFlag = true;
  for (auto& t : state->Project.LinTables) t.Npunti = c.points;
  state->Project.LinTableCount = c.tableCount;
  Rung& rung = LinearRung(*state, c.table);
  rung.TriggerEnabled = c.trigger;
  const Rung before = rung;
  StartImage(*state, 100);
  const RungResult result = CompileRung(*state, 0, 1);
  if (c.error) {
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(state->Compiler.ImageRecordCount, 0);
    EXPECT_EQ(state->Compiler.ImageBlockCount, 0);
    EXPECT_EQ(state->Compiler.ImageDataEnd, 100);
    EXPECT_EQ(ImageSlice(*state, 0, 400), Bytes(400, 0));
    EXPECT_EQ(rung, before);
  } else {
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(state->Compiler.ImageRecordCount, 1);
    EXPECT_EQ(state->Compiler.ImageDataEnd, 100 + 34 + 8 * c.points + (c.trigger ? 4 : 0));
  }
}

const RefusedCase kLinearisationCases[] = {
    {"last_table_of_the_project", 3, 2, 10, false, nullptr},
    {"table_not_in_the_project", 2, 2, 10, false, "table 2 is not in the project"},
    {"table_past_the_nine", 9, 9, 10, false, "table 9 is not in the project"},
    {"twenty_seven_points_with_trigger", 1, 0, 27, true, nullptr},                // 34 + 4 + 216 = 254
    {"twenty_eight_points", 1, 0, 28, false, "block of 258 bytes, at most 255"},  // 34 + 224 = 258
};
INSTANTIATE_TEST_SUITE_P(Cases, LinearisationLimitTest, ::testing::ValuesIn(kLinearisationCases),
                         ByName());

TEST(CompileRung, PointOutsideSinglePrecisionIsAnError) {
  auto state = MakeCompileState();
  TenPointTable(*state).Uscita[9] = 1e39;
  LinearRung(*state, 0);
  StartImage(*state, 100);
  EXPECT_EQ(CompileRung(*state, 0, 1).error,
            "table 0, point 10: 1e+39 cannot be sent as a single-precision number");
  EXPECT_EQ(state->Compiler.ImageRecordCount, 0);
  EXPECT_EQ(state->Compiler.ImageDataEnd, 100);
}

struct LengthCase {
  const char* name;
  std::int16_t length;
  bool trigger;
  const char* error;  // null: encoded
};

class BlockLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(BlockLengthTest, LengthByteLimit) {
  const LengthCase& c = GetParam();
  auto state = MakeCompileState();
  TestDevice(*state).HasEnableFlag = true;
  Rung& rung = AppendLocal(*state, OpCompare, c.length);
  rung.TriggerEnabled = c.trigger;
  StartImage(*state, 14);
  EXPECT_EQ(CompileRung(*state, 0, 1).error, c.error ? c.error : "");
  EXPECT_EQ(state->Compiler.ImageRecordCount, c.error ? 0 : 1);
}

const LengthCase kLengthCases[] = {
    {"zero", 0, false, nullptr},
    {"most", 255, false, nullptr},
    {"most_with_trigger", 251, true, nullptr},
    {"one_past", 256, false, "block of 256 bytes, at most 255"},
    {"one_past_with_trigger", 252, true, "block of 256 bytes, at most 255"},
    {"negative", -2, false, "block of -2 bytes, at most 255"},
};
INSTANTIATE_TEST_SUITE_P(Cases, BlockLengthTest, ::testing::ValuesIn(kLengthCases), ByName());

TEST(CompileRung, NoRecordPastTheHeaderCount) {
  auto state = MakeCompileState();
  AppendLocal(*state, OpReturn, 2);
  AppendRung(*state).Funzione = ClassWriteSingle;
  StartImage(*state, 3000);
  state->Compiler.ImageRecordCount = 255;
  EXPECT_EQ(CompileRung(*state, 0, 1).error, "the image has no record left (at most 255)");
  EXPECT_EQ(CompileRung(*state, 0, 2).error, "the image has no record left (at most 255)");
  EXPECT_EQ(state->Compiler.ImageRecordCount, 255);
  EXPECT_EQ(state->Compiler.ImageDataEnd, 3000);
}

// The refresh marker replaces byte 0 of every slot in the data; the rung keeps its bytes.
TEST(CompileRung, DisplayRefreshMarksEverySlot) {
  for (const std::int16_t length : {6, 34}) {
    SCOPED_TRACE(length);
    auto state = MakeCompileState();
    Rung& rung = AppendLocal(*state, OpDisplay, length, DisplayRefresh);
    FillDistinct(rung);
    const Rung before = rung;
    StartImage(*state, 14);
    CompileRung(*state, 0, 1);
    Bytes data = {3, 0};
    for (int j = 0; j < 8; ++j) {
      data.push_back(254);
      for (int i = 1; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(16 * j + i + 1));
    }
    data.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(ImageSlice(*state, 14, length), data);
    EXPECT_EQ(rung, before);
  }
}

// Nothing goes at or past the end of the program area, nor over the bitmaps at its top, while
// the data end still counts the whole block.
TEST(CompileRung, NothingWrittenPastTheProgramArea) {
  auto state = MakeCompileState();
  TestDevice(*state).ProgramMaxSize = 60;
  Rung& rung = AppendLocal(*state, OpTimer, 10);
  FillDistinct(rung);
  StartImage(*state, 54);
  CompileRung(*state, 0, 1);
  EXPECT_EQ(ImageSlice(*state, 54, 10), (Bytes{134, 0, 1, 2, 3, 4, 0, 0, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 64);

  auto display = MakeCompileState();
  TestDevice(*display).HasDisplay = true;
  TestDevice(*display).ProgramMaxSize = 70;
  display->Project.ImageCount = 1;
  display->Project.Images[0].ByteCount = 10;
  FillDistinct(AppendLocal(*display, OpTimer, 10));
  StartImage(*display, 54);
  CompileRung(*display, 0, 1);
  EXPECT_EQ(ImageSlice(*display, 54, 16),
            (Bytes{134, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Targets by opcode: the 0-based record number in bytes 0 and 1 of the slot; bytes 2 and 3
// and every other slot keep their bytes.
struct ResolveCase {
  const char* name;
  std::int16_t opcode;
  std::string target4;
  std::string target5;
  std::vector<std::pair<int, std::uint8_t>> written;  // slot, record number
  const char* error;
};

class ResolveLabelsTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveLabelsTest, TargetsInTheirSlots) {
  const ResolveCase& c = GetParam();
  auto state = MakeCompileState();
  Rung& rung = AppendLocal(*state, c.opcode, 34);
  FillDistinct(rung);
  rung.ArgTexts[4] = c.target4;
  rung.ArgTexts[5] = c.target5;
  AppendLocal(*state, OpReturn, 2);
  AppendLocal(*state, OpReturn, 2).Label = "A";  // rung 3: record 2
  AppendLocal(*state, OpReturn, 2);
  AppendLocal(*state, OpReturn, 2).Label = "B";  // rung 5: record 4
  Rung expected = rung;
  for (const auto& [slot, target] : c.written) {
    expected.Params[static_cast<std::size_t>(slot)][0] = target;
    expected.Params[static_cast<std::size_t>(slot)][1] = 0;
  }
  const RungResult result = ResolveRungLabels(state->Project, state->Texts, 0, 1);
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(rung, expected);
  EXPECT_EQ(result.error, c.error);
}

const ResolveCase kResolveCases[] = {
    {"goto", OpGoto, "A", "B", {{0, 2}}, ""},
    {"call", OpCall, "B", "", {{0, 4}}, ""},
    {"if_bit_goto", OpIfBitGoto, "A", "B", {{1, 2}, {3, 4}}, ""},
    {"if_bit_call", OpIfBitCall, "B", "A", {{1, 4}}, ""},
    {"while", OpWhile, "A", "", {{3, 2}}, ""},
    {"bitwise_has_none", OpBitwise, "A", "B", {}, ""},
    {"return_has_none", OpReturn, "NOWHERE", "", {}, ""},
    {"goto_missing", OpGoto, "C", "", {}, "Label Error"},
    {"if_bit_goto_first_missing", OpIfBitGoto, "C", "B", {}, "Label Error"},
    {"if_bit_goto_second_missing", OpIfBitGoto, "A", "C", {{1, 2}}, "Label Error"},
    {"case_matters", OpGoto, "a", "", {}, "Label Error"},
    {"empty_names_no_rung", OpGoto, "", "", {}, "Label Error"},
};
INSTANTIATE_TEST_SUITE_P(Opcodes, ResolveLabelsTest, ::testing::ValuesIn(kResolveCases), ByName());

// A record past 255 resolves to its 16-bit number.
TEST(ResolveRungLabels, TargetAboveOneByte) {
  auto state = MakeCompileState();
  AppendJump(*state, OpGoto, "FAR");
  state->Project.DisplayPageCount = 2;
  for (int r = 2; r <= 256; ++r) AppendLocal(*state, OpReturn, 2);
  for (int r = 1; r <= 50; ++r) AppendLocal(*state, OpReturn, 2, 0, 1);
  state->Project.Programs[1].Rungs[50].Label = "FAR";  // rung 306 overall
  EXPECT_FALSE(ResolveRungLabels(state->Project, state->Texts, 0, 1).refused);
  EXPECT_EQ(state->Project.Programs[0].Rungs[1].Params[0],
            (std::array<std::uint8_t, 4>{0x31, 0x01, 0, 0}));
}

// Call Page: slot 0 marks the block and the last page, slots 1..n the page programs' first
// rungs, and the length follows the page count.
void AddPagePrograms(AppState& state, int pages, int rungsEach) {
  state.Project.DisplayPageCount = static_cast<std::uint8_t>(pages);
  for (int p = 1; p <= pages; ++p) {
    for (int r = 1; r <= rungsEach; ++r) AppendLocal(state, OpReturn, 2, 0, p);
    state.Project.Programs[static_cast<std::size_t>(p)].Rungs[1].Label = "PAG" + std::to_string(p);
  }
}

TEST(ResolveRungLabels, CallPageOverThreePages) {
  auto state = MakeCompileState();
  Rung& rung = AppendLocal(*state, OpDisplay, 34, DisplayCallPage);
  FillDistinct(rung);
  AppendLocal(*state, OpReturn, 2);
  AddPagePrograms(*state, 3, 4);  // PAG1 at 3, PAG2 at 7, PAG3 at 11
  const RungResult result = ResolveRungLabels(state->Project, state->Texts, 0, 1);
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(rung.Params[0], (std::array<std::uint8_t, 4>{253, 0x02, 0x03, 2}));
  EXPECT_EQ(rung.Params[1], (std::array<std::uint8_t, 4>{2, 0, 0x13, 0x14}));
  EXPECT_EQ(rung.Params[2], (std::array<std::uint8_t, 4>{6, 0, 0x23, 0x24}));
  EXPECT_EQ(rung.Params[3], (std::array<std::uint8_t, 4>{10, 0, 0x33, 0x34}));
  EXPECT_EQ(rung.Params[4], (std::array<std::uint8_t, 4>{0x41, 0x42, 0x43, 0x44}));
  EXPECT_EQ(rung.EncodedLength, 18);
  EXPECT_TRUE(result.error.empty());
}

TEST(ResolveRungLabels, CallPageStopsAtAMissingPage) {
  auto state = MakeCompileState();
  Rung& rung = AppendLocal(*state, OpDisplay, 34, DisplayCallPage);
  FillDistinct(rung);
  AddPagePrograms(*state, 3, 2);
  state->Project.Programs[2].Rungs[1].Label.clear();
  const RungResult result = ResolveRungLabels(state->Project, state->Texts, 0, 1);
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(result.error, "Label Error");
  EXPECT_EQ(rung.Params[1], (std::array<std::uint8_t, 4>{1, 0, 0x13, 0x14}));
  EXPECT_EQ(rung.Params[2], (std::array<std::uint8_t, 4>{0x21, 0x22, 0x23, 0x24}));
  EXPECT_EQ(rung.Params[3], (std::array<std::uint8_t, 4>{0x31, 0x32, 0x33, 0x34}));
  EXPECT_EQ(rung.EncodedLength, 34);
}

// Page counts the four page slots cannot hold leave the rung untouched and are an error.
TEST(ResolveRungLabels, CallPageWithoutRoomForThePages) {
  for (const int pages : {0, 5, 9, 255}) {
    SCOPED_TRACE(pages);
    auto state = MakeCompileState();
    Rung& rung = AppendLocal(*state, OpDisplay, 34, DisplayCallPage);
    FillDistinct(rung);
    for (int r = 0; r < 9; ++r)
      AppendLocal(*state, OpReturn, 2).Label = "PAG" + std::to_string(r + 1);
    state->Project.DisplayPageCount = static_cast<std::uint8_t>(pages);
    const Rung before = rung;
    const RungResult labels = ResolveRungLabels(state->Project, state->Texts, 0, 1);
    const std::string fault = std::to_string(pages) + " display pages, at most 4";
    EXPECT_TRUE(labels.refused);
    EXPECT_EQ(labels.error, fault);
    EXPECT_EQ(rung, before);

    StartImage(*state, 114);
    EXPECT_EQ(CompileRung(*state, 0, 1).error, fault);
    EXPECT_EQ(state->Compiler.ImageRecordCount, 0);
  }
}

// An unresolved target still gives the record and data, with what was resolved.
TEST(CompileRung, UnresolvedLabelStillEncoded) {
  auto state = MakeCompileState();
  Rung& rung = AppendJump(*state, OpIfBitGoto, "A");
  rung.ArgTexts[5] = "MISSING";
  AppendLocal(*state, OpReturn, 2).Label = "A";
  StartImage(*state, 24);
  EXPECT_EQ(CompileRung(*state, 0, 1).error, "Label Error");
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 24, 0, 0, 0, 34, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 24, 18),
            (Bytes{129, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 58);
}

// The rung compiled is the one of the slot given, whatever program the editor shows; a slot
// or rung outside the tables is refused with nothing written.
TEST(CompileRung, CompilesTheSlotItIsGiven) {
  auto state = MakeCompileState();
  AppendLocal(*state, OpReturn, 2);
  state->Project.DisplayPageCount = 1;
  for (int r = 1; r <= 3; ++r) AppendLocal(*state, OpReturn, 2, 0, 1);
  AppendJump(*state, OpGoto, "DISPLAY", 1);  // rung 4 of the page program
  AppendLocal(*state, OpTimer, 10, 0, 3);
  state->Editor.CurrentProgram = 3;
  StartImage(*state, 64);
  const RungResult result = CompileRung(*state, 1, 4);
  EXPECT_TRUE(result.error.empty());
  EXPECT_FALSE(result.refused);
  // "DISPLAY" follows the page program's four records, not those of program 3 or the main one.
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 64, 0, 0, 0, 6, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 64, 8), (Bytes{130, 0, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(state->Editor.CurrentProgram, 3);

  for (const auto& [program, rung] : {std::pair{-1, 1}, std::pair{5, 1}, std::pair{0, 0},
                                      std::pair{0, 257}}) {
    SCOPED_TRACE(testing::Message() << program << "/" << rung);
    StartImage(*state, 64);
    const RungResult outside = CompileRung(*state, program, rung);
    EXPECT_EQ(outside.error, "Error");
    EXPECT_TRUE(outside.refused);
    EXPECT_EQ(state->Compiler.ImageRecordCount, 0);
    EXPECT_EQ(state->Compiler.ImageDataEnd, 64);
  }
}

// Record numbers: the main program's rungs, then the page programs' rungs.
TEST(FindLabelRung, CountsMainThenPagePrograms) {
  auto state = MakeCompileState();
  for (int r = 1; r <= 5; ++r) AppendLocal(*state, OpReturn, 2);
  AddPagePrograms(*state, 2, 3);
  state->Project.Programs[2].Rungs[2].Label = "X";
  state->Project.Programs[0].Rungs[2].Label = "Y";
  state->Project.Programs[0].Rungs[4].Label = "Y";
  AppendLocal(*state, OpReturn, 2, 0, 3).Label = "BEYOND";  // slot 3 is not a page program now
  EXPECT_EQ(FindLabelRung(state->Project, 0, "X"), 10);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "PAG1"), 6);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "PAG2"), 9);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "Y"), 4);  // the later of two
  EXPECT_EQ(FindLabelRung(state->Project, 0, "BEYOND"), 0);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "x"), 0);
  EXPECT_EQ(FindLabelRung(state->Project, 0, ""), 0);  // unlabelled rungs are not a target
  // Without a display the page programs are searched all the same.
  EXPECT_FALSE(TestDevice(*state).HasDisplay);
}

TEST(FindLabelRung, DisplayNamesTheRecordAfterTheCurrentProgram) {
  auto state = MakeCompileState();
  for (int r = 1; r <= 20; ++r) AppendLocal(*state, OpReturn, 2);
  AddPagePrograms(*state, 1, 7);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "DISPLAY"), 21);
  EXPECT_EQ(FindLabelRung(state->Project, 1, "DISPLAY"), 8);
  // A rung that bears the label wins.
  state->Project.Programs[0].Rungs[3].Label = "DISPLAY";
  EXPECT_EQ(FindLabelRung(state->Project, 1, "DISPLAY"), 3);
}

// A page count past the slots never takes the search past slot 4.
TEST(FindLabelRung, StaysWithinTheFiveSlots) {
  auto state = MakeCompileState();
  AppendLocal(*state, OpReturn, 2);
  state->Project.DisplayPageCount = 255;
  for (int p = 1; p <= 4; ++p) AppendLocal(*state, OpReturn, 2, 0, p);
  state->Project.Programs[4].Rungs[1].Label = "LAST";
  EXPECT_EQ(FindLabelRung(state->Project, 0, "LAST"), 5);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "NONE"), 0);
  // Damaged: at most 256 rungs are read, each with a record.
  for (Rung& rung : state->Project.Programs[0].Rungs) rung.Funzione = ClassWriteSingle;
  state->Project.Programs[0].RungCount = 999;
  EXPECT_EQ(FindLabelRung(state->Project, 0, "LAST"), 260);
}

// Only rungs that yield a record are counted; a label on one that yields none names the next.
struct LabelIndexCase {
  const char* name;
  std::vector<LabelledRung> rungs;
  std::string_view label;
  std::optional<int> index;
};

void PrintTo(const LabelIndexCase& c, std::ostream* os) { *os << c.name; }

class LabelRecordIndexTest : public ::testing::TestWithParam<LabelIndexCase> {};

TEST_P(LabelRecordIndexTest, Index) {
  const LabelIndexCase& c = GetParam();
  EXPECT_EQ(LabelRecordIndex(c.rungs, c.label), c.index);
}

const LabelIndexCase kLabelIndexCases[] = {
    {"own_record", {{"", true}, {"L", true}, {"", true}}, "L", 1},
    {"empty_rung_names_the_next_record", {{"", true}, {"", false}, {"L", false}, {"", true}},
     "L", 1},
    {"empty_rungs_before_it_take_no_number",
     {{"", false}, {"", false}, {"", true}, {"L", true}}, "L", 1},
    {"first_rung_empty", {{"L", false}, {"", true}}, "L", 0},
    {"trailing_empty_rung", {{"", true}, {"L", false}}, "L", std::nullopt},
    {"trailing_empty_rungs", {{"", true}, {"L", false}, {"", false}}, "L", std::nullopt},
    {"no_record_at_all", {{"L", false}}, "L", std::nullopt},
    {"later_of_two", {{"L", true}, {"", false}, {"L", true}}, "L", 1},
    {"later_of_two_trailing_empty", {{"L", true}, {"L", false}}, "L", std::nullopt},
    {"missing", {{"M", true}}, "L", std::nullopt},
    {"case_matters", {{"l", true}}, "L", std::nullopt},
    {"empty_label", {{"", true}}, "", std::nullopt},
    {"no_rungs", {}, "L", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Cases, LabelRecordIndexTest, ::testing::ValuesIn(kLabelIndexCases),
                         ByName());

// Empty rungs in the main and a page program: the page labels and "DISPLAY" follow the
// records, and a label on the main program's last, empty rung names the first page record.
TEST(FindLabelRung, EmptyRungsTakeNoRecordNumber) {
  auto state = MakeCompileState();
  AppendLocal(*state, OpReturn, 2);
  AppendRung(*state);
  AppendLocal(*state, OpReturn, 2);
  AppendRung(*state).Label = "M";
  state->Project.DisplayPageCount = 1;
  AppendLocal(*state, OpReturn, 2, 0, 1).Label = "PAG1";
  AppendRung(*state, 1).Label = "E";
  AppendLocal(*state, OpReturn, 2, 0, 1).Label = "X";
  AppendRung(*state, 1).Label = "END";
  EXPECT_EQ(FindLabelRung(state->Project, 0, "PAG1"), 3);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "M"), 3);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "E"), 4);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "X"), 4);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "END"), 0);
  EXPECT_EQ(FindLabelRung(state->Project, 0, "DISPLAY"), 3);
  EXPECT_EQ(FindLabelRung(state->Project, 1, "DISPLAY"), 3);
  // A "DISPLAY" rung without a record after it is an error, not the first page record.
  state->Project.Programs[1].Rungs[4].Label = "DISPLAY";
  EXPECT_EQ(FindLabelRung(state->Project, 0, "DISPLAY"), 0);
}

SchedulerTask& CsvTask(AppState& state, std::int16_t headerLength) {
  state.Project.TaskCount = 1;
  SchedulerTask& task = state.Project.Tasks[1];
  task.BlockHeader.Funzione = ClassLocal;
  task.BlockHeader.TipoFunz = OpLogWrite;
  task.BlockHeader.EncodedLength = headerLength;
  for (std::size_t i = 0; i < task.Params.size(); ++i)
    task.Params[i] = static_cast<std::uint8_t>(i + 1);
  task.EnableReg = 300;
  task.EnableBit = -1;
  return task;
}

// A CSV task with a header length of 10: length byte 54, the next block 54 bytes on.
TEST(CompileTask, RecordAndParameterBytes) {
  auto state = MakeCompileState();
  SchedulerTask& task = CsvTask(*state, 10);
  task.EnableByBit = true;
  StartImage(*state, 100);
  state->Compiler.ImageRecordCount = 3;
  state->Compiler.ImageBlockCount = 2;
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(ImageSlice(*state, 34, 10), (Bytes{3, 3, 0, 100, 0, 0, 0, 54, 0, 0}));
  Bytes data = {138, 0};
  for (int i = 1; i <= 52; ++i) data.push_back(static_cast<std::uint8_t>(i));
  data.insert(data.end(), {0, 0, 0, 0});
  EXPECT_EQ(ImageSlice(*state, 100, 58), data);
  EXPECT_EQ(state->Compiler.ImageDataEnd, 154);
  EXPECT_EQ(state->Compiler.ImageRecordCount, 4);
}

TEST(CompileTask, EnableExtensionOnAnEnableFlagDevice) {
  auto state = MakeCompileState();
  TestDevice(*state).HasEnableFlag = true;
  CsvTask(*state, 10).EnableByBit = true;
  StartImage(*state, 100);
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 100, 0, 0, 0, 58, 0, 2}));
  EXPECT_EQ(ImageSlice(*state, 154, 4), (Bytes{0x2C, 0x01, 0xFF, 0xFF}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 158);

  auto off = MakeCompileState();
  TestDevice(*off).HasEnableFlag = true;
  CsvTask(*off, 10).EnableByBit = false;
  StartImage(*off, 100);
  ASSERT_TRUE(CompileTask(*off, 1));
  EXPECT_EQ(ImageSlice(*off, 4, 10), (Bytes{3, 1, 0, 100, 0, 0, 0, 54, 0, 0}));
}

// A task never compiled has length 0: a 44-byte block of opcode 0.
TEST(CompileTask, UncompiledTaskHasTheBareBlock) {
  auto state = MakeCompileState();
  state->Project.TaskCount = 1;
  StartImage(*state, 14);
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(ImageSlice(*state, 4, 10), (Bytes{3, 1, 0, 14, 0, 0, 0, 44, 0, 0}));
  EXPECT_EQ(state->Compiler.ImageDataEnd, 58);
}

TEST(CompileTask, LengthByteLimit) {
  struct Case {
    std::int16_t length;
    bool enableFlag;
    bool placed;
  };
  for (const Case c : {Case{211, false, true}, Case{212, false, false}, Case{207, true, true},
                       Case{208, true, false}, Case{-1, false, false}}) {
    SCOPED_TRACE(c.length);
    auto state = MakeCompileState();
    TestDevice(*state).HasEnableFlag = c.enableFlag;
    CsvTask(*state, c.length).EnableByBit = true;
    StartImage(*state, 14);
    EXPECT_EQ(CompileTask(*state, 1), c.placed);
    EXPECT_EQ(state->Compiler.ImageRecordCount, c.placed ? 1 : 0);
  }
  auto state = MakeCompileState();
  StartImage(*state, 14);
  EXPECT_FALSE(CompileTask(*state, 0));
  EXPECT_FALSE(CompileTask(*state, 37));
}

TEST(CompileTask, CsvHeaderLineOnUsbDevices) {
  auto state = MakeCompileState();
  SchedulerTask& task = CsvTask(*state, 10);
  task.ItemCount = 3;
  task.Items = {};
  task.Items[0] = 4;
  task.Items[1] = 1;
  task.Items[2] = 4;
  state->Project.Variables[1].CsvHeader = "Press";
  state->Project.Variables[4].CsvHeader = "Temp";
  task.CsvHeader = "old";
  StartImage(*state, 14);
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(task.CsvHeader, "old");  // no USB: left as it was

  TestDevice(*state).HasUsb = true;
  TestDevice(*state).MaxVariables = 255;
  StartImage(*state, 14);
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(task.CsvHeader, "Temp;Press;Temp;");

  // The header of the items the record holds: a type of fewer variables takes fewer.
  TestDevice(*state).MaxVariables = 2;
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(task.CsvHeader, "Temp;Press;");
  TestDevice(*state).MaxVariables = 255;

  task.ItemCount = 0;
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(task.CsvHeader, "");

  task.BlockHeader.TipoFunz = 143;  // e-mail
  task.CsvHeader = "kept";
  ASSERT_TRUE(CompileTask(*state, 1));
  EXPECT_EQ(task.CsvHeader, "kept");
}

}  // namespace
}  // namespace qvr::test
