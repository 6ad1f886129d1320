#include "link/identification.h"

#include <cstdio>

#include "link/device_access.h"
#include "model/device_table.h"

namespace qvr {

std::string DeviceTypeCode(std::span<const std::uint8_t, 4> bytes) {
  std::string code;
  for (std::uint8_t b : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(b));
    code += digits;
  }
  return code;
}

DeviceTypeFound IdentifyDevice(ModbusLink& link, const DeviceTypeTable& table, int row) {
  ConnectionRecord& c = link.Settings().Connection;
  const int before = c.DeviceIndex;
  std::string code = row >= 0 && row < kDeviceTypeRows ? table[static_cast<std::size_t>(row)].Code : "";
  // The exchange shows and logs its own failure; no "Error" line here.
  const Exchange e = SendRequest(link, ReadRequest(c.NodeAddress, FnReadInputRegisters, 1, 2), false);
  if (e.result == ComOk) {
    const auto reply = ReplyBytes(e, 7);
    code = DeviceTypeCode(std::span<const std::uint8_t, 4>(reply.data() + 3, 4));
  }
  if (const auto found = FindDeviceTypeByCode(table, code)) c.DeviceIndex = static_cast<std::uint8_t>(*found);
  if (c.DeviceIndex >= kFilledDeviceTypes) {
    link.GetUi().ShowMessage("Device not compatible with this software version. Please check for updates.",
                             MessageIcon::Critical, "DevZR");
    c.DeviceIndex = kFallbackDeviceIndex;
  }
  return {before, c.DeviceIndex, c.DeviceIndex != before};
}

DeviceTypeFound CheckDeviceType(ModbusLink& link, const DeviceTypeTable& table) {
  ConnectionRecord& c = link.Settings().Connection;
  const std::uint8_t old = c.DeviceIndex;
  IdentifyDevice(link, table, old);
  if (c.DeviceIndex != old && old < kFilledDeviceTypes) {
    const DeviceType& was = table[old];
    const DeviceType& found = table[c.DeviceIndex];
    const std::string text = "Expected:" + was.Name + " (Fw:" + was.Code + ")\r" +
                             "Found: " + found.Name + " (Fw:" + found.Code + ")\r" +
                             "Change to " + found.Name + " (Fw:" + found.Code + ")" + " ?";
    if (link.GetUi().Ask(text, Buttons::YesNo, "DevZR") != Answer::Yes) c.DeviceIndex = old;
  }
  return {old, c.DeviceIndex, c.DeviceIndex != old};
}

}  // namespace qvr
