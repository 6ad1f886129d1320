#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/settings.h"
#include "app/settings_apply.h"
#include "app/startup.h"
#include "link/link_connection.h"
#include "link/link_fixture.h"
#include "link/memory_transport.h"
#include "support/device_rows.h"
#include "support/file_bytes.h"
#include "support/recording_ui.h"

// What OK of the settings dialog does, and what the dialog shows on opening, without widgets:
// over a link whose transports live in memory.
namespace qvr {
namespace {

using test::kRowZlv9000;
using test::kRowZlv8011;

using test::Hex;
using test::WithHeader;
using Strings = std::vector<std::string>;

class SettingsApply : public ::testing::Test {
 protected:
  void SetUp() override {
    StartUpState(state, BuildSwitches{}, {});
    state.Link.Connection.IpAddress = "127.0.0.1";
    auto f = std::make_unique<MemoryTransportFactory>();
    factory = f.get();
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    link->SetTcpPreSendDelay({});
    folder = dir.path().toStdString();
  }

  // The transport the next connect gets; on a TCP link it answers the identification with
  // the four type bytes (for example "08 0C 00 00", type 8C00) from `node`.
  MemoryTransport& NextTransport(const std::string& typeBytes = {}, int node = 10) {
    factory->next = std::make_unique<MemoryTransport>();
    MemoryTransport& t = *factory->next;
    if (!typeBytes.empty()) {
      char head[16];
      std::snprintf(head, sizeof head, "%02X 04 04 ", node);
      t.QueueReply(WithHeader(Hex(head + typeBytes)));
    }
    return t;
  }

  void Apply(const SettingsForm& form, const SettingsHooks& hooks = {}) {
    ApplySettingsForm(state, *link, form, folder, hooks);
  }

  RegisterRecord& Reg(int i) { return state.Device.Registers[static_cast<std::size_t>(i)]; }

