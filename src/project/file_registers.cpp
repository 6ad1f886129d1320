// The register file (".lst"): label and format of registers 0..RegisterCount of the device type
// in force, and of those beyond them that the project holds.
#include <algorithm>

#include "project/project_files.h"

namespace qvr {

int RegisterRecordCount(const AppState& state) { return RegisterRecordsOf(state.CurrentDeviceType()); }

int SavedRegisterRecordCount(const AppState& state) {
  return std::clamp<int>(std::max<int>(RegisterRecordCount(state), state.Project.KeptRegisterRecords), 0,
                         kRegisterEntries);
}

std::string WriteRegisterFile(const AppState& state) {
  ProjectWriter w;
  const int count = SavedRegisterRecordCount(state);
  for (int n = 0; n < count; ++n) {
    const RegisterRecord& reg = state.Device.Registers[static_cast<std::size_t>(n)];
    w.Text(reg.Label);
    w.Number(reg.Format);
  }
  return w.Bytes();
}

RegisterFile ReadRegisterFile(std::string_view bytes, const AppState& state, FileReport& report) {
  RegisterFile file;
  const int count = RegisterRecordCount(state);
  file.registers.reserve(static_cast<std::size_t>(count));
  for (int n = 0; n < count; ++n) {
    const RegisterRecord& reg = state.Device.Registers[static_cast<std::size_t>(n)];
    file.registers.push_back({reg.Label, reg.Format});
  }
  ValueReader r(bytes, report);
  const int first = state.CurrentDeviceType().FirstUserRegister;
  while (file.held < kRegisterEntries) {
    const int n = file.held;
    const RegisterRecord& held = state.Device.Registers[static_cast<std::size_t>(n)];
    std::string label = held.Label;
    std::uint8_t format = held.Format;
    if (!r.Text(label) || !r.Int(format, 0, kMaxValueFormat)) break;
    ++file.held;
    // System registers keep what the register map gave them. A set made for a type with more
    // registers keeps their labels, though this type shows fewer.
    if (n >= count) {
      file.registers.push_back({std::move(label), format});
    } else if (n >= first) {
      RegisterLine& reg = file.registers[static_cast<std::size_t>(n)];
      reg.label = std::move(label);
      reg.format = format;
    }
  }
  return file;
}

}  // namespace qvr
