#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "debug/plc_commands.h"
#include "transfer/download.h"
#include "transfer_fixture.h"

// Program download, read-back and verify, the controller commands and the download sequence,
// against a controller in memory.
namespace qvr::test {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
constexpr int kProgramBase = 512;

// Image byte k: a pattern that differs from its neighbours and from zero.
std::uint8_t Pattern(int k) { return static_cast<std::uint8_t>(k * 7 + 3); }

// Supplies the image, the hooks and the counters. The hooks capture this fixture, so they must not
// be used after the test that made them.
class Download : public TransferFixture {
 protected:
  void FillImage(int size) {
    auto& image = state.Compiler.ControllerImage;
    // The whole image is cleared first, so bytes past `size` are zero. Tests rely on this for the
    // padding of the last frame: with 70 bytes, bytes 70 to 95 of the third frame must be 0.
    std::fill(image.begin(), image.end(), 0);
    for (int k = 0; k < size; ++k) image[static_cast<std::size_t>(k)] = Pattern(k);
  }

  // A compile that leaves a patterned image of `size` bytes (0: a failed compile).
  DownloadHooks Hooks(int size, std::int16_t errors = 0) {
    DownloadHooks h;
    // The size is only returned, not stored in `CompiledSize`, so a test that finds it there has
    // shown that the sequence recorded it. The error count is separate: a compile can return 40
    // bytes and still count as failed.
    h.compile = [this, size, errors](AppState& s, Ui& u) {
      ++compiles;
      u.LogWrite("compiled");
      FillImage(size);
      s.Compiler.CompileErrorCount = errors;
      return static_cast<std::int32_t>(size);
    };
    h.view.setProgress = [this](int v) { progress.push_back(v); };
    h.refreshRegisters = [this] { ++refreshes; };
    return h;
  }

  // Does no bounds check: `offset + count` must stay inside the controller image.
  Bytes ImageBytes(int offset, int count) const {
    const auto& image = state.Compiler.ControllerImage;
    return Bytes(image.begin() + offset, image.begin() + offset + count);
  }

  // Requests other than memory writes, in order.
  std::vector<Bytes> Commands() const {
    std::vector<Bytes> out;
    for (const Bytes& p : device->pdus) {
      // Byte 0 of a request is the node address and byte 1 the function code. Program read-backs
      // use the same function code as memory writes, so they are left out too, and the command
      // lists stay the same with verify on.
      if (p[1] != FnMemoryAccess) out.push_back(p);
    }
    return out;
  }

  // These add up over a whole test; one that loops over cases has to set them back itself.
  int compiles = 0;
  int refreshes = 0;
  std::vector<int> progress;
};

TEST(ProgramFrames, CarryTheImageInThirtyTwoByteFramesInsideTheProgramArea) {
  DeviceType type;
  type.ProgramBase = 512;
  type.ProgramMaxSize = 5634;
  DeviceType customer = type;
  customer.ProgramMaxSize = 7664;
  struct Case {
    const DeviceType* type;
    std::int32_t size;
    std::size_t frames;
    ProgramFrame last;
  };
  // The frame count is size / 32 + 1 in whole numbers, limited by the program area: 100 gives 3 +
  // 1 = 4 frames, the last at 96. Only a last frame that meets the end of the area is shortened:
  // 5634 - 5632 leaves 2 bytes, and 7664 - 7648 leaves 16.
  const std::vector<Case> cases = {
      {&type, 0, 1, {0, 32}},
      {&type, 31, 1, {0, 32}},
      {&type, 32, 2, {32, 32}},  // a multiple of 32 gets the frame after the image
      {&type, 100, 4, {96, 32}},
      {&type, 5600, 176, {5600, 32}},
      {&type, 5631, 176, {5600, 32}},
      // The frame after the image would reach 30 bytes past the program area.
      {&type, 5632, 177, {5632, 2}},
      {&type, 5634, 177, {5632, 2}},
      {&customer, 7664, 240, {7648, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto frames = ProgramFrames(c.size, *c.type);
    ASSERT_EQ(frames.size(), c.frames);
    EXPECT_EQ(frames.back(), c.last);
    // The frames before the last must be whole and follow each other without a gap, so only the
    // last one may be short.
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
      EXPECT_EQ(frames[i], (ProgramFrame{32 * static_cast<int>(i), 32}));
    }
  }
  // A negative size gives no frame at all, while size 0 still gives one.
  EXPECT_TRUE(ProgramFrames(-1, type).empty());
}

// Seventy bytes make 70 / 32 + 1 = 3 frames, at offsets 0, 32 and 64.
TEST_F(Download, SendsEachFrameAfterItsPauseAndMovesTheBar) {
  FillImage(70);
  TransferView view;
  view.setProgress = [this](int v) { progress.push_back(v); };
  const auto start = ui.now;
  EXPECT_TRUE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 70, view));

