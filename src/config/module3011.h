#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/device_session.h"
#include "link/modbus_link.h"

// The 3011 line's input module: its configuration area as bytes, the dialog's boxes as plain
// texts, the presets, and the commands that read and write the area. No widgets here; the
// window copies its boxes into a Module3011Form and back.
namespace qvr {

inline constexpr int kChannels3011 = 8;
inline constexpr std::size_t kImage3011Size = 43;  // bytes 0..42, written as a whole
inline constexpr const char* kModule3011ErrorText = "Errore!";
inline constexpr const char* kModule3011Caption = "Collaudo ZLV3027";

// Area addresses.
inline constexpr int kArea3011CellCount = 9;
inline constexpr int kArea3011InputType = 11;
inline constexpr int kArea3011MuxMask = 19;
inline constexpr int kArea3011GainCode = 27;
inline constexpr int kArea3011EnableCode = 35;
inline constexpr int kArea3011GainK = 43;
inline constexpr int kArea3011Firmware = 256;

// Output calibration of the device on the link: output 0 at 24, output 1 at 20.
inline constexpr int kOutput0Calibration = 24;
inline constexpr int kOutput1Calibration = 20;
inline constexpr double kOutputResetSpan = 20000;
// The output test values go to these holding registers of the device on the link.
inline constexpr std::uint16_t kOutputTestRegister0 = 32;
inline constexpr std::uint16_t kOutputTestRegister1 = 33;
inline constexpr double kOutputTestHigh = 20000;
// "Enable" / "Release" hold register 10 of the device on the link; both select node 246.
inline constexpr std::uint16_t kEnableRegister = 10;
inline constexpr const char* kEnableNodeText = "246";
// The blink test toggles holding register 9 of node 1.
inline constexpr std::uint8_t kBlinkNode = 1;
inline constexpr std::uint16_t kBlinkRegister = 9;
inline constexpr int kBlinkRounds = 101;
inline constexpr double kBlinkPauseSeconds = 2.0;

// Pauses between the blocks of a read and of a write.
inline constexpr double kRead3011PauseSeconds = 0.1;
inline constexpr double kWrite3011PauseSeconds = 0.5;

// Mux box backgrounds, Windows colour values (red in the low byte).
inline constexpr std::uint32_t kMuxCheckedColour = 0x0000FF;
inline constexpr std::uint32_t kMuxClearColour = 0xFFFFFF;
constexpr std::uint32_t MuxColour(bool checked) { return checked ? kMuxCheckedColour : kMuxClearColour; }

// ---- codecs ----

// A gain constant as the module stores it: the single's bytes B2, B1, B0 (B3 dropped).
// Nothing for a value the single cannot hold.
std::optional<std::array<std::uint8_t, 3>> EncodeFloat24(double k);
// `stored` as it lies in the area, from the constant's address on.
double DecodeFloat24(std::span<const std::uint8_t, 3> stored);

// An offset entry as its signed byte: -128..-1 become 128..255, 0..255 stay (fractions
// round to the nearest whole number); anything else is refused.
std::optional<std::uint8_t> OffsetToByte(double value);
// The byte read back as -128..127.
int OffsetFromByte(std::uint8_t byte);

// Zero and span of one output, each low byte first; entries -32768..65535, a negative one
// taken as itself + 65536.
std::optional<std::array<std::uint8_t, 4>> OutputCalibrationBytes(double zero, double span);

struct InputTypeItem {
  const char* text;
  std::uint8_t code;
};
// The items of every type list, in list order.
inline constexpr std::array<InputTypeItem, 20> kInputTypeCodes{{
    {"---", 0},    {"100 mV", 1}, {"20 mA", 8},  {"ResL", 17}, {"ResH", 16},
    {"Pt100", 18}, {"Pt1K", 19},  {"Ni100", 20}, {"Ni1K", 21}, {"Pot", 22},
    {"Tc J", 24},  {"Tc K", 25},  {"Tc T", 26},  {"Tc E", 27}, {"Tc R", 28},
    {"Tc S", 29},  {"Tc B", 30},  {"Tc N", 31},  {"10 V", 7},  {"HTG3500", 23},
}};
// The list position of `code`; nothing when no item has it.
std::optional<int> InputTypeItemOf(int code);

// A number typed into a box, read as the desktop reads it (ReadTypedNumber, the whole text):
// `point` the user's decimal separator, a point taken as one too, `group` the grouping mark.
// Nothing for anything else, and for a text whose number cannot be known ("19,000" where the
// separator is a point, "19.000" where it is a comma).
std::optional<double> ParseBoxNumber(std::string_view text, char point, std::string_view group);
// A node typed into a box: a number that rounds into 0..255, read as ParseBoxNumber reads it,
// so "1,5" where the separator is a point reaches no node.
std::optional<std::uint8_t> ParseNode(std::string_view text, char point, std::string_view group);

// ---- the dialog's boxes ----

// The fields a Read fills, each kept with the connect it was read under: the image's bytes by
// their address (offsets 0..7, cold junction 8, cell and measure counts 9 and 10, types 11..18,
// mux masks 19..26, gain codes 27..34, enable codes 35..42), then K of channels 0..7 and the
// firmware caption.
inline constexpr std::size_t kField3011K = 43;
inline constexpr std::size_t kField3011Firmware = kField3011K + kChannels3011;
inline constexpr std::size_t kReadFields3011 = kField3011Firmware + 1;

// Every box of the dialog that a command reads or fills, with the texts it opens with.
struct Module3011Form {
  std::string addSlave = "247";
  std::array<std::string, kChannels3011> offset{"0", "0", "0", "0", "0", "0", "0", "0"};
  std::string offsetCjc = "0";
  std::string cellCount = "4";
  std::string measureCount = "8";
  std::array<std::string, kChannels3011> typeText{"0", "0", "0", "0", "0", "0", "0", "0"};
  // The selected item of each type list; nothing selected at opening.
  std::array<std::optional<int>, kChannels3011> typeItem{};
  // Bit b of element i: box chk_Mux<b>(i).
  std::array<std::uint8_t, kChannels3011> mux{};
  std::array<std::string, kChannels3011> gainCode{"0", "0", "0", "0", "0", "0", "0", "0"};
  std::array<std::string, kChannels3011> enableCode{"0", "0", "0", "0", "0", "0", "0", "0"};
  std::array<std::string, kChannels3011> measured{"10000", "3000", "1000", "10000", "20000", "1", "1", "1"};
  std::array<std::string, kChannels3011> k{"1", "1", "1", "1", "1", "1", "1", "1"};
  std::string calcNumerator = "10000";    // Text1
  std::string calcDenominator = "10000";  // Text2
  std::string calcResult = "Text3";       // Text3
  std::string firmware = "Fw ver = ";     // Label7
  std::string out0Zero = "0";             // Text5
  std::string out0Span = "19000";         // Text4
  std::string out1Zero = "0";             // Text7
  std::string out1Span = "19000";         // Text6
  // The decimal separator and the grouping mark of the numbers the boxes show and read: the
  // user's.
  char decimalPoint = '.';
  std::string groupMark = ",";
  // What each field showed when a Read filled it, and under which connect.
  ReadMarks<kReadFields3011> readMarks;

