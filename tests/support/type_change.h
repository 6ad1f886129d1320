#pragma once

#include "link/identification.h"
#include "registers/device_type_change.h"

namespace qvr::test {

// What the program hands the factory tools: a row they identify becomes the type in force
// through ChangeDeviceType, as in the program.
inline ApplyDeviceType ChangesTypeOf(AppState& state) {
  return [&state](int row) { ChangeDeviceType(state, row); };
}

}  // namespace qvr::test
