#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "config/config_codec.h"
#include "link/exchange_loop.h"
#include "link/modbus_link.h"

// The configuration of the connected controller over the link: the read, the write of each
// group, the event-flag toggle and the repeat read. Plain functions over the link and the
// dialog's field texts; messages go through the link's Ui.
namespace qvr {

inline constexpr const char* kConfigBoxTitle = "MOD-RTU";
inline constexpr const char* kNameLengthText = "Name length must be 4 characters";
inline constexpr const char* kAddressRangeText = "Address must be included between 1 and 247";
// Pause after a write that the controller needs before the next request.
inline constexpr double kConfigWritePauseSeconds = 0.1;

// Register map of the dialog (0-based, as sent).
inline constexpr std::uint16_t kRegIdentityFirst = 0;
inline constexpr std::uint16_t kRegIdentityCount = 13;
inline constexpr std::uint16_t kRegName = 3;
inline constexpr std::uint16_t kRegPort1Settings = 5;
inline constexpr std::uint16_t kRegNodeAddress = 6;
inline constexpr std::uint16_t kRegPort1Delay = 7;
inline constexpr std::uint16_t kRegFlags = 10;
inline constexpr std::uint16_t kRegWatchdog = 12;
inline constexpr std::uint16_t kRegPort0 = 18;

// The dialog's fields that a refusal names. Each is named by the caption the dialog shows it
// under, so the message reads in the interface's language.
enum class ConfigField : std::uint8_t { Node, ModuleName, Watchdog, Parity, StopBits, Port0Delay, Port1Baud, Port1Delay };
// A field's caption: its language text, or the fixed caption of a field that has none.
std::string ConfigFieldCaption(const LanguageTexts& texts, ConfigField field);
// "Error: Check Values" and the caption of the field that is wrong.
std::string CheckValuesText(const LanguageTexts& texts, ConfigField field);

// What a read decoded, request by request; a request that did not run leaves its part empty.
struct IdentityValues {
  std::string firmware;
  std::string name;  // code-page bytes
  std::uint8_t address = 0;
  std::uint8_t watchdog = 0;
  PortCodes port1;
  std::uint8_t port1Delay = 0;
};
struct Port0Values {
  PortCodes codes;
  std::uint8_t delay = 0;
};
struct ConfigRead {
  bool ok = false;
  std::optional<IdentityValues> identity;
  std::optional<Port0Values> port0;
  std::optional<std::array<bool, 3>> flags;
};

// Reads the configuration of the model `dlio` names (the DL-IO model when true) from `node`.
// Not connected: "Controller not connected" and nothing sent. A failed register request ends
// it with the empty box; StopFlag is 1 after any failure. Once `stopped` says so (the window
// went) it sends nothing more and ends quietly, not ok.
ConfigRead ReadConfiguration(ModbusLink& link, std::uint8_t node, bool dlio,
                             const std::function<bool()>& stopped = {});

enum class WriteOutcome : std::uint8_t {
  Done,     // every request sent and answered
  Refused,  // a field was wrong: message shown, nothing sent
  Failed,   // an exchange failed; the rest was not sent
};

// Each write converts the node text and every field of its group first.
WriteOutcome WriteModuleName(ModbusLink& link, const NodeEntry& nodeText, std::string_view nameUtf8);
WriteOutcome WriteNodeAddress(ModbusLink& link, const NodeEntry& nodeText, std::string_view addressText);
WriteOutcome WriteWatchdog(ModbusLink& link, const NodeEntry& nodeText, std::string_view watchdogText);

struct Port0Fields {
  std::string baudText;
  std::optional<int> parity;  // code of the selected item; none selected: nothing
  std::optional<int> stop;
  std::string delayText;
  // The watchdog box when it holds a value a read filled or the user typed; otherwise the
  // write reads register 12 first and writes back what the device holds.
  std::optional<std::string> watchdogText;
};
WriteOutcome WritePort0(ModbusLink& link, const NodeEntry& nodeText, const Port0Fields& fields);

struct Port1Fields {
  std::optional<int> baud;
  std::optional<int> parity;
  std::optional<int> stop;
  std::string delayText;
};
WriteOutcome WritePort1(ModbusLink& link, const NodeEntry& nodeText, const Port1Fields& fields);

// Flips flag `index` of `flags` and writes all three; when the write fails the flag goes
// back. A wrong node text changes nothing.
WriteOutcome ToggleEventFlag(ModbusLink& link, const NodeEntry& nodeText, std::array<bool, 3>& flags, int index);

// The repeat read: the tool windows' exchange loop over `readOnce`.
using RepeatEnd = ExchangeLoopEnd;
inline RepeatEnd RunRepeatRead(ModbusLink& link, const std::function<bool()>& readOnce,
                               const std::function<void()>& between, const std::function<bool()>& closed) {
  return RunExchangeLoop(link, readOnce, between, closed);
}

}  // namespace qvr