  bool operator==(const Module3011Form&) const = default;
};

// The connect the field's value was read under, while it still shows what the Read put there;
// none once the user (or a preset) changed it.
ReadUnder ReadUnder3011(const Module3011Form& form, std::size_t field);
void MarkRead3011(Module3011Form& form, std::size_t field, std::uint64_t session);
// A new connect, `session`: every field that still shows a value read before it is emptied (a
// type list loses its selection, a mux mask its boxes, the firmware its number).
void ForgetReadValues3011(Module3011Form& form, std::uint64_t session);

using Image3011 = std::array<std::uint8_t, kImage3011Size>;
// The configuration image from the boxes; nothing when any entry does not convert (the type
// lists count, their texts do not).
std::optional<Image3011> BuildImage3011(const Module3011Form& form);

// ---- presets ----

struct Preset3011 {
  const char* caption;
  const char* group;
  const char* node;
  const char* cellCount;
  const char* measureCount;
  std::array<std::uint8_t, kChannels3011> types;
  std::array<std::uint8_t, kChannels3011> mux;
  std::array<const char*, kChannels3011> gainCodes;
  std::array<const char*, kChannels3011> enableCodes;
};
extern const std::array<Preset3011, 9> kPresets3011;

// The preset of `index` into the boxes; another index applies only the common values and the
// list selection. Offsets, types, mux boxes, gain and enable codes are replaced; readings, K
// and the output boxes stay.
void ApplyPreset3011(Module3011Form& form, int index);

// ---- gain constants ----

// The nominal reading of a channel; channel 1 follows the node (247: 3000, 246: 20000).
std::optional<double> NominalReading(const Module3011Form& form, int channel);
// The reading of `channel` changed: its K becomes nominal / reading. Without a nominal value,
// or with a reading of 0 or not a number, the K box keeps its text.
void UpdateGainFromReading(Module3011Form& form, int channel);
// "Calc k": Text3 := Text1 / Text2 with four decimals; false (Text3 kept) when either is not
// a number or the divisor is 0.
bool CalcGain(Module3011Form& form);

// ---- the commands ----

// The dialog's commands over the link. Every message is "Errore!" with the critical icon, but for
// a write of a field read under an earlier connect, which is refused with its own word. A
// command stages its bytes in a buffer of its own and copies each block into the device memory
// image just before that block's frame is built, so a command run in another's pause cannot
// change what the first one sends. The commands that take `clicked` act on the boxes as they
// were at the click; without it, on the boxes now.
class Module3011Commands {
 public:
  // `pull` copies the boxes into the form before a command looks at them again (the user may
  // have typed during a pause); `push` shows the form after a command changed it.
  // `device` gives the register table the writes keep and the connected device's type.
  Module3011Commands(ModbusLink& link, DeviceModel& device, Module3011Form& form,
                     std::function<void()> pull = {}, std::function<void()> push = {});

