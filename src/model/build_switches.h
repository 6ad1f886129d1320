#pragma once

namespace qvr {

// The six edition switches of a build. The program reads them from kThisBuild
// (build_options.h); tests build their own to cover other editions.
struct BuildSwitches {
  bool EditionFactory = false;
  bool EditionBrandA = true;
  bool EditionBrandB = false;
  bool EditionCustomerRQ = false;
  bool EditionBrandC = false;
  bool EditionBrandD = false;
};

// Brand block offset into the string table: each switch that is on overwrites the
// earlier ones, in this fixed order.
constexpr int DeriveBrandOffset(const BuildSwitches& s) {
  int offset = 0;
  if (s.EditionBrandA) offset = 0;
  if (s.EditionBrandB) offset = 50;
  if (s.EditionCustomerRQ) offset = 0;
  if (s.EditionBrandC) offset = 100;
  if (s.EditionBrandD) offset = 150;
  return offset;
}

}  // namespace qvr
