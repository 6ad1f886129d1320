#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/principale.h"
#include "app/qt_ui.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "link/link_connection.h"
#include "link/link_fixture.h"
#include "support/file_bytes.h"
#include "support/live_ui.h"
#include "link/memory_transport.h"
#include "support/recording_ui.h"
#include "support/simulator.h"
#include "support/typed_numbers.h"
#include "support/typed_text.h"
#include "support/user_number.h"

// The settings window over the frame: what it shows, its pages and options, the language
// switch, Cancel and OK (in memory and against the device simulator on 127.0.0.1).
namespace qvr {
namespace {

using test::Hex;
using test::WithHeader;
using Page = frm_Settings::Page;

QString Caption(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  return w->windowTitle();
}

class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    StartUpState(state, BuildSwitches{}, {});
    state.Link.Connection.IpAddress = "127.0.0.1";
    folder = dir.path().toStdString();
    frame = std::make_unique<Principale>(state);
    frame->show();
  }

  void UseMemoryLink() {
    auto f = std::make_unique<MemoryTransportFactory>();
    factory = f.get();
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    link->SetTcpPreSendDelay({});
  }

  frm_Settings& Open(Page page = Page::Controller) {
    if (!link) UseMemoryLink();
    if (!dialog) {
      dialog = new frm_Settings(state, *link, folder);
      dialog->setLanguage = [this](std::uint8_t language) { SetLanguage(state, *frame, language); };
    }
    dialog->Open(page);
    frame->OpenChild(dialog);
    return *dialog;
  }

  // The device answers the next connect's identification with type 8C00 (the start-up type).
  void DeviceOfTheSameType() {
    factory->next = std::make_unique<MemoryTransport>();
    factory->next->QueueReply(WithHeader(Hex("0A 04 04 08 0C 00 00")));
  }

  bool Closed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing hides the window for the next opening.
    return !dialog.isNull() && !dialog->isVisible() && !dialog->parentWidget()->isVisible();
  }

  template <typename T>
  T* Control(const char* name) const {
    return dialog->findChild<T*>(name);
  }

  QTemporaryDir dir;
  std::filesystem::path folder;
  AppState state;
  test::RecordingUi ui;
  test::LiveUi live;  // real waits in the event loop, for a link to a process
  MemoryTransportFactory* factory = nullptr;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<Principale> frame;
  QPointer<frm_Settings> dialog;
};

TEST_F(SettingsWindow, CaptionsInBothLanguages) {
  Open();
  struct Case {
    const char* control;
    const char* english;
    const char* italian;
  } cases[] = {
      {"frm_Settings", "Settings", "Impostazioni"},
      {"frm_opt_0", "Controller", "Controllore"},
      {"Label5", "Type", "Tipo"},
      {"Label2", "Node ID", "Nodo ID"},
      {"Frame2", "Channel", "Canale"},
      {"optChannel_0", "Ethernet", "Ethernet"},
      {"optChannel_1", "COM Port", "Porta COM"},
      {"Label1", "IP Address", "Indirizzo IP"},
      {"Label7", "Port", "Porta"},
      {"Label6", "COM Port", "Porta COM"},
      {"frm_opt_1", "Workspace", "Workspace"},
      {"Frame_debug", "Debug Mode", "Modalità Debug"},
      {"chk_Update", "Automatic reg. update", "Agg. continuo registri"},
      {"Frame_animate", "'Animate' time", "Velocità 'Animate'"},
      {"Frame_language", "Language", "Lingua"},
      {"opt_lang_0", "Italiano", "Italiano"},
      {"opt_lang_1", "English", "English"},
      // Fixed in both languages.
      {"Label_timeout", "Timeout (mSec)", "Timeout (mSec)"},
      {"Label_baud", "Baud Rate", "Baud Rate"},
      {"Label_stop", "Stop bit", "Stop bit"},
      {"optStop_0", "1", "1"},
      {"optStop_1", "2", "2"},
      {"chk_autoricezione", "Echo remove", "Echo remove"},
      {"Label_sec", "sec.", "sec."},
      {"cmd_ok_0", "Cancel", "Cancel"},
      {"cmd_ok_1", "OK", "OK"},
  };
  auto widget = [&](const char* name) -> QWidget* {
    return QString(name) == "frm_Settings" ? dialog.data() : Control<QWidget>(name);
  };
  for (const Case& c : cases) {
    ASSERT_NE(widget(c.control), nullptr) << c.control;
    EXPECT_EQ(Caption(widget(c.control)), QString::fromUtf8(c.english)) << c.control;
  }
  SetLanguage(state, *frame, LangItalian);
  for (const Case& c : cases) EXPECT_EQ(Caption(widget(c.control)), QString::fromUtf8(c.italian)) << c.control;
  SetLanguage(state, *frame, LangEnglish);
  for (const Case& c : cases) EXPECT_EQ(Caption(widget(c.control)), QString::fromUtf8(c.english)) << c.control;
}