  ASSERT_EQ(device->pdus.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Node 1, function 20, sub-function 4, a three-byte address with the high byte first, then the
    // length. The address includes the program base: frame 1 goes to 0x000220, which is 512 + 32.
    Bytes frame = {1, 20, 4, 0, 0x02, static_cast<std::uint8_t>(0x20 * i), 32};
    for (int k = 32 * i; k < 32 * i + 32; ++k) frame.push_back(k < 70 ? Pattern(k) : 0);
    EXPECT_EQ(device->pdus[static_cast<std::size_t>(i)], frame);
  }
  EXPECT_EQ(device->DeviceBytes(kProgramBase, 96), ImageBytes(0, 96));
  EXPECT_EQ(ui.now - start, 300ms);  // 0.1 s before each of the three frames
  // The bar starts at 1 and then shows 1 + 100 * sent / frames in whole numbers: 1 + 33, 1 + 66, 1
  // + 100.
  EXPECT_EQ(progress, (std::vector<int>{1, 34, 67, 101}));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Downloading ...", "Download Successful"}));
}

TEST_F(Download, TheFramePauseIsTheCallersAndCoversTheLinksGap) {
  FillImage(40);
  link->SetTcpPreSendDelay(30ms);
  auto start = ui.now;
  EXPECT_TRUE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 40, {}, 0.05));
  EXPECT_EQ(ui.now - start, 100ms);  // two frames, the link's 30 ms inside each 50 ms pause
  // The caller's pause must leave the link's own delay as it was set, since that delay belongs to
  // the link and not to one download.
  EXPECT_EQ(link->TcpPreSendDelay(), std::chrono::duration_cast<SteadyClock::duration>(30ms));

  link->SetTcpPreSendDelay(80ms);
  start = ui.now;
  EXPECT_TRUE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 40, {}, 0.05));
  EXPECT_EQ(ui.now - start, 160ms);  // 50 ms pause and the 30 ms the link still needs, twice
}

TEST_F(Download, ATimeOutOnFrameFiveLeavesFramesZeroToFourWritten) {
  FillImage(300);  // ten frames
  // Requests are numbered from 1, so the sixth is frame 5. The total of 6 checked below shows that
  // the unanswered frame is not sent again and that nothing follows it.
  device->silent = {6};
  TransferView view;
  view.setProgress = [this](int v) { progress.push_back(v); };
  EXPECT_FALSE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 300, view));

  EXPECT_EQ(device->requests, 6);
  EXPECT_EQ(device->DeviceBytes(kProgramBase, 160), ImageBytes(0, 160));
  EXPECT_EQ(device->DeviceBytes(kProgramBase + 160, 32), Bytes(32, 0));
  // Five of ten frames were acknowledged: 1 + 100 * 5 / 10 = 51.
  EXPECT_EQ(progress.back(), 51);  // where frame 4 left it
  EXPECT_EQ(ui.log.back(), "Download Failed");
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Error"), 0);  // the exchange's own lines only
}

TEST_F(Download, RefusesAProgramBaseBelow512OrASizeBeyondTheArea) {
  state.Device.DeviceTypes[kRowUsb32].ProgramBase = 256;
  EXPECT_FALSE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 40));
  // The base is put back first, so that the second refusal can come only from the size.
  state.Device.DeviceTypes[kRowUsb32].ProgramBase = 512;
  EXPECT_FALSE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 5635));
  // Both refusals come before any request is sent, although the start lines are already in the
  // log.
  EXPECT_EQ(device->requests, 0);
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Downloading ...", "Download Failed", "-- start --", "Downloading ...",
                             "Download Failed"}));
}

