/*
 * Supplies the module choices for the Read Device and Write Device blocks, and the resources and
 * channel limits that go with a chosen module code. IoModuleList returns a view of one of two
 * constant tables; an entry's code then goes to IoModuleResources with the same readBlock flag,
 * because a code such as 20 yields Digital In at offset 8 for reading but Digital Out at 14 for
 * writing.
 */
#include "blocks/io_modules.h"

#include <array>

namespace qvr {
namespace {

using M = ModelId;

constexpr std::array<IoModule, 13> kReadModules = {{
    {M::Model3014, 0}, {M::Model3015, 1}, {M::Model3016, 2}, {M::Model3017, 3},
    {M::Model3018, 4}, {M::Model3019, 5}, {M::Model3022, 10}, {M::Model3024, 11},
    {M::Model3028, 12}, {M::Model3130, 20}, {M::Model3140, 21}, {M::Model3148, 22},
    {M::Model3188, 23},
}};

// The writer decides by list position: 0..2 analog outputs, 3..5 digital outputs.
constexpr std::array<IoModule, 6> kWriteModules = {{
    {M::Model3022, 10}, {M::Model3024, 11}, {M::Model3028, 12},
    {M::Model3130, 20}, {M::Model3140, 21}, {M::Model3188, 23},
}};

}  // namespace

std::span<const IoModule> IoModuleList(bool readBlock) {
  if (readBlock) return kReadModules;
  return kWriteModules;
}

ModuleResources IoModuleResources(bool readBlock, std::int32_t code) {
  ModuleResources r;
  const bool analogIn = code == 0 || code == 1 || code == 2 || code == 3 || code == 4 || code == 5;
  const bool analogOut = code == 10 || code == 11 || code == 12;
  const bool digital = code == 20 || code == 21 || code == 23;
  if (readBlock) {
    if (analogIn) {
      r.resources = {{"Analog In", 14}, {"Sync Inputs", 22}};
      // Codes 2 and 4 get a third entry, after Analog In and Sync Inputs.
      if (code == 2 || code == 4) r.resources.push_back({"CJC Value", 13});
    } else if (analogOut) {
      r.resources = {{"Analog Out", 14}};
    } else if (digital) {
      r.resources = {{"Digital In", 8}};
      r.channelsHidden = true;
    } else if (code == 22) {
      r.resources = {{"Digital In", 10}};
      r.channelsHidden = true;
      r.limits = {0, 15, 16};
    }
  } else {
    if (analogOut) r.resources = {{"Analog Out", 14}};
    else if (digital) r.resources = {{"Digital Out", 14}};
  }
  // An unmatched code, including 22 on the write side, leaves with no resources and the default
  // limits.
  return r;
}

}  // namespace qvr