TEST_F(SettingsWindow, OpensOnEthernetWithTheStoredValues) {
  ConnectionRecord& c = state.Link.Connection;
  c.IpAddress = "127.0.0.1";
  c.Port = 1502;
  c.TimeoutMs = 2500;
  c.NodeAddress = 12;
  Open();
  EXPECT_TRUE(dialog->OptChannel(0)->isChecked());
  EXPECT_TRUE(dialog->FrmTcp()->isVisible());
  EXPECT_FALSE(dialog->FrmCom()->isVisible());
  EXPECT_EQ(dialog->TxtIp()->text(), "127.0.0.1");
  EXPECT_EQ(dialog->TxtPort()->text(), "1502");
  EXPECT_EQ(dialog->TxtTimeout()->text(), "2500");  // the stored time-out, not "1000"
  EXPECT_EQ(dialog->TxtAddress()->text(), "12");
  EXPECT_EQ(dialog->CmbCom()->currentText(), "");
  EXPECT_EQ(dialog->Combo1()->currentText(), "ZLV8011");
  EXPECT_EQ(dialog->Combo1()->itemText(0), "QVR500");
  EXPECT_EQ(dialog->Combo1()->itemData(0).toInt(), 9);
  EXPECT_TRUE(dialog->OptStop(0)->isChecked());
  // The start animate period of 500 ms shows as 1 s.
  EXPECT_EQ(dialog->Slider1()->value(), 1);
  EXPECT_EQ(dialog->LblTempo()->text(), "1");
  EXPECT_TRUE(dialog->OptLang(1)->isChecked());
}

TEST_F(SettingsWindow, OpensOnASerialPortAndCanGoBackToEthernet) {
  ConnectionRecord& c = state.Link.Connection;
  c.LinkType = LinkSerial;
  c.Port = 3;
  c.Baud = "19200";
  c.TwoStopBits = true;
  c.EchoRemove = true;
  c.IpAddress = "127.0.0.1";
  Open();
  EXPECT_TRUE(dialog->OptChannel(1)->isChecked());
  EXPECT_TRUE(dialog->FrmCom()->isVisible());
  EXPECT_FALSE(dialog->FrmTcp()->isVisible());
  EXPECT_EQ(dialog->CmbCom()->currentText(), "COM3");
  EXPECT_EQ(dialog->CmbBaud()->currentText(), "19200");
  EXPECT_TRUE(dialog->OptStop(1)->isChecked());
  EXPECT_TRUE(dialog->ChkEcho()->isChecked());

  // The Ethernet option is there to be chosen.
  ASSERT_TRUE(dialog->OptChannel(0)->isVisible());
  QTest::mouseClick(dialog->OptChannel(0), Qt::LeftButton);
  EXPECT_TRUE(dialog->OptChannel(0)->isChecked());
  EXPECT_TRUE(dialog->FrmTcp()->isVisible());
  EXPECT_FALSE(dialog->FrmCom()->isVisible());
  EXPECT_EQ(dialog->TxtIp()->text(), "127.0.0.1");
  EXPECT_EQ(dialog->TxtPort()->text(), "502");
  DeviceOfTheSameType();
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  EXPECT_EQ(c.LinkType, LinkEthernet);
  EXPECT_EQ(c.Port, 502);
  ASSERT_TRUE(factory->tcp.has_value());
  EXPECT_EQ(factory->tcp->Host, "127.0.0.1");
  EXPECT_TRUE(c.Connected);
  EXPECT_TRUE(Closed());
}