TEST_F(Download, UploadReadsBackTheDownloadedFramesFromTheFirstProgramByte) {
  // All 64 bytes of the two frames are set, not just the 40 asked for, because the read-back
  // stores whole frames.
  for (int k = 0; k < 64; ++k) device->slave.Memory()[static_cast<std::size_t>(kProgramBase + k)] = Pattern(k + 1);
  EXPECT_TRUE(UploadProgram(*link, Type(), state.Compiler.ControllerImage, 40));
  // Reads count from the first program byte, so the first asks for offset 0, whereas a download
  // writes that same byte at address 512.
  EXPECT_EQ(device->pdus, (std::vector<Bytes>{{1, 20, 1, 0, 0, 0, 32}, {1, 20, 1, 0, 0, 32, 32}}));
  EXPECT_EQ(ImageBytes(0, 64), device->DeviceBytes(kProgramBase, 64));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Uploading ...", "Upload Successful"}));
}

TEST_F(Download, VerifyOfAnUnchangedProgramIsOkAndLeavesTheCompiledImage) {
  FillImage(100);
  ASSERT_TRUE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 100, {}, 0));
  const auto compiled = state.Compiler.ControllerImage;
  // Bytes past the downloaded frames are not compared.
  device->slave.Memory()[kProgramBase + 128] = 0x55;
  ui.log.clear();
  EXPECT_TRUE(VerifyProgram(*link, Type(), state.Compiler.ControllerImage, 100));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Uploading ...", "Upload Successful", "-- start --", "Verifying ...",
                             "Verified ! -> OK"}));
  // One hundred bytes make four frames: four writes by the download and four reads by the verify.
  // The frames cover 128 bytes, so the byte altered at offset 128 is the first one outside the
  // comparison.
  EXPECT_EQ(device->requests, 4 + 4);
  // An upload overwrites the image it is given, so this checks that a verify does not leave the
  // bytes it read in place of the compiled ones.
  EXPECT_EQ(state.Compiler.ControllerImage, compiled);
}

TEST_F(Download, VerifyNamesTheFirstChangedByte) {
  struct Case {
    int offset;
    const char* line;
  };
  // Offset 101 lies past the image but inside its last frame, which was downloaded too.
  const std::vector<Case> cases = {{0, "First difference at offset 0 (address 512)"},
                                   {45, "First difference at offset 45 (address 557)"},
                                   {101, "First difference at offset 101 (address 613)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    FillImage(100);
    // Downloading again in each round rewrites all 128 bytes and so undoes the changes made to
    // device memory in the round before.
    ASSERT_TRUE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 100, {}, 0));
    const auto compiled = state.Compiler.ControllerImage;
    // Flipping a bit changes the byte whatever it held. The address in the message is the base
    // plus the offset: 512 + 45 = 557.
    device->slave.Memory()[static_cast<std::size_t>(kProgramBase + c.offset)] ^= 0x40;
    device->slave.Memory()[kProgramBase + 110] ^= 0x40;  // a later difference is not named
    ui.log.clear();
    EXPECT_FALSE(VerifyProgram(*link, Type(), state.Compiler.ControllerImage, 100));
    EXPECT_EQ(LogFrom("Verifying ..."), (Strings{"Verifying ...", "The Program has changed !", c.line}));
    EXPECT_EQ(state.Compiler.ControllerImage, compiled);
  }
}

TEST_F(Download, AFailedReadBackIsAFailedVerify) {
  FillImage(100);
  ASSERT_TRUE(DownloadProgram(*link, Type(), state.Compiler.ControllerImage, 100, {}, 0));
  const auto compiled = state.Compiler.ControllerImage;
  // The download has already used four request numbers. Counting from zero again makes number 2
  // the second read of the verify.
  device->requests = 0;
  device->silent = {2};
  ui.log.clear();
  EXPECT_FALSE(VerifyProgram(*link, Type(), state.Compiler.ControllerImage, 100));
  EXPECT_EQ(device->requests, 2);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Verified ! -> OK"), 0);
  // The verify still opens its own log section after the failed upload, then reports a failure and
  // not a changed program, since there was nothing complete to compare.
  EXPECT_EQ(LogFrom("Upload Failed"), (Strings{"Upload Failed", "-- start --", "Verifying ...", "Verify Failed"}));
  EXPECT_EQ(state.Compiler.ControllerImage, compiled);
}

