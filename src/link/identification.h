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

// UiText said when the device did not answer its identification ("%1" the type that stays).
inline constexpr int kNoIdentificationText = 410;

// The device-type row an identification started from and the one it found or the user chose.
struct DeviceTypeFound {
  int before = 0;
  int row = 0;
  bool changed = false;
  // How the identification's read went: anything but ComOk found no type.
  ComResult read = ComOk;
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
// the register map for it. A device that was asked and did not answer keeps `old`.
DeviceTypeFound CheckDeviceType(ModbusLink& link, const DeviceTypeTable& table, int old);

// When the device was asked and did not answer the identification `found` reports, says so in
// the Log and a message, naming the type that stays; nothing otherwise. The user's own connects
// (the toolbar's Connect, Settings OK) say it: a type never confirmed must not pass for one that
// was. A bench run goes on without it and shows the module's silence in its measurements.
void SayWhenUnidentified(ModbusLink& link, const DeviceTypeTable& table, const DeviceTypeFound& found);

}  // namespace qvr