TEST_F(SettingsWindow, SerialPortsByDeviceName) {
  Open();
  QTest::mouseClick(dialog->OptChannel(1), Qt::LeftButton);
  EXPECT_TRUE(dialog->FrmCom()->isVisible());
  dialog->CmbCom()->setEditText("/dev/ttyUSB0");
  dialog->SetPortList({"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"});
  EXPECT_EQ(dialog->CmbCom()->count(), 3);
  EXPECT_EQ(dialog->CmbCom()->currentText(), "/dev/ttyUSB0");  // the port shown stays
  dialog->CmbCom()->setCurrentIndex(2);
  dialog->CmbBaud()->setCurrentText("9600");
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  const ConnectionRecord& c = state.Link.Connection;
  EXPECT_EQ(c.LinkType, LinkSerial);
  EXPECT_EQ(c.SerialPortName, "/dev/ttyUSB1");
  ASSERT_TRUE(factory->serial.has_value());
  EXPECT_EQ(factory->serial->PortName, "/dev/ttyUSB1");
  EXPECT_EQ(factory->serial->Baud, 9600);
  const std::string file = test::ReadFileBytes(folder / "devSettings.dat");
  EXPECT_NE(file.find("\r\n/dev/ttyUSB1\r\n1000\r\n9600\r\n0\r\n0\r\n"), std::string::npos) << file;
}

TEST_F(SettingsWindow, HandEditedValuesOpenWithoutFailing) {
  state.Language = 7;
  ConnectionRecord& c = state.Link.Connection;
  c.LinkType = LinkSerial;
  c.Port = 40;
  c.Baud = "4800";
  SetStartUpDeviceType(state, 50);
  Open();
  EXPECT_FALSE(dialog->OptLang(0)->isChecked());
  EXPECT_FALSE(dialog->OptLang(1)->isChecked());
  EXPECT_EQ(dialog->CmbCom()->currentText(), "COM40");
  EXPECT_EQ(dialog->CmbBaud()->currentText(), "4800");
  EXPECT_EQ(dialog->Combo1()->currentIndex(), -1);
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  // Kept as they were: port 40, the baud text, no language; no device type was picked, and
  // the identification falls back from the empty row to the default one.
  EXPECT_EQ(c.Port, 40);
  EXPECT_EQ(c.Baud, "4800");
  EXPECT_EQ(state.Language, 7);
  EXPECT_EQ(c.DeviceIndex(), kFallbackDeviceIndex);
  EXPECT_TRUE(Closed());
}

TEST_F(SettingsWindow, PagesAndTheAnimateSlider) {
  Open(Page::Workspace);
  EXPECT_FALSE(dialog->FrmOpt(0)->isVisible());
  EXPECT_TRUE(dialog->FrmOpt(1)->isVisible());
  dialog->ShowPage(Page::Controller);
  EXPECT_TRUE(dialog->FrmOpt(0)->isVisible());
  EXPECT_FALSE(dialog->FrmOpt(1)->isVisible());
  dialog->ShowPage(Page::Workspace);

  EXPECT_EQ(dialog->Slider1()->minimum(), 1);
  EXPECT_EQ(dialog->Slider1()->maximum(), 10);
  EXPECT_EQ(dialog->Slider1()->singleStep(), 1);
  EXPECT_EQ(dialog->Slider1()->pageStep(), 5);
  dialog->Slider1()->setValue(7);
  EXPECT_EQ(dialog->LblTempo()->text(), "7");
  QTest::mouseClick(dialog->ChkUpdate(), Qt::LeftButton);

  // OK on the Workspace page stores the Controller page too, saves and reconnects.
  dialog->TxtAddress()->setText("1");
  factory->next = std::make_unique<MemoryTransport>();
  factory->next->QueueReply(WithHeader(Hex("01 04 04 08 0C 00 00")));
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  EXPECT_EQ(state.Editor.AnimatePeriodMs, 7000);
  EXPECT_TRUE(state.Editor.RuntimeRegisterUpdate);
  EXPECT_EQ(state.Link.Connection.NodeAddress, 1);
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_TRUE(std::filesystem::exists(folder / "devSettings.dat"));
  EXPECT_TRUE(Closed());
}

