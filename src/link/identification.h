#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "link/modbus_link.h"

namespace qvr {

// The type code a device reports in input registers 1 and 2: each of the four bytes in
// upper-case hexadecimal without a leading zero (9, 0, 4, 0 give "9040").
std::string DeviceTypeCode(std::span<const std::uint8_t, 4> bytes);

// The device-type row an identification started from and the one it found or the user chose.
struct DeviceTypeFound {
  int before = 0;
  int row = 0;
  bool changed = false;
};

// Makes a row that an identification found the device type in force. The program's is
// ChangeDeviceType, which keeps the project through the change.
using ApplyDeviceType = std::function<void(int row)>;

// Reads the device's type code and finds the device-type row that carries it (the last one
// when several do). A failed read or an unknown code keeps `row`, whose code stands when the
// read fails; a row past the filled ones falls back to the default row with a message. The
// row in force is left as it is: the caller applies `row` (ChangeDeviceType).
DeviceTypeFound IdentifyDevice(ModbusLink& link, const DeviceTypeTable& table, int row);

// Identifies the device; when it names another type than `old`, the configured one, asks whether
// to change to it. `row` is the type the user settled on; the caller applies it, which rebuilds
// the register map for it.
DeviceTypeFound CheckDeviceType(ModbusLink& link, const DeviceTypeTable& table, int old);

}  // namespace qvr
