/*
 * Fills the one AppState passed by reference in two passes: fixed defaults first, then whatever
 * the settings folder, the language and the register map add. StartUpState runs both passes. The
 * order matters because the second pass reads state.Language and the selected device type, which
 * the first pass has set.
 */
#include "app/startup.h"

#include "app/language.h"
#include "app/settings.h"
#include "model/device_table.h"
#include "registers/register_map.h"

namespace qvr {

void SetStartValues(AppState& state, const BuildSwitches& switches) {
  state.Build.AppVersion = kAppVersion;
  state.Build.BuildLetter = kBuildLetter;
  state.Build.Switches = switches;
  state.Build.BrandOffset = DeriveBrandOffset(switches);

  state.Editor.ProjectModified = false;
  state.Editor.RuntimeRegisterUpdate = false;
  state.Editor.AnimatePeriodMs = 500;

  // Model names are not loaded yet: every name but the two fixed ones stays empty until the
  // language load rebuilds the table.
  BuildDeviceTable(state);

  state.Project.Programs[static_cast<std::size_t>(state.Editor.CurrentProgram)].RungCount = 0;
  state.Editor.CurrentProgram = 0;
  state.Editor.CurrentRung = 0;
  state.Project.DisplayPageCount = 1;

  state.Link.SerialTimeoutSec = 2;
  state.StopFlag = true;
  state.Link.ExpectReply = true;
  ConnectionRecord& c = state.Link.Connection;
  c.IpAddress = "192.168.1.100";
  c.Port = 502;
  c.NodeAddress = 10;
  SetStartUpDeviceType(state, kFallbackDeviceIndex);
  c.TimeoutMs = 1000;
  state.Link.Protocol = ProtoTcp;
  state.Language = LangEnglish;
}

void LoadStartUpFiles(AppState& state, const std::filesystem::path& settingsFolder) {
  // Settings load before the language and the register map, so both of those work on the state as
  // the settings left it. With an empty folder the defaults stand.
  if (!settingsFolder.empty()) LoadSettings(state, settingsFolder);
  LoadLanguage(state, state.Language);
  BuildRegisterMap(state, true);
}

void StartUpState(AppState& state, const BuildSwitches& switches,
                  const std::filesystem::path& settingsFolder) {
  SetStartValues(state, switches);
  LoadStartUpFiles(state, settingsFolder);
}

}  // namespace qvr