// OK when the settings file cannot be written: the user is told at once, as for a project that
// was not saved, and the values hold for this run; nothing is said once the file can be written.
TEST_F(SettingsWindow, OkSaysWhenTheSettingsFileCannotBeWritten) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> block;
    std::string reason;
  };
  const Case cases[] = {
      {"a folder in the file's place",
       [](const std::filesystem::path& f) { std::filesystem::create_directories(f / "devSettings.dat"); },
       "cannot write devSettings.dat: a folder of that name is in the way"},
      {"no settings folder", [](const std::filesystem::path&) {},
       std::string("cannot write devSettings.dat: ") + std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder = std::filesystem::path(dir.path().toStdString()) / c.what;
    c.block(folder);
    // The window saves into the folder it was made with: a new one for each.
    if (dialog) delete dialog->parentWidget();
    ui.messages.clear();
    ui.log.clear();
    Open();
    dialog->TxtAddress()->setText("1");
    dialog->TxtTimeout()->setText("2500");
    factory->next = std::make_unique<MemoryTransport>();
    factory->next->QueueReply(WithHeader(Hex("01 04 04 08 0C 00 00")));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "The settings were not saved.\n" + c.reason);
    EXPECT_EQ(ui.lastIcon, MessageIcon::Exclamation);
    EXPECT_NE(std::find(ui.log.begin(), ui.log.end(), "Settings not saved: " + c.reason), ui.log.end());
    // OK did the rest of its work all the same.
    EXPECT_EQ(state.Link.Connection.NodeAddress, 1);
    EXPECT_EQ(state.Link.Connection.TimeoutMs, 2500);
    EXPECT_TRUE(state.Link.Connection.Connected);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(std::filesystem::is_regular_file(folder / "devSettings.dat"));
  }

  folder = dir.path().toStdString();
  delete dialog->parentWidget();
  ui.messages.clear();
  Open();
  // The node the device answers from: an identification unanswered would be said too.
  dialog->TxtAddress()->setText("10");
  DeviceOfTheSameType();
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "devSettings.dat"));
}

TEST_F(SettingsWindow, LanguageActsAtOnceAndCancelKeepsIt) {
  Open(Page::Workspace);
  QTest::mouseClick(dialog->OptLang(0), Qt::LeftButton);
  EXPECT_EQ(state.Language, LangItalian);
  EXPECT_EQ(dialog->windowTitle(), "Impostazioni");
  EXPECT_EQ(frame->MenuItem("mnu_settings")->text(), "Impostazioni");
  dialog->Slider1()->setValue(9);
  QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(state.Language, LangItalian);
  EXPECT_EQ(state.Editor.AnimatePeriodMs, 500);  // nothing else was taken
  EXPECT_FALSE(std::filesystem::exists(folder / "devSettings.dat"));
  EXPECT_FALSE(factory->tcp.has_value());  // no reconnect
}

TEST_F(SettingsWindow, EachOpeningShowsTheStateAgain) {
  Open();
  dialog->TxtIp()->setText("127.0.0.2");
  dialog->Open(Page::Workspace);  // open already: what was typed stays
  EXPECT_EQ(dialog->TxtIp()->text(), "127.0.0.2");
  EXPECT_TRUE(dialog->FrmOpt(1)->isVisible());
  QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(Closed());

  state.Link.Connection.TimeoutMs = 3000;
  state.Language = 7;
  Open(Page::Controller);
  EXPECT_EQ(dialog->TxtIp()->text(), "127.0.0.1");
  EXPECT_EQ(dialog->TxtTimeout()->text(), "3000");
  EXPECT_FALSE(dialog->OptLang(0)->isChecked());
  EXPECT_FALSE(dialog->OptLang(1)->isChecked());
  EXPECT_TRUE(dialog->FrmOpt(0)->isVisible());
  EXPECT_TRUE(dialog->OkButton()->isEnabled());
}