  QTemporaryDir dir;
  std::filesystem::path folder;
  AppState state;
  test::RecordingUi ui;
  MemoryTransportFactory* factory = nullptr;
  std::unique_ptr<ModbusLink> link;
};

TEST_F(SettingsApply, DialogShowsTheStoredLink) {
  struct Case {
    const char* what;
    std::uint8_t linkType;
    std::uint16_t port;
    const char* portName;
    const char* ip;
    bool ethernet;
    const char* shownIp;
    const char* shownTcpPort;
    const char* shownSerial;
  } cases[] = {
      {"ethernet", LinkEthernet, 1502, "", "127.0.0.5", true, "127.0.0.5", "1502", ""},
      {"ethernet, empty address", LinkEthernet, 502, "", "", true, "", "502", ""},
      {"com number", LinkSerial, 3, "", "127.0.0.5", false, "127.0.0.5", "502", "COM3"},
      {"device name", LinkSerial, 0, "/dev/ttyUSB0", "127.0.0.5", false, "127.0.0.5", "502", "/dev/ttyUSB0"},
      {"serial, no address kept", LinkSerial, 2, "", "", false, "192.168.1.172", "502", "COM2"},
      {"com number past 32", LinkSerial, 40, "", "127.0.0.5", false, "127.0.0.5", "502", "COM40"},
      {"com number 0", LinkSerial, 0, "", "127.0.0.5", false, "127.0.0.5", "502", ""},
      {"link type other than 0 and 1", 5, 4, "", "127.0.0.5", false, "127.0.0.5", "502", "COM4"},
  };
  for (const Case& c : cases) {
    ConnectionRecord& r = state.Link.Connection;
    r.LinkType = c.linkType;
    r.Port = c.port;
    r.SerialPortName = c.portName;
    r.IpAddress = c.ip;
    r.TimeoutMs = 2500;
    const SettingsForm f = SettingsFormFromState(state);
    EXPECT_EQ(f.ethernet, c.ethernet) << c.what;
    EXPECT_EQ(f.ipAddress, c.shownIp) << c.what;
    EXPECT_EQ(f.tcpPort, c.shownTcpPort) << c.what;
    EXPECT_EQ(f.serialPort, c.shownSerial) << c.what;
    // The stored time-out, not always "1000".
    EXPECT_EQ(f.timeoutMs, "2500") << c.what;
  }
}

TEST_F(SettingsApply, DialogShowsTheWorkspaceValues) {
  struct Case {
    std::int32_t animateMs;
    int slider;
  } cases[] = {{500, 1}, {1000, 1}, {1500, 2}, {2500, 2}, {3500, 4}, {10000, 10}, {60000, 10}, {0, 1}, {-3000, 1}};
  for (const Case& c : cases) {
    state.Editor.AnimatePeriodMs = c.animateMs;
    EXPECT_EQ(SettingsFormFromState(state).animateSeconds, c.slider) << c.animateMs;
  }
  state.Editor.RuntimeRegisterUpdate = true;
  state.Link.Connection.NodeAddress = 17;
  state.Link.Connection.Baud = "19200";
  state.Link.Connection.TwoStopBits = true;
  state.Link.Connection.EchoRemove = true;
  SettingsForm f = SettingsFormFromState(state);
  EXPECT_TRUE(f.registerUpdate);
  EXPECT_EQ(f.nodeAddress, "17");
  EXPECT_EQ(f.baud, "19200");
  EXPECT_TRUE(f.twoStopBits);
  EXPECT_TRUE(f.echoRemove);
  EXPECT_EQ(f.language, LangEnglish);
  state.Language = 7;  // a hand-edited file: no option to select
  EXPECT_FALSE(SettingsFormFromState(state).language.has_value());
}

TEST_F(SettingsApply, TypeListOffersQvr500AndTheCurrentType) {
  SetStartUpDeviceType(state, kRowZlv8011);
  SettingsForm f = SettingsFormFromState(state);
  ASSERT_EQ(f.deviceTypes.size(), 2u);
  EXPECT_EQ(f.deviceTypes[0].text, "QVR500");
  EXPECT_EQ(f.deviceTypes[0].row, 9);
  EXPECT_EQ(f.deviceTypes[1].text, "ZLV8011");
  EXPECT_EQ(f.deviceTypes[1].row, kRowZlv8011);
  EXPECT_EQ(f.deviceTypeEntry, 1);

  SetStartUpDeviceType(state, 9);
  f = SettingsFormFromState(state);
  ASSERT_EQ(f.deviceTypes.size(), 1u);
  EXPECT_EQ(f.deviceTypeEntry, 0);

  SetStartUpDeviceType(state, 50);  // past the filled rows: nothing selected
  f = SettingsFormFromState(state);
  EXPECT_EQ(f.deviceTypes.size(), 1u);
  EXPECT_FALSE(f.deviceTypeEntry.has_value());
}

TEST(SettingsConversions, SerialTimeoutFromTheTcpTimeout) {
  struct Case {
    std::int32_t ms;
    std::int32_t seconds;
  } cases[] = {{1500, 2}, {2500, 2}, {3500, 4}, {1000, 1}, {1499, 1}, {32767, 33},
               // Never 0 s: every serial exchange would time out at once.
               {500, 1}, {1, 1}};
  for (const Case& c : cases) EXPECT_EQ(SerialTimeoutFor(c.ms), c.seconds) << c.ms;
}

TEST(SettingsConversions, DialogNumbers) {
  struct Case {
    const char* text;
    long lo, hi;
    std::optional<long> value;
  } cases[] = {
      {"502", 0, 65535, 502},  {" 12 ", 0, 255, 12},    {"+7", 0, 255, 7},      {"12a", 0, 255, std::nullopt},
      {"", 0, 255, std::nullopt}, {"-1", 0, 255, std::nullopt}, {"256", 0, 255, std::nullopt},
      {"70000", 0, 65535, std::nullopt}, {"1.5", 0, 255, std::nullopt}, {"0", 1, 32767, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseSettingsNumber(c.text, c.lo, c.hi), c.value) << c.text;
}

TEST(SettingsConversions, SerialPortChoice) {
  struct Case {
    const char* text;
    std::uint16_t port;
    const char* name;
  } cases[] = {
      {"COM5", 5, ""},          {"com7", 7, ""},  {"12", 12, ""},
      {"", 0, ""},              {"   ", 0, ""},
      {"/dev/ttyUSB0", 99, "/dev/ttyUSB0"},      {" /dev/pts/3 ", 99, "/dev/pts/3"},
      {"COMx", 99, "COMx"},     {"COM99999", 99, "COM99999"},
  };
  for (const Case& c : cases) {
    ConnectionRecord r;
    r.Port = 99;
    r.SerialPortName = "/dev/old";
    StoreSerialPort(r, c.text);
    EXPECT_EQ(r.Port, c.port) << c.text;
    EXPECT_EQ(r.SerialPortName, c.name) << c.text;
  }
  ConnectionRecord r;
  r.Port = 6;
  EXPECT_EQ(SerialPortText(r), "COM6");
  r.SerialPortName = "/dev/ttyACM0";
  EXPECT_EQ(SerialPortText(r), "/dev/ttyACM0");
}

TEST_F(SettingsApply, OkOnEthernetStoresSavesReconnectsAndIdentifies) {
  state.Link.Connection.TimeoutMs = 1000;
  SettingsForm f = SettingsFormFromState(state);
  f.ipAddress = "127.0.0.1";
  f.tcpPort = "1502";
  f.timeoutMs = "2500";
  f.nodeAddress = "7";
  f.animateSeconds = 3;
  f.registerUpdate = true;
  MemoryTransport& socket = NextTransport("08 0C 00 00", 7);
  Apply(f);

  const ConnectionRecord& c = state.Link.Connection;
  EXPECT_EQ(c.LinkType, LinkEthernet);
  EXPECT_EQ(c.IpAddress, "127.0.0.1");
  EXPECT_EQ(c.Port, 1502);
  EXPECT_EQ(c.TimeoutMs, 2500);
  EXPECT_EQ(state.Link.SerialTimeoutSec, 2);
  EXPECT_EQ(c.NodeAddress, 7);
  EXPECT_EQ(state.Editor.AnimatePeriodMs, 3000);
  EXPECT_TRUE(state.Editor.RuntimeRegisterUpdate);
  EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat"),
            "1\r\n8C00\r\n0\r\n7\r\n127.0.0.1\r\n1502\r\n2500\r\n\r\n0\r\n0\r\n");

  // Reconnected to the new address, then the type asked of the device.
  ASSERT_TRUE(factory->tcp.has_value());
  EXPECT_EQ(factory->tcp->Host, "127.0.0.1");
  EXPECT_EQ(factory->tcp->Port, 1502);
  EXPECT_TRUE(c.Connected);
  ASSERT_EQ(socket.written.size(), 1u);
  EXPECT_EQ(socket.written[0], Hex("00 00 00 00 00 06 07 04 00 01 00 02"));
  EXPECT_EQ(c.DeviceIndex(), kRowZlv8011);
  EXPECT_TRUE(ui.questions.empty());
  // The link was never open: no disconnect to tell.
  const Strings expectedLog = {"-- start --", "Connected  [127.0.0.1]"};
  EXPECT_EQ(ui.log, expectedLog);
}

// OK with a box it cannot read is refused with a message naming the box, before anything
// happens: the settings in force, the file and the link stay on the device before. Only the
// boxes of the chosen channel count, and values at the ends of their ranges pass.
TEST_F(SettingsApply, OkWithABoxItCannotReadIsRefused) {
  struct Case {
    const char* what;
    bool ethernet;
    const char* node;
    const char* port;
    const char* timeout;
    const char* baud;
    std::optional<SettingsBox> refused;
    const char* message;
  } cases[] = {
      {"node with a letter", true, "1l", "1502", "1000", "", SettingsBox::NodeAddress,
       "Node ID: \"1l\" is not a whole number from 0 to 255"},
      {"node past a byte", true, "256", "1502", "1000", "", SettingsBox::NodeAddress,
       "Node ID: \"256\" is not a whole number from 0 to 255"},
      {"empty node", true, "", "1502", "1000", "", SettingsBox::NodeAddress,
       "Node ID: \"\" is not a whole number from 0 to 255"},
      {"port with a letter", true, "11", "389l3", "1000", "", SettingsBox::TcpPort,
       "Port: \"389l3\" is not a whole number from 0 to 65535"},
      {"port past 65535", true, "11", "99999", "1000", "", SettingsBox::TcpPort,
       "Port: \"99999\" is not a whole number from 0 to 65535"},
      {"time-out no number", true, "11", "1502", "x", "", SettingsBox::Timeout,
       "Timeout (mSec): \"x\" is not a whole number from 1 to 32767"},
      {"time-out 0", true, "11", "1502", "0", "", SettingsBox::Timeout,
       "Timeout (mSec): \"0\" is not a whole number from 1 to 32767"},
      // The node box comes first in the dialog, and is named first.
      {"node and port", true, "1l", "389l3", "1000", "", SettingsBox::NodeAddress,
       "Node ID: \"1l\" is not a whole number from 0 to 255"},
      {"serial without a baud rate", false, "11", "1502", "1000", "", SettingsBox::Baud,
       "Baud Rate: choose a value from the list"},
      {"serial, a baud rate that is none", false, "11", "1502", "1000", "96OO", SettingsBox::Baud,
       "Baud Rate: choose a value from the list"},
      {"serial, node with a letter", false, "1l", "1502", "1000", "9600", SettingsBox::NodeAddress,
       "Node ID: \"1l\" is not a whole number from 0 to 255"},
      // The hidden boxes of the other channel are not read.
      {"serial, the TCP boxes hidden", false, "11", "389l3", "x", "9600", std::nullopt, ""},
      {"ethernet, the baud hidden", true, "11", "1502", "1000", "", std::nullopt, ""},
      {"lowest values", true, "0", "0", "1", "", std::nullopt, ""},
      {"highest values", true, "255", "65535", "32767", "", std::nullopt, ""},
  };

  // Connected to device A: node 10 at port 1502, 1500 ms.
  ConnectionRecord& c = state.Link.Connection;
  c.Port = 1502;
  c.TimeoutMs = 1500;
  c.NodeAddress = 10;
  NextTransport();
  ConnectLink(*link);
  ASSERT_TRUE(c.Connected);
  MemoryTransport* deviceA = factory->last;

  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SettingsForm f = SettingsFormFromState(state);
    f.ethernet = k.ethernet;
    f.serialPort = "/dev/ttyUSB1";
    f.nodeAddress = k.node;
    f.tcpPort = k.port;
    f.timeoutMs = k.timeout;
    f.baud = k.baud;
    f.animateSeconds = 4;
    const auto refusal = RefuseSettingsForm(f, state.Texts);
    ASSERT_EQ(refusal.has_value(), k.refused.has_value());
    if (!refusal) continue;
    EXPECT_EQ(refusal->box, *k.refused);
    EXPECT_EQ(refusal->message, k.message);

    ui.log.clear();
    ui.messages.clear();
    const std::uint64_t connects = link->ConnectCount();
    EXPECT_FALSE(ApplySettingsForm(state, *link, f, folder, {}));
    EXPECT_EQ(ui.messages, (Strings{k.message}));
    EXPECT_EQ(ui.lastIcon, MessageIcon::Exclamation);
    // Nothing stored, saved or sent; the link was neither closed nor opened again.
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(link->ConnectCount(), connects);
    EXPECT_EQ(factory->last, deviceA);
    EXPECT_TRUE(deviceA->IsOpen());
    EXPECT_TRUE(deviceA->written.empty());
    EXPECT_EQ(c.LinkType, LinkEthernet);
    EXPECT_EQ(c.Port, 1502);
    EXPECT_EQ(c.TimeoutMs, 1500);
    EXPECT_EQ(c.NodeAddress, 10);
    EXPECT_TRUE(c.Connected);
    EXPECT_EQ(state.Editor.AnimatePeriodMs, 500);
    EXPECT_FALSE(std::filesystem::exists(folder / "devSettings.dat"));
  }

