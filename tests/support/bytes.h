#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

// Hand-written frames and memory images for the tests.
namespace qvr::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// "01 04 00 01" as bytes: two hex digits each, separated by blanks.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) out.push_back(static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16)));
  return out;
}

// The characters of `text`, one byte each.
inline Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The pieces one after the other.
inline Bytes Join(const std::vector<Bytes>& pieces) {
  Bytes out;
  for (const auto& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace qvr::test
