/*
 * Tests an I/O module on the bench row by row and keeps the captions, ticks, result cells and
 * colours to show. SetModel fills the rows from kBenchRowTable; Start opens the instruments,
 * points the Modbus link at the module, passes the ticked rows to the step runner and ends in
 * ShutDown. RunRow runs a single row without that closing part. Both hold an ExchangeSequence
 * throughout and clear the stop and message flags first, since these outlive a run.
 */
#include "factory/io_module_bench.h"

#include <cmath>
#include <utility>

#include "debug/plc_commands.h"
#include "factory/link_repoint.h"
#include "link/device_access.h"
#include "link/identification.h"
#include "link/link_connection.h"

namespace qvr {
namespace {

constexpr std::uint16_t kCalibrationModeRegister = 17;
constexpr double kCalibrationOn = 255;
constexpr double kCalibrationOff = 0;
constexpr std::int32_t kModuleTimeoutMs = 1000;

using Row = std::array<BenchRowSetup, kBenchRows>;
constexpr BenchRowSetup X(std::string_view caption) { return {caption, true}; }
constexpr BenchRowSetup O(std::string_view caption) { return {caption, false}; }
constexpr BenchRowSetup kEmpty{"", false};

// Which rows have which result cell.
bool Has(BenchCell cell, int row) {
  // Both bounds are included. Row 12 thus has Zero, Half, Span, KZero and KSpan but no K, and row
  // 11 has K alone.
  const auto in = [row](int from, int to) { return row >= from && row <= to; };
  switch (cell) {
    case BenchCell::Zero: return in(1, 10) || in(12, 16);
    case BenchCell::Half:
    case BenchCell::Span: return in(1, 6) || row == 8 || row == 9 || in(12, 15);
    case BenchCell::Span2: return row == 15;
    case BenchCell::K: return in(1, 11);
    case BenchCell::KZero:
    case BenchCell::KSpan: return row == 12 || row == 13;
  }
  return false;
}

// What the cells read before any run: the digital rows name their bits.
std::string InitialText(BenchCell cell, int row) {
  if (row == 14 || row == 15) {
    switch (cell) {
      case BenchCell::Zero: return "0";
      case BenchCell::Half: return "1";
      case BenchCell::Span: return "2";
      case BenchCell::Span2: return "3";
      default: return "";
    }
  }
  if (row == 16 && cell == BenchCell::Zero) return "--";
  return "";
}

// Cells the row does not have are skipped, so callers can run the same list of cells over
// different rows.
void SetCell(BenchRow& row, BenchCell cell, const std::string& text) {
  BenchCellState& c = row.Cell(cell);
  if (c.Present) c.Text = text;
}

}  // namespace

// Indexed by model, then by row, with the same model index as kBenchModelTable. The position is
// the row number that Has and the step runner go by, so kEmpty holds the place of a row a model
// lacks, and moving an entry would pair its caption with another row's cells and step.
const std::array<std::array<BenchRowSetup, kBenchRows>, kBenchModels> kBenchRowTable{{
    Row{X("Eprom"), X("#0 - 100 mV"), X("#0 - Res L"), X("#0 - Res H"), X("#0 - Pot"), X("#0 - 10 V"),
        X("#0 - 20 mA"), X("#0 - CJC"), X("#1 - 10 V"), X("#1 - 20 mA"), O("#1 - CJC"), X("OUT - Vaux"),
        X("OUT 0"), X("OUT 1"), X("Dig IN"), X("Dig OUT"), O("----"), O("Set K -> 1")},
    Row{X("Eprom"), X("#0 - Res L"), X("#0 - Res L"), X("#0 - 20 mA"), X("#0 - 20 mA"), kEmpty, kEmpty, kEmpty,
        X("#1 - 100 mV"), X("#1 - 10 V"), X("#1 - CJC"), kEmpty, kEmpty, kEmpty, X("Dig IN"), X("Dig OUT"),
        X("Prog. Inputs"), O("Set K -> 1")},
    Row{X("Eprom"), X("#0 - Res L"), X("#0 - Res L"), X("#0 - Res L"), X("#0 - Res L"), X("#0 - 100 mV"),
        X("#0 - 100 mV"), X("#0 - CJC"), X("#1 - 100 mV"), X("#1 - 100 mV"), X("#1 - CJC"), X("OUT - Vaux"),
        X("OUT 0"), X("OUT 1"), X("Dig IN"), X("Dig OUT"), O("----"), kEmpty},
    Row{X("Eprom"), X("100 mV"), X("Res L"), kEmpty, X("Pot"), X("10 V"), X("20 mA"), X("CJC"), kEmpty, kEmpty,
        kEmpty, X("OUT - Vaux"), X("OUT - mA"), X("OUT - V"), kEmpty, X("Dig OUT"), O("----"), O("Set K -> 1")},
}};

// Whole minutes and whole seconds, both rounded down and without a leading zero: 125.7 gives 2
// minutes and 5 seconds, "2:5".
std::string ElapsedText(double seconds) {
  const double m = std::floor(seconds / 60.0);
  const double s = std::floor(seconds - 60.0 * m);
  return std::to_string(static_cast<long long>(m)) + ":" + std::to_string(static_cast<long long>(s));
}

BenchInstruments::BenchInstruments(EventWait& wait, InstrumentTransportFactory& factory,
                                   const FactorySettings& settings)
    : Switch(wait, factory, {settings.Value(kSwitchPortKey), settings.Value(kSwitchSettingsKey)}),
      Meter(wait, factory, {settings.Value(kMultimeterPortKey), settings.Value(kMultimeterSettingsKey)}),
      Supply(wait, factory, {settings.Value(kSupplyPortKey), settings.Value(kSupplySettingsKey)}),
      Calib(wait, factory, {settings.Value(kCalibratorPortKey), settings.Value(kCalibratorSettingsKey)}) {}

// No result is looked at here: a port that stays closed does not keep the others from being tried,
// and the next run tries it again.
void BenchInstruments::OpenPorts() {
  if (!Switch.IsOpen()) Switch.OpenPort();
  if (!Meter.IsOpen()) Meter.OpenPort();
  if (!Supply.IsOpen()) Supply.OpenPort();
  if (!Calib.IsOpen()) Calib.OpenPort();
}

IoModuleBench::IoModuleBench(ModbusLink& link, DeviceModel& device, const LanguageTexts& texts,
                             const FactorySettings& settings, BenchInstruments& instruments,
                             BenchStepRunner& steps, ApplyDeviceType applyDeviceType)
    : link_(link), device_(device), texts_(texts), settings_(settings), instruments_(instruments),
      steps_(steps), applyDeviceType_(std::move(applyDeviceType)) {
  // Which cells a row has depends on the row alone, so it is settled once here; SetModel changes
  // only captions and ticks.
  for (int r = 0; r < kBenchRows; ++r) {
    for (int c = 0; c < kBenchCellKinds; ++c) {
      const auto cell = static_cast<BenchCell>(c);
      BenchCellState& state = Row(r).Cell(cell);
      state.Present = Has(cell, r);
      if (state.Present) state.Text = InitialText(cell, r);
    }
  }
}

void IoModuleBench::ChooseModel(int modelIndex) {
  if (Busy() || modelIndex < 0 || modelIndex >= kBenchModels) return;
  SetModel(modelIndex);
  Changed();
}

// The index must be in range, as it reads two tables unchecked. Callers test it first, and they
// also decide whether to call Changed.
void IoModuleBench::SetModel(int modelIndex) {
  modelIndex_ = modelIndex;
  modelChosen_ = true;
  const BenchModel& model = kBenchModelTable[static_cast<std::size_t>(modelIndex)];
  modelText_ = std::string(model.ListText);
  moduleNode_ = model.ModuleNode;
  // Every row is emptied first, so that nothing of the previous model stays.
  for (auto& row : rows_) {
    row.Caption.clear();
    row.Ticked = false;
  }
  for (int r = 0; r < kBenchRows; ++r) {
    const BenchRowSetup& setup = kBenchRowTable[static_cast<std::size_t>(modelIndex)][static_cast<std::size_t>(r)];
    Row(r).Caption = std::string(setup.Caption);
    Row(r).Ticked = setup.Ticked;
  }
}

BenchChoices IoModuleBench::Choices() const {
  BenchChoices c;
  c.modelChosen = modelChosen_;
  c.modelIndex = modelIndex_;
  for (int r = 0; r < kBenchRows; ++r) c.ticked[static_cast<std::size_t>(r)] = rows_[static_cast<std::size_t>(r)].Ticked;
  return c;
}

void IoModuleBench::TakeChoices(const BenchChoices& choices) {
  if (!choices.modelChosen || choices.modelIndex < 0 || choices.modelIndex >= kBenchModels) return;
  // SetModel puts the ticks back to the model's defaults, so it must come before the chosen ticks
  // are copied.
  if (!modelChosen_ || modelIndex_ != choices.modelIndex) SetModel(choices.modelIndex);
  for (int r = 0; r < kBenchRows; ++r) Row(r).Ticked = choices.ticked[static_cast<std::size_t>(r)];
}

// Works during a run too: Start reads each tick when it reaches the row, so a change to a later
// row still counts.
void IoModuleBench::SetTicked(int row, bool ticked) {
  if (row < 0 || row >= kBenchRows) return;
  Row(row).Ticked = ticked;
  Changed();
}

void IoModuleBench::RunOneStep(int row, bool resetCells) {
  BenchRow& r = Row(row);
  if (resetCells) {
    for (const BenchCell c : {BenchCell::Span, BenchCell::Half, BenchCell::Zero}) SetCell(r, c, "0");
    Changed();
  }
  for (auto& cell : r.Cells) cell.Touched = false;
  const bool ok = steps_.RunStep(*this, modelIndex_, row);
  if (!ok) {
    // A failed step shows where it stopped: what it had not measured, or was measuring, is red.
    // A cell it judged keeps its colour, even where its caption is the reset "0" (the digital
    // bits have no other).
    for (auto& cell : r.Cells) {
      const bool unjudged = !cell.Touched && cell.Text == "0";
      if (cell.Present && (cell.Colour == kBgrYellow || unjudged)) cell.Colour = kBgrRed;
    }
    if (r.CellColour == kBgrBlue) r.CellColour = kBgrWhite;
  }
  Changed();
}

void IoModuleBench::RunRow(int row, const BenchChoices& choices) {
  if (Busy() || row < 0 || row >= kBenchRows) return;
  // The step re-points the link at the module: nothing else may move it or slip frames in.
  const ExchangeSequence sequence(link_);
  if (!sequence) return;
  TakeChoices(choices);
  stepRunning_ = true;
  // An earlier run's ShutDown leaves this true, which would make StepMayGoOn refuse from the
  // outset.
  stopRequested_ = false;
  abandoned_ = false;
  notConnectedSaid_ = false;
  // A step run alone may come before any START: it needs the instruments as much.
  instruments_.OpenPorts();
  Changed();
  RunOneStep(row, true);
  stepRunning_ = false;
  Changed();
}

void IoModuleBench::PointLinkAtModule() {
  const BenchModel& model = kBenchModelTable[static_cast<std::size_t>(modelIndex_)];
  SerialLinkTarget target;
  target.SerialPortName = settings_.Value(model.LinkPortKey);
  target.Baud = "9600";
  target.TwoStopBits = false;
  target.TimeoutMs = kModuleTimeoutMs;
  target.NodeAddress = moduleNode_;
  target.DeviceName = texts_.ModelNames[modelIndex_ == 3 ? ModelId::Model5028 : ModelId::Model3011];
  const ConnectionRecord before = RepointLink(link_, target);
  // Only the first record is kept: on a later call the link may already point at the module, and
  // its record would replace the one from before the bench.
  if (!linkBefore_) linkBefore_.emplace(before);
  // The second connect finds the port open and sends nothing; made before the identification,
  // it does not put the debug mode read below back to its start value.
  ConnectLink(link_);
  ConnectionRecord& c = link_.Settings().Connection;
  // Model index 3 is not identified. c refers to the live settings, so DeviceIndex() is read again
  // after the callback has received the type found; the debug mode is read only for a programmable
  // type.
  if (modelIndex_ != 3 && c.Connected) {
    const DeviceTypeFound found = CheckDeviceType(link_, device_.DeviceTypes, c.DeviceIndex());
    if (applyDeviceType_) applyDeviceType_(found.row);
    if (device_.TypeAt(c.DeviceIndex()).Programmable) c.DebugMode = ReadDebugMode(link_);
  }
}

void IoModuleBench::Start(const BenchChoices& choices) {
  if (Busy()) return;
  const ExchangeSequence sequence(link_);
  if (!sequence) return;
  TakeChoices(choices);
  // Clears the results of rows 1 to 13 whether ticked or not, so that no earlier figure passes for
  // one of this run. Later rows are reset only when their own step starts.
  for (int r = 1; r <= 13; ++r) {
    for (const BenchCell c : {BenchCell::Span, BenchCell::Half, BenchCell::Zero}) SetCell(Row(r), c, "0");
    if (r <= 11) SetCell(Row(r), BenchCell::K, "0");
    SetCell(Row(r), BenchCell::KSpan, "0");
    SetCell(Row(r), BenchCell::KZero, "0");
  }
  instruments_.OpenPorts();
  running_ = true;
  stopRequested_ = false;
  abandoned_ = false;
  notConnectedSaid_ = false;
  runStart_ = link_.GetUi().Now();
  Changed();

  instruments_.Supply.accendi_alim();
  PointLinkAtModule();
  double on = kCalibrationOn;
  if (ModuleLinkOpen()) WriteRegister(link_, device_.Registers, moduleNode_, kCalibrationModeRegister, on);
  for (int r = 0; r < kBenchRows && !stopRequested_; ++r) {
    if (!Row(r).Ticked) continue;
    RunOneStep(r, true);
    // A STOP clicked during the step has been handled by now; it is looked at only here.
    Ui& ui = link_.GetUi();
    ui.WaitUntil(ui.Now() + std::chrono::milliseconds(1), {});
  }
  ShutDown();
}

// Only raises a flag, which StepMayGoOn and the loop in Start test. running_ is set by Start
// alone, so a row started by RunRow is not affected.
void IoModuleBench::Stop() {
  if (!running_ || stopRequested_) return;
  stopRequested_ = true;
  Changed();
}

void IoModuleBench::Abandon() {
  // Set before Stop, so that it already holds when Changed is called, and kept even when Stop has
  // nothing to do.
  abandoned_ = true;
  Stop();
}

// The stop flag is tested first, so a stopped run does not bring up the not-connected message.
bool IoModuleBench::StepMayGoOn() { return !stopRequested_ && ModuleLinkOpen(); }

// Shows the message once per run: the first failure sets notConnectedSaid_, and Start and RunRow
// clear it.
bool IoModuleBench::ModuleLinkOpen() {
  if (link_.Settings().Connection.Connected) return true;
  if (!notConnectedSaid_) link_.GetUi().ShowMessage(kNotConnectedText, MessageIcon::Exclamation);
  notConnectedSaid_ = true;
  return false;
}

void IoModuleBench::ShutDown() {
  double off = kCalibrationOff;
  // On a closed link there is nothing to switch off, and the run has said so already.
  if (ModuleLinkOpen()) {
    WriteRegister(link_, device_.Registers, moduleNode_, kCalibrationModeRegister, off);
    SetDebugMode(link_, false);
  }
  // Also set when the run ended by itself, so StepMayGoOn stays false until the next Start or
  // RunRow.
  stopRequested_ = true;
  const std::chrono::duration<double> elapsed = link_.GetUi().Now() - runStart_;
  elapsed_ = ElapsedText(elapsed.count());
  running_ = false;
  Changed();
  instruments_.Meter.Beep();
  // The supply call comes last, after the register write and the debug mode change have been made
  // over the link.
  instruments_.Supply.spegni_alim();
  Changed();
}

}  // namespace qvr
