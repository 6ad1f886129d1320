#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/model_names.h"

namespace qvr {

// One row of the built-in device-type table.
struct DeviceType {
  std::string Code;  // 4 upper-case hex digits, as the device reports it
  std::string Name;  // display name
  std::int16_t RegisterCount = 0;
  std::int16_t MaxVariables = 0;
  std::int16_t StringCount = 0;
  std::int16_t BlockCount = 0;
  std::int16_t BlockSize = 0;
  std::int32_t BlockBase = 0;
  std::int16_t MaxTasks = 0;
  std::int16_t ParamRegCount = 0;
  std::int16_t ParamRegStart = 0;
  std::int16_t FirstUserRegister = 0;
  std::uint16_t VariableBase = 0;
  std::uint8_t VariableRecordSize = 0;
  std::uint16_t ProgramBase = 0;
  std::uint16_t ProgramMaxSize = 0;
  std::uint16_t ConfigBase = 0;
  std::int32_t StringBase = 0;
  std::uint8_t IoCount = 0;
  bool HasDisplay = false;
  bool Programmable = false;
  bool HasRtc = false;
  bool HasUsb = false;
  bool HasPointerArgs = false;
  bool HasEnableFlag = false;
  bool HasCsvLogger2 = false;
  bool HasBlockOperands = false;
  bool HasSchedule = false;
  bool HasBlockNames = false;
  // The model whose brand name the row shows; none for a row with a fixed name. Tests of the
  // model compare this, not the shown text: a brand may give several models one text.
  std::optional<ModelId> Model;

  bool operator==(const DeviceType&) const = default;
};

// Whether `type` is a row of model `id` that the brand names. The row's model decides, not
// the shown text, which a brand may give several models; a model left unnamed matches no row.
inline bool IsNamedModel(const DeviceType& type, ModelId id, const ModelNameSet& names) {
  return type.Model == id && !names[id].empty();
}

// The controller with a display; its fixed name belongs to no brand.
inline constexpr const char* kQvr500Name = "QVR500";
inline constexpr int kQvr500Row = 9;

inline constexpr int kDeviceTypeRows = 51;     // rows 0..50
inline constexpr int kFilledDeviceTypes = 49;  // rows 0..48; 49 and 50 stay empty
inline constexpr int kFallbackDeviceIndex = 48;

using DeviceTypeTable = std::array<DeviceType, kDeviceTypeRows>;

}  // namespace qvr
