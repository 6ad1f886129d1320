#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/model_names.h"

// The I/O modules the Read Device and Write Device blocks offer, and each module's resources.
namespace qvr {

struct IoModule {
  ModelId model;
  std::int32_t code;  // IoModuleCode: item data of the module list
};

struct IoResource {
  const char* name;
  std::int32_t base;  // ResourceBase: register offset inside the module
};

// Channel limits of the chosen module.
struct ChannelLimits {
  std::int16_t from = 0;  // lowest allowed From
  std::int16_t to = 0;    // highest allowed To
  std::int16_t span = 0;  // largest allowed To - From

  bool operator==(const ChannelLimits&) const = default;
};

struct ModuleResources {
  std::vector<IoResource> resources;  // empty for a code without a list
  bool channelsHidden = false;        // From and To are hidden and read "0"
  ChannelLimits limits{0, 7, 8};
};

// Module lists in list order: `readBlock` for Read Device, else Write Device.
std::span<const IoModule> IoModuleList(bool readBlock);
ModuleResources IoModuleResources(bool readBlock, std::int32_t moduleCode);

}  // namespace qvr
