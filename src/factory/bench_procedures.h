#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "factory/io_module_bench.h"
#include "transfer/hex_list.h"

namespace qvr {

// Test types of a bench step.
inline constexpr std::uint8_t kTestMillivolt = 1;
inline constexpr std::uint8_t kTestVolt = 2;
inline constexpr std::uint8_t kTestMilliamp = 3;
inline constexpr std::uint8_t kTestCjc = 5;
inline constexpr std::uint8_t kTestResL = 12;
inline constexpr std::uint8_t kTestPot = 17;
inline constexpr std::uint8_t kTestResH = 18;
inline constexpr std::uint8_t kTestVoltOut = 252;
inline constexpr std::uint8_t kTestCurrentOut = 253;
inline constexpr std::uint8_t kTestAuxVolt = 254;

// What a test type prompts, and the type byte models 1 and 2 get (0: none defined).
struct TestTypeInfo {
  std::uint8_t Code;
  std::string_view Unit;
  std::uint8_t GainTypeByte;
  std::uint8_t CjcTypeByte;
};
extern const std::array<TestTypeInfo, 10> kTestTypeTable;
const TestTypeInfo* FindTestType(std::uint8_t code);

// The parameters of one bench step; a step sets only its own fields, the rest carry over.
struct TestStep {
  std::uint8_t SubNode = 247;
  std::uint8_t TypeChannel = 0;
  std::uint8_t Terminal = 0;
  std::uint8_t BenchChannel = 0;
  std::uint16_t InputRegister = 26;
  std::uint8_t SubChannel = 0;
  std::uint8_t TestType = 0;
  double ZeroPoint = 0;
  double HalfPoint = 0;
  double SpanPoint = 0;
  double CalPoint = 0;
  std::uint16_t Divisor = 1;
  double Tolerance = 0;
  double CalOffset = 0;
};

// One measured point: the value read, the value it is held against (a potentiometer point
// becomes its expected reading) and whether the two agree within the step's tolerance.
struct PointReading {
  double Measured = 0;
  double Expected = 0;
  bool Passed = false;
};

enum class StepKind : std::uint8_t { None, Image, Gain, Cjc, Output, Aux, DigitalIn, DigitalOut, Pot, ProgInputs };
enum class Preamble : std::uint8_t { None, P, P1 };

// One row of a model's step table. Fields a row leaves unset are -1 (kept from the last step).
struct StepRow {
  StepKind Kind = StepKind::None;
  Preamble Pre = Preamble::None;
  int SubNode = -1, TypeChannel = -1, Terminal = -1, BenchChannel = -1, InputRegister = -1, SubChannel = -1,
      TestType = -1;
  double Zero = 0, Half = 0, Span = 0, CalPoint = 0;
  int Divisor = -1;
  double Tolerance = 0;
  double CalOffset = 0;
  bool CalPointIsAmbient = false;
};
extern const std::array<std::array<StepRow, kBenchRows>, kBenchModels> kStepTable;

// One relay move of the switch unit.
struct RelayMove {
  int Card;
  int Relay;
  bool Close;
  bool operator==(const RelayMove&) const = default;
};
// The relays a test routes after the reset of relays 1..16 and the closing of 17 of both cards.
std::vector<RelayMove> TestRouting(int modelIndex, std::uint8_t testType, int benchChannel, int terminal);

// The 43-byte default configurations of the two measuring nodes.
using ConfigImage = std::array<std::uint8_t, 43>;
ConfigImage DefaultConfigTcRtd(std::uint8_t node);
ConfigImage DefaultConfig7900(std::uint8_t node, bool programInputs);

// The image file of each model, in the application folder.
extern const std::array<std::string_view, kBenchModels> kModuleImageFiles;
inline constexpr std::size_t kModuleImageValues = 2001;
inline constexpr int kModuleImageBlocks = 63;
// UiTexts of the Log window about the module image: a write that ended before its last block
// ("%1" the blocks written, "%2" all of them), and a STOP that the write goes on through ("%1"
// the blocks written when it came, "%2" all of them).
inline constexpr int kPartialImageText = 470;
inline constexpr int kImageGoesOnText = 471;

// Signed reading of a millivolt register.
double RawToValue(std::uint8_t testType, double raw, std::uint16_t divisor);
// The expected potentiometer reading for a resistance point; other points stay.
double PotExpected(double point);

// The calibration and verification procedures of the bench and the step of each model's rows.
class BenchProcedures : public BenchStepRunner {
 public:
  // Thrown at a step's next module exchange, instrument reading or operator message once the
  // bench lets it go no further (IoModuleBench::StepMayGoOn); RunStep ends the step there.
  struct StepEnded {};

