#include "registers/device_type_change.h"

#include <algorithm>

#include "registers/register_map.h"

namespace qvr {

void ChangeDeviceType(AppState& state, int row) {
  if (row < 0 || row >= kDeviceTypeRows) return;
  const DeviceType& before = state.CurrentDeviceType();
  if (row != state.Link.Connection.DeviceIndex()) {
    ProjectTables& p = state.Project;
    p.KeptStringCount = static_cast<std::uint8_t>(std::max<int>(p.KeptStringCount, StringRecordsOf(before)));
    p.KeptTextBlockCount =
        static_cast<std::uint8_t>(std::max<int>(p.KeptTextBlockCount, TextBlockRecordsOf(before)));
    p.KeptRegisterRecords =
        static_cast<std::uint16_t>(std::max<int>(p.KeptRegisterRecords, RegisterRecordsOf(before)));
    state.Link.Connection.deviceIndex_ = static_cast<std::uint8_t>(row);
  }
  BuildRegisterMap(state, true);
  state.Project.Changes.Tell(ProjectChange::DeviceType);
}

}  // namespace qvr
