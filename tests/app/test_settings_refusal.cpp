// Settings > Controller's OK with a box it cannot read, through the running program's windows
// against device simulators: the OK is refused at the click with a message naming the box, the
// dialog stays open with the user's text, nothing is stored and the link stays on the device
// before. A serial link without a baud rate is refused the same way, and a serial port that does
// not open says why.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "app/settings.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "model/device_table.h"
#include "registers/device_type_change.h"
#include "support/file_bytes.h"
#include "support/log_rows.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"
#include "support/when_ready.h"

namespace qvr {
namespace {

using test::Simulator;

// Device A is unit 10 of one simulator, device B unit 11 of another.
constexpr int kRefusalNodeA = 10;
constexpr int kRefusalNodeB = 11;

// The running program with a settings folder of its own, empty at start.
struct SettingsOkRefused : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    BuildSwitches switches;
    SetStartValues(state, switches);
    const std::filesystem::path folder = Folder();
    std::filesystem::create_directories(folder);
    program = std::make_unique<Application>(state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
    program->frame().show();
    program->link().SetTcpPreSendDelay({});
    // The simulators' type, so that no type question comes at the connect.
    ChangeDeviceType(state, FindDeviceTypeByCode(state.Device.DeviceTypes, "9AB2").value());
  }

  void TearDown() override {
    if (program && state.Link.Connection.Connected) {
      state.StopFlag = true;
      Click("disconnect");
    }
  }

  std::filesystem::path Folder() const { return std::filesystem::path(dir.path().toStdString()) / "settings"; }
  std::filesystem::path SettingsFile() const { return Folder() / kSettingsFileName; }
  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  frm_Settings& Dialog() { return program->settingsDialog(); }
  frm_Settings& OpenSettings() {
    program->frame().MenuItem("mnu_controller")->trigger();
    return Dialog();
  }
  void PointAt(frm_Settings& s, const Simulator& sim, int node) {
    s.OptChannel(0)->click();
    s.TxtIp()->setText("127.0.0.1");
    s.TxtPort()->setText(QString::number(sim.Port()));
    s.TxtTimeout()->setText("1000");
    s.TxtAddress()->setText(QString::number(node));
  }
  int LogLines() { return program->frame().LogForm()->LineCount(); }
  QStringList LogRowsSince(int line) { return test::LogRows(*program->frame().LogForm()).mid(line); }

  QTemporaryDir dir;
  AppState state;
  std::unique_ptr<Application> program;
  // Answers each box as a user would, and keeps what it said; declared last, it goes first.
  test::MessageBoxWatch boxes{{QMessageBox::Ok}};
};

// A box of the dialog, the text typed there and the message that names it.
struct UnreadableBox {
  const char* what;
  QLineEdit* (frm_Settings::*box)() const;
  const char* text;
  const char* message;
};

// Connected to A through Settings > Controller (the settings file names A), the dialog pointed at
// B with one box spoiled: OK is refused, and A is still the device in force.
TEST_F(SettingsOkRefused, ABoxItCannotReadLeavesTheLinkOnTheDeviceBefore) {
  auto simA = Simulator::StartTcp({"--nodes", "10:controller"});
  auto simB = Simulator::StartTcp({"--nodes", "11:controller"});
  ASSERT_NE(simA, nullptr);
  ASSERT_NE(simB, nullptr);
  simA->SelectNode(kRefusalNodeA);
  simB->SelectNode(kRefusalNodeB);
  const ConnectionRecord& c = state.Link.Connection;

  PointAt(OpenSettings(), *simA, kRefusalNodeA);
  Dialog().OkButton()->click();
  ASSERT_TRUE(test::WaitFor([&] { return !Dialog().isVisible(); }));
  ASSERT_TRUE(c.Connected);
  ASSERT_EQ(c.Port, simA->Port());
  ASSERT_TRUE(boxes.seen.empty()) << boxes.Texts().front();
  if (!c.DebugMode) Click("debug");
  ASSERT_TRUE(c.DebugMode);
  const std::string fileOfA = test::ReadFileBytes(SettingsFile());
  ASSERT_NE(fileOfA.find("\r\n" + std::to_string(simA->Port()) + "\r\n"), std::string::npos) << fileOfA;

  const UnreadableBox cases[] = {
      {"node with a letter", &frm_Settings::TxtAddress, "1l", "Node ID: \"1l\" is not a whole number from 0 to 255"},
      {"port with a letter", &frm_Settings::TxtPort, "389l3",
       "Port: \"389l3\" is not a whole number from 0 to 65535"},
      {"port past 65535", &frm_Settings::TxtPort, "99999", "Port: \"99999\" is not a whole number from 0 to 65535"},
      {"time-out no number", &frm_Settings::TxtTimeout, "x",
       "Timeout (mSec): \"x\" is not a whole number from 1 to 32767"},
  };
  for (const UnreadableBox& k : cases) {
    SCOPED_TRACE(k.what);
    frm_Settings& s = OpenSettings();
    PointAt(s, *simB, kRefusalNodeB);
    (s.*k.box)()->setText(k.text);
    const int logBefore = LogLines();
    const long aBefore = simA->RequestCount();
    boxes.Clear();
    s.OkButton()->click();

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{k.message});
    // The dialog stays with what the user typed; nothing waits for the link.
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ((s.*k.box)()->text().toStdString(), k.text);
    EXPECT_EQ(s.TxtIp()->text(), "127.0.0.1");
    EXPECT_TRUE(s.OkButton()->isEnabled());
    EXPECT_EQ(program->frame().PendingClicks(), 0u);
    // No disconnect, no connect, nothing stored or saved.
    EXPECT_EQ(LogRowsSince(logBefore), QStringList{}) << LogRowsSince(logBefore).join("\n").toStdString();
    EXPECT_EQ(test::ReadFileBytes(SettingsFile()), fileOfA);
    EXPECT_EQ(c.Port, simA->Port());
    EXPECT_EQ(c.NodeAddress, kRefusalNodeA);
    EXPECT_TRUE(c.Connected);
    EXPECT_EQ(simA->RequestCount(), aBefore);

    // A still answers the next command, B hears nothing.
    Click("run");
    EXPECT_EQ(simA->RunState(), 255);
    Click("stop");
    EXPECT_EQ(simA->RunState(), 252);
    EXPECT_EQ(simB->RequestCount(), 0);
    s.CancelButton()->click();
    EXPECT_FALSE(s.isVisible());
  }

