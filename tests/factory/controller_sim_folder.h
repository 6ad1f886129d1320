#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "factory/controller_test.h"
#include "factory/factory_settings.h"
#include "support/simulator.h"

namespace qvr::test {

// A settings folder for a controller-test run against the simulated bench (`sim` started with
// --rtu and --tcp on the "ctltest" set): the unit's first COM entry is the simulator's
// pseudo-terminal, its TCP address 127.0.0.1 at the simulator's port; the test program file,
// of values 0..4, lies beside.
inline void PrepareSimulatedBenchFolder(const std::filesystem::path& folder, Simulator& sim) {
  FactorySettings settings(folder);
  settings.Set(kControllerTestComKeys[0], sim.MasterDevice());
  settings.Set(kControllerTestAddressKey, "127.0.0.1");
  settings.Set(kControllerTestTcpPortKey, std::to_string(sim.Port()));
  const auto path = folder / kTestProgramFile;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < kTestProgramValues; ++i) out << " " << (i % 5) << "\r\n";
}

}  // namespace qvr::test
