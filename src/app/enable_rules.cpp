#include "app/enable_rules.h"

#include "app/toolbar_buttons.h"

namespace qvr {

std::span<const char* const> GroupButtons(std::string_view group) {
  for (const ToolbarGroup& g : kToolbarGroups) {
    if (group == g.name) return g.keys;
  }
  return {};
}

StatusUpdate ComputeStatusUpdate(const AppState& state) {
  StatusUpdate out;
  const ConnectionRecord& link = state.Link.Connection;
  const DeviceType& type = state.CurrentDeviceType();
  const bool factory = state.Build.Switches.EditionFactory;
  auto set = [&out](const char* group, bool on) { out.groups.push_back({group, on}); };

  // The function-block group is left as the project procedures set it.
  set(kGroupProject, true);
  set(kGroupDebugRelease, false);
  set(kGroupDownload, false);
  set(kGroupDebug, false);
  set(kGroupCompile, true);

  // Offered by device type whether or not a device is connected.
  out.showProgram = factory || type.Programmable;
  out.showDisplay = factory || type.HasDisplay;

  const bool serial = link.LinkType != LinkEthernet;
  if (!link.Connected) {
    out.panels[1] = serial ? "Port Closed" : "Not Connected";
    out.panels[5] = "";
    out.panels[2] = "";
    out.panels[3] = "";
    return out;
  }

  // Two I/O-module lines are debugged only with the factory tools.
  const bool factoryOnlyModel = type.Model == ModelId::Model3011 || type.Model == ModelId::Model5028;
  if (type.Programmable && (factory || !factoryOnlyModel)) {
    set(kGroupDebugRelease, true);
    if (link.DebugMode) {
      out.panels[2] = "Debug Mode";
      set(kGroupDebug, true);
      set(kGroupDownload, true);
      set(kGroupFunctionBlock, true);
    } else {
      out.panels[2] = "Release Mode";
      set(kGroupDebug, false);
    }
    const bool running = link.RunState == CmdRun || link.RunState == CmdRunToBreak;
    out.panels[3] = running ? "RUN" : "Stop";
  }

  const std::string node = " [" + std::to_string(link.NodeAddress) + "]";
  if (serial) {
    out.panels[1] = "Port Open";
    // A device named in the settings is what the link opened; its COM number then means nothing.
    out.panels[5] = (link.SerialPortName.empty() ? "COM" + std::to_string(link.Port) : link.SerialPortName) + node;
  } else {
    out.panels[1] = "Connected";
    out.panels[5] = link.IpAddress + node;
  }
  out.panels[6] = type.Name;
  return out;
}

}  // namespace qvr