  // "Read": the area block by block into the boxes, from the node `nodeText` names; ends
  // silently at the first failed block, and before the next block once another connect came.
  bool Read();
  bool Read(const std::string& nodeText);
  // "Write": the image to the node in AddSlave. "Write Def": image bytes 9..42 to the default
  // copy in the device on the link. Both check the whole image before the first block and stop
  // at the first failed block; either failure shows "Errore!".
  bool Write();
  bool Write(const Module3011Form& clicked);
  bool WriteDefault();
  bool WriteDefault(const Module3011Form& clicked);
  // `cmd_WriteProg_Click`: 0 Write, 1 Write Def, another index only checks the image.
  bool WriteProg(int index);
  bool WriteProg(int index, const Module3011Form& clicked);
  // "Out 0" / "Out 1": the boxes' zero and span; "Reset": 0 and 20000.
  bool WriteOutput(int output);
  bool WriteOutput(int output, const Module3011Form& clicked);
  bool ResetOutput(int output);
  // "0" / "20": `value` into register 32 (output 0) or 33 (output 1).
  bool TestOutput(int output, double value);
  // "Enable" / "Release".
  bool Enable(bool enable);
  // `ScriviK`: the constants of channels first..last; every one is written even after a
  // failure, which is reported once at the end. An entry that is not a constant stops it
  // before anything is sent.
  bool WriteGains(int first, int last);
  bool WriteGains(int first, int last, const Module3011Form& clicked);

  // From then on a command that `stopped` says true for (the window went) sends nothing more
  // and ends quietly after the exchange in flight.
  void SetStopTest(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

  // The blink test. Ends after its rounds, on RequestStop, on StopFlag, on a failed write and
  // on a closed link, each within one pause. StopFlag is 1 again when it returns.
  enum class BlinkEnd { Done, Stopped, Failed, Disconnected };
  BlinkEnd Blink();
  void RequestStop() { stopRequested_ = true; }
  bool Blinking() const { return blinking_; }

 private:
  bool Refuse();
  // True, and said, when a field first..last of `clicked` was read under an earlier connect.
  bool ReadBeforeConnect(const Module3011Form& clicked, std::size_t first, std::size_t last);
  void Pull() {
    if (pull_) pull_();
  }
  void Push() {
    if (push_) push_();
  }
  bool WriteBytes(std::uint8_t node, int address, std::span<const std::uint8_t> bytes);
  bool ReadBlock(const std::string& nodeText, int address, int count, std::span<std::uint8_t> into);
  bool WriteCalibration(int output, double zero, double span);
  bool BlinkEnds() const;
  bool Stopped() const { return stopped_ && stopped_(); }

  ModbusLink& link_;
  DeviceModel& device_;
  Module3011Form& form_;
  std::function<void()> pull_;
  std::function<void()> push_;
  std::function<bool()> stopped_;
  bool stopRequested_ = false;
  bool blinking_ = false;
};

}  // namespace qvr
