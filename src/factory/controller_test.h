#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "factory/bench_instruments.h"
#include "factory/factory_settings.h"
#include "factory/instrument_port.h"
#include "link/identification.h"
#include "link/modbus_link.h"
#include "transfer/hex_list.h"

// The production test of one controller: the "Init" sequence over its serial port (test program
// into its EEPROM, Ethernet check) and the "Base" sequence over Modbus TCP with a bench
// controller (RS-485, loopbacks, clock). Plain C++ over the link; the window only shows it.
namespace qvr {

inline constexpr int kControllerTestSteps = 11;
inline constexpr int kControllerTestLeds = 8;
inline constexpr int kControllerTestComEntries = 8;

// Background colours, as &HBBGGRR values.
inline constexpr std::uint32_t kTestYellow = 0x00FFFF;
inline constexpr std::uint32_t kTestGreen = 0x00FF00;
inline constexpr std::uint32_t kTestRed = 0x0000FF;
// The window's own background: nothing has run yet.
inline constexpr std::uint32_t kTestUnset = 0xFFFFFFFF;

inline constexpr std::uint8_t kUnitNode = 10;
inline constexpr std::uint8_t kBenchNode = 99;
// Input register 1 of every controller the test knows.
inline constexpr std::uint16_t kUnitIdentification = 2304;
inline constexpr int kRs485PassCount = 500;
inline constexpr double kRs485LimitSeconds = 30.0;
// Values the test program fills, from address 0.
inline constexpr int kTestProgramValues = 65001;
inline constexpr const char* kTestProgramFile = "progetti/collaudo/9000.hex";
// UiTexts of the run's own faults: a test program too short ("%1" its values, "%2" the most),
// the unit's port that does not open ("%1" the entry), the supply that refuses the command, its
// port that does not open, and the unit not reached over TCP ("%1" its address).
inline constexpr int kTestProgramShortText = 379;
inline constexpr int kUnitPortClosedText = 380;
inline constexpr int kSupplyRefusedText = 381;
inline constexpr int kSupplyPortClosedText = 382;
inline constexpr int kUnitNotReachedText = 383;
// UiText of a START refused because the factory settings' unit port is no port ("%1" the key,
// "%2" the file, "%3" its text).
inline constexpr int kUnitPortNotAPortText = 396;
inline constexpr const char* kManualSupply = "MANUALE";

inline constexpr const char* kCloseInitText = "Chiudere switch INIT";
inline constexpr const char* kOpenInitText = "Aprire switch INIT";
inline constexpr const char* kComErrorText = "ERRORE COM";
inline constexpr const char* kNotRecognisedText = "DISPOSITIVO NON RICONOSCIUTO, continuare?";

// The step captions, index 0..10.
extern const std::array<const char*, kControllerTestSteps> kControllerTestStepCaptions;
extern const std::array<const char*, kControllerTestLeds> kControllerTestLedCaptions;

// One loopback pattern: what the driving side writes and which of bits 8..11 must come back.
struct LoopbackRow {
  std::uint16_t pattern;
  std::uint16_t expected;
};
inline constexpr std::array<LoopbackRow, 4> kLoopbackRows{{{256, 2304}, {512, 1536}, {768, 1280}, {0, 2560}}};

// The PC's date and time as the clock step reads it.
struct ClockReading {
  int year = 2000;  // 2000..2099
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
ClockReading LocalClockNow();

// The clock frame (node, function 16, registers 22..25, eight data bytes in packed BCD), from
// the texts and list choices the window shows. Nullopt when a text is no one- or two-digit number.
std::optional<std::vector<std::uint8_t>> BuildClockFrame(std::uint8_t node, const ClockReading& shown);

// The supply of the unit under test, on its own port. With "MANUALE" chosen the operator
// switches it by hand and is told how.
class UnitSupply {
 public:
  UnitSupply(Ui& ui, InstrumentTransportFactory& factory);
  ~UnitSupply();
  // `portName` is a COM entry's device, empty for "MANUALE". The port opens on the first use.
  void Choose(const std::string& portName, const std::string& settings);
  // Opens the chosen port when it is not open; true for "MANUALE".
  bool Open();
  // False when the chosen port is not open or a command cannot be sent.
  bool SetPowerSupply(bool on, const std::string& volts);
  bool Manual() const { return portName_.empty(); }

