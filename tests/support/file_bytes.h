#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qvr::test {

// The whole file as it is on disk ("" when it cannot be read).
inline std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace qvr::test
