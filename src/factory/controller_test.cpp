/*
 * Drives one controller through a bench run and keeps the colours, count and percentage a window
 * can show. Start() holds the link for the whole run, calls RunInit() and then, unless a stop was
 * requested, RunBase(); the ticks must be set before. Steps report through SetStep() or the LED
 * array, and reached_ remembers which got that far so that FailUnreached() can turn the rest red.
 * Waits let window events in, so Stop() and Abandon() can arrive in mid-run; they only raise
 * flags, which act where the code tests them.
 */
#include "factory/controller_test.h"

#include <chrono>
#include <ctime>

#include "debug/plc_commands.h"
#include "factory/link_repoint.h"
#include "link/device_access.h"
#include "link/identification.h"
#include "link/link_connection.h"
#include "transfer/eeprom_transfer.h"
#include "util/convert.h"

namespace qvr {
namespace {

constexpr std::uint16_t kFlagRegister = 26;
constexpr std::uint16_t kCountRegister = 27;
constexpr std::uint16_t kClearedRegister = 16;
constexpr std::uint16_t kPatternRegister = 9;
constexpr std::uint16_t kInputRegister = 8;
// The index of the count in device_.Registers, where the value read is stored for display.
// kCountRegister is the same number used as the address asked for over the link.
constexpr int kCountEntry = 27;
// How often the RS-485 loop reads the count; the exchanges themselves take longer on a bench.
constexpr double kRs485PollSeconds = 0.05;
// Values placed between two looks at the window's events while the test program is read.
constexpr int kValuesPerEventPass = 4096;
constexpr std::chrono::milliseconds kEventPass{1};
// Both downloads use this number: step 4 passes 0 and 16, step 6 passes 16 and 2032, so the second
// range takes up where the first one stops.
constexpr int kEndBlockLow = 16;
constexpr int kEndBlockHigh = 2032;
// Steps 0..6 belong to Init and 7..10 to Base; FailUnreached() uses this to pick the tick box that
// enables a step.
constexpr int kFirstBaseStep = 7;

// The two loopback steps: who drives the pattern, who reads it, and the first of the step's LEDs.
struct LoopbackStep {
  int step;
  std::uint8_t outNode;
  std::uint8_t inNode;
  int firstLed;
};
// Step 8 has the bench controller drive the unit's inputs and shows LEDs 0..3; step 9 swaps the
// two nodes and shows LEDs 4..7.
constexpr LoopbackStep kLoopbackSteps[] = {{8, kBenchNode, kUnitNode, 0}, {9, kUnitNode, kBenchNode, 4}};

bool Write(ModbusLink& link, RegisterTable& registers, std::uint8_t node, std::uint16_t reg, double value) {
  return WriteRegister(link, registers, node, reg, value);
}

}  // namespace

const std::array<const char*, kControllerTestSteps> kControllerTestStepCaptions{
    "Consumo @ 10V",           "RS232 @ 10V",          "Consumo @ 24V",
    "RS232 @ 24V",             "SYS Prog. [eprom 0÷511]", "Ethernet connection",
    "SYS Prog. [eprom 512÷65535]", "RS-485 Master / Slave", "Inputs",
    "Outputs",                 "RTCC"};
const std::array<const char*, kControllerTestLeds> kControllerTestLedCaptions{"IN_0", "IN_1", "IN_2", "IN_3",
                                                                             "1_no", "1_nc", "0_no", "0_nc"};

// The C library counts years from 1900 and months from 0: a tm_year of 124 and a tm_mon of 0
// become January 2024.
ClockReading LocalClockNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::optional<std::vector<std::uint8_t>> BuildClockFrame(std::uint8_t node, const ClockReading& shown) {
  // The decimal text read as hex digits is the packed-BCD byte the clock keeps.
  const auto bcd = [](int value) -> std::optional<std::uint8_t> {
    // Two decimal digits are all one byte can hold here; a year of 2100 gives 100 and makes the
    // whole frame nullopt.
    if (value < 0 || value > 99) return std::nullopt;
    // 45 becomes the text "45" and then the byte 0x45, not 0x2D.
    return HexToByte(std::to_string(value));
  };
  const int values[] = {shown.second, shown.minute, shown.hour, shown.day, shown.month, shown.year - 2000};
  std::array<std::uint8_t, 6> b{};
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto v = bcd(values[i]);
    if (!v) return std::nullopt;
    b[i] = *v;
  }
  // The eight data bytes after the length are 0, second, minute, hour, 0, day, month, year. The
  // two zeros pad the register pairs and must stay, or every later field would shift by a byte.
  return std::vector<std::uint8_t>{node, 16, 0, 22, 0, 4, 8, 0, b[0], b[1], b[2], 0, b[3], b[4], b[5]};
}