 private:
  Ui& ui_;
  InstrumentTransportFactory& factory_;
  std::string portName_;
  std::unique_ptr<BenchSupply> supply_;
};

// What the window's boxes say at START's click: the run takes them as they were then, also
// when START waits for the link and the operator changes a box meanwhile.
struct ControllerTestChoices {
  std::array<bool, kControllerTestSteps> ticked{};
  bool initTicked = false;
  bool baseTicked = false;
  int unitComIndex = 0;
  int supplyChoice = kControllerTestComEntries;
};

class ControllerTest {
 public:
  // `appDataFolder` is where the test program is looked for; `settings` names the COM entries'
  // devices and the unit's TCP address. `device` gives the type table the identification reads
  // and the register table the writes keep; `applyDeviceType` makes the type the unit reports
  // the one in force.
  ControllerTest(ModbusLink& link, DeviceModel& device, const FactorySettings& settings,
                 InstrumentTransportFactory& supplyFactory, std::filesystem::path appDataFolder,
                 ApplyDeviceType applyDeviceType);
  ~ControllerTest();

  // The window's choices.
  std::array<bool, kControllerTestSteps> ticked{};
  bool initTicked = false;
  bool baseTicked = false;
  int unitComIndex = 0;         // 0..7: COM1..COM8
  int supplyChoice = kControllerTestComEntries;  // 0..7: COM1..COM8, 8: "MANUALE"
  ClockReading shownClock;      // the RTCC lists and boxes
  std::function<ClockReading()> clock = LocalClockNow;
  double rs485LimitSeconds = kRs485LimitSeconds;
  // The window's choices of a START click, for the run that follows.
  void Choose(const ControllerTestChoices& choices);

  // START: refused while a run goes, and, said, when a run that goes over TCP finds no port in
  // the factory settings' unit port. STOP: the run ends at its next stop check.
  void Start();
  void Stop() { stopRequested_ = true; }
  // The window is going: the run ends at once, and nothing touches the window after.
  void Abandon();

  bool Running() const { return running_; }
  bool StopRequested() const { return stopRequested_; }
  std::uint32_t StepColour(int step) const { return stepColours_[static_cast<std::size_t>(step)]; }
  std::uint32_t LedColour(int led) const { return ledColours_[static_cast<std::size_t>(led)]; }
  const std::string& CounterText() const { return counterText_; }  // Label2
  int DownloadPercent() const { return downloadPercent_; }
  bool ProgressRunning() const { return progressRunning_; }  // Timer1 enabled
  // The unit's Modbus TCP address, which every TCP step uses: the factory settings' when the
  // test was made and again at each START, so that a shown address is the one a run uses.
  const std::string& UnitAddress() const { return unitAddress_; }
  int BlocksWritten() const { return blocksWritten_; }
  const HexImage& Image() const { return image_; }

  // Told whenever something shown changed.
  std::function<void()> onChange;

  // The parts of a run, reachable for tests.
  bool LoadTestProgram(std::string& error);
  bool IdentifyUnitUnderTest();
  void CheckOutputLoopback(std::uint8_t outNode, std::uint8_t inNode, LoopbackRow row, int firstLed);
  bool RunRs485Step();
  bool RunClockStep();

 private:
  void RunInit();
  void RunBase();
  bool Stopped() const { return stopRequested_ || abandoned_; }
  bool Pause(double seconds);
  void SetStep(int step, std::uint32_t colour);
  void Changed() const {
    if (onChange && !abandoned_) onChange();
  }
  // Every ticked step of an enabled sequence that this run has not reached turns red, and the
  // Log window says why: a run that cannot reach a device gives every step a verdict.
  void FailUnreached(const std::string& why);
  // The unit's TCP port from the factory settings, read anew at each START; false, and said,
  // when the file's text is no port.
  bool ReadUnitPort();
  void PointAtSerialUnit();
  void PointAtTcpUnit();
  // "COM2: /dev/ttyS1": a COM entry and the device the factory settings give it.
  std::string ComEntryText(std::size_t entry) const;
  bool Download(int firstBlock, int endBlock);
  bool Supply(bool on, const std::string& volts);

  ModbusLink& link_;
  DeviceModel& device_;
  const FactorySettings& settings_;
  std::filesystem::path folder_;
  ApplyDeviceType applyDeviceType_;
  UnitSupply supply_;
  HexImage image_;
  std::string unitAddress_;
  std::uint16_t unitPort_ = 502;
  std::array<std::uint32_t, kControllerTestSteps> stepColours_;
  std::array<std::uint32_t, kControllerTestLeds> ledColours_;
  std::array<bool, kControllerTestSteps> reached_{};
  std::string counterText_ = "0";
  int downloadPercent_ = 0;
  bool progressRunning_ = false;
  int blocksWritten_ = 0;
  bool running_ = false;
  bool stopRequested_ = false;
  bool abandoned_ = false;
};

}  // namespace qvr
