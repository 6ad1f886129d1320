#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qvr::test {

using Bytes = std::vector<std::uint8_t>;

// The parts one after the other.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace qvr::test