TEST_F(Download, PlcCommandWritesHoldingRegisterZeroAndKeepsTheRunState) {
  ui.stateRefreshes = 0;
  EXPECT_TRUE(SendPlcCommand(*link, CmdStop));
  // Function 6 writes one register: register 0, value 252.
  EXPECT_EQ(device->pdus.back(), (Bytes{1, 6, 0, 0, 0, 252}));
  EXPECT_EQ(state.Link.Connection.RunState, CmdStop);
  EXPECT_EQ(ui.stateRefreshes, 1);

  device->silent = {2};
  EXPECT_FALSE(SendPlcCommand(*link, CmdRun));
  EXPECT_EQ(device->pdus.back(), (Bytes{1, 6, 0, 0, 0, 255}));
  // An unanswered run command must not change the remembered state, which stays at the last
  // command the controller acknowledged. The display is refreshed all the same, so the counter
  // goes to 2.
  EXPECT_EQ(state.Link.Connection.RunState, CmdStop);
  EXPECT_EQ(ui.stateRefreshes, 2);
  EXPECT_EQ(Strings(ui.log.end() - 2, ui.log.end()), (Strings{"-- start --", "Error"}));
}

TEST_F(Download, WithOnlyApplicationTheControllerIsStoppedCompiledAndWritten) {
  DownloadChoices only;
  only.variables = false;
  // This type takes no text tables, so the strings, CSV headers and text blocks add no requests or
  // log lines here.
  UseRow(kRowZlv9000);
  EXPECT_EQ(RunDownloadSequence(*link, state, only, Hooks(40)), DownloadStep::Done);
  // Two commands go out before the compile and the write: 100 halts, 252 stops. Neither logs
  // anything when it succeeds, so the log below begins with the compile.
  EXPECT_EQ(Commands(), (std::vector<Bytes>{{1, 6, 0, 0, 0, 100}, {1, 6, 0, 0, 0, 252}}));
  EXPECT_EQ(device->MemoryWrites(), (std::vector<std::pair<int, int>>{{512, 32}, {544, 32}}));
  EXPECT_EQ(state.Compiler.CompiledSize, 40);
  EXPECT_EQ(ui.log, (Strings{"compiled", "-- start --", "Downloading ...", "Download Successful"}));
  EXPECT_EQ(device->slave.RunState(), 252);
  EXPECT_EQ(progress.back(), 101);
}

TEST_F(Download, EachFailureEndsTheSequenceBeforeEveryLaterStep) {
  struct Case {
    const char* name;
    int size;
    std::int16_t errors;
    int silentRequest;  // 0: none
    DownloadStep expected;
    int compiles;
    std::vector<std::pair<int, int>> writes;
  };
  // Requests 1 and 2 are the halt and the stop, 3 and 4 the two frames of a 40-byte program, 5 the
  // variable count at 0x1DFF. A request left unanswered is still recorded, which is why the
  // failing write appears in the expected list.
  const std::vector<Case> cases = {
      {"stop refused", 40, 0, 2, DownloadStep::Stop, 0, {}},
      {"nothing compiled", 0, 0, 0, DownloadStep::Compile, 1, {}},
      {"compile errors", 40, 1, 0, DownloadStep::Compile, 1, {}},
      {"second program frame", 40, 0, 4, DownloadStep::Application, 1, {{512, 32}, {544, 32}}},
      {"variable count", 40, 0, 5, DownloadStep::Variables, 1, {{512, 32}, {544, 32}, {0x1DFF, 1}}},
  };
  DownloadChoices all;
  all.verify = all.clearRegisters = all.runAfter = true;
  UseRow(kRowZlv9000);
  state.Project.VariableCount = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The silent request is counted from the start of each case, so the counter and the recorded
    // requests must be cleared every round.
    device->requests = 0;
    device->pdus.clear();
    device->silent = {};
    if (c.silentRequest) device->silent = {c.silentRequest};
    compiles = refreshes = 0;
    EXPECT_EQ(RunDownloadSequence(*link, state, all, Hooks(c.size, c.errors)), c.expected);
    EXPECT_EQ(compiles, c.compiles);
    EXPECT_EQ(device->MemoryWrites(), c.writes);
    EXPECT_EQ(Commands().size(), 2u);  // halt and stop; no clearing, no run
    EXPECT_EQ(refreshes, 0);
    EXPECT_NE(device->slave.RunState(), 255);
  }
}

