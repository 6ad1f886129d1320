#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "support/live_fixture.h"
#include "transfer/download.h"

// The download dialog's sequence against the device simulator, over Modbus TCP on 127.0.0.1 and
// over Modbus RTU on a pseudo-terminal pair: a compiled program is written, verified and run; a
// byte changed in the device is caught by the verify; a connection that drops in the middle of
// the program ends the download with every later step skipped.
namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

constexpr int kProgramBase = 512;

std::uint8_t Pattern(int k) { return static_cast<std::uint8_t>(k * 7 + 3); }

int Count(const Strings& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

class DownloadLive : public ConnectedSimulatorLive {
 protected:
  DownloadLive() : ConnectedSimulatorLive(1) {}

  void SetUp() override {
    ConnectedSimulatorLive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ui.log.clear();
  }

  // A compile that leaves a patterned image of `size` bytes.
  DownloadHooks PatternHooks(int size) {
    DownloadHooks h;
    h.compile = [size](AppState& s, Ui&) {
      auto& image = s.Compiler.ControllerImage;
      std::fill(image.begin(), image.end(), 0);
      for (int k = 0; k < size; ++k) image[static_cast<std::size_t>(k)] = Pattern(k);
      s.Compiler.CompileErrorCount = 0;
      return static_cast<std::int32_t>(size);
    };
    h.view.setProgress = [this](int v) { progress.push_back(v); };
    h.runDelaySeconds = 0.1;
    return h;
  }

  std::vector<int> progress;
};

TEST_P(DownloadLive, WritesVerifiesAndRunsACompiledProgramWithItsVariables) {
  // Rung 1 writes a register to a slave; rung 2 jumps back to it.
  ProgramSlot& main = state.Project.Programs[0];
  main.RungCount = 2;
  Rung& write = main.Rungs[1];
  write.Label = "TOP";
  write.Funzione = ClassWriteSingle;
  write.Params[0] = {5, 0, 0, 0};
  write.Params[1] = {0x20, 0x01, 0, 0};
  write.Valid = true;
  Rung& jump = main.Rungs[2];
  jump.Funzione = ClassLocal;
  jump.TipoFunz = OpGoto;
  jump.EncodedLength = 6;
  jump.ArgTexts[4] = "TOP";
  jump.Valid = true;

  state.Project.VariableCount = 2;
  state.Project.Variables[0] = {.Location = 300, .Format = 1, .OutputFormat = "%+5.0f", .Label = "Flow"};
  state.Project.Variables[1] = {.Location = 2, .Format = 14, .OutputFormat = "", .Label = "Alarm", .AltLocation = 3,
                                .TriggerReg = 40, .Mask = -1};
  state.Project.StringTable[2].Text = "Pump on";

  DownloadChoices all;
  all.verify = all.clearRegisters = all.runAfter = true;
  DownloadHooks hooks;
  hooks.view.setProgress = [this](int v) { progress.push_back(v); };
  hooks.runDelaySeconds = 0.1;
  ASSERT_EQ(RunDownloadSequence(*link, state, all, hooks), DownloadStep::Done) << ::testing::PrintToString(ui.log);

  const std::int32_t size = state.Compiler.CompiledSize;
  ASSERT_GT(size, 4);
  const auto& image = state.Compiler.ControllerImage;
  EXPECT_EQ(sim->ReadMemory(kProgramBase, 32), Bytes(image.begin(), image.begin() + 32));
  EXPECT_EQ(sim->ReadMemory(kProgramBase, 4), (Bytes{2, 0, 0, 0}));  // two records, no tasks
  EXPECT_EQ(Count(ui.log, "Verified ! -> OK"), 1);
  EXPECT_EQ(sim->RunState(), 255);

  // The variables as worked out from the record layout, and a string.
  EXPECT_EQ(sim->ReadMemory(0x1DFF, 1), Bytes{1});
  EXPECT_EQ(sim->ReadMemory(0x1E00, 26), (Bytes{0x2C, 0x01, 0x01, '%', '+', '5', '.', '0', 'f', 0, 'F', 'l', 'o', 'w',
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sim->ReadMemory(0x1E20, 9), (Bytes{0x40, 0x8C, 0x0E, 0x60, 0x8C, 0x28, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(sim->ReadMemory(0x8C40, 8), (Bytes{'P', 'u', 'm', 'p', ' ', 'o', 'n', 0}));
  EXPECT_EQ(progress.back(), 101);
}

TEST_P(DownloadLive, VerifyCatchesAByteChangedInTheDevice) {
  DownloadChoices only;
  only.variables = false;
  DownloadHooks hooks = PatternHooks(200);
  hooks.framePauseSeconds = 0.01;
  ASSERT_EQ(RunDownloadSequence(*link, state, only, hooks), DownloadStep::Done);
  EXPECT_EQ(sim->ReadMemory(kProgramBase + 48, 1), Bytes{Pattern(48)});
  EXPECT_TRUE(VerifyProgram(*link, state.CurrentDeviceType(), state.Compiler.ControllerImage, 200));

  ASSERT_EQ(sim->Command("mem write 0x0230 FF"), "ok");  // image offset 48
  ui.log.clear();
  EXPECT_FALSE(VerifyProgram(*link, state.CurrentDeviceType(), state.Compiler.ControllerImage, 200));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Uploading ...", "Upload Successful", "-- start --", "Verifying ...",
                             "The Program has changed !", "First difference at offset 48 (address 560)"}));
  EXPECT_EQ(state.Compiler.ControllerImage[48], Pattern(48));
}

TEST_P(DownloadLive, ADroppedConnectionEndsTheDownloadAndSkipsTheLaterSteps) {
  state.Project.VariableCount = 1;
  DownloadChoices all;
  all.verify = all.clearRegisters = all.runAfter = true;
  DownloadHooks hooks = PatternHooks(200);  // seven frames
  // The connection goes with the fourth frame: after the bar's start and three frames.
  hooks.view.setProgress = [this](int v) {
    progress.push_back(v);
    if (progress.size() == 4) sim->SetFault(SimFault::Drop, 1);
  };
  sim->SetHolding(35, 0x1234);

  EXPECT_EQ(RunDownloadSequence(*link, state, all, hooks), DownloadStep::Application);
  EXPECT_EQ(Count(ui.log, "Download Failed"), 1);
  EXPECT_EQ(ui.log.back(), "Download Failed");
  EXPECT_EQ(Count(ui.log, "Downloading Variables..."), 0);
  EXPECT_EQ(progress.size(), 4u);

  // Three frames arrived; the fourth was the last request the device saw.
  std::vector<std::uint8_t> written(96);
  for (int k = 0; k < 96; ++k) written[static_cast<std::size_t>(k)] = Pattern(k);
  EXPECT_EQ(sim->ReadMemory(kProgramBase, 96), written);
  EXPECT_EQ(sim->ReadMemory(kProgramBase + 96, 32), Bytes(32, 0));
  const Bytes last = sim->LastRequest();
  ASSERT_GE(last.size(), 7u);
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 7), (Bytes{1, 20, 4, 0, 0x02, 0x60, 32}));
  EXPECT_EQ(sim->ReadMemory(0x1DFF, 1), Bytes{0});
  EXPECT_EQ(sim->Holding(35), 0x1234);
  EXPECT_EQ(sim->RunState(), 252);
}

INSTANTIATE_TEST_SUITE_P(Links, DownloadLive, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