  // The values that pass are stored whole, in range.
  SettingsForm f = SettingsFormFromState(state);
  f.nodeAddress = "255";
  f.tcpPort = "65535";
  f.timeoutMs = "32767";
  NextTransport("08 0C 00 00", 255);
  EXPECT_TRUE(ApplySettingsForm(state, *link, f, folder, {}));
  EXPECT_EQ(c.NodeAddress, 255);
  EXPECT_EQ(c.Port, 65535);
  EXPECT_EQ(c.TimeoutMs, 32767);
  EXPECT_TRUE(std::filesystem::exists(folder / "devSettings.dat"));
}

TEST_F(SettingsApply, OkOnASerialPort) {
  struct Case {
    const char* choice;
    const char* line6;
    const char* device;
  } cases[] = {
      {"COM4", "4", "/dev/ttyS3"},
      {"/dev/ttyUSB1", "/dev/ttyUSB1", "/dev/ttyUSB1"},
  };
  for (const Case& k : cases) {
    ConnectionRecord& c = state.Link.Connection;
    c.Modem = true;  // OK on a serial port always clears it
    SettingsForm f = SettingsFormFromState(state);
    f.ethernet = false;
    f.serialPort = k.choice;
    f.baud = "19200";
    f.twoStopBits = true;
    f.echoRemove = true;
    NextTransport();
    Apply(f);
    EXPECT_EQ(c.LinkType, LinkSerial) << k.choice;
    EXPECT_FALSE(c.Modem);
    EXPECT_TRUE(c.EchoRemove);
    EXPECT_EQ(c.Baud, "19200");
    EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat"),
              std::string("1\r\n8C00\r\n1\r\n10\r\n127.0.0.1\r\n") + k.line6 + "\r\n1000\r\n19200\r\n1\r\n0\r\n")
        << k.choice;
    ASSERT_TRUE(factory->serial.has_value());
    EXPECT_EQ(factory->serial->PortName, k.device);
    EXPECT_EQ(factory->serial->Baud, 19200);
    EXPECT_EQ(factory->serial->StopBits, 2);
    EXPECT_TRUE(c.Connected);
  }
}