TEST_F(Download, AChangedProgramIsNeitherClearedForNorRun) {
  DownloadChoices all;
  all.verify = all.clearRegisters = all.runAfter = true;
  UseRow(kRowZlv9000);
  state.Project.VariableCount = 0;
  // The program's third byte is changed in the device once the download is done.
  device->beforeReply = [this](int, const Bytes& pdu) {
    // Byte 5 is the low byte of the read offset, so this matches the first of the two reads (0 and
    // 32) and the bit is flipped once, before the reply is made up. A program of more than 256
    // bytes would match again at offset 256.
    if (pdu[1] == FnMemoryAccess && pdu[2] == MemReadProgram && pdu[5] == 0) device->slave.Memory()[514] ^= 1;
  };
  EXPECT_EQ(RunDownloadSequence(*link, state, all, Hooks(40)), DownloadStep::Verify);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "The Program has changed !"), 1);
  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(device->slave.RunState(), 252);
}

// A compile clicked during a frame pause rewrites the image: the frames still to go and the
// verify keep to the program this sequence compiled.
TEST_F(Download, ACompileDuringTheDownloadChangesNoFrameStillToGo) {
  DownloadChoices withVerify;
  withVerify.variables = false;
  withVerify.verify = true;
  UseRow(kRowZlv9000);
  int pauses = 0;
  ui.onWait = [this, &pauses] {
    // Acts on the second wait only, when part of the program has already gone out.
    if (++pauses != 2) return;
    auto& image = state.Compiler.ControllerImage;
    std::fill(image.begin(), image.begin() + 200, std::uint8_t{0x99});
    // The size changes along with the image: a sequence that read either one again would send or
    // verify 200 bytes of 0x99 in place of its own 70.
    state.Compiler.CompiledSize = 200;
  };
  EXPECT_EQ(RunDownloadSequence(*link, state, withVerify, Hooks(70)), DownloadStep::Done);
  Bytes expected;
  for (int k = 0; k < 96; ++k) expected.push_back(k < 70 ? Pattern(k) : 0);
  EXPECT_EQ(device->DeviceBytes(kProgramBase, 96), expected);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Verified ! -> OK"), 1);
  // At the end the image and the size are again those of the sequence's own compile.
  EXPECT_EQ(ImageBytes(0, 96), expected);
  EXPECT_EQ(state.Compiler.CompiledSize, 70);
}

TEST_F(Download, EveryStepTickedEndsInARunningController) {
  DownloadChoices all;
  all.verify = all.clearRegisters = all.runAfter = true;
  UseRow(kRowZlv9000);
  state.Project.VariableCount = 1;
  DownloadHooks hooks = Hooks(40);
  SteadyClock::time_point clearedAt{};
  // Replaces the counting hook to note the time as well. It captures locals by reference, so it is
  // valid only within this test.
  hooks.refreshRegisters = [&] {
    ++refreshes;
    clearedAt = ui.now;
  };
  // Registers 26 to 41 are the sixteen to be cleared. Register 42 gets a value of its own to show
  // that clearing stops in time.
  for (int r = 26; r < 42; ++r) device->slave.SetHolding(r, 0x1111);
  device->slave.SetHolding(42, 0x4242);

  EXPECT_EQ(RunDownloadSequence(*link, state, all, hooks), DownloadStep::Done);
  // Function 16 from register 26, 16 registers, 32 data bytes, all zero. In the command list it
  // must stand after the stop and before the run.
  Bytes clear = {1, 16, 0, 26, 0, 16, 32};
  clear.resize(clear.size() + 32, 0);
  EXPECT_EQ(Commands(), (std::vector<Bytes>{{1, 6, 0, 0, 0, 100}, {1, 6, 0, 0, 0, 252}, clear, {1, 6, 0, 0, 0, 255}}));
  for (int r = 26; r < 42; ++r) EXPECT_EQ(device->slave.Holding(r), 0) << r;
  EXPECT_EQ(device->slave.Holding(42), 0x4242);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(ui.now - clearedAt, 1s);  // the wait before the run command
  EXPECT_EQ(state.Link.Connection.RunState, CmdRun);
  EXPECT_EQ(device->slave.RunState(), 255);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Verified ! -> OK"), 1);
  // A non-USB model takes no strings, CSV headers or text blocks.
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Downloading Strings..."), 0);
}