TEST_F(SettingsWindow, OkRunsTheHooksAndKeepsLabels) {
  state.Device.Registers[100].Label = "Pump speed";
  Open();
  int reads = 0;
  int redraws = 0;
  bool told = false;
  dialog->readDebugMode = [&] {
    ++reads;
    return true;
  };
  dialog->redraw = [&] { ++redraws; };
  dialog->applied = [&] { told = true; };
  DeviceOfTheSameType();
  dialog->Slider1()->setValue(2);
  dialog->Ok();
  EXPECT_EQ(reads, 0);  // ZLV8011 has no debug mode
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(told);
  EXPECT_EQ(state.Device.Registers[100].Label, "Pump speed");
  EXPECT_TRUE(Closed());
}

TEST_F(SettingsWindow, StaysOpenWhileOkWaitsForTheDevice) {
  Open();
  factory->next = std::make_unique<MemoryTransport>();
  factory->next->opensAtOnce = false;
  factory->next->QueueReply(WithHeader(Hex("0A 04 04 08 0C 00 00")));
  int waits = 0;
  ui.onWait = [&] {
    if (++waits > 1) return;
    // Everything the user may click meanwhile.
    dialog->Cancel();
    dialog->parentWidget()->close();
    dialog->Ok();
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    factory->last->SetOpen(true);
  };
  dialog->Ok();
  EXPECT_GE(waits, 1);
  EXPECT_TRUE(state.Link.Connection.Connected);
  EXPECT_TRUE(Closed());
  ui.onWait = nullptr;
}

// OK with a device of another type connected: the program's own question box, titled "DevZR",
// shows the three lines one under the other; No keeps the type.
TEST_F(SettingsWindow, OkAsksInTheProgramsBoxWhenTheDeviceIsAnotherType) {
  QtUi programUi(*frame);
  auto f = std::make_unique<MemoryTransportFactory>();
  factory = f.get();
  link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, programUi, state.Texts, std::move(f));
  link->SetTcpPreSendDelay({});
  const std::uint8_t before = state.Link.Connection.DeviceIndex();
  const DeviceType& was = state.CurrentDeviceType();
  Open();
  // Keep the current type in the list: only the device's answer names another one.
  dialog->Combo1()->setCurrentIndex(dialog->Combo1()->findData(static_cast<int>(before)));
  factory->next = std::make_unique<MemoryTransport>();
  factory->next->QueueReply(WithHeader(Hex("0A 04 04 09 05 05 00")));

  QString title;
  QString text;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    title = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::No)->click();
  });
  poll.start(20);
  dialog->Ok();
  poll.stop();

  EXPECT_EQ(title, "DevZR");
  EXPECT_EQ(text.toStdString(), "Expected:" + was.Name + " (Fw:" + was.Code + ")\nFound: QVR500 (Fw:9550)\n" +
                                    "Change to QVR500 (Fw:9550) ?");
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), before);
  EXPECT_TRUE(Closed());
  state.StopFlag = true;
  DisconnectLink(*link);
}