UnitSupply::UnitSupply(Ui& ui, InstrumentTransportFactory& factory) : ui_(ui), factory_(factory) {}
UnitSupply::~UnitSupply() = default;

// Keeps one rule the other methods lean on: a non-empty portName_ comes with a supply_ object, so
// they may use the pointer once Manual() is false. Only the port name is compared, so choosing the
// same port again keeps the object and its open line.
void UnitSupply::Choose(const std::string& portName, const std::string& settings) {
  if (portName == portName_ && (portName.empty() || supply_)) return;
  portName_ = portName;
  // The old supply is destroyed before the next one is built, so the two objects never exist
  // together.
  supply_.reset();
  if (!portName.empty()) supply_ = std::make_unique<BenchSupply>(ui_, factory_, InstrumentLine{portName, settings});
}

bool UnitSupply::Open() {
  if (Manual()) return true;
  return supply_->IsOpen() || supply_->OpenPort();
}

bool UnitSupply::SetPowerSupply(bool on, const std::string& volts) {
  if (Manual()) {
    ui_.ShowMessage(on ? "Alim = ON, " + volts + " Volt" : "Alim = OFF");
    return true;
  }
  return supply_->SetAlim(on ? -1 : 0, volts).Ok();
}

ControllerTest::ControllerTest(ModbusLink& link, DeviceModel& device, const FactorySettings& settings,
                               InstrumentTransportFactory& supplyFactory, std::filesystem::path appDataFolder,
                               ApplyDeviceType applyDeviceType)
    : link_(link), device_(device), settings_(settings), folder_(std::move(appDataFolder)),
      applyDeviceType_(std::move(applyDeviceType)),
      supply_(link.GetUi(), supplyFactory), unitAddress_(settings.Value(kControllerTestAddressKey)) {
  // The header gives the colour arrays no starting value. Zero would not do either, since as a
  // colour it is black; kTestUnset is the value that means no colour.
  stepColours_.fill(kTestUnset);
  ledColours_.fill(kTestUnset);
}

ControllerTest::~ControllerTest() = default;

void ControllerTest::Choose(const ControllerTestChoices& choices) {
  ticked = choices.ticked;
  initTicked = choices.initTicked;
  baseTicked = choices.baseTicked;
  unitComIndex = choices.unitComIndex;
  supplyChoice = choices.supplyChoice;
}

// The link's own flag is raised too, because loops that watch only that flag know nothing of
// abandoned_. From here on Changed() no longer calls onChange, and as abandoned_ is never cleared,
// a later Start() is refused.
void ControllerTest::Abandon() {
  abandoned_ = true;
  stopRequested_ = true;
  link_.StopFlag() = true;
}

// False means the wait was cut short or a stop came during it; callers that ignore the result go
// on and meet the stop at a later check.
bool ControllerTest::Pause(double seconds) {
  PauseSeconds(link_.GetUi(), seconds, [this] { return Stopped(); });
  return !Stopped();
}

// Yellow counts as reached as well, so a step that was under way when a device failed keeps its
// colour in FailUnreached().
void ControllerTest::SetStep(int step, std::uint32_t colour) {
  stepColours_[static_cast<std::size_t>(step)] = colour;
  reached_[static_cast<std::size_t>(step)] = true;
  Changed();
}

