#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "factory/bench_instruments.h"
#include "factory/factory_settings.h"
#include "link/identification.h"
#include "link/modbus_link.h"

namespace qvr {

inline constexpr int kBenchRows = 18;
inline constexpr int kBenchModels = 4;

// Background colours of the bench, as &HBBGGRR values.
inline constexpr std::uint32_t kBgrBlue = 0xFF0000;
inline constexpr std::uint32_t kBgrWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBgrYellow = 0x00FFFF;
inline constexpr std::uint32_t kBgrGreen = 0x00FF00;
inline constexpr std::uint32_t kBgrRed = 0x0000FF;

// One module model of the bench: its list text, node, and module-link port setting.
struct BenchModel {
  std::string_view ListText;
  std::uint8_t ModuleNode;
  std::string_view LinkPortKey;
};
inline constexpr std::array<BenchModel, kBenchModels> kBenchModelTable{{
    {"ZLV3011", 1, kModuleLinkPortKey},
    {"PARVO7900", 1, kModuleLinkPortKey},
    {"ZLV3011-TCRTD", 1, kModuleLinkPortKey},
    {"ZLV5028", 255, kModuleLink5028PortKey},
}};

// A row's caption and whether START runs it, per model.
struct BenchRowSetup {
  std::string_view Caption;
  bool Ticked;
};
extern const std::array<std::array<BenchRowSetup, kBenchRows>, kBenchModels> kBenchRowTable;

// The result cells a row can have.
enum class BenchCell : std::uint8_t { Zero, Half, Span, Span2, K, KZero, KSpan };
inline constexpr int kBenchCellKinds = 7;

struct BenchCellState {
  bool Present = false;
  std::string Text;
  std::uint32_t Colour = kBgrWhite;
  bool Touched = false;  // painted or captioned by the step now running (or last run)
};

struct BenchRow {
  std::string Caption;
  bool Ticked = false;
  std::uint32_t CellColour = kBgrWhite;  // blue while the row's step runs
  std::array<BenchCellState, kBenchCellKinds> Cells;
  BenchCellState& Cell(BenchCell c) { return Cells[static_cast<std::size_t>(c)]; }
  const BenchCellState& Cell(BenchCell c) const { return Cells[static_cast<std::size_t>(c)]; }
};

// The model and the ticks as the window shows them at a click: START and a row's "-->" run with
// them, also when they wait for the link and the operator changes the window meanwhile.
struct BenchChoices {
  bool modelChosen = false;
  int modelIndex = 0;
  std::array<bool, kBenchRows> ticked{};
};

// "m:s" without leading zeros: 65 s reads 1:5.
std::string ElapsedText(double seconds);

class IoModuleBench;

// Runs the steps of a model's rows; false when the step failed.
class BenchStepRunner {
 public:
  virtual ~BenchStepRunner() = default;
  virtual bool RunStep(IoModuleBench& bench, int modelIndex, int row) = 0;
  // How far the module image download of the running step is, 0..100.
  virtual int ImageProgress() const { return 0; }
};

// The four bench instruments on the ports of the factory settings.
struct BenchInstruments {
  BenchInstruments(EventWait& wait, InstrumentTransportFactory& factory, const FactorySettings& settings);
  SwitchUnit Switch;
  Multimeter Meter;
  BenchSupply Supply;
  Calibrator Calib;
  // Opens every port that is not open yet.
  void OpenPorts();
};

// The I/O-module bench: model choice, the 18 rows, START and STOP, without widgets. Notifies
// its window through `onChange` whenever something it shows has changed.
class IoModuleBench {
 public:
  // `device` gives the type table the identification reads and the register table the writes
  // keep; `texts` the model names the re-pointed link shows; `applyDeviceType` makes the type
  // the user settles on at the identification the one in force.
  IoModuleBench(ModbusLink& link, DeviceModel& device, const LanguageTexts& texts,
                const FactorySettings& settings, BenchInstruments& instruments, BenchStepRunner& steps,
                ApplyDeviceType applyDeviceType);

