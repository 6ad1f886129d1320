#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "model/app_state.h"
#include "resources/string_table.h"
#include "support/block600_names.h"

namespace qvr::test {

inline constexpr int kTestDeviceIndex = 49;  // a free row of the device table
inline constexpr std::int16_t kTestFirstRegister = 30;

// A state with the English texts, brand 600's model names and one controller type whose
// first user register is 30 and which has none of the optional argument features.
inline std::unique_ptr<AppState> MakeBlockState() {
  auto state = std::make_unique<AppState>();
  const StringTable& table = StringTable::BuiltIn();
  LanguageTexts& t = state->Texts;
  for (int k = 0; k < kUiTextCount; ++k) {
    if (auto s = table.Find(3000 + k)) t.UiText[static_cast<std::size_t>(k)] = *s;
  }
  for (int c = 0; c < kFbCodes; ++c) {
    if (auto s = table.Find(1200 + c)) t.FbNames[static_cast<std::size_t>(c)] = *s;
  }
  constexpr std::array<std::string_view, kNamedValueFormats> kFormats = {
      "uInt",  "Int",   "uLong", "Long",           "Float",          "K_Flt", "K_Long",
      "Hex",   "ASCII", "Bin",   "Table",          "Direct",         "Swap",  "String (Ram)",
      "String (Eprom)", "String (Flash)", "Date", "Time",           "Firmware"};
  for (std::size_t f = 0; f < kFormats.size(); ++f) t.ValueFormatNames[f] = kFormats[f];
  t.ModelNames = Block600Names();

  DeviceType& device = state->Device.DeviceTypes[kTestDeviceIndex];
  device.Code = "9999";
  device.Name = "TEST";
  device.FirstUserRegister = kTestFirstRegister;
  device.Programmable = true;
  SetStartUpDeviceType(*state, kTestDeviceIndex);
  return state;
}

inline DeviceType& TestDevice(AppState& state) {
  return state.Device.DeviceTypes[kTestDeviceIndex];
}

// Appends `count` empty rungs to the main program and selects the last one.
inline void AddRungs(AppState& state, int count) {
  ProgramSlot& slot = state.Project.Programs[0];
  for (int i = 0; i < count; ++i) {
    slot.RungCount = static_cast<std::int16_t>(slot.RungCount + 1);
    slot.Rungs[static_cast<std::size_t>(slot.RungCount)] = Rung{};
    slot.Rows[static_cast<std::size_t>(slot.RungCount)] = ProgramViewRow{};
  }
  state.Editor.CurrentProgram = 0;
  state.Editor.CurrentRung = slot.RungCount;
}

inline Rung& CurrentRung(AppState& state) {
  return state.Project.Programs[0].Rungs[static_cast<std::size_t>(state.Editor.CurrentRung)];
}
inline ProgramViewRow& CurrentRow(AppState& state) {
  return state.Project.Programs[0].Rows[static_cast<std::size_t>(state.Editor.CurrentRung)];
}

}  // namespace qvr::test
