/*
 * Drives ControllerTest through a real ModbusLink whose transports come from a fake factory, so
 * that frames end in one in-memory bench whose registers, memory and faults the tests set and
 * read. Some tests connect over TCP and call a single step; the others tick steps and call Start,
 * which returns when the run is over, so results are read right after it. RecordingUi keeps
 * messages, questions and log, and gives the scripted answers. Its wait hook is the way into a
 * run: there a test stops it, starts it again or abandons it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controller_bench_fake.h"
#include "factory/controller_test.h"
#include "link/link_connection.h"
#include "memory_instruments.h"
#include "model/app_state.h"
#include "model/device_table.h"
#include "support/block600_names.h"
#include "support/recording_ui.h"
#include "support/type_change.h"
#include "support/ui_texts.h"

// The controller production test against the unit and bench controller in memory, on a fake
// clock: the clock frame, the supply, the loopback table, the RS-485 count, the test program
// and whole runs of "Init" and "Base".
namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ControllerTestFixture : public ::testing::Test {
 protected:
  // Builds the chain from settings to ControllerTest. The folder is checked with EXPECT because a
  // fatal assertion cannot be used in a constructor.
  ControllerTestFixture() {
    EXPECT_TRUE(dir.isValid());
    settings = std::make_unique<FactorySettings>(Folder());
    // The keys count from 0: the unit is on COM1 and the supply on COM3, which is why the supply
    // tests below choose entry 2.
    settings->Set(kControllerTestComKeys[0], "ttyUNIT");
    settings->Set(kControllerTestComKeys[2], "ttySUPPLY");
    settings->Set(kControllerTestAddressKey, "127.0.0.1");
    settings->Set(kControllerTestTcpPortKey, "1502");
    state.Device.DeviceTypes = BuildDeviceTable(Block600Names(), BuildSwitches{});
    SetStartUpDeviceType(state, kFallbackDeviceIndex);
    state.Link.SerialTimeoutSec = 1;
    state.Link.ExpectReply = true;
    state.Link.Connection.TimeoutMs = 1000;
    auto f = std::make_unique<FakeBenchFactory>(bench);
    // The pointer is taken before the link becomes the factory's owner; it stays good as long as
    // the link lives, and the tests use it to refuse connections and to see what was opened.
    factory = f.get();
    test::LoadUiTexts(state, LangEnglish);
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    link->SetTcpPreSendDelay({});
    test = std::make_unique<ControllerTest>(*link, state.Device, *settings, supplyFactory, Folder(),
                                            test::ChangesTypeOf(state));
  }

  std::filesystem::path Folder() const { return dir.path().toStdString(); }

  // The test program under the app-data folder: `count` lines, value i % 251 on line i + 1,
  // or the given text.
  void WriteProgram(int count) {
    // The reserve is only an estimate: a line takes four to six characters, from " 0" to " 250"
    // with its line end.
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 5);
    // 251 shares no factor with the powers of two that divide the memory, so a block written to
    // the wrong place shows: address 512 holds 10 and address 4096 holds 80, where a pattern
    // repeating every 256 would give 0 for both.
    for (int i = 0; i < count; ++i) text += " " + std::to_string(i % 251) + "\r\n";
    WriteProgramText(text);
  }
  void WriteProgramText(const std::string& text) {
    const auto path = Folder() / kTestProgramFile;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // a run reads it. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
  }

  // For the tests that call a step by itself: a whole run makes its own connections, a single step
  // uses the one it finds. A failed ASSERT leaves this helper only, not the test that called it.
  void ConnectTcp() {
    state.Link.Connection.LinkType = LinkEthernet;
    state.Link.Connection.IpAddress = "127.0.0.1";
    state.Link.Connection.Port = 1502;
    state.Link.Connection.NodeAddress = 10;
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
  }

  // The folder comes first and the ControllerTest last, so that on destruction the test goes
  // before the link, settings and state it works on, and the folder is deleted at the very end.
  QTemporaryDir dir;
  std::unique_ptr<FactorySettings> settings;
  AppState state;
  RecordingUi ui;
  FakeControllerBench bench;
  // Not owned: it points into the link, which holds the factory.
  FakeBenchFactory* factory = nullptr;
  MemoryInstrumentFactory supplyFactory;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<ControllerTest> test;
};

// --- Clock frame -------------------------------------------------------------------------------

TEST(ControllerClockFrame, PackedBcdOfEachField) {
  // Each field's two decimal digits become two hex digits, so 59 seconds go out as 0x59 and not as
  // 0x3B. The bytes are 0, seconds, minutes, hour, 0, day, month and the year within its century.
  // The last case has tens in every field, which a builder that handled single digits only would
  // get wrong.
  struct Case {
    ClockReading at;
    Bytes data;  // the eight data bytes
  } cases[] = {
      {{2031, 3, 3, 9, 5, 7}, {0x00, 0x07, 0x05, 0x09, 0x00, 0x03, 0x03, 0x31}},
      {{2099, 12, 31, 23, 59, 59}, {0x00, 0x59, 0x59, 0x23, 0x00, 0x31, 0x12, 0x99}},
      {{2000, 1, 1, 0, 0, 0}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00}},
      {{2010, 10, 20, 10, 40, 30}, {0x00, 0x30, 0x40, 0x10, 0x00, 0x20, 0x10, 0x10}},
  };
  for (const Case& c : cases) {
    const auto frame = BuildClockFrame(10, c.at);
    ASSERT_TRUE(frame);
    // The Modbus request before its data: node 10, function 16 (write several registers), first
    // register 22, four registers, eight bytes. Neither a checksum nor a TCP header is part of it;
    // the link adds what its line needs.
    Bytes expected{0x0A, 0x10, 0x00, 0x16, 0x00, 0x04, 0x08};
    expected.insert(expected.end(), c.data.begin(), c.data.end());
    EXPECT_EQ(*frame, expected) << c.at.year << "-" << c.at.month << "-" << c.at.day;
  }
  // Two digits carry the year, so 2100 would read as 2000; the builder returns no frame instead.
  EXPECT_FALSE(BuildClockFrame(10, {2100, 1, 1, 0, 0, 0}));
}

TEST_F(ControllerTestFixture, ClockStepSendsTheFrameOverTcpAndShowsItsResult) {
  ConnectTcp();
  test->clock = [] { return ClockReading{2031, 3, 3, 9, 5, 7}; };
  EXPECT_TRUE(test->RunClockStep());
  ASSERT_FALSE(factory->last->written.empty());
  const Bytes& sent = factory->last->written.back();
  // Protocol 0, length 15, then the PDU with the unit's node.
  const Bytes expected{0x00, 0x00, 0x00, 0x0F, 0x0A, 0x10, 0x00, 0x16, 0x00, 0x04,
                       0x08, 0x00, 0x07, 0x05, 0x09, 0x00, 0x03, 0x03, 0x31};
  // The first two bytes are the transaction number of Modbus TCP, which depends on the requests
  // sent before, so the comparison starts after them. The length 15 is the seven bytes from node
  // to byte count plus eight of data.
  EXPECT_EQ(Bytes(sent.begin() + 2, sent.end()), expected);
  EXPECT_EQ(test->StepColour(10), kTestGreen);
  EXPECT_EQ(test->shownClock.hour, 9);

  // Run again on the same object, the refused step must replace the green left by the first call.
  bench.clockRefused = true;
  EXPECT_FALSE(test->RunClockStep());
  EXPECT_EQ(test->StepColour(10), kTestRed);
}

// --- Supply ------------------------------------------------------------------------------------

TEST_F(ControllerTestFixture, ManualSupplyTellsTheOperatorAndSendsNothing) {
  UnitSupply supply(ui, supplyFactory);
  supply.Choose("", "9600,n,8,1");
  ASSERT_TRUE(supply.Open());
  EXPECT_TRUE(supply.SetPowerSupply(true, "24"));
  EXPECT_TRUE(supply.SetPowerSupply(false, "0"));
  // The voltage is told only when the supply goes on; the "0" passed with the second call does not
  // appear.
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"Alim = ON, 24 Volt", "Alim = OFF"}));
  EXPECT_TRUE(supplyFactory.opened.empty());
}

TEST_F(ControllerTestFixture, SupplyOnAPortSendsVoltageThenOutputWithItsPauses) {
  UnitSupply supply(ui, supplyFactory);
  supply.Choose("ttySUPPLY", "9600,n,8,1");
  ASSERT_TRUE(supply.Open());
  EXPECT_EQ(supplyFactory.opened, std::vector<std::string>{"ttySUPPLY"});
  EXPECT_EQ(supplyFactory.lines.at(0).Baud, 9600);
  MemoryTransport& port = *supplyFactory.last;
  // For each pause, the number of commands written so far and the fake time at which the pause
  // began.
  std::vector<std::pair<std::size_t, SteadyClock::time_point>> seen;
  ui.onWait = [&] { seen.emplace_back(port.written.size(), ui.now); };
  const auto start = ui.now;
  EXPECT_TRUE(supply.SetPowerSupply(true, "24"));
  EXPECT_EQ(Text(port.written), "SV 24\rKOE\r");
  ASSERT_EQ(seen.size(), 2u);
  // The first pause follows the voltage alone; the second the output command.
  EXPECT_EQ(seen[0].first, 1u);
  EXPECT_EQ(seen[1].first, 2u);
  EXPECT_EQ(seen[1].second - start, std::chrono::milliseconds(500));
  // The hook runs before the clock moves, so the second pause beginning at 500 ms makes the first
  // one 500 ms long, and the total of 1500 ms leaves 1000 ms for the second.
  EXPECT_EQ(ui.now - start, std::chrono::milliseconds(1500));
  EXPECT_TRUE(ui.messages.empty());
}

// --- Loopbacks ---------------------------------------------------------------------------------

TEST_F(ControllerTestFixture, LoopbackTable) {
  ConnectTcp();
  struct Case {
    const char* name;
    std::optional<std::uint16_t> brokenPattern;
    bool zeroEverywhere;
    bool silent;
    std::array<std::uint32_t, 4> leds;
  } cases[] = {
      {"all rows right", std::nullopt, false, false, {kTestGreen, kTestGreen, kTestGreen, kTestGreen}},
      // Bit 10 wrong only in row 3: the fourth row matches, the LED stays red.
      {"bit 10 wrong in row 3", 768, false, false, {kTestGreen, kTestGreen, kTestRed, kTestGreen}},
      {"nothing comes back", std::nullopt, true, false, {kTestRed, kTestRed, kTestRed, kTestRed}},
      {"read fails", std::nullopt, false, true, {kTestRed, kTestRed, kTestRed, kTestRed}},
  };
  // The cases share one bench, so registers and wiring are set back first: the wiring comes from a
  // fresh bench because the zeroed case overwrites it.
  for (const Case& c : cases) {
    FakeControllerBench fresh;
    bench.holding.clear();
    bench.wiring = fresh.wiring;
    if (c.zeroEverywhere) {
      for (auto& [pattern, v] : bench.wiring) v = 0;
    }
    bench.brokenPattern = c.brokenPattern;
    bench.loopbackSilent = c.silent;
    // Both directions are tried: for LEDs 0 to 3 the bench controller (99) drives and the unit
    // (10) reads, for LEDs 4 to 7 it is the other way round.
    for (std::uint8_t firstLed : {0, 4}) {
      const std::uint8_t out = firstLed == 0 ? 99 : 10;
      const std::uint8_t in = firstLed == 0 ? 10 : 99;
      // The LEDs are looked at only after the whole table, because a later row that matches must
      // not turn a red LED green again.
      for (const LoopbackRow& row : kLoopbackRows) test->CheckOutputLoopback(out, in, row, firstLed);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(test->LedColour(firstLed + i), c.leds[i]) << c.name << " led " << firstLed + i;
      if (!c.silent) {
        EXPECT_EQ(bench.holding[in][8], 0) << c.name << ": input side cleared";
      }
    }
    if (c.silent) ConnectTcp();  // a time-out reopened the connection
  }
}

// --- RS-485 ------------------------------------------------------------------------------------

TEST_F(ControllerTestFixture, Rs485CountMustPassFiveHundred) {
  ConnectTcp();
  // The limit runs on the fake clock, so the cases with a frozen counter end by time-out without a
  // real wait.
  test->rs485LimitSeconds = 3;
  // The pass needs more than 500: 500 stays red and 501 is green. When the list of counts is used
  // up, the last one stands still. In the flag case the loop ends on the first count, so the label
  // says 100 and the 200 is never shown.
  struct Case {
    const char* name;
    std::vector<std::uint16_t> counts;
    std::optional<std::uint16_t> flag;
    bool pass;
    const char* label;
  } cases[] = {
      {"500 then frozen", {100, 300, 500}, std::nullopt, false, "500/500"},
      {"501 passes", {100, 499, 501}, std::nullopt, true, "501/500"},
      {"bench flag drops", {100, 200}, 0, false, "100/500"},
      {"frozen counter", {42}, std::nullopt, false, "42/500"},
  };
  for (const Case& c : cases) {
    bench.counts = c.counts;
    bench.countReads = 0;
    bench.benchFlag = c.flag;
    EXPECT_EQ(test->RunRs485Step(), c.pass) << c.name;
    EXPECT_EQ(test->StepColour(7), c.pass ? kTestGreen : kTestRed) << c.name;
    EXPECT_EQ(test->CounterText(), c.label) << c.name;
    // stoi stops at the slash, so "501/500" gives 501, and the register table must hold the same
    // count as the label.
    EXPECT_EQ(state.Device.Registers[27].Value, std::stoi(c.label)) << c.name;
    // Pass or fail, the step leaves both nodes at rest: the bench's flag is down and the unit's
    // count register is 0.
    EXPECT_EQ(bench.holding[99][26], 0) << c.name << ": bench flag left low";
    EXPECT_EQ(bench.holding[10][27], 0) << c.name;
  }
}

// --- Test program ------------------------------------------------------------------------------

TEST_F(ControllerTestFixture, BadTestProgramEndsTheRunBeforeAnyFrame) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string inMessage;
  } cases[] = {
      {"short file", [this] { WriteProgram(65000); }, "line 65001"},
      {"value 300", [this] { WriteProgramText(" 1\r\n 300\r\n"); }, "line 2"},
      {"missing file", [] {}, "9000.hex"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Folder() / "progetti");
    c.make();
    ui.messages.clear();
    test->initTicked = true;
    test->baseTicked = true;
    // With everything ticked, a run that went on past the bad file would open a port or send a
    // frame, and the empty lists below would show it. "Base" does not run either.
    test->ticked.fill(true);
    test->Start();
    ASSERT_EQ(ui.messages.size(), 1u) << c.name;
    EXPECT_NE(ui.messages[0].find("9000.hex"), std::string::npos) << c.name;
    EXPECT_NE(ui.messages[0].find(c.inMessage), std::string::npos) << c.name << ": " << ui.messages[0];
    EXPECT_TRUE(bench.requests.empty()) << c.name;
    EXPECT_TRUE(factory->serialPorts.empty() && factory->tcpHosts.empty()) << c.name;
    EXPECT_EQ(test->StepColour(4), kTestRed) << c.name;
    EXPECT_EQ(test->StepColour(6), kTestRed) << c.name;
    EXPECT_FALSE(test->Running());
  }
}

TEST_F(ControllerTestFixture, TestProgramIsFoundUnderTheAppDataFolderWhateverTheWorkingFolder) {
  WriteProgram(65001);
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::string error;
  const bool ok = test->LoadTestProgram(error);
  // The working folder belongs to the whole process, so it is put back before the ASSERT: a
  // failure there would leave the test at once and the later tests in the wrong folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(ok) << error;
  // The last line of the file lands at 65000, with the value 242; the byte after it must be zero,
  // not left undefined.
  EXPECT_EQ(test->Image().bytes[65000], 65000 % 251);
  EXPECT_EQ(test->Image().bytes[65001], 0);
}

// --- Whole runs --------------------------------------------------------------------------------

class ControllerRun : public ControllerTestFixture {
 protected:
  // A run reads the program file before anything else and ends without it, so even tests that
  // write no memory need it. With the supply set to manual, each switching shows as a message,
  // which lets the tests count and order them.
  void SetUp() override {
    WriteProgram(65001);
    test->initTicked = true;
    test->supplyChoice = kControllerTestComEntries;  // MANUALE
  }
  // Adds to the ticks already set and clears none, so a test can widen its selection between two
  // runs.
  void Tick(std::initializer_list<int> steps) {
    for (int s : steps) test->ticked[static_cast<std::size_t>(s)] = true;
  }
};

TEST_F(ControllerRun, InitOverSerialThenTcpPassesAndWritesTheWholeProgram) {
  Tick({0, 1, 2, 3, 4, 5, 6});
  test->Start();
  EXPECT_EQ(factory->serialPorts.at(0), "ttyUNIT");
  EXPECT_EQ(factory->tcpHosts.at(0), "127.0.0.1:1502");
  for (int s : {1, 3, 4, 5, 6}) EXPECT_EQ(test->StepColour(s), kTestGreen) << "step " << s;
  // Steps 0 and 2 end yellow, not green; they stay yellow in the run where the unit cannot be
  // reached, too.
  for (int s : {0, 2}) EXPECT_EQ(test->StepColour(s), kTestYellow) << "step " << s;
  EXPECT_EQ(test->BlocksWritten(), 2016);
  // Blocks are 32 bytes. The 16 extra ones cover addresses 0 to 511 and are left out of
  // BlocksWritten; the 2016 counted ones are 64512 bytes, from 512 to 65023.
  EXPECT_EQ(bench.memoryBlocksWritten, 16 + 2016);
  EXPECT_EQ(test->DownloadPercent(), 100);
  // 511 and 512 lie on the two sides of the border between the two writes, and 65000 is the last
  // value of the file.
  for (int a : {0, 511, 512, 4096, 65000}) EXPECT_EQ(bench.unitMemory[a], a % 251) << a;
  // The file fills up to 65000; the rest of the last block goes out as zeros.
  for (int a : {65001, 65023}) EXPECT_EQ(bench.unitMemory[a], 0) << a;
  // The first byte past the last block keeps the fake's filling, so nothing was written beyond the
  // end.
  EXPECT_EQ(bench.unitMemory[65024], 0xEE);
  const std::vector<std::string> prompts{"Alim = OFF", kCloseInitText, "Alim = OFF", kOpenInitText,
                                         "Alim = ON, 24 Volt"};
  EXPECT_EQ(ui.messages, prompts);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_FALSE(test->Running());
}

TEST_F(ControllerRun, EthernetStepIsRedWhenTheUnitDoesNotAnswerOverTcp) {
  // Step 1 goes over the serial line and step 5 over TCP: a refused TCP connection must not spoil
  // the verdict already given.
  Tick({1, 5});
  factory->refuseTcp = true;
  test->Start();
  EXPECT_EQ(test->StepColour(1), kTestGreen);
  EXPECT_EQ(test->StepColour(5), kTestRed);
}

TEST_F(ControllerRun, IdentificationAsksOnlyForAValueActuallyRead) {
  // A question is expected only where `answer` is set. A port that does not open gives no value to
  // ask about, so it turns the step red with the COM error instead.
  struct Case {
    const char* name;
    std::uint16_t id;
    bool serialRefused;
    std::optional<Answer> answer;
    std::uint32_t colour;
    const char* message;
  } cases[] = {
      {"recognised", 2304, false, std::nullopt, kTestGreen, nullptr},
      {"other unit, OK", 2305, false, Answer::Ok, kTestGreen, nullptr},
      {"other unit, Cancel", 2305, false, Answer::Cancel, kTestRed, nullptr},
      {"port does not open", 2304, true, std::nullopt, kTestRed, kComErrorText},
  };
  test->ticked[1] = true;
  for (const Case& c : cases) {
    bench.idWord = c.id;
    factory->refuseSerial = c.serialRefused;
    ui.questions.clear();
    ui.messages.clear();
    // An answer left over from one case would be taken by the next, so the list is emptied first.
    ui.answers.clear();
    if (c.answer) ui.answers.push_back(*c.answer);
    test->Start();
    EXPECT_EQ(test->StepColour(1), c.colour) << c.name;
    EXPECT_EQ(ui.questions.size(), c.answer ? 1u : 0u) << c.name;
    if (c.answer) {
      EXPECT_EQ(ui.questions.at(0), kNotRecognisedText);
    }
    // The manual supply's prompts are in the same list, so the error is searched for, not compared
    // with the whole list.
    const bool comError = std::find(ui.messages.begin(), ui.messages.end(), kComErrorText) != ui.messages.end();
    EXPECT_EQ(comError, c.message != nullptr) << c.name;
  }
}

TEST_F(ControllerRun, StopDuringTheFileReadEndsTheRunBeforeAnyFrame) {
  Tick({1, 4});
  test->baseTicked = true;
  // The first wait comes while the file is being read, so the stop takes effect before the supply:
  // not even its first prompt appears.
  ui.onWait = [this] { test->Stop(); };
  test->Start();
  EXPECT_TRUE(bench.requests.empty());
  EXPECT_TRUE(factory->serialPorts.empty() && factory->tcpHosts.empty());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(test->Running());
}

TEST_F(ControllerRun, StartIsRefusedWhileARunGoes) {
  Tick({1});
  int starts = 0;
  ui.onWait = [&] {
    EXPECT_TRUE(test->Running());
    // A Start from inside the run must return at once. Were it accepted, its own waits would call
    // this hook again and start yet another run.
    test->Start();
    ++starts;
  };
  test->Start();
  ASSERT_GT(starts, 0);
  // One run: its five prompts, not a second set.
  EXPECT_EQ(ui.messages.size(), 5u);
  EXPECT_FALSE(test->Running());
}

// Supply ports that do not open, or open and take no command.
class BrokenSupplyPorts : public InstrumentTransportFactory {
 public:
  explicit BrokenSupplyPorts(bool opens) : opens_(opens) {}
  std::unique_ptr<Transport> Make(const std::string&, const LineSettings&) override {
    auto t = std::make_unique<MemoryTransport>();
    // One fault at a time: either the port does not open, or it opens and refuses each write, so
    // the two supply tests reach different points of the run.
    t->refusesOpen = !opens_;
    t->refusesWrite = opens_;
    return t;
  }

 private:
  bool opens_;
};

// A supply that cannot be reached ends the run before the unit is touched; every ticked step
// still gets its verdict, and the Log window says why.
TEST_F(ControllerRun, SupplyPortThatDoesNotOpenEndsTheRunBeforeTheLink) {
  BrokenSupplyPorts refusing(false);
  // A second ControllerTest on the fixture's link, because the supply ports are given at
  // construction; the fixture's own stays idle.
  ControllerTest run(*link, state.Device, *settings, refusing, Folder(), test::ChangesTypeOf(state));
  run.initTicked = true;
  run.ticked[1] = true;
  run.baseTicked = true;
  run.ticked[8] = true;
  run.supplyChoice = 2;  // COM3
  run.Start();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(factory->serialPorts.empty());
  EXPECT_TRUE(bench.requests.empty());
  EXPECT_EQ(run.StepColour(1), kTestRed);
  // Step 8 shows its verdict on LEDs 0 to 3 and step 9 on the next four, so an unticked step 9
  // leaves LED 4 unset.
  for (int led = 0; led < 4; ++led) EXPECT_EQ(run.LedColour(led), kTestRed) << led;
  EXPECT_EQ(run.LedColour(4), kTestUnset);  // step 9 was not ticked
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.back(), "The supply port of the unit under test does not open [COM3: ttySUPPLY]");
}

TEST_F(ControllerRun, SupplyThatRefusesACommandEndsTheRunWithEveryTickedStepRed) {
  BrokenSupplyPorts deaf(true);
  ControllerTest run(*link, state.Device, *settings, deaf, Folder(), test::ChangesTypeOf(state));
  run.initTicked = true;
  run.ticked[1] = true;
  run.ticked[5] = true;
  run.supplyChoice = 2;  // COM3
  run.Start();
  // Step 1 would use the serial line and step 5 TCP; both are red although neither was tried.
  EXPECT_EQ(run.StepColour(1), kTestRed);
  EXPECT_EQ(run.StepColour(5), kTestRed);
  EXPECT_TRUE(bench.requests.empty());
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.back(), "The supply of the unit under test does not take the command");
}

// A unit that answers on neither line: every ticked step gets a red verdict and the Log window
// names the device behind COM1 and the TCP address. Once the Base connection has failed, its
// steps send nothing and show no box each.
TEST_F(ControllerRun, UnitOutOfReachTurnsEveryTickedStepRedAndTheLogSaysWhy) {
  factory->refuseSerial = true;
  factory->refuseTcp = true;
  // Searches the whole log, since the position of a line depends on what else the run wrote.
  const auto logged = [this](const std::string& line) {
    return std::find(ui.log.begin(), ui.log.end(), line) != ui.log.end();
  };
  // "Base" alone: no box for each exchange that could not be sent.
  test->initTicked = false;
  test->baseTicked = true;
  Tick({7, 8, 9, 10});
  test->Start();
  EXPECT_TRUE(ui.messages.empty());
  for (int s : {7, 10}) EXPECT_EQ(test->StepColour(s), kTestRed) << "step " << s;
  for (int led = 0; led < kControllerTestLeds; ++led) EXPECT_EQ(test->LedColour(led), kTestRed) << led;
  EXPECT_TRUE(logged("The unit under test is not reached [127.0.0.1:1502]"));

  test->initTicked = true;
  Tick({0, 1, 2, 3, 4, 5, 6});
  // The TCP line is already there from the first run; without the clear, its second check would
  // prove nothing.
  ui.log.clear();
  test->Start();
  for (int s : {1, 3, 4, 5, 6, 7, 10}) EXPECT_EQ(test->StepColour(s), kTestRed) << "step " << s;
  for (int s : {0, 2}) EXPECT_EQ(test->StepColour(s), kTestYellow) << "step " << s;
  EXPECT_TRUE(logged("The port of the unit under test does not open [COM1: ttyUNIT]"));
  EXPECT_TRUE(logged("The unit under test is not reached [127.0.0.1:1502]"));
  EXPECT_TRUE(bench.requests.empty());
}

TEST_F(ControllerRun, BaseRunsAfterAFailedInitAndEveryStepShowsItsResult) {
  test->ticked[1] = true;
  factory->refuseSerial = true;
  test->baseTicked = true;
  Tick({7, 8, 9, 10});
  test->rs485LimitSeconds = 5;
  // One count below the limit and one above, so the step has to poll at least twice before it
  // passes.
  bench.counts = {250, 501};
  test->clock = [] { return ClockReading{2031, 3, 3, 9, 5, 7}; };
  test->Start();
  // A red "Init" does not keep "Base" from running, unlike a supply that fails, which ends the
  // whole run.
  EXPECT_EQ(test->StepColour(1), kTestRed);
  EXPECT_EQ(test->StepColour(7), kTestGreen);
  for (int led = 0; led < kControllerTestLeds; ++led) EXPECT_EQ(test->LedColour(led), kTestGreen) << led;
  EXPECT_EQ(test->StepColour(10), kTestGreen);
  // The first and last of the four clock registers: seconds 07 in the first, month 03 and year 31
  // in the last.
  EXPECT_EQ(bench.holding[10][22], 0x0007);
  EXPECT_EQ(bench.holding[10][25], 0x0331);
  EXPECT_EQ(factory->tcpHosts.back(), "127.0.0.1:1502");
}

TEST_F(ControllerRun, AbandonedRunEndsAtOnceAndTellsNothingMore) {
  Tick({1, 4, 5, 6});
  test->baseTicked = true;
  Tick({7, 8, 9, 10});
  int changes = 0;
  test->onChange = [&] { ++changes; };
  // The window closes during the first prompt.
  int waits = 0;
  ui.onWait = [&] {
    // The moment is counted in waits, so a wait added or removed before the first prompt would
    // move it.
    if (++waits == 3) test->Abandon();
  };
  test->Start();
  // Taken after the first Start has returned: the second must not call onChange even once. Abandon
  // is final, whereas a stopped test can be started again.
  const int atEnd = changes;
  EXPECT_FALSE(test->Running());
  EXPECT_EQ(bench.memoryBlocksWritten, 0);
  test->Start();  // the window is going: nothing more runs
  EXPECT_EQ(changes, atEnd);
}

}  // namespace
}  // namespace qvr::test