  void ChooseModel(int modelIndex);
  void SetTicked(int row, bool ticked);
  // The model and ticks in force now, for a click to carry.
  BenchChoices Choices() const;
  // A row's "-->": runs that step alone, with the model and ticks of its click. Refused while a
  // run or a step is going.
  void RunRow(int row, const BenchChoices& choices);
  void RunRow(int row) { RunRow(row, Choices()); }
  // START: runs the rows ticked at its click, then shuts the bench down once. The rows show the
  // click's model and ticks again, which the run keeps following: a row unticked during the run
  // is passed over.
  void Start(const BenchChoices& choices);
  void Start() { Start(Choices()); }
  // STOP: during a run it asks for the stop. The step in flight ends at its next module exchange,
  // instrument reading or operator message (the image step after putting its relay and the link
  // back), and the shutdown follows.
  void Stop();
  // The window went: STOP, and the module image download of the current step ends after the
  // block in flight.
  void Abandon();
  bool Abandoned() const { return abandoned_; }

  int ModelIndex() const { return modelIndex_; }
  std::uint8_t ModuleNode() const { return moduleNode_; }
  const std::array<BenchRow, kBenchRows>& Rows() const { return rows_; }
  BenchRow& Row(int row) { return rows_[static_cast<std::size_t>(row)]; }
  const std::string& ModelText() const { return modelText_; }   // Label5
  void SetModelText(std::string text) {
    modelText_ = std::move(text);
    Changed();
  }
  const std::string& ElapsedLabel() const { return elapsed_; }  // Label1
  int ImageProgress() const { return steps_.ImageProgress(); }  // ProgressBar1, in row 0's cell
  bool ModelChosen() const { return modelChosen_; }
  bool Running() const { return running_; }
  bool Busy() const { return running_ || stepRunning_; }
  bool StartEnabled() const { return !Busy(); }
  bool StopEnabled() const { return running_ && !stopRequested_; }
  bool StopRequested() const { return stopRequested_; }
  // Whether the step in flight may go on to its next module exchange or operator message: not
  // once STOP was pressed, nor while the module's link is closed.
  bool StepMayGoOn();
  // Whether the module's link is open. The first to find it closed in a run (or in a step run
  // alone) says "Controller not connected"; later ones keep quiet.
  bool ModuleLinkOpen();
  BenchInstruments& Instruments() { return instruments_; }
  // The link as it was before the first START re-pointed it, for a caller that restores it.
  const std::optional<ConnectionRecord>& LinkBeforeBench() const { return linkBefore_; }
  ModbusLink& Link() { return link_; }
  RegisterTable& Registers() { return device_.Registers; }

  std::function<void()> onChange;

 private:
  void Changed() const {
    if (onChange) onChange();
  }
  void RunOneStep(int row, bool resetCells);
  // The model's captions and default ticks, whatever ran before.
  void SetModel(int modelIndex);
  // The click's model and ticks back in force.
  void TakeChoices(const BenchChoices& choices);
  void PointLinkAtModule();
  void ShutDown();

  ModbusLink& link_;
  DeviceModel& device_;
  const LanguageTexts& texts_;
  const FactorySettings& settings_;
  BenchInstruments& instruments_;
  BenchStepRunner& steps_;
  ApplyDeviceType applyDeviceType_;
  std::array<BenchRow, kBenchRows> rows_;
  int modelIndex_ = 0;
  bool modelChosen_ = false;
  std::uint8_t moduleNode_ = 1;
  std::string modelText_ = "Select Device";
  std::string elapsed_;
  bool running_ = false;
  bool stepRunning_ = false;
  bool stopRequested_ = false;
  bool abandoned_ = false;
  bool notConnectedSaid_ = false;
  SteadyClock::time_point runStart_{};
  std::optional<ConnectionRecord> linkBefore_;
};

}  // namespace qvr
