#include "config/config_form.h"

#include <cstddef>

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
  switch (*write) {
    case ConfigWrite::ModuleName: return WriteModuleName(link, fields.node, fields.name);
    case ConfigWrite::NodeAddress: return WriteNodeAddress(link, fields.node, fields.address);
    case ConfigWrite::Port0: return WritePort0(link, fields.node, Port0FieldsOf(fields, dlio));
    case ConfigWrite::Port1: return WritePort1(link, fields.node, Port1FieldsOf(fields));
    case ConfigWrite::Watchdog: return WriteWatchdog(link, fields.node, fields.watchdog);
  }
  return std::nullopt;
}

}  // namespace qvr