// OK on a serial port that does not open: the user is told which and why at once, before the
// identification finds no device; the log says it too.
TEST_F(SettingsApply, OkOnASerialPortThatDoesNotOpenSaysWhy) {
  SettingsForm f = SettingsFormFromState(state);
  f.ethernet = false;
  f.serialPort = "/dev/ttyUSB1";
  f.baud = "9600";
  factory->next = std::make_unique<MemoryTransport>();
  factory->next->refusesOpen = true;
  factory->next->errorText = "Permission denied";
  Apply(f);
  EXPECT_FALSE(state.Link.Connection.Connected);
  const std::string said = "Port not opened [/dev/ttyUSB1]: Permission denied";
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages.front(), said);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), said), 1);
}

TEST_F(SettingsApply, BackFromASerialPortToEthernet) {
  ConnectionRecord& c = state.Link.Connection;
  c.LinkType = LinkSerial;
  c.Port = 2;
  c.IpAddress = "127.0.0.1";
  SettingsForm f = SettingsFormFromState(state);
  EXPECT_FALSE(f.ethernet);
  f.ethernet = true;  // the Ethernet option is offered
  f.tcpPort = "502";
  NextTransport("08 0C 00 00");
  Apply(f);
  EXPECT_EQ(c.LinkType, LinkEthernet);
  EXPECT_EQ(c.IpAddress, "127.0.0.1");
  EXPECT_EQ(c.Port, 502);
  ASSERT_TRUE(factory->tcp.has_value());
  EXPECT_EQ(factory->tcp->Host, "127.0.0.1");
}