TEST_F(SettingsWindow, OkAgainstTheSimulatorOverTcp) {
  auto sim = test::Simulator::StartTcp({"--node", "1", "--type", "8C00"});
  ASSERT_TRUE(sim);
  link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, live, state.Texts);
  link->SetTcpPreSendDelay({});
  state.Device.Registers[100].Label = "Pump speed";
  state.Device.Registers[100].Format = FmtHex;

  for (int round = 0; round < 2; ++round) {
    Open(Page::Controller);
    dialog->TxtIp()->setText("127.0.0.1");
    dialog->TxtPort()->setText(QString::number(sim->Port()));
    dialog->TxtTimeout()->setText("2000");
    dialog->TxtAddress()->setText("1");
    live.log.clear();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(Closed()) << round;

    const ConnectionRecord& c = state.Link.Connection;
    EXPECT_TRUE(c.Connected) << round;
    EXPECT_EQ(c.TimeoutMs, 2000);
    EXPECT_EQ(state.Link.SerialTimeoutSec, 2);
    EXPECT_EQ(state.CurrentDeviceType().Code, "8C00");
    EXPECT_TRUE(live.questions.empty());
    EXPECT_TRUE(live.messages.empty());
    // A disconnect is logged only of the link the first round opened.
    const std::vector<std::string> connectLines =
        round == 0 ? std::vector<std::string>{"-- start --", "Connected  [127.0.0.1]"}
                   : std::vector<std::string>{"-- start --", "Disconnect [127.0.0.1]", "-- start --",
                                              "Connected  [127.0.0.1]"};
    ASSERT_GE(live.log.size(), connectLines.size());
    EXPECT_EQ(std::vector<std::string>(live.log.begin(), live.log.begin() + static_cast<long>(connectLines.size())),
              connectLines);
    // The identification: input registers 1 and 2 of node 1.
    EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{1, 4, 0, 1, 0, 2}));
    EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat"),
              "1\r\n8C00\r\n0\r\n1\r\n127.0.0.1\r\n" + std::to_string(sim->Port()) + "\r\n2000\r\n\r\n0\r\n0\r\n");
    EXPECT_EQ(state.Device.Registers[100].Label, "Pump speed");
    EXPECT_EQ(state.Device.Registers[100].Format, FmtHex);
  }
  state.StopFlag = true;
  DisconnectLink(*link);
  EXPECT_FALSE(state.Link.Connection.Connected);
}

// The node address, port and time-out boxes read a number as the desktop does: a text that could
// mean two numbers there ("0,75" where the decimal separator is a point, "10.000" where it is a
// comma) refuses OK with a message naming the box; the dialog keeps the text, nothing is sent,
// and the link stays on the same device.
TEST_F(SettingsWindow, NumberBoxesRefuseATextThatCouldMeanTwoNumbers) {
  auto sim = test::Simulator::StartTcp({"--node", "7", "--type", "8C00"});
  ASSERT_TRUE(sim);
  link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, live, state.Texts);
  link->SetTcpPreSendDelay({});
  const QString port = QString::number(sim->Port());
  const ConnectionRecord& c = state.Link.Connection;

  Open(Page::Controller);
  test::TypeInto(dialog->TxtIp(), "127.0.0.1");
  test::TypeInto(dialog->TxtPort(), port);
  test::TypeInto(dialog->TxtTimeout(), "1500");
  test::TypeInto(dialog->TxtAddress(), "7");
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  ASSERT_TRUE(Closed());
  ASSERT_TRUE(c.Connected);
  // The link in force: node 7 on the simulator's port with 1500 ms, identified there.
  const auto expectTheSameLink = [&] {
    EXPECT_TRUE(c.Connected);
    EXPECT_EQ(c.NodeAddress, 7);
    EXPECT_EQ(c.Port, sim->Port());
    EXPECT_EQ(c.TimeoutMs, 1500);
    EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{7, 4, 0, 1, 0, 2}));
  };
  expectTheSameLink();
  const std::string file = test::ReadFileBytes(folder / "devSettings.dat");

  const struct {
    QLineEdit* (frm_Settings::*box)() const;
    QString kept;
    std::string named;  // the caption and the range
  } boxes[] = {{&frm_Settings::TxtAddress, "7", "Node ID: \"%\" is not a whole number from 0 to 255"},
               {&frm_Settings::TxtPort, port, "Port: \"%\" is not a whole number from 0 to 65535"},
               {&frm_Settings::TxtTimeout, "1500", "Timeout (mSec): \"%\" is not a whole number from 1 to 32767"}};
  for (const auto& [box, kept, named] : boxes) {
    for (const char* text : test::TwoNumberTexts()) {
      SCOPED_TRACE(kept.toStdString() + " \"" + text + "\"");
      Open(Page::Controller);
      test::TypeInto((dialog.data()->*box)(), QString::fromLatin1(text));
      const long before = sim->RequestCount();
      live.messages.clear();
      live.log.clear();
      QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
      EXPECT_FALSE(Closed());
      std::string message = named;
      message.replace(message.find('%'), 1, text);
      EXPECT_EQ(live.messages, std::vector<std::string>{message});
      EXPECT_EQ((dialog.data()->*box)()->text().toStdString(), text);
      EXPECT_EQ(sim->RequestCount(), before);
      EXPECT_TRUE(live.log.empty());
      EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat"), file);
      expectTheSameLink();
      dialog->Cancel();
      ASSERT_TRUE(Closed());
      // The next opening shows the value in force.
      Open(Page::Controller);
      EXPECT_EQ((dialog.data()->*box)()->text(), kept);
      dialog->Cancel();
      ASSERT_TRUE(Closed());
    }
  }
  state.StopFlag = true;
  DisconnectLink(*link);
}