  // Mended, the same OK moves everything to B.
  frm_Settings& s = OpenSettings();
  PointAt(s, *simB, kRefusalNodeB);
  s.TxtPort()->setText("389l3");
  boxes.Clear();
  s.OkButton()->click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  s.TxtPort()->setText(QString::number(simB->Port()));
  s.OkButton()->click();
  ASSERT_TRUE(test::WaitFor([&] { return !Dialog().isVisible(); }));
  EXPECT_EQ(boxes.seen.size(), 1u) << boxes.Texts().back();
  EXPECT_EQ(c.Port, simB->Port());
  EXPECT_EQ(c.NodeAddress, kRefusalNodeB);
  EXPECT_TRUE(c.Connected);
  EXPECT_GT(simB->RequestCount(), 0);
  EXPECT_NE(test::ReadFileBytes(SettingsFile()).find("\r\n" + std::to_string(simB->Port()) + "\r\n"),
            std::string::npos);
}

// A fresh settings folder: the baud box is empty. "COM Port" with the simulator's pseudo-terminal
// and OK is refused naming the baud rate, and nothing reaches the simulator; with a rate chosen
// (any: a pseudo-terminal has none) the same OK connects and identifies the device.
TEST_F(SettingsOkRefused, ASerialLinkWithoutABaudRate) {
  if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  auto sim = Simulator::StartRtu();
  ASSERT_NE(sim, nullptr);
  const ConnectionRecord& c = state.Link.Connection;

  frm_Settings& s = OpenSettings();
  s.OptChannel(1)->click();
  s.CmbCom()->setEditText(QString::fromStdString(sim->MasterDevice()));
  s.TxtAddress()->setText("10");
  ASSERT_EQ(s.CmbBaud()->currentText(), "");
  const int logBefore = LogLines();
  s.OkButton()->click();

  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Baud Rate: choose a value from the list"});
  EXPECT_TRUE(s.isVisible());
  EXPECT_EQ(s.CmbCom()->currentText().toStdString(), sim->MasterDevice());
  EXPECT_EQ(LogRowsSince(logBefore), QStringList{}) << LogRowsSince(logBefore).join("\n").toStdString();
  EXPECT_EQ(c.LinkType, LinkEthernet);
  EXPECT_FALSE(c.Connected);
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  EXPECT_EQ(sim->RequestCount(), 0);

  boxes.Clear();
  s.CmbBaud()->setCurrentText("9600");
  s.OkButton()->click();
  ASSERT_TRUE(test::WaitFor([&] { return !Dialog().isVisible(); }));
  EXPECT_TRUE(boxes.seen.empty()) << boxes.Texts().front();
  EXPECT_TRUE(c.Connected);
  EXPECT_EQ(c.SerialPortName, sim->MasterDevice());
  EXPECT_TRUE(LogRowsSince(logBefore).contains("  Port Open")) << LogRowsSince(logBefore).join("\n").toStdString();
  EXPECT_GT(sim->RequestCount(), 0);
  EXPECT_NE(test::ReadFileBytes(SettingsFile()).find("\r\n9600\r\n"), std::string::npos);
}

// A serial port that does not open: the user reads which port and the system's reason, first in
// a message and in the log; the link stays closed.
TEST_F(SettingsOkRefused, APortThatDoesNotOpenSaysWhy) {
  const std::string port = "/dev/qvr-no-such-port";
  // The system's reason, as the serial port gives it (Qt words it in English on any desktop).
  QSerialPort probe(QString::fromStdString(port));
  ASSERT_FALSE(probe.open(QIODevice::ReadWrite));
  ASSERT_EQ(probe.error(), QSerialPort::DeviceNotFoundError);
  const std::string said = "Port not opened [" + port + "]: " + probe.errorString().toStdString();
  frm_Settings& s = OpenSettings();
  s.OptChannel(1)->click();
  s.CmbCom()->setEditText(QString::fromStdString(port));
  s.CmbBaud()->setCurrentText("9600");
  s.TxtAddress()->setText("10");
  const int logBefore = LogLines();
  s.OkButton()->click();
  ASSERT_TRUE(test::WaitFor([&] { return !Dialog().isVisible(); }));

  ASSERT_FALSE(boxes.seen.empty());
  EXPECT_EQ(boxes.Texts().front(), said);
  const QStringList rows = LogRowsSince(logBefore);
  const QStringList starts = rows.filter("Port not opened");
  ASSERT_EQ(starts.size(), 1) << rows.join("\n").toStdString();
  EXPECT_EQ(test::WrappedEntry(rows, static_cast<int>(rows.indexOf(starts.front()))).remove(' ').toStdString(),
            QString::fromStdString(said).remove(' ').toStdString());
  EXPECT_FALSE(state.Link.Connection.Connected);
  EXPECT_EQ(program->frame().StatusPanel(1).toStdString(), "Port Closed");
}

}  // namespace
}  // namespace qvr
