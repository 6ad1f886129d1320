/*
 * Runs the factory test steps of four module models against the bench instruments. RunStep looks
 * up the model and row in kStepTable, RunTableStep copies the row's values into step_, and RunKind
 * chooses the calibration and verification to run. Results show as cell colours and captions:
 * yellow while running, green for passed, red for failed. A stop or a closed link leaves a step
 * through the StepEnded exception, which RunStep catches; image downloads catch it earlier to put
 * the bench back first. step_ and ProgramInputs keep their values between steps, so the order in
 * which rows run matters.
 */
#include "factory/bench_procedures.h"

#include <QFileInfo>
#include <charconv>
#include <cmath>

#include "config/module3011.h"
#include "debug/plc_commands.h"
#include "factory/link_repoint.h"
#include "link/device_access.h"
#include "util/number_text.h"
#include "util/wait.h"

namespace qvr {
namespace {

constexpr std::uint16_t kCalibrationModeRegister = 17;
constexpr std::uint16_t kTypeRegister = 1216;
constexpr std::uint16_t kDigitalOutRegister = 9;
constexpr std::uint16_t kDigitalInRegister = 8;
// The same register number as the digital inputs; the DIP switches are told apart by asking node
// 255.
constexpr std::uint16_t kDipSwitchRegister = 8;
constexpr std::uint8_t kBenchNode = 10;
constexpr std::uint8_t kDipSwitchNode = 255;
// Bits 8 to 11. The patterns of TestDigital, 256, 512 and 1024, lie inside this mask.
constexpr std::uint16_t kDigitalMask = 0x0F00;
constexpr std::uint32_t kBgrGrey = 0xC0C0C0;
constexpr int kColdJunctionOffsetAddress = 8;

constexpr StepRow kNone{};
constexpr StepRow Img() { return {StepKind::Image}; }

// A measurement row of models 0 to 3; -1 where the row sets nothing.
constexpr StepRow M(StepKind k, Preamble p, int sub, int typeCh, int term, int bench, int reg, int subCh, int type,
                    double zero, double half, double span, double cal, int div, double tol, double calOffset = 0) {
  // The values are matched to StepRow's fields by position, so a change to the order of its fields
  // must be followed here.
  StepRow s{k, p, sub, typeCh, term, bench, reg, subCh, type, zero, half, span, cal, div, tol, calOffset, false};
  return s;
}
// Digital rows carry no settings: RunTableStep leaves step_ as the previous row set it.
constexpr StepRow Dig(StepKind k) { return {k}; }
// The calibration point written in the table is replaced when the step runs, by the temperature
// the calibrator reports.
constexpr StepRow Ambient(StepRow s) {
  s.CalPointIsAmbient = true;
  return s;
}

constexpr auto G = StepKind::Gain;
constexpr auto C = StepKind::Cjc;
constexpr auto O = StepKind::Output;
constexpr auto A = StepKind::Aux;
constexpr auto P = Preamble::P;
constexpr auto P1 = Preamble::P1;
constexpr auto N = Preamble::None;

}  // namespace

// A type byte of 0 means that SetInputType writes nothing for that test on models 1 and 2. The
// degree text is split into two literals because "C" is a hex digit and would otherwise be read as
// part of the escape before it.
const std::array<TestTypeInfo, 10> kTestTypeTable{{
    {kTestMillivolt, " mV", 1, 1},
    {kTestVolt, " V", 7, 0},
    {kTestMilliamp, " mA", 8, 0},
    {kTestCjc, " \xC2\xB0" "C TcK", 0, 25},
    {kTestResL, " Ohm", 17, 17},
    {kTestPot, " Ohm", 0, 0},
    {kTestResH, " Ohm", 0, 0},
    {kTestVoltOut, "", 0, 0},
    {kTestCurrentOut, "", 0, 0},
    {kTestAuxVolt, "", 0, 0},
}};

// Returns null for a code that is not in the table; callers fall back to an empty unit or to
// leaving the input type alone.
const TestTypeInfo* FindTestType(std::uint8_t code) {
  for (const auto& t : kTestTypeTable) {
    if (t.Code == code) return &t;
  }
  return nullptr;
}

// Indexed by model and then by bench row, so the empty rows hold their place and must stay. In the
// first measurement row, 0, 50 and 100 are verified, the gain is set at 100, and the divisor is
// 100 with a tolerance of 0.05: a raw 5003 reads 50.03 and passes at the half point.
const std::array<std::array<StepRow, kBenchRows>, kBenchModels> kStepTable{{
    // ZLV3011
    {{Img(),
      M(G, P, 247, 0, 0, 1, 26, 0, 1, 0, 50, 100, 100, 100, 0.05),
      M(G, P, 247, 0, 0, 1, 26, 1, 12, 0, 100, 300, 300, 10, 0.2),
      M(G, P, 247, 0, 0, 1, 26, 5, 18, 0, 500, 1000, 1000, 1, 2),
      M(G, P, 247, 0, 1, 1, 26, 2, 17, 0, 1700, 5000, 500, 10, 1),
      M(G, P, 247, 0, 2, 0, 26, 3, 2, 0, 5000, 10000, 10000, 1, 10),
      M(G, P, 247, 0, 2, 1, 26, 4, 3, 0, 10000, 20000, 20000, 1, 10),
      M(C, P, 247, 0, 0, 1, 26, 0, 5, 0, 50, 100, 0, 10, 0.6),
      M(G, P, 246, 1, 3, 0, 27, 3, 2, 0, 5000, 10000, 10000, 1, 10),
      M(G, P, 246, 1, 3, 1, 27, 4, 3, 0, 10000, 20000, 20000, 1, 10),
      Ambient(M(C, P, 247, 0, 1, 1, 27, 0, 5, 0, 50, 100, 0, 10, 0.6)),
      M(A, N, -1, -1, 0, -1, -1, -1, 254, 0, 10000, 20000, 14.5, 1000, 0.5),
      M(O, N, -1, -1, 0, -1, 32, -1, 253, 0, 10, 20, 20000, 1000, 0.01),
      M(O, N, -1, -1, 1, -1, 33, -1, 253, 0, 10, 20, 20000, 1000, 0.01),
      Dig(StepKind::DigitalIn), Dig(StepKind::DigitalOut), kNone, kNone}},
    // PARVO7900
    {{Img(),
      M(G, P1, 247, -1, 0, 0, 26, 0, 12, 0, 100, 300, 300, 10, 0.3),
      M(G, P1, 247, -1, 1, 0, 27, 1, 12, 0, 100, 300, 300, 10, 0.3),
      M(G, P, 247, -1, 2, 0, 30, 2, 3, 0, 10000, 20000, 20000, 1, 10),
      M(G, P, 247, -1, 2, 1, 31, 3, 3, 0, 10000, 20000, 20000, 1, 10),
      kNone, kNone, kNone,
      M(G, P, 246, -1, 3, 0, 28, 0, 1, 0, 50, 100, 100, 100, 0.05),
      M(G, P, 246, -1, 3, 1, 29, 1, 2, 0, 5000, 10000, 10000, 1, 10),
      M(C, P, 246, -1, 3, 0, 28, 0, 5, 0, 50, 100, 0, 10, 0.6),
      kNone, kNone, kNone,
      Dig(StepKind::DigitalIn), Dig(StepKind::DigitalOut), Dig(StepKind::ProgInputs), kNone}},
    // ZLV3011-TCRTD; row 6 loads the parameters of a 20 mA step, as the bench has always done.
    {{Img(),
      M(G, N, 247, -1, 0, 0, 34, 0, 12, 0, 100, 300, 300, 10, 0.2, -0.5),
      M(G, N, 247, -1, 0, 1, 35, 1, 12, 0, 100, 300, 300, 10, 0.2, -0.5),
      M(G, N, 247, -1, 1, 0, 36, 2, 12, 0, 100, 300, 300, 10, 0.2, -0.5),
      M(G, N, 247, -1, 1, 1, 37, 3, 12, 0, 100, 300, 300, 10, 0.2, -0.5),
      M(G, N, 247, -1, 2, 0, 38, 4, 1, 0, 50, 100, 100, 100, 0.05),
      M(G, N, 247, -1, 2, 1, 26, 4, 3, 0, 10000, 20000, 20000, 1, 10),
      M(C, N, 247, -1, 2, 0, 38, 4, 5, 0, 50, 100, 0, 10, 0.5),
      M(G, N, 246, -1, 3, 0, 40, 0, 1, 0, 50, 100, 100, 100, 0.05),
      M(G, N, 246, -1, 3, 1, 41, 1, 1, 0, 50, 100, 100, 100, 0.05),
      M(C, N, 246, -1, 3, 0, 40, 0, 5, 0, 50, 100, 0, 10, 0.5),
      M(A, N, -1, -1, 0, -1, -1, -1, 254, 0, 10000, 20000, 14.5, 1000, 0.5),
      M(O, N, -1, -1, 0, -1, 32, -1, 253, 0, 10, 20, 20000, 1000, 0.01),
      M(O, N, -1, -1, 1, -1, 33, -1, 253, 0, 10, 20, 20000, 1000, 0.01),
      Dig(StepKind::DigitalIn), Dig(StepKind::DigitalOut), kNone, kNone}},
    // ZLV5028
    {{Img(),
      M(G, N, 246, -1, 0, 1, 26, 0, 1, 0, 50, 100, 100, 100, 0.05),
      M(G, N, 246, -1, 0, 1, 26, 1, 12, 0, 100, 300, 300, 10, 0.2),
      kNone,
      M(StepKind::Pot, N, 246, -1, 0, 1, 26, 1, 17, 0, 100, 300, 300, 10, 0.2),
      M(G, N, 246, -1, 1, 0, 26, 3, 2, 0, 5000, 10000, 10000, 1, 10),
      M(G, N, 246, -1, 1, 1, 26, 4, 3, 0, 10000, 20000, 20000, 1, 10),
      M(C, N, 246, -1, 0, 1, 26, 0, 5, 0, 50, 100, 0, 10, 0.05),
      kNone, kNone, kNone,
      M(A, N, -1, -1, 0, -1, -1, -1, 254, 0, 10000, 20000, 18.2, 1000, 0.5),
      M(O, N, -1, -1, 1, -1, 33, -1, 253, 0, 10, 20, 20000, 1000, 0.01),
      kNone, kNone, kNone, kNone, kNone}},
}};

// Returns the relay moves for one test without making them. They are meant to follow the base
// state that PrepareMeasurement sets, with relays 1 to 16 open and 17 closed on both cards. For
// model 0, type 1, c 1 and t 0, relays 5, 9 and 13 of card 1 are closed.
std::vector<RelayMove> TestRouting(int modelIndex, std::uint8_t type, int c, int t) {
  std::vector<RelayMove> r;
  const auto close = [&r](int card, int relay) { r.push_back({card, relay, true}); };
  const auto open = [&r](int card, int relay) { r.push_back({card, relay, false}); };
  // Model 3 uses fixed relays for each type. For its input types the terminal matters in one way:
  // terminal 1 opens relay 17 of card 1, which the base state had closed.
  if (modelIndex == 3) {
    const auto group = [&] {
      if (t == 1) open(1, 17);
    };
    switch (type) {
      case 1: case 5: close(1, 6); close(1, 15); group(); break;
      case 12: case 18: close(1, 4); close(1, 8); close(1, 14); group(); break;
      case 2: close(1, 2); close(1, 11); group(); break;
      case 3: close(1, 14); close(1, 7); group(); break;
      case 17: close(1, 8); close(1, 14); group(); break;
      case 254: close(2, 1); break;
      case 253: close(1, 14); close(1, 7); open(1, 17); close(2, 4); close(2, 2); break;
      default: break;
    }
    return r;
  }
  switch (type) {
    case 1: case 2: case 5: close(1, c + 4); close(1, 9); close(1, t + 13); break;
    case 3: close(1, c + 1); close(1, 6); close(1, t + 13); break;
    case 12: case 18:
      // Model 2 closes the one relay that belongs to the bench channel, 10 or 11; the other models
      // close both.
      if (modelIndex == 2) {
        close(1, c + 10);
      } else {
        close(1, 10);
        close(1, 11);
      }
      close(1, 6);
      close(1, t + 13);
      break;
    case 17: close(1, 10); close(1, 5); open(1, 17); close(1, t + 13); break;
    case 254: close(2, 4); break;
    // Relay 5 of card 2 follows the terminal: open for 0, closed for anything else. It is pushed
    // directly because its direction is a value and not fixed.
    case 253: close(2, 3); open(2, 4); r.push_back({2, 5, t != 0}); break;
    default: break;
  }
  return r;
}

namespace {

// Lays out the configuration bytes: two counts at 9 and 10, then four runs of eight starting at
// 11, 19, 27 and 35. The last run counts from 24 to 31, and the bytes not named here stay zero.
// The run at 11 is the one SetInputType later changes one channel at a time.
ConfigImage Image(std::uint8_t cells, std::uint8_t measures, std::array<std::uint8_t, 8> types,
                  std::array<std::uint8_t, 8> mux, std::array<std::uint8_t, 8> gains) {
  ConfigImage image{};
  image[9] = cells;
  image[10] = measures;
  for (std::size_t i = 0; i < 8; ++i) {
    image[11 + i] = types[i];
    image[19 + i] = mux[i];
    image[27 + i] = gains[i];
    image[35 + i] = static_cast<std::uint8_t>(24 + i);
  }
  return image;
}

constexpr std::array<std::uint8_t, 8> kGains247{80, 81, 82, 83, 84, 85, 95, 87};
constexpr std::array<std::uint8_t, 8> kGains246{80, 81, 95, 95, 95, 95, 95, 87};
constexpr std::array<std::uint8_t, 8> kTypes246{1, 1, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 8> kMux246{1, 2, 0, 0, 0, 0, 0, 0};

}  // namespace

// Node 247 has its own layout; every other node number gets the one used for node 246.
ConfigImage DefaultConfigTcRtd(std::uint8_t node) {
  if (node == 247) return Image(6, 8, {17, 17, 17, 17, 1, 1, 0, 0}, {1, 2, 4, 8, 16, 32, 0, 0}, kGains247);
  return Image(2, 8, kTypes246, kMux246, kGains246);
}

// The flag changes just the first two type bytes of node 247, 18 instead of 17; node 246 gets the
// same image either way.
ConfigImage DefaultConfig7900(std::uint8_t node, bool programInputs) {
  const std::uint8_t t = programInputs ? 18 : 17;
  if (node == 247) return Image(4, 8, {t, t, 8, 8, 0, 0, 0, 0}, {3, 12, 16, 32, 0, 0, 0, 0}, kGains247);
  return Image(2, 3, kTypes246, kMux246, kGains246);
}

// Indexed by model, in the same order as kStepTable.
const std::array<std::string_view, kBenchModels> kModuleImageFiles{
    "Eprom_3011.hex", "epromPARVO7900.hex", "Eprom_3011-TCRTD.hex", "Eprom_5028.hex"};

// Only the millivolt type is read as signed: raw 65436 with divisor 100 becomes -100 and then
// -1.00. For the other types, values from 32768 up stay positive.
double RawToValue(std::uint8_t testType, double raw, std::uint16_t divisor) {
  if (testType == kTestMillivolt && raw >= 32768) raw -= 65536;
  return raw / divisor;
}

// Three nominal points stand for other expected readings, 1700 for 75 for instance; any other
// point is expected as it is. The comparisons are exact, so the points must be given as these
// whole numbers.
double PotExpected(double point) {
  if (point == 0) return 100;
  if (point == 1700) return 75;
  if (point == 5000) return 50;
  return point;
}

void BenchProcedures::Pause(double seconds) { PauseSeconds(Link().GetUi(), seconds); }

// The common way out of a step: the exception unwinds through every procedure, so the code in
// between needs no stop checks of its own.
void BenchProcedures::GoOn() {
  if (!bench_->StepMayGoOn()) throw StepEnded{};
}

// Fetching the link through here checks for a stop before each module exchange. Code that must
// still run after a stop, such as a restore, uses Link() directly.
ModbusLink& BenchProcedures::Module() {
  GoOn();
  return Link();
}

// Checks for a stop request alone, since a closed module link does not prevent work with the
// instruments. Restores use bench_->Instruments(), which does not throw StepEnded here.
BenchInstruments& BenchProcedures::Instruments() {
  if (bench_->StopRequested()) throw StepEnded{};
  return bench_->Instruments();
}

void BenchProcedures::Tell(const std::string& text, MessageIcon icon) {
  // A prompt leads to a module reading, so a closed link ends the step before it too.
  GoOn();
  Link().GetUi().ShowMessage(text, icon);
}

// Throws StepEnded after a stop, because it goes through Module(); RestoreHolding is the
// counterpart for putting things back.
bool BenchProcedures::WriteHolding(std::uint8_t node, std::uint16_t reg, double value) {
  ModbusLink& link = Module();
  return WriteRegister(link, bench_->Registers(), node, reg, value);
}

bool BenchProcedures::CalibrationMode(bool on) {
  return WriteHolding(Link().Node(), kCalibrationModeRegister, on ? 255 : 0);
}

// A cell the row does not have is skipped, so the procedures can paint without knowing the row's
// layout.
void BenchProcedures::Paint(int row, BenchCell cell, std::uint32_t colour) {
  BenchCellState& c = bench_->Row(row).Cell(cell);
  if (!c.Present) return;
  c.Colour = colour;
  c.Touched = true;
}

void BenchProcedures::Caption(int row, BenchCell cell, const std::string& text) {
  BenchCellState& c = bench_->Row(row).Cell(cell);
  if (!c.Present) return;
  c.Text = text;
  c.Touched = true;
}

// Repoints the link to its present settings with just the baud replaced.
void BenchProcedures::Relink(const std::string& baud) {
  const ConnectionRecord& c = Link().Settings().Connection;
  SerialLinkTarget target;
  target.SerialPortName = c.SerialPortName;
  target.Baud = baud;
  target.TwoStopBits = c.TwoStopBits;
  target.TimeoutMs = c.TimeoutMs;
  target.NodeAddress = c.NodeAddress;
  target.DeviceName = c.DeviceName;
  RepointLink(Link(), target);
}

void BenchProcedures::EnsureBaud38400() {
  const std::string& baud = Link().Settings().Connection.Baud;
  // Text that is no number leaves the rate at 0, which differs from 38400 and so causes a relink.
  double rate = 0;
  std::from_chars(baud.data(), baud.data() + baud.size(), rate);
  if (rate != 38400) Relink("38400");
}

// Sets up the signal source or the meter first, then the relays. Output and auxiliary tests need
// the meter in the right function, and its refusal is the one case that returns false; the other
// types ask the operator to set the calibrator.
bool BenchProcedures::PrepareMeasurement(const TestStep& s) {
  BenchInstruments& in = bench_->Instruments();
  if (s.TestType == kTestAuxVolt || s.TestType == kTestVoltOut) {
    if (!Instruments().Meter.Conf_Mult("REM", "VOLT").Ok()) return false;
  } else if (s.TestType == kTestCurrentOut) {
    if (!Instruments().Meter.Conf_Mult("REM", "CURR").Ok()) return false;
  } else {
    PromptCalibrator(s.TestType, s.CalPoint);
  }
  if (bench_->ModelIndex() != 3 && !in.Switch.IsOpen()) in.Switch.OpenPort();
  // Every relay is opened before any is closed, so that no path from the previous test stays
  // connected beside the new one.
  for (int r = 1; r <= 16; ++r) {
    in.Switch.RouteSwitch(1, r, false);
    in.Switch.RouteSwitch(2, r, false);
  }
  // Relay 17 of both cards is closed as the base state; some routes from TestRouting open it again
  // on card 1, so they have to come after this.
  in.Switch.RouteSwitch(1, 17, true);
  in.Switch.RouteSwitch(2, 17, true);
  for (const RelayMove& m : TestRouting(bench_->ModelIndex(), s.TestType, s.BenchChannel, s.Terminal)) {
    in.Switch.RouteSwitch(m.Card, m.Relay, m.Close);
  }
  Pause(2);
  return true;
}

void BenchProcedures::PromptCalibrator(std::uint8_t type, double value) {
  const TestTypeInfo* info = FindTestType(type);
  const std::string unit = info ? std::string(info->Unit) : std::string();
  // The prompt's number is the regional text of a double, without trailing zeros.
  Tell("Impostare calibratore " + SignificantText(value, 15, DecimalSeparator) + " " + unit);
}

// Tells the module which kind of input to expect, by a route that depends on the model: a holding
// register for models 0 and 3, a configuration byte for models 1 and 2. The latter take a
// different byte when the cold junction is being calibrated.
bool BenchProcedures::SetInputType(const TestStep& s, bool forCjc) {
  const std::uint8_t node = bench_->ModuleNode();
  switch (bench_->ModelIndex()) {
    case 0:
      // Type channel 1 is held in the high byte of the register: type 3 is written as 768 for it
      // and as 3 otherwise.
      return WriteHolding(node, kTypeRegister, s.TypeChannel == 1 ? s.TestType * 256.0 : s.TestType);
    case 1:
    case 2: {
      const TestTypeInfo* info = FindTestType(s.TestType);
      const std::uint8_t type = info ? (forCjc ? info->CjcTypeByte : info->GainTypeByte) : 0;
      // A type with no byte for these models is left as the module has it.
      if (type == 0) return true;
      // Address 11 is where the type bytes start in the configuration image, one for each channel.
      return WriteDeviceBytes(Module(), s.SubNode, 11 + s.SubChannel, std::array{type});
    }
    default: {
      // Repeats until the DIP switches read 0. The operator is asked between readings, and any
      // answer but OK gives up.
      for (;;) {
        const auto dip = ReadInputRegister(Module(), kDipSwitchNode, kDipSwitchRegister);
        if (!dip) return false;
        if (*dip == 0) break;
        GoOn();
        if (Link().GetUi().Ask("Impostare tutti i dip-switch su OFF", Buttons::OkCancel) != Answer::Ok) return false;
      }
      return WriteHolding(node, kTypeRegister, s.TestType);
    }
  }
}

// Each constant takes three bytes from address 43 on, right behind the configuration image, so
// channel 2 is at 49. A value that can't be encoded is refused before anything is sent.
bool BenchProcedures::WriteGainConstant(std::uint8_t node, std::uint8_t channel, double k) {
  const auto bytes = EncodeFloat24(k);
  if (!bytes) return false;
  return WriteDeviceBytes(Module(), node, 43 + 3 * channel, *bytes);
}

// Both counts go out low byte first: 20000, which is 0x4E20, is sent as 0x20, 0x4E. The addresses
// run against the output numbers, 24 for output 0 and 20 for output 1, and other outputs are
// refused.
bool BenchProcedures::WriteOutputCalibration(std::uint8_t node, std::uint8_t output, std::uint16_t zero,
                                             std::uint16_t span) {
  int address = 0;
  if (output == 0) {
    address = 24;
  } else if (output == 1) {
    address = 20;
  } else {
    return false;
  }
  const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(zero & 0xFF), static_cast<std::uint8_t>(zero >> 8),
                                          static_cast<std::uint8_t>(span & 0xFF), static_cast<std::uint8_t>(span >> 8)};
  return WriteDeviceBytes(Module(), node, address, bytes);
}

// Finds the factor K that brings the module's reading to the calibration point and stores it in
// the module. With point 100, divisor 100 and raw 9800 the reading is 98 and K is 1.0204, within
// the 10 percent allowed.
bool BenchProcedures::CalibrateInputGain(const TestStep& s, int row) {
  CalibrationMode(true);
  Pause(1);
  Paint(row, BenchCell::K, kBgrYellow);
  if (!SetInputType(s, false)) {
    Paint(row, BenchCell::K, kBgrRed);
    return false;
  }
  Pause(4);
  if (s.TestType == kTestPot) return true;
  // The old constant is set back to 1 first, so that the reading below is uncorrected. Otherwise
  // the new K would only be the correction to the old one.
  WriteGainConstant(s.SubNode, s.SubChannel, 1.0);
  // The offset shifts what the operator sets, while K is still worked out against the plain point:
  // 300 with an offset of -0.5 asks for 299.5.
  PromptCalibrator(s.TestType, s.CalPoint + s.CalOffset);
  Pause(3);
  const auto raw = ReadInputRegister(Module(), bench_->ModuleNode(), s.InputRegister);
  bool passed = false;
  if (raw) {
    const double m = static_cast<double>(*raw) / s.Divisor;
    // A reading of zero or less gives no constant: the reset 1 stays in the module.
    const double k = m > 0 ? s.CalPoint / m : 0;
    Caption(row, BenchCell::K, FixedText(m, 2, DecimalSeparator) + " (" + FixedText(k, 4, DecimalSeparator) + ")");
    passed = m > 0 && std::abs(1 - k) <= 0.1;
    // A sound K is written even when it fails the check; the red cell tells.
    if (m > 0 && !WriteGainConstant(s.SubNode, s.SubChannel, k)) passed = false;
  }
  Paint(row, BenchCell::K, passed ? kBgrGreen : kBgrRed);
  CalibrationMode(false);
  Pause(1);
  return passed;
}

// Stores in the module the counts measured at both ends of an analog output. Nominal limits are
// written first, the output is driven to each end and the meter is read; readings of 0.012 and
// 19.950 with divisor 1000 store 12 and 19950.
bool BenchProcedures::CalibrateAnalogOutput(const TestStep& s, int row) {
  const std::uint8_t node = bench_->ModuleNode();
  const bool model3 = bench_->ModelIndex() == 3;
  CalibrationMode(true);
  Paint(row, BenchCell::KZero, kBgrYellow);
  Paint(row, BenchCell::KSpan, kBgrYellow);
  SetDebugMode(Module(), true);
  // Shared exit for failures: both cells turn red and the module leaves debug mode, as it does on
  // success.
  const auto fail = [&] {
    Paint(row, BenchCell::KZero, kBgrRed);
    Paint(row, BenchCell::KSpan, kBgrRed);
    SetDebugMode(Module(), false);
    return false;
  };
  if (model3) {
    // The type register through the DIP-switch check, as for an input.
    if (!SetInputType(s, false)) return fail();
  }
  Pause(0.5);
  // The point is cast to 16 bits in the next call, so a value that would not fit has to be refused
  // here.
  if (s.CalPoint < 0 || s.CalPoint > 65535) return fail();
  WriteOutputCalibration(node, s.Terminal, 0, static_cast<std::uint16_t>(s.CalPoint));
  Pause(2);
  // On model 3 the operator is prompted for each end; on the other models the value is written to
  // the output's register.
  if (model3) {
    PromptCalibrator(s.TestType, 0);
  } else {
    WriteHolding(node, s.InputRegister, 0);
  }
  const auto zero = Instruments().Meter.GetMult();
  if (zero.Ok()) Caption(row, BenchCell::KZero, FixedText(zero.Value, 3, DecimalSeparator));
  if (model3) {
    PromptCalibrator(s.TestType, s.CalPoint);
  } else {
    WriteHolding(node, s.InputRegister, s.CalPoint);
  }
  const auto span = Instruments().Meter.GetMult();
  if (span.Ok()) Caption(row, BenchCell::KSpan, FixedText(span.Value, 3, DecimalSeparator));
  // Each test is written to be false for a NaN, so that no reading slips through to the module.
  if (!zero.Ok() || !span.Ok() || !(span.Value > zero.Value)) return fail();
  // Readings come in whole thousandths; the hair above keeps 16.002 x 1000 from flooring to 16001.
  const double zeroCount = std::floor(zero.Value * s.Divisor + 1e-6);
  const double spanCount = std::floor(span.Value * s.Divisor + 1e-6);
  // The counts are cast to 16 bits below. A slightly negative zero reading, such as -0.001, gives
  // -1 and fails instead of wrapping to 65535.
  const auto fits = [](double count) { return count >= 0 && count <= 65535; };
  if (!fits(zeroCount) || !fits(spanCount)) return fail();
  if (!WriteOutputCalibration(node, s.Terminal, static_cast<std::uint16_t>(zeroCount),
                              static_cast<std::uint16_t>(spanCount))) {
    return fail();
  }
  Paint(row, BenchCell::KZero, kBgrGreen);
  Paint(row, BenchCell::KSpan, kBgrGreen);
  SetDebugMode(Module(), false);
  return true;
}

// Takes one reading from the place the test type calls for: the meter alone, the meter after
// driving an output, or the module's input register after a prompt. Returns nothing when the
// source gives no reading, which callers count as a failed point.
std::optional<PointReading> BenchProcedures::MeasurePoint(const TestStep& s, double point) {
  double raw = 0;
  if (s.TestType == kTestAuxVolt) {
    Pause(1);
    const auto r = Instruments().Meter.GetMult();
    if (!r.Ok()) return std::nullopt;
    // The meter reads volts, as for a voltage output: scaled like it, so that 14.5 V compares
    // with the 14.5 of the row rather than 0.0145.
    raw = static_cast<float>(r.Value * s.Divisor);
  } else if (s.TestType == kTestCurrentOut || s.TestType == kTestVoltOut) {
    // Output registers follow the terminal, 32 for 0 and 33 for 1. The point is scaled by the
    // divisor, so 10 with divisor 1000 is written as 10000.
    WriteHolding(bench_->ModuleNode(), static_cast<std::uint16_t>(32 + s.Terminal), point * s.Divisor);
    Pause(2);
    const auto r = Instruments().Meter.GetMult();
    if (!r.Ok()) return std::nullopt;
    raw = static_cast<float>(r.Value * s.Divisor);
  } else {
    PromptCalibrator(s.TestType, point);
    Pause(2);
    const auto r = ReadInputRegister(Module(), bench_->ModuleNode(), s.InputRegister);
    if (!r) return std::nullopt;
    raw = *r;
  }
  PointReading reading;
  // Meter readings were multiplied by the divisor above, so this division brings them back to the
  // unit of the point.
  reading.Measured = RawToValue(s.TestType, raw, s.Divisor);
  reading.Expected = s.TestType == kTestPot ? PotExpected(point) : point;
  reading.Passed = std::abs(reading.Measured - reading.Expected) <= s.Tolerance;
  return reading;
}

// One reading at the calibration point, shown in the K cell. For the auxiliary voltage of model 0
// that is 14.5 with a tolerance of 0.5, so 14.0 to 15.0 passes. Without a reading the cell turns
// red and keeps its text.
bool BenchProcedures::CheckSinglePoint(const TestStep& s, int row) {
  Paint(row, BenchCell::K, kBgrYellow);
  const auto reading = MeasurePoint(s, s.CalPoint);
  const bool ok = reading && reading->Passed;
  Paint(row, BenchCell::K, ok ? kBgrGreen : kBgrRed);
  if (reading) Caption(row, BenchCell::K, FixedText(reading->Measured, 2, DecimalSeparator));
  return ok;
}

bool BenchProcedures::VerifyThreePoints(const TestStep& s, int row) {
  // Pairs each cell with the step field that holds its point, so one loop serves all three.
  const std::pair<BenchCell, double TestStep::*> points[] = {
      {BenchCell::Zero, &TestStep::ZeroPoint}, {BenchCell::Half, &TestStep::HalfPoint}, {BenchCell::Span, &TestStep::SpanPoint}};
  for (const auto& [cell, field] : points) Paint(row, cell, kBgrYellow);
  Pause(1);
  bool all = true;
  // STOP between points ends the step at the next point's prompt or exchange.
  for (const auto& [cell, field] : points) {
    const auto reading = MeasurePoint(s, s.*field);
    const bool passed = reading && reading->Passed;
    Paint(row, cell, passed ? kBgrGreen : kBgrRed);
    if (reading) Caption(row, cell, FixedText(reading->Measured, 3, DecimalSeparator));
    // A failed point does not end the loop; the remaining points are still measured and shown.
    all = all && passed;
  }
  return all;
}

// Checks three digital lines by driving them from one unit and reading them on the other. For
// inputs the bench unit drives and the module reads; for outputs the roles are swapped.
bool BenchProcedures::TestDigital(int row, bool inputs) {
  const std::uint8_t node = bench_->ModuleNode();
  const std::uint8_t driver = inputs ? kBenchNode : node;
  const std::uint8_t reader = inputs ? node : kBenchNode;
  const BenchCell cells[] = {BenchCell::Zero, BenchCell::Half, BenchCell::Span};
  if (inputs) {
    EnsureBaud38400();
    CalibrationMode(false);
    for (const BenchCell c : cells) Paint(row, c, kBgrYellow);
  } else {
    CalibrationMode(false);
    BenchCellState& fourth = bench_->Row(row).Cell(BenchCell::Span2);
    fourth.Present = bench_->ModelIndex() == 3;
    if (fourth.Present) fourth.Colour = kBgrYellow;
    for (const BenchCell c : cells) Paint(row, c, kBgrYellow);
    EnsureBaud38400();
  }
  WriteHolding(driver, kDigitalOutRegister, 0);
  Pause(inputs ? 1 : 2);
  bool all = true;
  // One line at a time, bits 8, 9 and 10. The reading must equal the pattern within the mask, so a
  // neighbouring line that is on as well (0x0300 for 256) also fails.
  const std::uint16_t patterns[] = {256, 512, 1024};
  for (int i = 0; i < 3; ++i) {
    WriteHolding(driver, kDigitalOutRegister, patterns[i]);
    Pause(1);
    const auto value = ReadInputRegister(Module(), reader, kDigitalInRegister);
    const bool passed = value && (*value & kDigitalMask) == patterns[i];
    Paint(row, cells[i], passed ? kBgrGreen : kBgrRed);
    all = all && passed;
  }
  // All lines are switched off again, so that the last pattern does not stay on after the test.
  WriteHolding(driver, kDigitalOutRegister, 0);
  if (inputs) Pause(0.5);
  CalibrationMode(true);
  return all;
}

bool BenchProcedures::TestDigitalInputs(int row) { return TestDigital(row, true); }
bool BenchProcedures::TestDigitalOutputs(int row) { return TestDigital(row, false); }

// Measures how far the module's temperature lies from the ambient one and stores the difference as
// a signed offset byte. With ambient 25.3, a module reading of 24.1 and divisor 10, the offset is
// 12.
bool BenchProcedures::CalibrateCjc(const TestStep& s, int row) {
  Paint(row, BenchCell::K, kBgrYellow);
  CalibrationMode(true);
  const auto fail = [&] {
    Paint(row, BenchCell::K, kBgrRed);
    CalibrationMode(false);
    return false;
  };
  if (!SetInputType(s, true)) return fail();
  // The stored offset is cleared first; otherwise the reading would already contain the earlier
  // correction.
  WriteDeviceBytes(Module(), s.SubNode, kColdJunctionOffsetAddress, std::array{std::uint8_t{0}});
  PromptCalibrator(s.TestType, s.CalPoint + s.CalOffset);
  Pause(4);
  const auto raw = ReadInputRegister(Module(), bench_->ModuleNode(), s.InputRegister);
  if (!raw) return fail();
  const double value = static_cast<double>(*raw) / s.Divisor;
  const auto t = Instruments().Calib.GetTamb();
  if (!t.Ok()) return fail();
  // A hair above the exact product keeps 4.9999... from flooring to 4.
  const double d = std::floor((t.Value - value) * s.Divisor + 1e-9);
  const std::string tText = FixedText(t.Value, 1, DecimalSeparator);
  if (d < -128 || d > 127) {
    // The signed offset byte cannot hold it; a clamped offset would be a wrong one.
    Caption(row, BenchCell::K, tText + " [" + FixedText(d, 0, DecimalSeparator) + "]");
    return fail();
  }
  // Negative offsets are stored in two's complement: -12 becomes 244. The caption shows this byte
  // value, not the signed number.
  const auto byte = static_cast<std::uint8_t>(d < 0 ? 256 + d : d);
  Caption(row, BenchCell::K, tText + " [" + std::to_string(byte) + "]");
  const bool written = WriteDeviceBytes(Module(), s.SubNode, kColdJunctionOffsetAddress, std::array{byte});
  if (!written) return fail();
  CalibrationMode(false);
  return true;
}

// Compares the module with a fresh ambient reading from the calibrator, not with the step's
// calibration point. If either reading is missing, the cell turns red and keeps its text.
bool BenchProcedures::VerifyCjc(const TestStep& s, int row) {
  PromptCalibrator(s.TestType, s.CalPoint);
  Pause(1);
  const auto raw = ReadInputRegister(Module(), bench_->ModuleNode(), s.InputRegister);
  const auto t = Instruments().Calib.GetTamb();
  if (!raw || !t.Ok()) {
    Paint(row, BenchCell::Zero, kBgrRed);
    return false;
  }
  const double value = static_cast<double>(*raw) / s.Divisor;
  const bool passed = std::abs(value - t.Value) <= s.Divisor * s.Tolerance;
  Paint(row, BenchCell::Zero, passed ? kBgrGreen : kBgrRed);
  Caption(row, BenchCell::Zero, FixedText(value, 1, DecimalSeparator));
  return passed;
}

// Finds and checks the image file completely before the first byte goes to the module, then writes
// it block by block. A missing, unreadable or short file therefore leaves the module untouched.
bool BenchProcedures::DownloadModuleImage() {
  Ui& ui = Link().GetUi();
  std::string path = ImageFolder + "/" + std::string(kModuleImageFiles[static_cast<std::size_t>(bench_->ModelIndex())]);
  const auto exists = [](const std::string& p) { return !p.empty() && QFileInfo(QString::fromStdString(p)).isFile(); };
  if (!exists(path)) {
    Tell("File " + path + " non trovato", MessageIcon::Critical);
    // The chooser may be unset or return nothing; both give an empty path, which the next check
    // refuses.
    path = ChooseImageFile ? ChooseImageFile() : std::string();
    if (!exists(path)) return false;
  }
  CurrentFileName = path;
  HexList list;
  std::string error;
  if (!ReadHexByteListFile(path, list, error, Link().Texts())) {
    Tell(error, MessageIcon::Critical);
    return false;
  }
  if (list.values.size() < kModuleImageValues) {
    // Sending a short file would leave stale bytes in the module's memory.
    Tell("File " + path + ", riga " + std::to_string(list.lastLine) + ": " + std::to_string(list.values.size()) +
             " valori, ne servono " + std::to_string(kModuleImageValues),
         MessageIcon::Critical);
    return false;
  }
  for (std::size_t i = 0; i < kModuleImageValues; ++i) Image.bytes[i] = list.values[i].value;
  // The last block runs past the file's values; those positions go out as zeros.
  for (std::size_t i = kModuleImageValues; i < kModuleImageBlocks * kMemoryBlockSize; ++i) Image.bytes[i] = 0;
  BusyScope busy(ui);
  const std::uint8_t node = Link().Node();
  // A stop during the download is logged once, not again for every block that follows.
  bool stopSaid = false;
  for (int b = 0; b < kModuleImageBlocks; ++b) {
    Pause(0.01);
    // The window went: the block in flight was the last.
    if (bench_->Abandoned()) return PartialImage(b);
    // Before the first block nothing has been written, so a stop or a closed link can still end
    // the step here.
    if (b == 0) {
      GoOn();
    } else if (!bench_->ModuleLinkOpen()) {
      PartialImage(b);
      throw StepEnded{};
    } else if (bench_->StopRequested() && !stopSaid) {
      // Once begun the image goes on to its end, as a download does: part of an image is no
      // program the module can run. STOP ends the step after it.
      ImageLog(kImageGoesOnText, b);
      stopSaid = true;
    }
    const std::size_t from = static_cast<std::size_t>(b) * kMemoryBlockSize;
    const auto block = std::span(Image.bytes).subspan(from, kMemoryBlockSize);
    const auto address = static_cast<std::int32_t>(from);
    // Uses Link() and not Module(), because a stop must not throw in the middle of the image. Each
    // block gets a second try before the download is given up.
    if (!WriteDeviceBytes(Link(), node, address, block) && !WriteDeviceBytes(Link(), node, address, block)) {
      return PartialImage(b);
    }
    Progress = 100 * b / kModuleImageBlocks;
    if (bench_->onChange) bench_->onChange();
  }
  Progress = 100;
  return true;
}

void BenchProcedures::ImageLog(int text, int written) {
  Ui& ui = Link().GetUi();
  ui.LogStart();
  ui.LogWrite(FillIn(Link().Texts().UiText[static_cast<std::size_t>(text)],
                     {std::to_string(written), std::to_string(kModuleImageBlocks)}));
}

// Always returns false, so that the download can log and fail in one statement.
bool BenchProcedures::PartialImage(int written) {
  // Nothing written leaves the module's image as it was; part of one must be said.
  if (written > 0) ImageLog(kPartialImageText, written);
  return false;
}

bool BenchProcedures::WriteConfigImage(std::uint8_t node, const ConfigImage& image, double pause) {
  // 16, 16 and 11 bytes cover addresses 0 to 42. The gain constants begin at 43 and are not
  // touched.
  const std::pair<int, int> blocks[] = {{0, 16}, {16, 16}, {32, 11}};
  for (const auto& [address, count] : blocks) {
    const auto bytes = std::span(image).subspan(static_cast<std::size_t>(address), static_cast<std::size_t>(count));
    if (!WriteDeviceBytes(Module(), node, address, bytes)) return false;
    Pause(pause);
  }
  return true;
}

// If node 247 fails, node 246 is not written.
bool BenchProcedures::WriteDefaultConfigTcRtd() {
  return WriteConfigImage(247, DefaultConfigTcRtd(247), 0.5) && WriteConfigImage(246, DefaultConfigTcRtd(246), 0.5);
}

// ProgramInputs chooses the input types, so the same call serves the normal configuration and the
// programmed-input step; callers must set the flag first.
bool BenchProcedures::WriteDefaultConfig7900() {
  return WriteConfigImage(247, DefaultConfig7900(247, ProgramInputs), 1) &&
         WriteConfigImage(246, DefaultConfig7900(246, ProgramInputs), 1);
}

// Writes 1.0 to all eight constants of both nodes, showing the node's address in the model text
// meanwhile. One failed write makes the result false, but the rest are still written.
bool BenchProcedures::ResetGainConstants(int modelIndex) {
  const std::string list(kBenchModelTable[static_cast<std::size_t>(modelIndex)].ListText);
  bool ok = true;
  for (const std::uint8_t node : {std::uint8_t{247}, std::uint8_t{246}}) {
    bench_->SetModelText(list + "- Scrittura costanti INDIRIZZO " + std::to_string(node));
    if (node == 247 && modelIndex == 0) {
      CalibrationMode(true);
      Pause(1);
    }
    step_.SubNode = node;
    for (std::uint8_t ch = 0; ch < 8; ++ch) {
      // The write stands before the && so that it runs even after an earlier failure.
      ok = WriteGainConstant(node, ch, 1.0) && ok;
      Pause(2.5);
    }
  }
  bench_->Row(1).CellColour = kBgrWhite;
  return ok;
}

// Turns StepEnded into a flag, so that the caller can first undo what it set up and then throw
// again. A false result with the flag clear is an ordinary failed download.
bool BenchProcedures::DownloadInDebugMode(double settle, bool& ended) {
  try {
    SetDebugMode(Module(), true);
    Pause(settle);
    return DownloadModuleImage();
  } catch (const StepEnded&) {
    ended = true;
    return false;
  }
}

bool BenchProcedures::ReleaseDebugMode() {
  // After STOP the shutdown releases it, on the link as the restore left it.
  if (bench_->StopRequested()) return true;
  if (!bench_->ModuleLinkOpen()) return false;
  return SetDebugMode(Link(), false);
}

// Like WriteHolding but without the stop check, so it still works while a stopped step is being
// put back. It sends nothing on a closed link.
bool BenchProcedures::RestoreHolding(std::uint8_t node, std::uint16_t reg, double value) {
  if (!bench_->ModuleLinkOpen()) return false;
  return WriteRegister(Link(), bench_->Registers(), node, reg, value);
}

// Models 0 and 1: the image at 9600 baud in debug mode, then the module is put back to work at
// 38400 whatever the download gave. A download that STOP or a closed link ended gets the same
// restore, so that no relay stays closed and the link's baud is the one its port runs at.
bool BenchProcedures::DownloadAt9600ThenRestore(BenchRow& row0) {
  BenchInstruments& in = bench_->Instruments();
  // A reference into the link's own settings: the baud assignments below change the live record,
  // not a copy.
  ConnectionRecord& c = Link().Settings().Connection;
  c.Baud = "9600";
  bool ended = false;
  bool ok = DownloadInDebugMode(2, ended);
  c.Baud = "38400";
  // The release stands before the && and so runs even when the download failed.
  ok = ReleaseDebugMode() && ok;
  in.Switch.RouteSwitch(2, 6, false);
  // The supply cycle restarts the module at 38400; a link that closed under the step has no
  // module behind it to restart.
  const bool restart = !ended || bench_->StopRequested();
  if (restart) {
    in.Supply.spegni_alim();
    in.Supply.accendi_alim();
    Pause(1);
  }
  Relink("38400");
  if (restart) Pause(3);
  row0.CellColour = kBgrWhite;
  // Thrown only now, after the relay, the supply and the link have been seen to.
  if (ended) throw StepEnded{};
  return ok;
}

// Loads the model's image with the relay, supply and configuration work it needs around the
// download. For models 0 and 1 the constants are reset afterwards as well, if row 17 is ticked.
bool BenchProcedures::RunImageStep(int modelIndex) {
  BenchInstruments& in = bench_->Instruments();
  BenchRow& row0 = bench_->Row(0);
  bool ok = false;
  switch (modelIndex) {
    case 0:
      row0.CellColour = kBgrBlue;
      in.Switch.RouteSwitch(2, 6, true);
      ok = DownloadAt9600ThenRestore(row0);
      break;
    case 1:
      // The constants' default configuration below must not take the programmed-input types
      // that row 16 left.
      ProgramInputs = false;
      in.Supply.spegni_alim();
      row0.CellColour = kBgrBlue;
      bench_->SetModelText(std::string(kBenchModelTable[1].ListText).append(" - Test Eprom"));
      in.Switch.RouteSwitch(2, 6, true);
      Pause(1);
      in.Supply.accendi_alim();
      ok = DownloadAt9600ThenRestore(row0);
      break;
    case 2: {
      in.Switch.RouteSwitch(2, 6, true);
      bool ended = false;
      // The write to the bench unit can end the step too, so it is inside the same try and gets
      // the same restore.
      try {
        WriteHolding(kBenchNode, 5, 3);
        ok = DownloadInDebugMode(0.5, ended);
      } catch (const StepEnded&) {
        ended = true;
      }
      // As for models 0 and 1, an ended download still puts the bench unit and the relay back.
      ok = RestoreHolding(kBenchNode, 5, 5) && ok;
      ok = ReleaseDebugMode() && ok;
      in.Switch.RouteSwitch(2, 6, false);
      if (ended) throw StepEnded{};
      // Writing the defaults waits until both the download and the restore have succeeded.
      if (ok) ok = WriteDefaultConfigTcRtd();
      break;
    }
    default: {
      bool ended = false;
      ok = DownloadInDebugMode(0.5, ended);
      ok = ReleaseDebugMode() && ok;
      if (ended) throw StepEnded{};
      if (!ok) break;
      const double values[] = {1, 0, 4000, 20000, 4000, 20000, 4000, 20000, 4000, 20000, 4000, 20000, 4000, 20000, 40, 1};
      // Fills sixteen consecutive registers, 1216 to 1231, with the values in order, and stops at
      // the first write that fails.
      for (std::uint16_t i = 0; i < 16 && ok; ++i) ok = WriteHolding(bench_->ModuleNode(), kTypeRegister + i, values[i]);
      break;
    }
  }
  if (!ok) {
    row0.CellColour = kBgrRed;
    return false;
  }
  if ((modelIndex == 0 || modelIndex == 1) && bench_->Rows()[17].Ticked) {
    // Model 1 gets its default configuration before the constants are reset; model 0 goes straight
    // to the constants.
    if (modelIndex == 1) {
      bench_->SetModelText(std::string(kBenchModelTable[1].ListText).append("- Scrittura costanti INDIRIZZO 247"));
      CalibrationMode(true);
      if (!WriteDefaultConfig7900()) {
        row0.CellColour = kBgrRed;
        return false;
      }
      Pause(1);
    }
    if (!ResetGainConstants(modelIndex)) {
      // Row 0 is the only cell of this step; a constant left unreset must show there.
      row0.CellColour = kBgrRed;
      return false;
    }
  }
  return true;
}

bool BenchProcedures::RunKind(const StepRow& k, const TestStep& s, int row) {
  switch (k.Kind) {
    case StepKind::Gain: {
      if (!PrepareMeasurement(s)) return false;
      const bool gain = CalibrateInputGain(s, row);
      // Verification is called first in the expression so that it runs even when the calibration
      // failed, and the row shows both results.
      return VerifyThreePoints(s, row) && gain;
    }
    case StepKind::Pot: {
      if (!PrepareMeasurement(s)) return false;
      Tell("Chiudere Switch Pot");
      const bool gain = CalibrateInputGain(s, row);
      // Kept in a variable so that the operator is asked to open the switch again whatever the
      // outcome.
      const bool verified = VerifyThreePoints(s, row);
      Tell("Aprire Switch Pot");
      return gain && verified;
    }
    case StepKind::Cjc: {
      if (!PrepareMeasurement(s)) return false;
      const bool cal = CalibrateCjc(s, row);
      return VerifyCjc(s, row) && cal;
    }
    case StepKind::Output: {
      if (!PrepareMeasurement(s)) return false;
      const bool cal = CalibrateAnalogOutput(s, row);
      return VerifyThreePoints(s, row) && cal;
    }
    case StepKind::Aux:
      if (!PrepareMeasurement(s)) return false;
      return CheckSinglePoint(s, row);
    case StepKind::DigitalIn: return TestDigitalInputs(row);
    case StepKind::DigitalOut: return TestDigitalOutputs(row);
    // Empty, image and programmed-input rows never get here: RunTableStep deals with them and
    // returns earlier.
    default: return true;
  }
}

// The outer entry to a step. A StepEnded from any depth ends here, marks the row red and counts as
// a failure.
bool BenchProcedures::RunStep(IoModuleBench& bench, int modelIndex, int row) {
  try {
    return RunTableStep(bench, modelIndex, row);
  } catch (const StepEnded&) {
    bench.Row(row).CellColour = kBgrRed;
    return false;
  }
}

bool BenchProcedures::RunTableStep(IoModuleBench& bench, int modelIndex, int row) {
  // The helpers all work through the bench bound here, so this has to come before anything else.
  Bind(bench);
  // A model or row outside the table has nothing to test and does not count as a failure.
  if (modelIndex < 0 || modelIndex >= kBenchModels || row < 0 || row >= kBenchRows) return true;
  const StepRow& k = kStepTable[static_cast<std::size_t>(modelIndex)][static_cast<std::size_t>(row)];
  BenchRow& r = bench.Row(row);
  if (k.Kind == StepKind::None) {
    // Ticked rows the model has no test for say so, rather than passing.
    if (modelIndex == 3 && (row == 13 || row == 15)) {
      for (auto& cell : r.Cells) {
        if (!cell.Present) continue;
        cell.Text = "n/a";
        cell.Colour = kBgrGrey;
      }
    }
    return true;
  }
  if (k.Kind == StepKind::Image) return RunImageStep(modelIndex);
  // For models 0 and 1 the row is blue while its step runs and white when it is done, so the early
  // exits below have to reset it too.
  const bool marks = modelIndex == 0 || modelIndex == 1;
  if (marks) r.CellColour = kBgrBlue;
  if (modelIndex == 1) {
    bench.SetModelText(std::string(kBenchModelTable[1].ListText).append(" - Test ").append(r.Caption));
    // Cleared for each test row of model 1, so that types chosen by an earlier programmed-input
    // step do not reach this row's default configuration.
    ProgramInputs = false;
  }
  if (k.Kind == StepKind::ProgInputs) {
    CalibrationMode(true);
    Pause(1);
    ProgramInputs = true;
    const bool ok = WriteDefaultConfig7900();
    Pause(1);
    CalibrationMode(false);
    r.CellColour = kBgrWhite;
    return ok;
  }
  const bool imageTicked = bench.Rows()[0].Ticked;
  // P always switches calibration mode on. P1 does so, and writes the default configuration, only
  // when the image row is not ticked. The baud check is likewise left out with that row ticked, as
  // the image step of models 0 and 1 ends at 38400.
  if (k.Pre == Preamble::P || (k.Pre == Preamble::P1 && !imageTicked)) {
    if (!imageTicked) EnsureBaud38400();
    CalibrationMode(true);
    Pause(1);
    if (k.Pre == Preamble::P1 && !WriteDefaultConfig7900()) {
      r.CellColour = kBgrWhite;
      return false;
    }
  }
  TestStep& s = step_;
  // A negative table value leaves the field as an earlier step set it, since step_ lives on
  // between rows.
  const auto set8 = [](std::uint8_t& field, int v) {
    if (v >= 0) field = static_cast<std::uint8_t>(v);
  };
  if (k.Kind != StepKind::DigitalIn && k.Kind != StepKind::DigitalOut) {
    set8(s.SubNode, k.SubNode);
    set8(s.TypeChannel, k.TypeChannel);
    set8(s.Terminal, k.Terminal);
    set8(s.BenchChannel, k.BenchChannel);
    if (k.InputRegister >= 0) s.InputRegister = static_cast<std::uint16_t>(k.InputRegister);
    set8(s.SubChannel, k.SubChannel);
    set8(s.TestType, k.TestType);
    s.ZeroPoint = k.Zero;
    s.HalfPoint = k.Half;
    s.SpanPoint = k.Span;
    s.CalPoint = k.CalPoint;
    // A divisor of zero is never taken over, because readings are divided by this field.
    if (k.Divisor > 0) s.Divisor = static_cast<std::uint16_t>(k.Divisor);
    s.Tolerance = k.Tolerance;
    s.CalOffset = k.CalOffset;
    if (k.CalPointIsAmbient) {
      // The reading replaces the table's point before RunKind, so the operator is prompted with
      // the actual ambient temperature. Without a reading the step fails before any relay is
      // moved.
      const auto t = Instruments().Calib.GetTamb();
      if (!t.Ok()) {
        if (marks) r.CellColour = kBgrWhite;
        return false;
      }
      s.CalPoint = t.Value;
    }
  }
  const bool ok = RunKind(k, s, row);
  // Reached only when the step ran to its end; after a StepEnded the row stays red from RunStep.
  if (marks) r.CellColour = kBgrWhite;
  return ok;
}

}  // namespace qvr