// The labels and formats the user gave are the project's: OK keeps them whatever type the
// device turns out to be.
TEST_F(SettingsApply, UserLabelsSurviveWhateverTheDeviceType) {
  const int user = 100;  // user range of both types used here
  auto label = [&] {
    Reg(user).Label = "Pump speed";
    Reg(user).Format = FmtHex;
  };

  // Only the animate time changed; the device reports the type already selected.
  label();
  SettingsForm f = SettingsFormFromState(state);
  f.animateSeconds = 5;
  NextTransport("08 0C 00 00");
  Apply(f);
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), kRowZlv8011);
  EXPECT_EQ(Reg(user).Label, "Pump speed");
  EXPECT_EQ(Reg(user).Format, FmtHex);

  // The device is another type and the user takes the change: the labels stay.
  label();
  ui.answers = {Answer::Yes};
  NextTransport("09 00 04 00");
  Apply(SettingsFormFromState(state));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), kRowZlv9000);
  EXPECT_EQ(Reg(user).Label, "Pump speed");
  EXPECT_EQ(Reg(user).Format, FmtHex);

  // Another type offered but declined: labels stay.
  label();
  ui.questions.clear();
  ui.answers = {Answer::No};
  NextTransport("08 0C 00 00");
  Apply(SettingsFormFromState(state));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), kRowZlv9000);
  EXPECT_EQ(Reg(user).Label, "Pump speed");
}