  // A step ended by STOP or a closed module link returns false with its row red.
  bool RunStep(IoModuleBench& bench, int modelIndex, int row) override;
  int ImageProgress() const override { return Progress; }
  void Bind(IoModuleBench& bench) { bench_ = &bench; }

  bool ProgramInputs = false;
  char DecimalSeparator = '.';
  // Folder of the image files; the window gives the application folder.
  std::string ImageFolder;
  // Offers a file when the model's image is missing; empty when the operator cancels.
  std::function<std::string()> ChooseImageFile;
  // Row 0's progress bar, 0..100.
  int Progress = 0;
  std::string CurrentFileName;
  HexImage Image;

  // The procedures of a step `s` on bench row `row`; each returns false when its cell went red
  // or it could not finish.
  bool PrepareMeasurement(const TestStep& s);
  void PromptCalibrator(std::uint8_t type, double value);
  bool CalibrateInputGain(const TestStep& s, int row);
  bool CalibrateAnalogOutput(const TestStep& s, int row);
  bool CheckSinglePoint(const TestStep& s, int row);
  bool VerifyThreePoints(const TestStep& s, int row);
  // Empty when the module or the instrument gave no reading.
  std::optional<PointReading> MeasurePoint(const TestStep& s, double point);
  bool TestDigitalInputs(int row);
  bool TestDigitalOutputs(int row);
  bool CalibrateCjc(const TestStep& s, int row);
  bool VerifyCjc(const TestStep& s, int row);
  bool WriteGainConstant(std::uint8_t node, std::uint8_t channel, double k);
  bool WriteOutputCalibration(std::uint8_t node, std::uint8_t output, std::uint16_t zero, std::uint16_t span);
  bool DownloadModuleImage();
  bool WriteDefaultConfigTcRtd();
  bool WriteDefaultConfig7900();

 private:
  ModbusLink& Link() { return bench_->Link(); }
  // Ends the step (StepEnded) unless the bench lets it go on.
  void GoOn();
  // The link for the step's next module exchange, and the instruments for its next reading:
  // each the point where a stopped step ends.
  ModbusLink& Module();
  BenchInstruments& Instruments();
  // An operator message of the step, where the step ends as at an exchange.
  void Tell(const std::string& text, MessageIcon icon = MessageIcon::None);
  bool RunTableStep(IoModuleBench& bench, int modelIndex, int row);
  void Pause(double seconds);
  bool CalibrationMode(bool on);
  bool WriteHolding(std::uint8_t node, std::uint16_t reg, double value);
  bool SetInputType(const TestStep& s, bool forCjc);
  void Paint(int row, BenchCell cell, std::uint32_t colour);
  void Caption(int row, BenchCell cell, const std::string& text);
  void Relink(const std::string& baud);
  void EnsureBaud38400();
  bool WriteConfigImage(std::uint8_t node, const ConfigImage& image, double pause);
  // The Log window's line for an image write that ended after `written` blocks; false.
  bool PartialImage(int written);
  void ImageLog(int text, int written);
  bool RunImageStep(int modelIndex);
  // The image in debug mode after `settle` seconds; `ended` is set when STOP or a closed link
  // ended it, so that the step can still put the bench back before it ends.
  bool DownloadInDebugMode(double settle, bool& ended);
  // The writes that put the bench back after the image: they go out after STOP too (the debug
  // byte is the shutdown's then); only a closed link keeps them back.
  bool ReleaseDebugMode();
  bool RestoreHolding(std::uint8_t node, std::uint16_t reg, double value);
  bool DownloadAt9600ThenRestore(BenchRow& row0);
  bool ResetGainConstants(int modelIndex);
  bool RunKind(const StepRow& k, const TestStep& s, int row);
  bool TestDigital(int row, bool inputs);

  IoModuleBench* bench_ = nullptr;
  // What the model's rows set so far: a row's unset fields keep the value an earlier row gave.
  TestStep step_;
};

}  // namespace qvr
