#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/modbus_link.h"
#include "model/app_state.h"
#include "transfer/memory_images.h"
#include "util/empty_hooks.h"

// Program download and read-back, verify, and the download dialog's whole sequence.
namespace qvr {

// UiText of the verify's line after "The Program has changed !" ("%1" the first differing
// offset, "%2" its device address).
inline constexpr int kFirstDifferenceText = 360;
// UiText of the line that says the download's Run was not sent: the user asked for a Stop or
// a Halt while the download ran.
inline constexpr int kRunWithdrawnText = 395;

// Pause before every program frame: the controller stores each block in its program memory
// before it takes the next, and the window keeps running meanwhile.
inline constexpr double kProgramFramePauseSeconds = 0.1;
// Wait between the last download step and the run command.
inline constexpr double kRunDelaySeconds = 1.0;
// The dialog stays on screen this long after the sequence, so that its last state is seen.
inline constexpr double kDialogCloseDelaySeconds = 0.5;
inline constexpr int kProgramFrameSize = 32;

// One frame of the program: image offset and byte count (the device address is the program
// base plus the offset).
struct ProgramFrame {
  std::int32_t offset = 0;
  int count = 0;

  bool operator==(const ProgramFrame&) const = default;
};

// A pause before every frame already keeps the requests apart, so the link's own gap before
// each TCP request is cut by it for the life of the scope.
class FramePauseCoversGap {
 public:
  FramePauseCoversGap(ModbusLink& link, double pauseSeconds);
  ~FramePauseCoversGap();
  FramePauseCoversGap(const FramePauseCoversGap&) = delete;
  FramePauseCoversGap& operator=(const FramePauseCoversGap&) = delete;

 private:
  ModbusLink& link_;
  SteadyClock::duration saved_;
};

// The frames that carry an image of `size` bytes: size / 32 + 1 frames of 32 bytes from offset
// 0 (a size that is a multiple of 32 gets one more), none of them reaching past the program
// area of `type`: the last is shortened there, and one starting beyond it is not sent.
std::vector<ProgramFrame> ProgramFrames(std::int32_t size, const DeviceType& type);

// Writes the compiled image of `size` bytes to the program area of `type` on the current node,
// one frame every `framePauseSeconds`; each reply is checked. Logs "Downloading ..." and
// "Download Successful"; at the first failed frame "Download Failed", the rest is not sent.
bool DownloadProgram(ModbusLink& link, const DeviceType& type, std::span<const std::uint8_t> image,
                     std::int32_t size, const TransferView& view = {},
                     double framePauseSeconds = kProgramFramePauseSeconds);

// Reads back the frames that DownloadProgram sends for `size` into the same offsets of
// `image`, back to back. Logs "Uploading ..." and "Upload Successful", or "Upload Failed" at
// the first failed frame (the image then holds the frames read so far).
bool UploadProgram(ModbusLink& link, const DeviceType& type, std::span<std::uint8_t> image, std::int32_t size,
                   const TransferView& view = {});

// Reads the program back into `image` and compares it with the compiled image there, byte for
// byte over the frames of `size`. Logs "Verifying ..." and "Verified ! -> OK"; on a difference
// "The Program has changed !" and the first differing offset; a failed read-back logs "Verify
// Failed". The compiled image is in place again afterwards.
bool VerifyProgram(ModbusLink& link, const DeviceType& type, std::span<std::uint8_t> image, std::int32_t size,
                   const TransferView& view = {});

// True for the two USB controller models, which also take strings, CSV headers and text blocks.
bool TakesTextTables(const DeviceType& type);

// How the dialog's "Variables" and "Strings" boxes start for the selected device type: the
// single-board display controllers take no variables; "Strings" shows, ticked, on the types that
// take text tables, and nowhere else.
struct DownloadBoxes {
  bool variablesChecked = true;
  bool variablesEnabled = true;
  bool stringsChecked = false;
  bool stringsVisible = false;

  bool operator==(const DownloadBoxes&) const = default;
};
DownloadBoxes InitialDownloadBoxes(const AppState& state);

// The boxes of the download dialog. `strings` gates the strings, the CSV headers and the text
// blocks (sent only to the types that take text tables).
struct DownloadChoices {
  bool application = true;
  bool variables = true;
  bool strings = true;
  bool verify = false;
  bool clearRegisters = false;
  bool runAfter = false;
};

struct DownloadHooks {
  TransferView view;
  // The compile; CompileProject when empty.
  std::function<std::int32_t(AppState&, Ui&)> compile;
  // The register window's block read after "Clear Register Memory"; nothing when empty.
  std::function<void()> refreshRegisters;
  // How many Stop and Halt commands the user has asked for so far, counted at the click, not
  // when the command runs (it waits for the download). One asked while the download runs
  // withdraws the Run after it. Nothing is withdrawn when empty.
  std::function<std::uint64_t()> haltRequests;
  double framePauseSeconds = kProgramFramePauseSeconds;
  double runDelaySeconds = kRunDelaySeconds;

  // The members the running program needs that are still empty; the compile has its default.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"view.setProgress", static_cast<bool>(view.setProgress)},
                       {"refreshRegisters", static_cast<bool>(refreshRegisters)},
                       {"haltRequests", static_cast<bool>(haltRequests)}});
  }
};

// Where the sequence ended: the step that failed, or Done.
enum class DownloadStep {
  Stop,
  Compile,
  Application,
  Variables,
  Strings,
  CsvHeaders,
  TextBlocks,
  Verify,
  Run,
  Done,
};

// The download: halt and stop the controller, compile, then each chosen step in order, each
// only when every earlier one succeeded. A failed stop logs "Download Failed" and leaves the
// run state unknown (0): the device was not reached, or refused. A failed verify ends the
// sequence before the register clearing and the run command; a Stop or Halt asked for since
// the sequence began (`haltRequests`) skips the run command with a line that says so. It holds
// the link as one sequence and sends the project and the type as they stood at the compile;
// while another sequence holds the link it sends nothing and ends at Stop.
DownloadStep RunDownloadSequence(ModbusLink& link, AppState& state, const DownloadChoices& choices, const DownloadHooks& hooks);

}  // namespace qvr