void ControllerTest::FailUnreached(const std::string& why) {
  Ui& ui = link_.GetUi();
  ui.LogStart();
  ui.LogWrite(why);
  for (int step = 0; step < kControllerTestSteps; ++step) {
    const auto i = static_cast<std::size_t>(step);
    // With both sequences ticked, a supply that fails early in Init also turns the ticked Base
    // steps red, because Init's failure keeps Base from running at all.
    const bool enabled = step < kFirstBaseStep ? initTicked : baseTicked;
    if (!enabled || !ticked[i] || reached_[i]) continue;
    reached_[i] = true;
    // A loopback step shows its verdict on its LEDs.
    bool leds = false;
    for (const LoopbackStep& l : kLoopbackSteps) {
      if (l.step != step) continue;
      leds = true;
      for (int led = l.firstLed; led < l.firstLed + 4; ++led) {
        ledColours_[static_cast<std::size_t>(led)] = kTestRed;
      }
    }
    if (!leds) stepColours_[i] = kTestRed;
  }
  Changed();
}

bool ControllerTest::ReadUnitPort() {
  const std::string text = settings_.Value(kControllerTestTcpPortKey);
  if (const auto port = ReadSettingsPort(text)) {
    unitPort_ = *port;
    return true;
  }
  const std::string problem =
      FillIn(link_.Texts().UiText[kUnitPortNotAPortText],
             {std::string(kControllerTestTcpPortKey), settings_.FilePath().string(), text});
  Ui& ui = link_.GetUi();
  ui.LogStart();
  ui.LogWrite(problem);
  ui.ShowMessage(problem, MessageIcon::Exclamation);
  return false;
}

void ControllerTest::Start() {
  if (running_ || abandoned_) return;
  // Ethernet step and every Base step go over TCP: a port the file does not hold whole would
  // send the run's frames elsewhere, after its serial steps had already run.
  const bool overTcp = (initTicked && ticked[5]) || baseTicked;
  // Base needs the port even with none of its steps ticked, since RunBase() connects before it
  // looks at them.
  if (overTcp && !ReadUnitPort()) return;
  // The test re-points the link at the unit under test and downloads into it: nothing else may
  // move the link or slip frames in meanwhile.
  const ExchangeSequence sequence(link_);
  if (!sequence) return;
  running_ = true;
  stopRequested_ = false;
  // Only the marks are cleared. Colours from an earlier run stay on show until the step concerned
  // is painted again.
  reached_ = {};
  unitAddress_ = settings_.Value(kControllerTestAddressKey);
  Changed();
  if (initTicked) RunInit();
  // RunInit() raises stopRequested_ itself when it gives up, so a failed Init skips Base just as a
  // STOP does.
  if (baseTicked && !Stopped()) RunBase();
  progressRunning_ = false;
  running_ = false;
  Changed();
}

// False with an empty error means the run was stopped, false with a text means the file was no
// good; RunInit() shows a message only for the second. Extra values beyond kTestProgramValues are
// left out of the image.
bool ControllerTest::LoadTestProgram(std::string& error) {
  error.clear();
  // The file fills 0..65000 only; the last block's bytes above must go out as zeros.
  image_.bytes.assign(HexImage::kSize, 0);
  const std::filesystem::path path = folder_ / kTestProgramFile;
  HexList list;
  const LanguageTexts& texts = link_.Texts();
  if (!ReadHexByteListFile(path.string(), list, error, texts)) return false;
  if (list.values.size() < static_cast<std::size_t>(kTestProgramValues)) {
    error = AtLineText(texts, path.string(), list.lastLine + 1,
                       FillIn(texts.UiText[kTestProgramShortText],
                              {std::to_string(list.values.size()), std::to_string(kTestProgramValues)}));
    return false;
  }
  Ui& ui = link_.GetUi();
  for (int i = 0; i < kTestProgramValues; ++i) {
    image_.bytes[static_cast<std::size_t>(i)] = list.values[static_cast<std::size_t>(i)].value;
    // 65001 values give 16 of these passes, at i = 0, 4096 and so on up to 61440, each waiting
    // about a millisecond.
    if (i % kValuesPerEventPass == 0) {
      // A deadline already passed returns before any event runs; a STOP click would wait for the end.
      ui.WaitUntil(ui.Now() + kEventPass, [this] { return Stopped(); });
      if (Stopped()) return false;
    }
  }
  return true;
}

