#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/modbus_link.h"
#include "model/app_state.h"
#include "util/empty_hooks.h"
#include "util/number_text.h"

// What the settings dialog shows and what its OK does, without widgets.
namespace qvr {

// Texts shown in the empty dialog before the stored values are filled in.
inline constexpr const char* kDefaultDialogIp = "192.168.1.172";
inline constexpr const char* kDefaultDialogPort = "502";
inline constexpr const char* kDefaultDialogNode = "9";
inline constexpr int kAnimateMinSeconds = 1;
inline constexpr int kAnimateMaxSeconds = 10;
// UiTexts of an OK whose settings file could not be written: the log line ("%1" why) and the
// message's first line, the reason following on the next.
inline constexpr int kSettingsNotSavedLogText = 235;
inline constexpr int kSettingsNotSavedText = 236;

// UiTexts of an OK refused for a box it cannot read, the box's caption first ("%1"): a number
// that is none, or none in range ("%2".."%3" the range, "%4" the text), and a list left empty.
inline constexpr int kSettingsNotAWholeNumberText = 420;
inline constexpr int kSettingsChooseFromListText = 421;
// Captions of the boxes that have no language text.
inline constexpr const char* kTimeoutCaption = "Timeout (mSec)";
inline constexpr const char* kBaudCaption = "Baud Rate";

// Baud texts offered for a serial line (no 4800).
inline constexpr std::array<const char*, 7> kBaudChoices = {"1200",  "2400",  "9600",  "19200",
                                                           "38400", "57600", "115200"};

// One entry of the device-type list: the text shown and the type-table row it selects.
struct DeviceTypeChoice {
  std::string text;
  int row = 0;
};

// The controls' contents of the settings dialog.
struct SettingsForm {
  std::vector<DeviceTypeChoice> deviceTypes;
  std::optional<int> deviceTypeEntry;  // position in deviceTypes
  std::string nodeAddress;
  bool ethernet = true;
  std::string ipAddress = kDefaultDialogIp;
  std::string tcpPort = kDefaultDialogPort;
  std::string timeoutMs;
  // A device name ("/dev/ttyUSB0"), "COM<n>" for a stored port number, or empty.
  std::string serialPort;
  std::string baud;
  bool twoStopBits = false;
  bool echoRemove = false;
  int animateSeconds = kAnimateMinSeconds;
  bool registerUpdate = false;
  // 0 or 1; another stored value selects no language option.
  std::optional<std::uint8_t> language;
  // The desktop's separators the node, port and time-out are typed with: OK converts each to an
  // integer as the desktop converts a text (ReadWholeNumber), and refuses a text that is none.
  NumberSeparators separators;
};

// The boxes whose text OK converts.
enum class SettingsBox : std::uint8_t { NodeAddress, TcpPort, Timeout, Baud };

// A box whose text OK cannot store, and the message that names it.
struct SettingsRefusal {
  SettingsBox box;
  std::string message;
};

// The caption of a box in the language of `texts`.
std::string SettingsBoxCaption(SettingsBox box, const LanguageTexts& texts);

// The first box, in the dialog's order, whose text OK cannot store: a node address, port or
// time-out that is no whole number in its range, or a serial link without a baud rate. Only the
// boxes of the chosen channel count. Nothing when OK may go on.
std::optional<SettingsRefusal> RefuseSettingsForm(const SettingsForm& form, const LanguageTexts& texts);

// Called by OK when set: the device's debug mode (its result is stored in the connection), its
// run state where the debug mode is not read (stored by the hook), and the register window's
// redraw.
struct SettingsHooks {
  std::function<bool()> readDebugMode;
  std::function<void()> redraw;
  std::function<void()> readRunState;

  // The members the running program needs that are still empty.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"readDebugMode", static_cast<bool>(readDebugMode)},
                       {"redraw", static_cast<bool>(redraw)},
                       {"readRunState", static_cast<bool>(readRunState)}});
  }
};

// The dialog as it opens on the current state.
SettingsForm SettingsFormFromState(const AppState& state);

// The serial choice shown for a stored connection: its device name, else "COM<n>", else empty.
std::string SerialPortText(const ConnectionRecord& c);
// Stores a typed or picked serial port: "COM<n>" or a bare number sets Port and clears the
// name; empty text sets Port 0; any other text is a device name.
void StoreSerialPort(ConnectionRecord& c, std::string_view text);

// Seconds of the serial reply time-out for a TCP time-out in ms: rounded to the nearest,
// halves to even, and never below 1 s (0 s would time every serial exchange out at once).
std::int32_t SerialTimeoutFor(std::int32_t timeoutMs);

// Animate slider position for a period in ms: rounded, halves to even, held in 1..10.
int AnimateSliderFor(std::int32_t periodMs);

// True for the controller models whose debug mode OK reads back.
bool ReadsDebugMode(const AppState& state);

// OK: refuses a form with a box it cannot read (RefuseSettingsForm) with the box's message
// through the link's Ui, before anything is stored, saved or sent. Otherwise stores the form
// into the state in the dialog's order (a serial port that does not open says why in a message),
// saves the settings file to `folder` (skipped when empty; a failed save is logged and shown
// through the link's Ui, and OK goes on with the values for this run), reconnects, selects the
// device type, identifies the device, reads the debug mode (ReadsDebugMode) or else, on a
// connected programmable type, the run state, and rebuilds the register map. The reconnect has
// put both back to their start values, so what the status bar shows is the new device's or
// nothing. The user registers keep their labels and formats unless the device type ends up
// another than before OK. `folderProblem`, when the
// program has no settings folder, says why: the save is then reported failed for that reason.
// It holds the link as a sequence; while another sequence holds it, OK is refused with a message
// and nothing changes (the dialog's OK waits for the link first). False when refused.
bool ApplySettingsForm(AppState& state, ModbusLink& link, const SettingsForm& form,
                       const std::filesystem::path& folder, const SettingsHooks& hooks,
                       const std::string& folderProblem = {});

}  // namespace qvr
