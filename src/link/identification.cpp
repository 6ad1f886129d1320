/*
 * Asks the device for its type code, looks the code up in the device-type table and settles which
 * row should apply. CheckDeviceType builds on IdentifyDevice and puts a differing type to the
 * user. The outcome of the read travels along in DeviceTypeFound, from which SayWhenUnidentified
 * decides whether there is anything to report.
 */
#include "link/identification.h"

#include <cstdio>

#include "link/device_access.h"
#include "model/device_table.h"

namespace qvr {

std::string DeviceTypeCode(std::span<const std::uint8_t, 4> bytes) {
  std::string code;
  for (std::uint8_t b : bytes) {
    // Room for two hexadecimal digits and the ending zero.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(b));
    code += digits;
  }
  return code;
}

DeviceTypeFound IdentifyDevice(ModbusLink& link, const DeviceTypeTable& table, int row) {
  const ConnectionRecord& c = link.Settings().Connection;
  int found = row;
  // Bounds are tested first because `row` may lie outside the table.
  std::string code = row >= 0 && row < kDeviceTypeRows ? table[static_cast<std::size_t>(row)].Code : "";
  // The exchange shows and logs its own failure; no "Error" line here.
  const Exchange e = SendRequest(link, ReadRequest(c.NodeAddress, FnReadInputRegisters, 1, 2), false);
  if (e.result == ComOk) {
    const auto reply = ReplyBytes(e, 7);
    code = DeviceTypeCode(std::span<const std::uint8_t, 4>(reply.data() + 3, 4));
  }
  if (const auto match = FindDeviceTypeByCode(table, code)) found = *match;
  // A match can also be a row past the filled ones, so the test covers both the row found and the
  // one passed in.
  if (found < 0 || found >= kFilledDeviceTypes) {
    link.GetUi().ShowMessage("Device not compatible with this software version. Please check for updates.",
                             MessageIcon::Critical, "DevZR");
    found = kFallbackDeviceIndex;
  }
  return {row, found, found != row, e.result};
}

DeviceTypeFound CheckDeviceType(ModbusLink& link, const DeviceTypeTable& table, int old) {
  const DeviceTypeFound identified = IdentifyDevice(link, table, old);
  int row = identified.row;
  // The question needs a filled old row to name; with `old` at -1, for instance, the row found is
  // taken without asking.
  if (row != old && old >= 0 && old < kFilledDeviceTypes) {
    const DeviceType& was = table[static_cast<std::size_t>(old)];
    const DeviceType& found = table[static_cast<std::size_t>(row)];
    const std::string text = "Expected:" + was.Name + " (Fw:" + was.Code + ")\r" +
                             "Found: " + found.Name + " (Fw:" + found.Code + ")\r" +
                             "Change to " + found.Name + " (Fw:" + found.Code + ")" + " ?";
    // Any answer but Yes keeps the configured type.
    if (link.GetUi().Ask(text, Buttons::YesNo, "DevZR") != Answer::Yes) row = old;
  }
  // `changed` is worked out again because the user may have declined the row that the
  // identification found.
  return {old, row, row != old, identified.read};
}

void SayWhenUnidentified(ModbusLink& link, const DeviceTypeTable& table, const DeviceTypeFound& found) {
  // A read refused because the link is not open is no silence of the device: its connect has
  // said that.
  if (found.read != ComTimeout && found.read != ComError) return;
  const int row = found.row;
  const std::string kept = row >= 0 && row < kDeviceTypeRows ? table[static_cast<std::size_t>(row)].Name : "";
  const std::string text = FillIn(link.Texts().UiText[kNoIdentificationText], {kept});
  Ui& ui = link.GetUi();
  ui.LogStart();
  ui.LogWriteWrapped(text);
  ui.ShowMessage(text, MessageIcon::Exclamation);
}

}  // namespace qvr
