// The 7010 dialog over a simulated 7010 module at node 247 on TCP 127.0.0.1.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "config/module7010_dialog.h"
#include "link/link_connection.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/live_ui.h"
#include "support/simulator.h"

namespace qvr::test {
namespace {

class Module7010Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = Simulator::StartTcp({"--nodes", "io7010"});
    ASSERT_TRUE(sim);
    state.Device.DeviceTypes = BuildDeviceTable(Block600Names(), BuildSwitches{});
    state.Link.Connection.DeviceIndex = kFallbackDeviceIndex;
    state.Link.Connection.NodeAddress = 10;
    state.Link.Connection.TimeoutMs = 1000;
    sim->PointAt(state.Link.Connection);
    state.Link.ExpectReply = true;
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui);
    link->SetTcpPreSendDelay({});
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
    sim->SelectNode(247);
    dialog = new ConfZLV7010(*link);
  }
  void TearDown() override {
    delete dialog.data();
    if (link) DisconnectLink(*link);
  }

  std::unique_ptr<Simulator> sim;
  AppState state;
  LiveUi ui;
  std::unique_ptr<ModbusLink> link;
  QPointer<ConfZLV7010> dialog;
};

TEST_F(Module7010Dialog, SubModelFillsTheTypesAndTheRawReadShowsSignedValues) {
  EXPECT_EQ(dialog->windowTitle(), "Collaudo ZLV7010");
  EXPECT_EQ(dialog->device_ty()->currentIndex(), -1);
  EXPECT_TRUE(dialog->input_ty()->isHidden());
  dialog->device_ty()->setCurrentIndex(1);
  dialog->device_ty_Click();
  EXPECT_EQ(dialog->input_ty()->currentText(), "Tipo 7 - 10 Volt");
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(dialog->txt_Input_Type(ch)->text(), "7");

  const std::uint16_t scripted[] = {0xFFFF, 100, 0x8000, 0x7FFF};
  for (int ch = 0; ch < 4; ++ch) sim->SetInput(ch, scripted[ch]);
  dialog->Command(3)->click();
  EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{0xF7, 0x04, 0x07, 0x07, 0x07, 0x07}));
  const char* shown[] = {"-1", "100", "-32768", "32767"};
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(dialog->txt_Input(ch)->text(), shown[ch]);

  // A failed read leaves the boxes as they were.
  sim->SetFault(SimFault::NoReply, 1);
  sim->SetInput(0, 5);
  dialog->Command(3)->click();
  EXPECT_EQ(dialog->txt_Input(0)->text(), "-1");
}

TEST_F(Module7010Dialog, RefusedEntriesSendNothing) {
  dialog->txt_Input_offset(0)->setText("-129");
  dialog->WriteOffset(0)->click();
  dialog->Text(2)->setText("0");
  dialog->Command(1)->click();
  dialog->txt_Input_K(0)->setText("x");
  dialog->WriteK(0)->click();
  EXPECT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(sim->RequestCount(), 0);
  dialog->Text(1)->setText("1000");
  dialog->Text(2)->setText("995");
  dialog->Command(1)->click();
  EXPECT_EQ(dialog->Text(3)->text(), "1.0050");
}

// "->" clicked while a read of "Start" waits for its reply: it runs between two reads and the
// loop goes on after it.
TEST_F(Module7010Dialog, AClickDuringTheLoopRunsBetweenTwoReads) {
  dialog->txt_Input_offset(3)->setText("-1");
  int waits = 0;
  long requestsAtClick = 0;
  ui.onWait = [&] {
    ++waits;
    if (waits >= 3 && requestsAtClick == 0 && link->IsBusy()) {
      requestsAtClick = sim->RequestCount();
      dialog->WriteOffset(3)->click();
    }
    if (requestsAtClick > 0 && sim->ReadMemory(3, 1) == std::vector<std::uint8_t>{0xFF} &&
        sim->RequestCount() >= requestsAtClick + 3) {
      dialog->Command(5)->click();  // "Stop"
    }
    if (waits > 400) link->StopFlag() = true;  // a test that went wrong still ends
  };
  dialog->Command(4)->click();  // returns once the loop has ended
  ui.onWait = nullptr;
  ASSERT_GT(requestsAtClick, 0);
  EXPECT_EQ(sim->ReadMemory(3, 1), std::vector<std::uint8_t>{0xFF});
  EXPECT_LE(waits, 400);
  EXPECT_FALSE(dialog->LoopRunning());
}

TEST_F(Module7010Dialog, ClosingDuringTheLoopIsSafe) {
  int passes = 0;
  ui.onWait = [&] {
    // Close from inside the loop's wait, as a user's click would.
    if (++passes == 5 && dialog) delete dialog.data();
  };
  dialog->Command(4)->click();  // returns once the loop has ended
  EXPECT_FALSE(dialog);
  ui.onWait = nullptr;
  EXPECT_GT(sim->RequestCount(), 0);
}

}  // namespace
}  // namespace qvr::test
