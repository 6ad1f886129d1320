#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Hand-written frames and memory images for the tests.
namespace qvr::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// The pieces one after the other.
inline Bytes Join(const std::vector<Bytes>& pieces) {
  Bytes out;
  for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace qvr::test
