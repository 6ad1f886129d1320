#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "config/config_device.h"
#include "config/device_session.h"
#include "model/build_switches.h"
#include "model/model_names.h"

// The rules of the configuration dialog, without widgets: the build's one model, what each
// write button sends and which watchdog value port 0's write carries.
namespace qvr {

// The build's one model: brand C's edition configures the DL-IO model, every other the QVR500.
bool ConfiguresDlio(const BuildSwitches& switches);
// The model list's one entry.
std::string ConfigModelName(bool dlio, const ModelNameSet& names);

// The dialog's fields that a read fills and a write sends: each keeps the connect it was read
// under while it shows what the read put there.
enum class ConfigValue : std::uint8_t {
  Name,
  Address,
  Watchdog,
  Port0Baud,
  Port0Parity,
  Port0Stop,
  Port0Delay,
  Port1Baud,
  Port1Parity,
  Port1Stop,
  Port1Delay,
};
inline constexpr std::size_t kConfigValueCount = 11;

// What the controls hold when a write button is clicked.
struct ConfigFormFields {
  NodeEntry node;
  std::string name;  // UTF-8
  std::string address;
  std::string watchdog;
  // The watchdog box holds a value a read filled or the user typed.
  bool watchdogKnown = false;
  std::string port0Baud;                            // text of port 0's list
  std::optional<int> port1Baud;                     // code of port 1's list
  std::array<std::optional<int>, 2> parity{};       // by port
  std::array<std::optional<int>, 2> stop{};         // by port
  std::array<std::string, 2> delay{};               // by port
  // By ConfigValue: the connect each field's value was read under; none for the user's.
  std::array<ReadUnder, kConfigValueCount> readUnder{};
};

// The dialog's write buttons by their index, and what each sends.
enum class ConfigWrite : std::uint8_t { ModuleName, NodeAddress, Port0, Port1, Watchdog };
struct ConfigWriteButton {
  int button;
  ConfigWrite write;
};
inline constexpr std::array<ConfigWriteButton, 5> kConfigWriteButtons = {{
    {0, ConfigWrite::ModuleName},
    {2, ConfigWrite::NodeAddress},
    {3, ConfigWrite::Port0},
    {8, ConfigWrite::Port1},
    {9, ConfigWrite::Watchdog},
}};
std::optional<ConfigWrite> ConfigWriteOf(int button);
// The fields a write sends. Port 0's carries the watchdog besides, which is not among them: a
// watchdog read under an earlier connect is read again from the device in force.
std::span<const ConfigValue> ValuesSentBy(ConfigWrite write);

// Port 0's fields. The watchdog goes only from a box the model shows and that holds a known
// value; otherwise the write sends back what the device holds.
Port0Fields Port0FieldsOf(const ConfigFormFields& fields, bool dlio);
Port1Fields Port1FieldsOf(const ConfigFormFields& fields);

// Sends the write of `button`; nothing for a button without one. A field it sends that was
// read under an earlier connect than the one in force refuses it, with a word.
std::optional<WriteOutcome> RunConfigWrite(ModbusLink& link, int button, const ConfigFormFields& fields, bool dlio);

}  // namespace qvr
