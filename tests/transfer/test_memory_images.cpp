/*
 * Runs the four steps that turn project tables into device memory and compares the result in two
 * places: the mirror kept in the state and the memory of a simulated device. A step builds its
 * bytes in the mirror and, when its flag asks for a download, sends them from there in frames of
 * up to 32 bytes; as an export it stops at the mirror. The fixture fills the mirror with a marker
 * value, so bytes that a step leaves alone can be told from zeros it wrote. Where the device type
 * matters, a test picks its table row before it runs the step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "transfer/memory_images.h"
#include "transfer_fixture.h"

// The device-memory images of variables, strings, CSV headers and text blocks: the bytes of each
// record worked out by hand, the frames that carry them, and how a failed frame ends a step.
namespace qvr::test {
namespace {

using Frames = std::vector<std::pair<int, int>>;
constexpr std::uint8_t kUnset = 0xEE;  // mirror content a record must leave alone
// The byte just below, 0x1DFF, holds the variable count less one.
constexpr int kVariableBase = 0x1E00;
// Strings lie 32 bytes apart: string 3 is at 0x8C60.
constexpr int kStringBase = 0x8C00;
// Blocks lie 512 bytes apart: block 31 starts at 0xEE00 and ends at 0xEFFF.
constexpr int kBlockBase = 0xB000;

class MemoryImages : public TransferFixture {
 protected:
  MemoryImages() { std::fill(Mirror().begin(), Mirror().end(), kUnset); }

  std::vector<std::uint8_t>& Mirror() { return state.Device.DeviceMemory; }
  // There is no range check: address and count must stay inside the mirror.
  Bytes MirrorBytes(int address, int count) {
    return Bytes(Mirror().begin() + address, Mirror().begin() + address + count);
  }
  VariableRecord& Var(int i) { return state.Project.Variables[static_cast<std::size_t>(i)]; }
  // The callback keeps a reference to the caller's vector, which has to live as long as the view
  // may report.
  void Progress(std::vector<int>& values) {
    view.setProgress = [&values](int v) { values.push_back(v); };
  }

  TransferView view;
};

Bytes Fill(std::uint8_t value, int count) { return Bytes(static_cast<std::size_t>(count), value); }

struct RecordCase {
  const char* name;
  VariableRecord variable;
  Bytes expected;  // the 32 bytes of the slot
};

VariableRecord Variable(std::uint8_t format, std::int32_t location, std::string outputFormat, std::string label,
                        std::int32_t alt = 0, std::int32_t trigger = 0, std::int16_t mask = 0) {
  VariableRecord v;
  v.Format = format;
  v.Location = location;
  v.OutputFormat = std::move(outputFormat);
  v.Label = std::move(label);
  v.AltLocation = alt;
  v.TriggerReg = trigger;
  v.Mask = mask;
  // This text and the swap flag have no place in a record. They are set in each case so that a
  // step that stored them would fail the byte comparison.
  v.CsvHeader = "never stored";
  v.Swap = 1;
  return v;
}

// Bytes worked out from the record layout: location low byte first, format, the output format
// in 7 bytes or the alternate location, trigger and mask, then 16 label bytes; 26..31 untouched.
const std::vector<RecordCase>& RecordCases() {
  // Location 300 is 0x012C and is stored as 2C 01. Texts are cut without a NUL: "%+10.3f ms" keeps
  // its first 7 characters. Formats 13 and 14 store alternate location, trigger and mask in bytes
  // 3..8 and leave byte 9 alone. Format 14 also turns string numbers into addresses: 3 becomes
  // 0x8C00 + 3 x 32 = 0x8C60, and 5 becomes 0x8CA0. Formats 15 and 18 write the label only.
  static const std::vector<RecordCase> cases = {
      {"int with the default output format", Variable(1, 300, "%+5.0f", "Temperature"),
       Join({{0x2C, 0x01, 0x01, 0x25, 0x2B, 0x35, 0x2E, 0x30, 0x66, 0x00},
               Ascii("Temperature"), Fill(0, 5), Fill(kUnset, 6)})},
      {"float, output format and label cut", Variable(4, 1040, "%+10.3f ms", "ABCDEFGHIJKLMNOPQR"),
       Join({{0x10, 0x04, 0x04}, Ascii("%+10.3f"), Ascii("ABCDEFGHIJKLMNOP"), Fill(kUnset, 6)})},
      {"date with a negative location and empty texts", Variable(16, -1, "", ""),
       Join({{0xFF, 0xFF, 0x10}, Fill(0, 7), Fill(0, 16), Fill(kUnset, 6)})},
      {"swap format 12 is plain", Variable(12, 0x1234, "%x", "W"),
       Join({{0x34, 0x12, 0x0C, '%', 'x', 0, 0, 0, 0, 0, 'W'}, Fill(0, 15), Fill(kUnset, 6)})},
      {"string in eprom points at the string's address", Variable(14, 3, "ignored", "Msg", 5, 40, -1),
       Join({{0x60, 0x8C, 0x0E, 0xA0, 0x8C, 0x28, 0x00, 0xFF, 0xFF, kUnset},
               Ascii("Msg"), Fill(0, 13), Fill(kUnset, 6)})},
      {"string in ram points at its register", Variable(13, 1000, "ignored", "Txt", 1001, 291, 4),
       Join({{0xE8, 0x03, 0x0D, 0xE9, 0x03, 0x23, 0x01, 0x04, 0x00, kUnset},
               Ascii("Txt"), Fill(0, 13), Fill(kUnset, 6)})},
      {"string in flash gets only its label", Variable(15, 7, "%d", "Flash"),
       Join({Fill(kUnset, 10), Ascii("Flash"), Fill(0, 11), Fill(kUnset, 6)})},
      {"firmware gets only its label", Variable(18, 7, "%d", "Fw"),
       Join({Fill(kUnset, 10), Ascii("Fw"), Fill(0, 14), Fill(kUnset, 6)})},
      {"label in the code page", Variable(0, 2, "%5.1f", "T \xC2\xB0" "C"),
       Join({{0x02, 0x00, 0x00}, Ascii("%5.1f"), Fill(0, 2), {'T', ' ', 0xB0, 'C'}, Fill(0, 12),
               Fill(kUnset, 6)})},
  };
  return cases;
}

TEST_F(MemoryImages, EachVariableRecordHoldsItsHandWorkedBytes) {
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.name);
    // Refilled for each case, because a record that skips bytes would otherwise show those of the
    // case before.
    std::fill(Mirror().begin(), Mirror().end(), kUnset);
    state.Project.VariableCount = 1;
    Var(0) = c.variable;
    EXPECT_TRUE(DownloadVariables(*link, state.Project, Type(), Mirror(), false));
    EXPECT_EQ(MirrorBytes(kVariableBase, 32), c.expected);
    EXPECT_EQ(Mirror()[kVariableBase - 1], 0);  // the count less one
  }
  EXPECT_EQ(device->requests, 0);  // the export sends nothing
}

TEST_F(MemoryImages, ExportLogsWithItsOwnWordAndMovesNoBar) {
  std::vector<int> progress;
  Progress(progress);
  state.Project.VariableCount = 2;
  // The view passed here has a working progress callback, so an empty list at the end means that
  // the export did not call it.
  EXPECT_TRUE(DownloadVariables(*link, state.Project, Type(), Mirror(), false, view));
  EXPECT_TRUE(DownloadStrings(*link, state.Project, Type(), Mirror(), false, view));
  EXPECT_TRUE(DownloadCsvHeaders(*link, state.Project, Mirror(), false, view));
  EXPECT_TRUE(DownloadTextBlocks(*link, state.Project, Type(), state.Build.Switches, Mirror(), false, view));
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Exporting Variables...", "Export Successful",
                                              "-- start --", "Exporting Strings...", "Export Successful",
                                              "-- start --", "ExportCSV Headers...", "Export Successful",
                                              "-- start --", "Exporting Blocks...", "Export Successful"}));
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(device->requests, 0);
}

TEST_F(MemoryImages, ThreeVariablesOfThirtyTwoBytesGoAsCountAndThreeFrames) {
  std::vector<int> progress;
  Progress(progress);
  state.Project.VariableCount = 3;
  // Location and label differ per record, so records sent in the wrong order or to the wrong slot
  // are noticed.
  for (int i = 0; i < 3; ++i) Var(i) = Variable(1, 100 + i, "%d", std::string(1, static_cast<char>('A' + i)));
  EXPECT_TRUE(DownloadVariables(*link, state.Project, Type(), Mirror(), true, view));

  // The count goes first in a frame of its own, then one whole 32-byte slot per variable.
  EXPECT_EQ(device->MemoryWrites(), (Frames{{0x1DFF, 1}, {0x1E00, 32}, {0x1E20, 32}, {0x1E40, 32}}));
  EXPECT_EQ(device->DeviceBytes(0x1DFF, 1), Bytes{2});
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Bytes record = Join({{static_cast<std::uint8_t>(100 + i), 0x00, 0x01, '%', 'd'}, Fill(0, 5),
                                 {static_cast<std::uint8_t>('A' + i)}, Fill(0, 15), Fill(kUnset, 6)});
    EXPECT_EQ(device->DeviceBytes(kVariableBase + 32 * i, 32), record);
  }
  // The values match 100 x k / 3 in whole numbers plus 1, for k = 0..3. The last one is 101, so
  // whatever shows the progress has to accept a value above 100.
  EXPECT_EQ(progress, (std::vector<int>{1, 34, 67, 101}));
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Downloading Variables...", "Download Successful"}));
}

TEST_F(MemoryImages, SixteenByteRecordsKeepSixLabelCharactersAndNothingPastTheTable) {
  UseRow(kRowUsb16);
  ASSERT_EQ(Type().VariableRecordSize, 16);
  // The device starts with its own marker, different from the mirror's, so that a write past the
  // third record can be seen there.
  for (auto& b : device->slave.Memory()) b = 0xAA;
  state.Project.VariableCount = 3;
  Var(0) = Variable(1, 0x0101, "%+5.0f", "Alpha-label-0001");
  Var(1) = Variable(2, 0x0202, "%8.0f", "Bravo-label-0002");
  // String 9 is at 0x8C00 + 9 x 32 = 0x8D20 and string 10 at 0x8D40.
  Var(2) = Variable(14, 9, "", "Charlie-label-03", 10, 0x33, 0x0F0F);
  EXPECT_TRUE(DownloadVariables(*link, state.Project, Type(), Mirror(), true));

  // Frames of 32 bytes, each overwriting the upper half of the one before; the last stops at
  // the table's end.
  EXPECT_EQ(device->MemoryWrites(), (Frames{{0x1DFF, 1}, {0x1E00, 32}, {0x1E10, 32}, {0x1E20, 16}}));
  // A record is built with its full 16-byte label even when the slot has only 16 bytes. The label
  // of record 1 runs from 0x1E1A to 0x1E29, and 0x1E29 is byte 9 of record 2; hence the '2' that
  // ends "Bravo-label-0002". Building the records in another order would change these bytes.
  const Bytes expected = Join({
      {0x01, 0x01, 0x01}, Ascii("%+5.0f"), {0x00}, Ascii("Alpha-"),
      {0x02, 0x02, 0x02}, Ascii("%8.0f"), {0x00, 0x00}, Ascii("Bravo-"),
      // Offset 9 is not set: it keeps the label end that the record before built there.
      {0x20, 0x8D, 0x0E, 0x40, 0x8D, 0x33, 0x00, 0x0F, 0x0F, '2'}, Ascii("Charli"),
  });
  EXPECT_EQ(device->DeviceBytes(0x1DFF, 1), Bytes{2});
  EXPECT_EQ(device->DeviceBytes(kVariableBase, 48), expected);
  EXPECT_EQ(device->DeviceBytes(kVariableBase + 48, 32), Fill(0xAA, 32));
}

// A type whose table is smaller than the project's variables (a project made on a type with
// more, or a type changed since): the "9040" takes 32 records of 16 bytes, 0x1E00..0x1FFF. With
// 33 or 255 variables it gets the count byte 31 and records 0..31, the last a half frame at
// 0x1FF0 that ends at the table's end; the export builds the same 32 records and nothing after.
TEST_F(MemoryImages, NoVariableIsWrittenPastTheTypesTable) {
  UseRow(kRowZlv9000);
  ASSERT_EQ(Type().MaxVariables, 32);
  for (int i = 0; i < 255; ++i) Var(i) = Variable(0, 100, "%+5.0f", "Var" + std::to_string(i));
  // One more than the table takes, and the largest count the 8-bit field can hold.
  for (const int held : {33, 255}) {
    SCOPED_TRACE(held);
    state.Project.VariableCount = static_cast<std::uint8_t>(held);
    std::fill(Mirror().begin(), Mirror().end(), kUnset);
    EXPECT_TRUE(DownloadVariables(*link, state.Project, Type(), Mirror(), false));
    // Record 31 is built at 0x1FF0; its label runs 10 bytes past 0x2000 in the mirror only.
    EXPECT_EQ(MirrorBytes(0x1FF0, 26),
              Join({{100, 0, 0}, Ascii("%+5.0f"), {0}, Ascii("Var31"), Fill(0, 11)}));
    // 0x200A is the first byte after the label of record 31: 0x1FF0 + 26.
    EXPECT_EQ(MirrorBytes(0x200A, 0x1000), Fill(kUnset, 0x1000)) << "record 32 is not built";
    EXPECT_EQ(Mirror()[0x1DFF], 31);

    // Recorded frames add up over calls, so those of the previous round must go before they are
    // counted.
    device->pdus.clear();
    EXPECT_TRUE(DownloadVariables(*link, state.Project, Type(), Mirror(), true));
    const Frames frames = device->MemoryWrites();
    // One frame for the count and one for each of the 32 records.
    ASSERT_EQ(frames.size(), 33u);
    EXPECT_EQ(frames.front(), (std::pair<int, int>{0x1DFF, 1}));
    EXPECT_EQ(frames.back(), (std::pair<int, int>{0x1FF0, 16}));
    EXPECT_EQ(device->DeviceBytes(0x1DFF, 1), Bytes{31});
    // The limit applies to the transfer alone. Lowering the project's own count would lose the
    // other variables when the type is changed back.
    EXPECT_EQ(state.Project.VariableCount, held) << "the project keeps them all";
  }
  EXPECT_EQ(ui.log.back(), "Download Successful");
}

TEST_F(MemoryImages, NoVariablesSendNothingNotEvenTheCount) {
  state.Project.VariableCount = 0;
  EXPECT_TRUE(DownloadVariables(*link, state.Project, Type(), Mirror(), true));
  EXPECT_EQ(device->requests, 0);
  // The byte stores the count less one and so cannot express zero; an empty project leaves it as
  // it was.
  EXPECT_EQ(Mirror()[kVariableBase - 1], kUnset);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Downloading Variables...", "Download Successful"}));
}

TEST_F(MemoryImages, AFailedFrameEndsEveryStepAtOnce) {
  // Each step takes the link as its argument, so one loop can run them all. The number names the
  // request, counted from 1, that the device leaves unanswered.
  struct Case {
    const char* name;
    std::function<bool(ModbusLink&)> step;
    int silentRequest;
  };
  const std::vector<Case> cases = {
      {"count byte of the variables",
       [this](ModbusLink& l) { return DownloadVariables(l, state.Project, Type(), Mirror(), true); }, 1},
      {"second variable",
       [this](ModbusLink& l) { return DownloadVariables(l, state.Project, Type(), Mirror(), true); }, 3},
      {"third string",
       [this](ModbusLink& l) { return DownloadStrings(l, state.Project, Type(), Mirror(), true); }, 3},
      {"second CSV header frame",
       [this](ModbusLink& l) { return DownloadCsvHeaders(l, state.Project, Mirror(), true); }, 2},
      {"fifth text block frame",
       [this](ModbusLink& l) {
         return DownloadTextBlocks(l, state.Project, Type(), state.Build.Switches, Mirror(), true);
       },
       5},
  };
  // Request 1 is the count byte, so request 3 carries the second variable, with three more still
  // to come. Strings have no count frame: their third request is the third string.
  state.Project.VariableCount = 5;
  state.Project.TaskCount = 2;
  // 40 characters and the NUL take 41 bytes, hence two frames. The header of task 2 would cause a
  // third request if the step went on after the failure.
  state.Project.Tasks[1].CsvHeader = std::string(40, 'h');
  state.Project.Tasks[2].CsvHeader = "second";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The silent request is given by its number, so counting has to start again for each step.
    device->requests = 0;
    device->silent = {c.silentRequest};
    ui.log.clear();
    EXPECT_FALSE(c.step(*link));
    // An equal count also shows that the unanswered frame is not sent a second time.
    EXPECT_EQ(device->requests, c.silentRequest);  // nothing after the failed frame
    // Guards the access to the last line but one below.
    ASSERT_GE(ui.log.size(), 3u);
    EXPECT_EQ(ui.log.back(), "Download Failed");
    EXPECT_EQ(ui.log[ui.log.size() - 2], "Error");
  }
}

TEST_F(MemoryImages, StringsRunFromZeroToTheCountBothIncluded) {
  UseRow(kRowZlv9011Usb);
  // The count is the number of the last string, not how many there are: 0 still sends string 0,
  // and 128 sends 129 strings.
  ASSERT_EQ(Type().StringCount, 0);
  state.Project.StringTable[0].Text = "zero";
  EXPECT_TRUE(DownloadStrings(*link, state.Project, Type(), Mirror(), true));
  EXPECT_EQ(device->MemoryWrites(), (Frames{{kStringBase, 32}}));
  EXPECT_EQ(device->DeviceBytes(kStringBase, 32), Join({Ascii("zero"), Fill(0, 28)}));

  device->pdus.clear();
  UseRow(kRowUsb32);
  ASSERT_EQ(Type().StringCount, 128);
  // 32 characters fill the slot exactly, and the 40 of the next string are cut to 32. Neither
  // leaves room for a NUL.
  state.Project.StringTable[5].Text = std::string(32, 'x');
  state.Project.StringTable[6].Text = std::string(40, 'y');
  state.Project.StringTable[128].Text = "\xC3\xA9t\xC3\xA9";  // "été"
  EXPECT_TRUE(DownloadStrings(*link, state.Project, Type(), Mirror(), true));
  const Frames frames = device->MemoryWrites();
  ASSERT_EQ(frames.size(), 129u);
  // String 128 lies at 0x8C00 + 0x1000 = 0x9C00.
  EXPECT_EQ(frames.back(), (std::pair<int, int>{kStringBase + 32 * 128, 32}));
  // No NUL of its own: the next string follows at once.
  EXPECT_EQ(device->DeviceBytes(kStringBase + 32 * 5, 33), Join({Fill('x', 32), {'y'}}));
  EXPECT_EQ(device->DeviceBytes(kStringBase + 32 * 6, 32), Fill('y', 32));
  EXPECT_EQ(device->DeviceBytes(kStringBase + 32 * 128, 32), Join({{0xE9, 't', 0xE9}, Fill(0, 29)}));
}

TEST_F(MemoryImages, CsvHeadersOfTasksOneToEightInFramesCoveringTheirNul) {
  // More tasks than there are header areas. Task 9 gets a text so that a step running past task 8
  // would leave a trace.
  state.Project.TaskCount = 10;
  // With the NUL this is 32 bytes, exactly one frame. The 32 characters of task 3 make 33 bytes
  // and need a second frame for the NUL alone.
  state.Project.Tasks[1].CsvHeader = std::string(31, 'a');
  state.Project.Tasks[2].CsvHeader = "";
  state.Project.Tasks[3].CsvHeader = std::string(32, 'c');
  state.Project.Tasks[9].CsvHeader = "ninth";
  EXPECT_TRUE(DownloadCsvHeaders(*link, state.Project, Mirror(), true));
  // The area of a task starts at 0x9E00 + 512 x (task - 1), so task 3 is at 0xA200. The empty
  // header of task 2 sends no frame at all.
  EXPECT_EQ(device->MemoryWrites(), (Frames{{0x9E00, 32}, {0xA200, 32}, {0xA220, 32}}));
  // The byte after the NUL keeps its marker: the step does not clear the rest of the area.
  EXPECT_EQ(MirrorBytes(0x9E00, 33), Join({Fill('a', 31), {0x00}, {kUnset}}));
  EXPECT_EQ(MirrorBytes(0xA000, 1), Bytes{kUnset});  // the skipped task's area
  EXPECT_EQ(MirrorBytes(0xA200, 34), Join({Fill('c', 32), {0x00}, {kUnset}}));
  EXPECT_EQ(device->DeviceBytes(0xA200, 33), Join({Fill('c', 32), {0x00}}));
  EXPECT_EQ(MirrorBytes(0x9E00 + 512 * 8, 1), Bytes{kUnset});  // task 9 has no area
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "DownloadCSV Headers...", "Download Successful"}));
}

TEST_F(MemoryImages, ACsvHeaderTooLongForItsAreaIsCutBeforeTheNextTask) {
  state.Project.TaskCount = 1;
  state.Project.Tasks[1].CsvHeader = std::string(600, 'L');
  EXPECT_TRUE(DownloadCsvHeaders(*link, state.Project, Mirror(), true));
  const Frames frames = device->MemoryWrites();
  // 16 frames of 32 bytes are the whole 512-byte area.
  ASSERT_EQ(frames.size(), 16u);
  EXPECT_EQ(frames.back(), (std::pair<int, int>{0x9E00 + 480, 32}));
  // Unlike strings and text blocks, a header that is cut keeps its NUL: 511 characters and the
  // zero byte.
  EXPECT_EQ(device->DeviceBytes(0x9E00, 512), Join({Fill('L', 511), {0x00}}));
  // 0xA000 is the first byte of task 2's area.
  EXPECT_EQ(MirrorBytes(0xA000, 1), Bytes{kUnset});
}

TEST_F(MemoryImages, TextBlocksAreZeroPaddedAndCutAtTheBlockEnd) {
  ASSERT_EQ(Type().BlockCount, 32);
  state.Project.TextBlocks[0].Text = "Hello";
  state.Project.TextBlocks[1].Text = std::string(600, 'B');
  EXPECT_TRUE(DownloadTextBlocks(*link, state.Project, Type(), state.Build.Switches, Mirror(), true));
  const Frames frames = device->MemoryWrites();
  // Each of the 32 blocks is sent in full as 16 frames, empty ones included.
  ASSERT_EQ(frames.size(), 32u * 16u);
  EXPECT_EQ(frames.front(), (std::pair<int, int>{kBlockBase, 32}));
  EXPECT_EQ(frames.back(), (std::pair<int, int>{kBlockBase + 512 * 31 + 480, 32}));
  EXPECT_EQ(device->DeviceBytes(kBlockBase, 512), Join({Ascii("Hello"), Fill(0, 507)}));
  // 600 characters are cut to 512, which leaves no NUL at the end of the block.
  EXPECT_EQ(device->DeviceBytes(kBlockBase + 512, 512), Fill('B', 512));
  // An empty block is written as zeros, so old text in the device does not survive it.
  EXPECT_EQ(MirrorBytes(kBlockBase + 1024, 512), Fill(0, 512));
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Downloading Blocks...", "Download Successful"}));
}

TEST_F(MemoryImages, TheCustomerEditionKeepsTheFirstSixteenBlocks) {
  state.Build.Switches.EditionCustomerRQ = true;
  // The table is built from the switches, so it has to be made again after the switch is set and
  // before a row is chosen.
  state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, state.Build.Switches);
  UseRow(23);  // "97B2": 8 blocks
  ASSERT_EQ(Type().BlockCount, 8);
  EXPECT_TRUE(DownloadTextBlocks(*link, state.Project, Type(), state.Build.Switches, Mirror(), true));
  // The blocks 0..7 of this type all lie below block 16, so nothing is left to send and the step
  // still succeeds.
  EXPECT_EQ(device->requests, 0);
  EXPECT_EQ(MirrorBytes(kBlockBase, 1), Bytes{kUnset});

  UseRow(kRowUsb32);
  EXPECT_TRUE(DownloadTextBlocks(*link, state.Project, Type(), state.Build.Switches, Mirror(), true));
  const Frames frames = device->MemoryWrites();
  // Blocks 16..31 with 16 frames each, the first at 0xB000 + 0x2000 = 0xD000.
  ASSERT_EQ(frames.size(), 16u * 16u);
  EXPECT_EQ(frames.front(), (std::pair<int, int>{kBlockBase + 512 * 16, 32}));
  // Block 15, the last one held back, is not built in the mirror either.
  EXPECT_EQ(MirrorBytes(kBlockBase + 512 * 15, 1), Bytes{kUnset});
}

}  // namespace
}  // namespace qvr::test