void ControllerTest::PointAtSerialUnit() {
  const auto entry = static_cast<std::size_t>(unitComIndex);
  SerialLinkTarget target;
  target.SerialPortName = settings_.Value(kControllerTestComKeys[entry]);
  target.Baud = "9600";
  target.NodeAddress = kUnitNode;
  target.DeviceName = link_.Settings().Connection.DeviceName;
  RepointLink(link_, target);
  // The steps that need the line fail on their own; the Log window says which device it was.
  if (!link_.Settings().Connection.Connected) {
    link_.GetUi().LogStart();
    link_.GetUi().LogWrite(FillIn(link_.Texts().UiText[kUnitPortClosedText], {ComEntryText(entry)}));
  }
}

std::string ControllerTest::ComEntryText(std::size_t entry) const {
  return "COM" + std::to_string(entry + 1) + ": " + settings_.Value(kControllerTestComKeys[entry]);
}

void ControllerTest::PointAtTcpUnit() {
  // A copy is edited, so the link's own record goes on describing the present connection until
  // RestoreLink() takes over. Fields not set here keep their current values.
  ConnectionRecord wanted = link_.Settings().Connection;
  wanted.LinkType = LinkEthernet;
  wanted.IpAddress = unitAddress_;
  wanted.Port = unitPort_;
  wanted.NodeAddress = kUnitNode;
  wanted.Modem = false;
  RestoreLink(link_, wanted);
}

// On refusal the operator is told and the unreached steps turn red before false is returned, so
// the caller has only to request the stop.
bool ControllerTest::Supply(bool on, const std::string& volts) {
  if (supply_.SetPowerSupply(on, volts)) return true;
  const std::string text = link_.Texts().UiText[kSupplyRefusedText];
  link_.GetUi().ShowMessage(text, MessageIcon::Critical);
  FailUnreached(text);
  return false;
}

bool ControllerTest::Download(int firstBlock, int endBlock) {
  blocksWritten_ = 0;
  downloadPercent_ = 0;
  EepromProgress progress;
  progress.downloadPercent = [this](int percent) {
    downloadPercent_ = percent;
    ++blocksWritten_;
  };
  // A STOP waits for the download; the window going ends it after the block in flight.
  progress.stopped = [this] { return abandoned_; };
  return DownloadEepromImage(link_, image_, BlockRange{firstBlock, endBlock}, {}, progress);
}

// True means the step failed and is painted red. It covers a failed read and an operator who
// cancels; a wrong identification that the operator accepts with OK returns false and turns the
// step green.
bool ControllerTest::IdentifyUnitUnderTest() {
  Ui& ui = link_.GetUi();
  // A reference to the link's own record, so Connected, tested below, is the state after
  // ConnectLink() and the pause.
  ConnectionRecord& c = link_.Settings().Connection;
  ConnectLink(link_);
  Pause(1.0);
  ReadInputRegister(link_, kUnitNode, 0);
  std::optional<std::uint16_t> v;
  if (c.Connected) {
    const DeviceTypeFound found = IdentifyDevice(link_, device_.DeviceTypes, c.DeviceIndex());
    if (found.changed && applyDeviceType_) applyDeviceType_(found.row);
    v = ReadInputRegister(link_, kUnitNode, 1);
  }
  // A failed read is no answer from the unit, not a unit of another kind.
  if (!v) {
    ui.ShowMessage(kComErrorText);
    return true;
  }
  if (*v == kUnitIdentification) return false;
  return ui.Ask(kNotRecognisedText, Buttons::OkCancel) != Answer::Ok;
}