// OK converts the node address, port and time-out as the desktop converts a number to an
// integer, rounded to the nearest (halves to the even one): "5." (or "5," on a desktop whose
// decimal separator is a comma) is node 5, and the program then speaks to unit 5; a time-out
// "2e3" is 2000 ms. The settings file and the next opening show the whole number in force.
TEST_F(SettingsWindow, OkReadsNodePortAndTimeOutAsTheDesktopConvertsThem) {
  auto sim = test::Simulator::StartTcp({"--type", "8C00"});  // over TCP every unit id is answered
  ASSERT_TRUE(sim);
  link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, live, state.Texts);
  link->SetTcpPreSendDelay({});
  const ConnectionRecord& c = state.Link.Connection;
  const QString port = QString::number(sim->Port());
  struct Case {
    QString node, port, timeout;
    std::uint8_t unit;  // the node the identification then reads
    std::int32_t ms;
    std::int32_t serialSeconds;
  } cases[] = {
      {test::UserNumber("5."), port, "1000", 5, 1000, 1},
      {test::UserNumber("6.6"), port, "1000", 7, 1000, 1},
      {"8e0", port, test::UserNumber("2000.0"), 8, 2000, 2},
      {"+9", port, "2e3", 9, 2000, 2},
      {test::UserNumber("12.5"), test::UserNumber(port + ".0"), test::UserNumber("2500.5"), 12, 2500, 2},
      {test::UserNumber("13.5"), port + "e0", test::UserNumber("3500.4"), 14, 3500, 4},
      {"5.", port, "1000", 5, 1000, 1},  // the keypad's point, on either desktop
  };
  for (const Case& k : cases) {
    SCOPED_TRACE((k.node + " " + k.port + " " + k.timeout).toStdString());
    state.Link.Connection.NodeAddress = 10;
    state.Link.Connection.TimeoutMs = 700;
    Open(Page::Controller);
    test::TypeInto(dialog->TxtIp(), "127.0.0.1");
    test::TypeInto(dialog->TxtPort(), k.port);
    test::TypeInto(dialog->TxtTimeout(), k.timeout);
    test::TypeInto(dialog->TxtAddress(), k.node);
    const long before = sim->RequestCount();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(Closed());
    EXPECT_TRUE(c.Connected);
    EXPECT_GT(sim->RequestCount(), before);
    EXPECT_EQ(c.NodeAddress, k.unit);
    EXPECT_EQ(c.Port, sim->Port());
    EXPECT_EQ(c.TimeoutMs, k.ms);
    EXPECT_EQ(state.Link.SerialTimeoutSec, k.serialSeconds);
    // The identification: input registers 1 and 2 of the node typed.
    EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{k.unit, 4, 0, 1, 0, 2}));
    EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat"),
              "1\r\n8C00\r\n0\r\n" + std::to_string(k.unit) + "\r\n127.0.0.1\r\n" +
                  std::to_string(sim->Port()) + "\r\n" + std::to_string(k.ms) + "\r\n\r\n0\r\n0\r\n");
    EXPECT_TRUE(live.messages.empty());
    Open(Page::Controller);
    EXPECT_EQ(dialog->TxtAddress()->text(), QString::number(k.unit));
    EXPECT_EQ(dialog->TxtTimeout()->text(), QString::number(k.ms));
    dialog->Cancel();
    ASSERT_TRUE(Closed());
  }
  state.StopFlag = true;
  DisconnectLink(*link);
}

}  // namespace
}  // namespace qvr