TEST_F(Download, TheUsbModelsAlsoTakeStringsCsvHeadersAndTextBlocks) {
  struct Case {
    int row;
    bool tables;
  };
  const std::vector<Case> cases = {{kRowUsb32, true}, {kRowUsb16, true}, {kRowZlv9011Usb, true},
                                   {kRowZlv9000, false}, {kRowQvr500, false}};
  DownloadChoices choices;
  // Without the variables step, the second "Download Successful" is that of the strings, so the
  // expected lines hold only the program and the text tables.
  choices.variables = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    UseRow(c.row);
    ui.log.clear();
    EXPECT_EQ(TakesTextTables(Type()), c.tables);
    EXPECT_EQ(RunDownloadSequence(*link, state, choices, Hooks(10)), DownloadStep::Done);
    const Strings expected = c.tables ? Strings{"Download Successful", "-- start --", "Downloading Strings...",
                                                "Download Successful", "-- start --", "DownloadCSV Headers...",
                                                "Download Successful", "-- start --", "Downloading Blocks...",
                                                "Download Successful"}
                                      : Strings{"Download Successful"};
    EXPECT_EQ(LogFrom("Download Successful"), expected);
  }
}

TEST_F(Download, AFailedStringFrameSkipsTheCsvHeadersAndTextBlocks) {
  UseRow(kRowUsb32);
  state.Project.VariableCount = 1;
  // Halt, stop, one program frame, count and one variable; the second string is not answered.
  device->silent = {2 + 1 + 2 + 2};
  // The default choices include the variables, which accounts for the count and variable requests
  // in the number above.
  EXPECT_EQ(RunDownloadSequence(*link, state, {}, Hooks(10)), DownloadStep::Strings);
  EXPECT_EQ(ui.log.back(), "Download Failed");
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "DownloadCSV Headers..."), 0);
}

TEST(DownloadBoxes, FollowTheSelectedDeviceType) {
  AppState state;
  state.Texts.ModelNames = Block600Names();
  state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
  struct Case {
    int row;
    DownloadBoxes boxes;
  };
  // The first two flags are false only for the QVR500 and 9550AI rows, the last two true only for
  // the two USB rows.
  const std::vector<Case> cases = {
      {kRowUsb32, {true, true, true, true}},
      {kRowZlv9000, {true, true, false, false}},
      {kRowQvr500, {false, false, false, false}},
      {kRow9550AI, {false, false, false, false}},
      // USB without strings of its own: the box still gates its CSV headers.
      {kRowZlv9011Usb, {true, true, true, true}},
      // Strings and text blocks, but no USB: nothing of them is sent, so there is no box.
      {kRowZlv8130, {true, true, false, false}},
      {kRowParvo, {true, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    SetStartUpDeviceType(state, static_cast<std::uint8_t>(c.row));
    EXPECT_EQ(InitialDownloadBoxes(state), c.boxes);
  }
}

// A brand may show several models by one text (block 700 shows most as "---"); the download
// follows the row's own capabilities, not the text it shares with a USB or display model.
TEST(DownloadBoxes, FollowTheRowNotItsShownName) {
  AppState state;
  state.Texts.ModelNames = Block600Names();
  // The names must be changed before the device table is built, because the table is made from
  // them.
  for (ModelId id : {ModelId::Model9011, ModelId::Model9011USB, ModelId::Model9550}) state.Texts.ModelNames[id] = "---";
  state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, BuildSwitches{});
  SetStartUpDeviceType(state, 6);  // "9044", a ZLV9011 without USB or display
  EXPECT_EQ(InitialDownloadBoxes(state), (DownloadBoxes{true, true, false, false}));
  EXPECT_FALSE(TakesTextTables(state.CurrentDeviceType()));
  SetStartUpDeviceType(state, static_cast<std::uint8_t>(kRowZlv9011Usb));
  // Both rows now carry the text "---" yet give opposite answers, which a lookup by name could not
  // do.
  EXPECT_TRUE(TakesTextTables(state.CurrentDeviceType()));
}

}  // namespace
}  // namespace qvr::test
