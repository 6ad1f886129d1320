// A serial device that answers a request only after the reply time-out, and hears nothing while
// it is busy with that answer, as a half-duplex RS-485 device does. The request the program
// makes next, at once, through its windows must reach the device, and the late answer must not
// pass for its own. The factory program against the device simulator on a pseudo-terminal
// pair: time-out 2 s, the late answer at 2.6 s. The margins on both sides of the answer (the
// program's time-out before it, the end of the program's wait for the line to fall quiet after
// it) are wide enough for a loaded machine.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "config/config_window.h"
#include "config/module3011_window.h"
#include "project/project_lifecycle.h"
#include "support/factory_program.h"
#include "support/simulator.h"
#include "transfer/download_dialog.h"

namespace qvr::test {
namespace {

constexpr int kLateAnswerMs = 2600;

class LateSerialReply : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    QGuiApplication::setQuitOnLastWindowClosed(false);
  }

  void TearDown() override {
    if (program) {
      state.StopFlag = true;
      Click("disconnect");
    }
    answer.stop();
  }

  // The program connected by its toolbar key to the simulator started with `simArgs`, whose
  // link device is a controller of type 9AB2 at node 10. Its message boxes are answered OK.
  void Start(std::vector<std::string> simArgs) {
    sim = Simulator::StartRtu(std::move(simArgs));
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(dir.isValid());
    program = StartFactoryProgram(state, dir.path().toStdString());
    state.Link.SerialTimeoutSec = 2;
    ConnectionRecord& c = state.Link.Connection;
    sim->PointAt(c);
    c.NodeAddress = 10;
    c.TimeoutMs = 2000;
    for (std::size_t row = 0; row < state.Device.DeviceTypes.size(); ++row) {
      if (state.Device.DeviceTypes[row].Code == "9AB2") SetStartUpDeviceType(state, static_cast<int>(row));
    }
    QObject::connect(&answer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    });
    answer.start(5);
    Click("connect");
    ASSERT_TRUE(state.Link.Connection.Connected);
  }

  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }

  int LogLineCount() const { return program->frame().LogForm()->LineCount(); }
  std::string LogText() const {
    std::string text;
    const auto* log = program->frame().LogForm();
    for (int i = 0; i < log->LineCount(); ++i) text += log->Line(i).toStdString() + "\n";
    return text;
  }
  // How many of the log's lines from line `from` on read `text`.
  int LogLines(int from, const QString& text) const {
    int n = 0;
    const auto* log = program->frame().LogForm();
    for (int i = from; i < log->LineCount(); ++i) n += log->Line(i).trimmed() == text ? 1 : 0;
    return n;
  }

  QTemporaryDir dir;
  std::unique_ptr<Simulator> sim;
  AppState state;
  std::unique_ptr<Application> program;  // goes before the state it works on
  std::vector<std::string> boxes;        // what the message boxes said
  QTimer answer;
};

// The download halts a running controller, then stops it. The halt is answered late: the stop
// must still reach the controller, and only then does the program go into its memory.
TEST_F(LateSerialReply, DownloadStopsAControllerThatAnswersItsHaltLate) {
  Start({"--node", "10"});
  ASSERT_TRUE(program->projectLifecycle().NewProject());
  Click("rung_add_after");
  Click("rung_add_after");
  state.Editor.ProjectModified = false;
  ASSERT_TRUE(state.Link.Connection.DebugMode);
  Click("run");
  ASSERT_EQ(sim->RunState(), 255);

  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->chk_Verify()->setChecked(true);
  std::optional<DownloadStep> ended;
  QObject::connect(dialog, &frm_Download::finished, [&ended](DownloadStep step) { ended = step; });
  const int logFrom = LogLineCount();
  sim->SetFault(SimFault::Deaf, kLateAnswerMs, 1);
  dialog->cmdDownload()->click();

  EXPECT_EQ(sim->RunState(), 252);
  EXPECT_EQ(sim->Holding(0), 252);
  EXPECT_EQ(ended, DownloadStep::Done);
  EXPECT_EQ(LogLines(logFrom, "Com Timeout"), 1) << LogText();  // the halt's
  EXPECT_EQ(LogLines(logFrom, "Verified ! -> OK"), 1);
  EXPECT_TRUE(boxes.empty());
}

// Tools > Config: the watchdog written, its answer late; port 1 written at once after it.
TEST_F(LateSerialReply, PortOneWrittenRightAfterALateWatchdogAnswerReachesTheController) {
  Start({"--node", "10"});
  sim->SetHolding(5, 0x23);  // 9600 baud, even parity, one stop bit
  sim->SetHolding(7, 50);
  sim->SetHolding(12, 20);
  program->frame().MenuItem("mnu_3000")->trigger();
  frm_Config2* d = program->configDialog();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->txt_wdt()->text(), "20");

  d->txt_wdt()->setText("30");
  const int logFrom = LogLineCount();
  sim->SetFault(SimFault::Deaf, kLateAnswerMs, 1);
  d->cmd_Invia(9)->click();
  // 19200 baud (code 4), odd parity (64), two stop bits (8): settings byte 76; timeout 33 ms.
  d->cmb_baud(1)->setCurrentText("19200");
  d->cmb_par(1)->setCurrentText("Odd");
  d->cmb_stop(1)->setCurrentText("2");
  d->txt_delay(1)->setText("33");
  d->cmd_Invia(8)->click();

  EXPECT_EQ(sim->Holding(12), 30);
  EXPECT_EQ(sim->Holding(5), 76);
  EXPECT_EQ(sim->Holding(7), 33);
  EXPECT_EQ(LogLines(logFrom, "Com Timeout"), 1) << LogText();  // the watchdog's
  EXPECT_EQ(LogLines(logFrom, "Com Error"), 0);
}

// The 3011 dialog's "->" of channel 3, answered late, then "->" of channel 4 at once: the
// error is channel 3's alone, and channel 4's constant reaches the module.
TEST_F(LateSerialReply, GainConstantOfTheNextChannelReachesTheModuleAfterALateAnswer) {
  Start({"--nodes", "io3011"});
  program->frame().MenuItem("mnu_config_3011")->trigger();
  ConfZLV3011* d = program->module3011Dialog();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->AddSlave()->text(), "247");
  d->txt_Input_K(4)->setText("1.5");
  sim->SelectNode(247);
  sim->SetFault(SimFault::Deaf, kLateAnswerMs, 1);

  d->WriteK(3)->click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Errore!"), std::string::npos);
  d->WriteK(4)->click();
  EXPECT_EQ(boxes.size(), 1u) << boxes.back() << "\n" << LogText();

  // K of channel 3 is 1 (3F800000), of channel 4 1.5 (3FC00000): the three high bytes, lowest
  // first, at 43 + 3 x channel.
  EXPECT_EQ(sim->ReadMemory(52, 3), (std::vector<std::uint8_t>{0x00, 0x80, 0x3F}));
  EXPECT_EQ(sim->ReadMemory(55, 3), (std::vector<std::uint8_t>{0x00, 0xC0, 0x3F}));
}

}  // namespace
}  // namespace qvr::test
