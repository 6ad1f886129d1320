#pragma once

#include <array>
#include <string>

namespace qvr {

// The 41 device models whose display names come from the brand block of the build.
enum class ModelId : int {
  Model9000,
  Model9000IO,
  Model9000DL,
  Model9000DLIO,
  Model9000USB,
  Model9011,
  Model9011DL,
  Model9011USB,
  Model9550,
  Model3011,
  Model3014,
  Model3015,
  Model3016,
  Model3017,
  Model3018,
  Model3018P,
  Model3019,
  Model3022,
  Model3024,
  Model3028,
  Model3130,
  Model3140,
  Model3148,
  Model3188,
  Model3580MBTCP,
  Model5028,
  Model8130,
  ModelPARVO3011,
  Model8188,
  Model9550AI,
  Model8148,
  Model8014,
  Model8015,
  Model8016,
  Model8017I,
  Model8017V,
  Model8018,
  Model8019,
  Model8022,
  Model8024,
  Model8011,
};

inline constexpr int kModelCount = 41;

// Offset of each member inside a brand block (600 + BrandOffset + offset), in member order.
inline constexpr std::array<int, kModelCount> kModelBrandOffsets = {
    2,  3,  4,  5,  26, 6,  7,  27, 8,  9,  10, 11, 12, 13, 14, 25, 24, 15, 16, 17, 18,
    19, 20, 21, 22, 23, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
};

// ModelNameSet: display names of the build's brand, indexed by ModelId.
struct ModelNameSet {
  std::array<std::string, kModelCount> names{};

  const std::string& operator[](ModelId id) const { return names[static_cast<std::size_t>(id)]; }
  std::string& operator[](ModelId id) { return names[static_cast<std::size_t>(id)]; }
};

}  // namespace qvr
