#include "registers/device_type_change.h"

#include <algorithm>

#include "registers/register_map.h"

namespace qvr {

void ChangeDeviceType(AppState& state, int row) {
  if (row < 0 || row >= kDeviceTypeRows) return;
  const DeviceType& before = state.CurrentDeviceType();
  const bool changed = row != state.Link.Connection.DeviceIndex();
  if (changed) {
    ProjectTables& p = state.Project;
    p.KeptStringCount = static_cast<std::uint8_t>(std::max<int>(p.KeptStringCount, StringRecordsOf(before)));
    p.KeptTextBlockCount =
        static_cast<std::uint8_t>(std::max<int>(p.KeptTextBlockCount, TextBlockRecordsOf(before)));
    p.KeptRegisterRecords =
        static_cast<std::uint16_t>(std::max<int>(p.KeptRegisterRecords, RegisterRecordsOf(before)));
    state.Link.Connection.deviceIndex_ = static_cast<std::uint8_t>(row);
    // A value read under the type before shows under this type's names only once read again.
    for (RegisterRecord& r : state.Device.Registers) r.ReadAtConnect = 0;
  }
  BuildRegisterMap(state, true);
  // A connect to the type in force changes nothing that a window shows: a notice would only make
  // the windows reload over what the user typed.
  if (changed) state.Project.Changes.Tell(ProjectChange::DeviceType);
}

}  // namespace qvr
