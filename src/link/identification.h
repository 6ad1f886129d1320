#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "link/modbus_link.h"

namespace qvr {

// The type code a device reports in input registers 1 and 2: each of the four bytes in
// upper-case hexadecimal without a leading zero (9, 0, 4, 0 give "9040").
std::string DeviceTypeCode(std::span<const std::uint8_t, 4> bytes);

// The device-type row selected before and after an identification.
struct DeviceTypeFound {
  int before = 0;
  int row = 0;
  bool changed = false;
};

// Reads the device's type code and selects the device-type row that carries it (the last one
// when several do). A failed read or an unknown code leaves the selection as it is; a
// selection past the filled rows falls back to the default row with a message. `row` is the
// row whose code stands when the read fails.
DeviceTypeFound IdentifyDevice(ModbusLink& link, const DeviceTypeTable& table, int row);

// Identifies the device; when it names another device type, asks whether to change to it.
// The caller rebuilds the register map for the type finally selected.
DeviceTypeFound CheckDeviceType(ModbusLink& link, const DeviceTypeTable& table);

}  // namespace qvr