TEST_F(SettingsApply, PickingQvr500WithoutADevice) {
  Reg(100).Label = "Pump speed";
  SettingsForm f = SettingsFormFromState(state);
  f.deviceTypeEntry = 0;  // "QVR500"
  factory->next = std::make_unique<MemoryTransport>();
  factory->next->opensAtOnce = false;
  factory->next->refusesOpen = true;
  Apply(f);
  EXPECT_FALSE(state.Link.Connection.Connected);
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), 9);
  EXPECT_EQ(state.CurrentDeviceType().Code, "9550");
  EXPECT_EQ(Reg(100).Label, "Pump speed");  // the type did change, the project's label stays
  // The identification found no device.
  EXPECT_EQ(ui.messages, (Strings{"Controller not connected"}));
  // The file still names the type that was current before OK.
  EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat").substr(0, 9), "1\r\n8C00\r\n");
}

// The debug mode of the models that read it; the run state of the other programmable ones,
// whose mode stays the start value (release) that the reconnect put back, whatever it was before.
TEST_F(SettingsApply, DebugModeRunStateAndRedrawHooks) {
  struct Case {
    const char* typeBytes;
    bool reads;
    bool readsRunState;
  } cases[] = {
      {"09 00 04 00", true, false},   // 9040, ZLV9000
      {"09 02 0A 04", true, false},   // 92A4, ZLV9011-USB
      {"09 00 04 04", false, true},   // 9044, ZLV9011
      {"08 0C 00 00", false, false},  // 8C00, ZLV8011: not programmable in this edition
      {"09 05 05 00", false, true},   // 9550 is named "QVR500" here, not ZLV9550
  };
  for (const Case& c : cases) {
    int reads = 0;
    int runStateReads = 0;
    int redraws = 0;
    SettingsHooks hooks;
    hooks.readDebugMode = [&] {
      ++reads;
      return true;
    };
    hooks.readRunState = [&] { ++runStateReads; };
    hooks.redraw = [&] {
      EXPECT_EQ(reads, c.reads ? 1 : 0);  // the register map is rebuilt and drawn last
      EXPECT_EQ(runStateReads, c.readsRunState ? 1 : 0);
      ++redraws;
    };
    ui.answers = {Answer::Yes};
    state.Link.Connection.DebugMode = true;
    state.Link.Connection.RunState = CmdRun;
    NextTransport(c.typeBytes);
    Apply(SettingsFormFromState(state), hooks);
    EXPECT_EQ(state.Link.Connection.RunState, 0) << c.typeBytes;  // the hooks read nothing here
    EXPECT_EQ(reads, c.reads ? 1 : 0) << c.typeBytes;
    EXPECT_EQ(runStateReads, c.readsRunState ? 1 : 0) << c.typeBytes;
    EXPECT_EQ(state.Link.Connection.DebugMode, c.reads) << c.typeBytes;
    EXPECT_EQ(redraws, 1) << c.typeBytes;
  }
}

// Brand block 700 shows the ZLV9011, the ZLV9011-USB and the ZLV9550 all as "---": only the
// row's own model reads the debug mode.
TEST_F(SettingsApply, DebugModeFollowsTheRowsModelNotItsShownName) {
  StartUpState(state, BuildSwitches{.EditionBrandC = true}, {});
  state.Link.Connection.IpAddress = "127.0.0.1";
  ASSERT_EQ(state.Texts.ModelNames[ModelId::Model9011], state.Texts.ModelNames[ModelId::Model9011USB]);
  const struct {
    const char* typeBytes;
    bool reads;
  } cases[] = {
      {"09 00 04 04", false},  // 9044, ZLV9011
      {"09 02 0A 04", true},   // 92A4, ZLV9011-USB
      {"09 00 04 00", true},   // 9040, ZLV9000
  };
  for (const auto& c : cases) {
    int reads = 0;
    SettingsHooks hooks;
    hooks.readDebugMode = [&] {
      ++reads;
      return true;
    };
    ui.answers = {Answer::Yes};
    NextTransport(c.typeBytes);
    Apply(SettingsFormFromState(state), hooks);
    EXPECT_EQ(reads, c.reads ? 1 : 0) << c.typeBytes;
  }
}

TEST_F(SettingsApply, NoFolderSavesNothing) {
  NextTransport("08 0C 00 00");
  ApplySettingsForm(state, *link, SettingsFormFromState(state), {}, {});
  EXPECT_FALSE(std::filesystem::exists(folder / "devSettings.dat"));
  EXPECT_TRUE(state.Link.Connection.Connected);
}

}  // namespace
}  // namespace qvr
