/*
 * Turns what the configuration dialog holds into register writes, without touching a widget.
 * RunConfigWrite goes from the button's index to a ConfigWrite and from there to the fields it
 * sends, checks the connects those were read under, and only then calls the matching write of the
 * link. Port0FieldsOf and Port1FieldsOf cut one port's values out of the full set. Nothing is kept
 * between calls.
 */
#include "config/config_form.h"

#include <cstddef>
#include <vector>

#include "model/device_type.h"

namespace qvr {

bool ConfiguresDlio(const BuildSwitches& switches) { return switches.EditionBrandC; }

std::string ConfigModelName(bool dlio, const ModelNameSet& names) {
  return dlio ? names[ModelId::Model9000DLIO] : std::string(kQvr500Name);
}

std::optional<ConfigWrite> ConfigWriteOf(int button) {
  for (const ConfigWriteButton& b : kConfigWriteButtons) {
    if (b.button == button) return b.write;
  }
  return std::nullopt;
}

std::span<const ConfigValue> ValuesSentBy(ConfigWrite write) {
  using V = ConfigValue;
  // Static, because the returned span only points at these arrays and is used after the call has
  // ended.
  static constexpr V kName[] = {V::Name};
  static constexpr V kAddress[] = {V::Address};
  static constexpr V kWatchdog[] = {V::Watchdog};
  static constexpr V kPort0[] = {V::Port0Baud, V::Port0Parity, V::Port0Stop, V::Port0Delay};
  static constexpr V kPort1[] = {V::Port1Baud, V::Port1Parity, V::Port1Stop, V::Port1Delay};
  switch (write) {
    case ConfigWrite::ModuleName: return kName;
    case ConfigWrite::NodeAddress: return kAddress;
    case ConfigWrite::Port0: return kPort0;
    case ConfigWrite::Port1: return kPort1;
    case ConfigWrite::Watchdog: return kWatchdog;
  }
  return {};
}

Port0Fields Port0FieldsOf(const ConfigFormFields& fields, bool dlio) {
  Port0Fields f;
  f.baudText = fields.port0Baud;
  f.parity = fields.parity[0];
  f.stop = fields.stop[0];
  f.delayText = fields.delay[0];
  // The DL-IO model hides the box.
  if (!dlio && fields.watchdogKnown) f.watchdogText = fields.watchdog;
  return f;
}

Port1Fields Port1FieldsOf(const ConfigFormFields& fields) {
  Port1Fields f;
  f.baud = fields.port1Baud;
  f.parity = fields.parity[1];
  f.stop = fields.stop[1];
  f.delayText = fields.delay[1];
  return f;
}

std::optional<WriteOutcome> RunConfigWrite(ModbusLink& link, int button, const ConfigFormFields& fields, bool dlio) {
  const std::optional<ConfigWrite> write = ConfigWriteOf(button);
  if (!write) return std::nullopt;
  // Only the fields this write sends are checked: a port 1 baud read under an earlier connect does
  // not hold back a new module name.
  std::vector<ReadUnder> sent;
  for (const ConfigValue v : ValuesSentBy(*write))
    sent.push_back(fields.readUnder[static_cast<std::size_t>(v)]);
  if (RefusedAsReadBefore(link, sent)) return WriteOutcome::Refused;
  switch (*write) {
    case ConfigWrite::ModuleName: return WriteModuleName(link, fields.node, fields.name);
    case ConfigWrite::NodeAddress: return WriteNodeAddress(link, fields.node, fields.address);
    case ConfigWrite::Port0: {
      // A watchdog from an earlier connect does not refuse port 0's write. Marking it unknown in a
      // copy leaves watchdogText empty, so the write takes register 12 from the device in force
      // instead of carrying over another device's value.
      ConfigFormFields f = fields;
      if (ReadBefore(link, fields.readUnder[static_cast<std::size_t>(ConfigValue::Watchdog)]))
        f.watchdogKnown = false;
      return WritePort0(link, fields.node, Port0FieldsOf(f, dlio));
    }
    case ConfigWrite::Port1: return WritePort1(link, fields.node, Port1FieldsOf(fields));
    case ConfigWrite::Watchdog: return WriteWatchdog(link, fields.node, fields.watchdog);
  }
  return std::nullopt;
}

}  // namespace qvr
