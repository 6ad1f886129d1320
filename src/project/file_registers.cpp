// The register file (".lst"): label and format of registers 0..RegisterCount of the device type
// in force.
#include <algorithm>

#include "project/project_files.h"

namespace qvr {

int RegisterRecordCount(const AppState& state) {
  const int count = state.CurrentDeviceType().RegisterCount;
  return count < 0 ? 0 : std::min(count, kRegisterEntries - 1) + 1;
}

std::string WriteRegisterFile(const AppState& state) {
  ProjectWriter w;
  const int count = RegisterRecordCount(state);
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
  for (int n = 0; n < count; ++n) {
    RegisterLine& reg = file.registers[static_cast<std::size_t>(n)];
    // System registers keep what the register map gave them.
    const bool keep = n >= first;
    std::string label = reg.label;
    std::uint8_t format = reg.format;
    if (!r.Text(label) || !r.Int(format, 0, kMaxValueFormat)) break;
    if (keep) {
      reg.label = std::move(label);
      reg.format = format;
    }
  }
  return file;
}

}  // namespace qvr