// The order follows the INIT switch. The supply is commanded off before each message about it; the
// serial steps and the first download come while it is closed, the Ethernet step and the second
// download after it is opened and 24 V is commanded.
void ControllerTest::RunInit() {
  std::string error;
  if (!LoadTestProgram(error)) {
    if (!error.empty()) {
      // Only the two download steps need the file, so they alone take the blame for it.
      for (int step : {4, 6}) {
        if (ticked[static_cast<std::size_t>(step)]) SetStep(step, kTestRed);
      }
      link_.GetUi().ShowMessage(error, MessageIcon::Critical);
    }
    stopRequested_ = true;
    return;
  }
  if (Stopped()) return;
  Ui& ui = link_.GetUi();
  const std::size_t choice = static_cast<std::size_t>(supplyChoice);
  // Choices 0..7 pick a COM entry; 8 gives an empty name, which UnitSupply takes as manual.
  supply_.Choose(choice < kControllerTestComEntries ? settings_.Value(kControllerTestComKeys[choice]) : "",
                 settings_.Value(kControllerTestSupplySettingsKey));
  if (!supply_.Open()) {
    const std::string text = link_.Texts().UiText[kSupplyPortClosedText];
    ui.ShowMessage(text, MessageIcon::Critical);
    // Indexing the entry is in range here: Open() cannot fail for a manual supply, so choice is
    // below 8.
    FailUnreached(text + " [" + ComEntryText(choice) + "]");
    stopRequested_ = true;
    return;
  }
  const auto tickedStep = [this](int step) { return ticked[static_cast<std::size_t>(step)]; };

  PointAtSerialUnit();
  if (Stopped()) return;
  if (!Supply(false, "0")) return Stop();
  if (!Pause(0.5)) return;
  ui.ShowMessage(kCloseInitText, MessageIcon::Exclamation);
  if (Stopped()) return;
  if (tickedStep(0)) SetStep(0, kTestYellow);
  if (Stopped()) return;
  for (int step : {1, 2, 3}) {
    if (!tickedStep(step)) continue;
    SetStep(step, kTestYellow);
    if (step != 2) SetStep(step, IdentifyUnitUnderTest() ? kTestRed : kTestGreen);
    if (Stopped()) return;
  }
  if (tickedStep(4)) {
    SetStep(4, kTestYellow);
    SetStep(4, Download(0, kEndBlockLow) ? kTestGreen : kTestRed);
    if (Stopped()) return;
  }
  if (!Supply(false, "0")) return Stop();
  if (!Pause(0.5)) return;
  ui.ShowMessage(kOpenInitText, MessageIcon::Exclamation);
  if (Stopped()) return;
  if (!Supply(true, "24")) return Stop();
  if (!Pause(2.0)) return;
  if (tickedStep(5)) {
    // The serial link must really go: a link still open would read as connected.
    const bool oldClosed = !link_.IsBusy();
    PointAtTcpUnit();
    Pause(0.5);
    const ConnectionRecord& c = link_.Settings().Connection;
    // The record alone is not proof enough: the old link must have been free to close, the new one
    // must be TCP, and the unit must answer a read over it.
    const bool up = oldClosed && c.Connected && link_.Settings().Protocol == ProtoTcp &&
                    ReadInputRegister(link_, kUnitNode, 0).has_value();
    SetStep(5, up ? kTestGreen : kTestRed);
    if (Stopped()) return;
  }
  if (tickedStep(6)) {
    SetStep(6, kTestYellow);
    SetDebugMode(link_, true);
    Pause(0.5);
    progressRunning_ = true;
    Changed();
    const bool ok = Download(kEndBlockLow, kEndBlockHigh);
    progressRunning_ = false;
    SetStep(6, ok ? kTestGreen : kTestRed);
  }
}

bool ControllerTest::RunRs485Step() {
  bool& stopFlag = link_.StopFlag();
  const ConnectionRecord& c = link_.Settings().Connection;
  Ui& ui = link_.GetUi();
  SetStep(7, kTestYellow);
  for (std::uint16_t reg : {kClearedRegister, kFlagRegister, kCountRegister}) {
    Write(link_, device_.Registers, kBenchNode, reg, 0);
  }
  // The unit's count must start from zero: one left above 500 by an earlier run would pass at the
  // first read.
  for (std::uint16_t reg : {kClearedRegister, kCountRegister})
    Write(link_, device_.Registers, kUnitNode, reg, 0);
  SetDebugMode(link_, false);
  // STOP does not shorten these two pauses. It is met at the top of the loop, after which the
  // bench flag is still written back to 0.
  PauseSeconds(ui, 1.0, [this] { return abandoned_; });
  Write(link_, device_.Registers, kBenchNode, kFlagRegister, 1);
  PauseSeconds(ui, 1.0, [this] { return abandoned_; });

  // Monotonic: a time of day would never reach the limit across midnight.
  const SteadyClock::time_point t0 = ui.Now();
  const auto limit = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(rs485LimitSeconds));
  // A STOP or a closing asked for earlier is not lost by this, as Stopped() reads other flags and
  // is tested first.
  stopFlag = false;
  std::uint32_t colour = kTestRed;
  for (;;) {
    if (Stopped() || stopFlag || !c.Connected) break;
    if (ui.Now() - t0 > limit) break;
    const auto flag = ReadInputRegister(link_, kBenchNode, kFlagRegister);
    // A failed read counts as a dropped flag, yet the count is still read and judged before the
    // loop ends, so a unit that has just passed the limit turns green.
    const bool flagDropped = !flag || *flag != 1;
    const auto n = ReadInputRegister(link_, kUnitNode, kCountRegister);
    if (!n) break;
    SetDeviceValue(device_.Registers[kCountEntry], *n, link_.ConnectCount());
    counterText_ = std::to_string(*n) + "/" + std::to_string(kRs485PassCount);
    Changed();
    // The count must exceed 500, so the first passing text is "501/500".
    if (*n > kRs485PassCount) {
      colour = kTestGreen;
      break;
    }
    if (flagDropped) break;
    PauseSeconds(ui, kRs485PollSeconds, [this, &stopFlag] { return Stopped() || stopFlag; });
  }
  stopFlag = true;
  Write(link_, device_.Registers, kBenchNode, kFlagRegister, 0);
  SetStep(7, colour);
  return colour == kTestGreen;
}

// For the row {256, 2304} bits 8 and 11 must read 1 and bits 9 and 10 must read 0. Over the four
// rows each bit is expected both high and low, so a line stuck at either level fails at least
// once.
void ControllerTest::CheckOutputLoopback(std::uint8_t outNode, std::uint8_t inNode, LoopbackRow row, int firstLed) {
  Write(link_, device_.Registers, outNode, kPatternRegister, row.pattern);
  Write(link_, device_.Registers, inNode, kInputRegister, 0);
  PauseSeconds(link_.GetUi(), 0.1, [this] { return abandoned_; });
  const auto v = ReadInputRegister(link_, inNode, kInputRegister);
  for (int i = 0; i < 4; ++i) {
    std::uint32_t& led = ledColours_[static_cast<std::size_t>(firstLed + i)];
    const std::uint16_t mask = static_cast<std::uint16_t>(1u << (8 + i));
    // A read that failed tested nothing.
    if (v && (*v & mask) == (row.expected & mask)) {
      // Red sticks: a later row that matches cannot hide an earlier failure. This relies on
      // RunBase() painting the LEDs yellow before the first row.
      if (led != kTestRed) led = kTestGreen;
    } else {
      led = kTestRed;
    }
  }
  Changed();
}

bool ControllerTest::RunClockStep() {
  const ClockReading now = clock();
  shownClock = now;
  Changed();
  // The frame is built from the reading just shown, so the window and the unit get the same time.
  // Without a frame nothing is sent and the step turns red.
  const auto frame = BuildClockFrame(kUnitNode, shownClock);
  const bool ok = frame && SendRequest(link_, *frame).result == ComOk;
  SetStep(10, ok ? kTestGreen : kTestRed);
  return ok;
}

void ControllerTest::RunBase() {
  PointAtTcpUnit();
  const ConnectionRecord& c = link_.Settings().Connection;
  if (!c.Connected) {
    // Every exchange of the steps would fail with a box of its own; the verdict is the same.
    const std::string address = c.IpAddress + ":" + std::to_string(c.Port);
    if (!Stopped()) FailUnreached(FillIn(link_.Texts().UiText[kUnitNotReachedText], {address}));
    return;
  }
  if (!Pause(1.0)) return;
  const auto tickedStep = [this](int step) { return ticked[static_cast<std::size_t>(step)]; };
  if (tickedStep(7)) {
    RunRs485Step();
    if (Stopped()) return;
  }
  for (const LoopbackStep& l : kLoopbackSteps) {
    if (!tickedStep(l.step)) continue;
    // Marked by hand because these steps never go through SetStep(); their verdict is on the LEDs.
    reached_[static_cast<std::size_t>(l.step)] = true;
    for (int i = 0; i < 4; ++i) ledColours_[static_cast<std::size_t>(l.firstLed + i)] = kTestYellow;
    Changed();
    for (const LoopbackRow& row : kLoopbackRows) CheckOutputLoopback(l.outNode, l.inNode, row, l.firstLed);
    if (Stopped()) return;
  }
  if (tickedStep(10)) RunClockStep();
}

}  // namespace qvr
