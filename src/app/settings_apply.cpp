#include "app/settings_apply.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/settings.h"
#include "link/identification.h"
#include "link/link_connection.h"
#include "registers/device_type_change.h"

namespace qvr {
namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// Largest time-out the settings file reads back (a 16-bit count of ms).
constexpr long kMaxTimeoutMs = 32767;

}  // namespace

std::int32_t SerialTimeoutFor(std::int32_t timeoutMs) {
  const auto seconds = static_cast<std::int32_t>(std::nearbyint(timeoutMs / 1000.0));
  return std::max<std::int32_t>(seconds, 1);
}

int AnimateSliderFor(std::int32_t periodMs) {
  const double seconds = std::nearbyint(periodMs / 1000.0);
  return static_cast<int>(std::clamp<double>(seconds, kAnimateMinSeconds, kAnimateMaxSeconds));
}

std::string SerialPortText(const ConnectionRecord& c) {
  if (!c.SerialPortName.empty()) return c.SerialPortName;
  if (c.Port >= 1) return "COM" + std::to_string(c.Port);
  return {};
}

void StoreSerialPort(ConnectionRecord& c, std::string_view text) {
  text = TrimBlanks(text);
  std::string_view number = text;
  if (number.size() > 3 && std::toupper(static_cast<unsigned char>(number[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(number[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(number[2])) == 'M') {
    number.remove_prefix(3);
  }
  if (text.empty()) {
    c.Port = 0;
    c.SerialPortName.clear();
  } else if (AllDigits(number) && ParseSettingsNumber(number, 0, 65535)) {
    c.Port = static_cast<std::uint16_t>(*ParseSettingsNumber(number, 0, 65535));
    c.SerialPortName.clear();
  } else {
    c.SerialPortName = std::string(text);
  }
}

bool ReadsDebugMode(const AppState& state) {
  const DeviceType& type = state.CurrentDeviceType();
  using M = ModelId;
  for (M id : {M::Model9000, M::Model9000IO, M::Model9000DL, M::Model9000DLIO, M::Model9000USB, M::Model9550,
               M::Model9011USB}) {
    if (IsNamedModel(type, id, state.Texts.ModelNames)) return true;
  }
  return false;
}

SettingsForm SettingsFormFromState(const AppState& state) {
  const ConnectionRecord& c = state.Link.Connection;
  SettingsForm f;
  // The one type offered, and the current one beside it so that OK does not change the
  // type the user works with.
  f.deviceTypes.push_back({kQvr500Name, kQvr500Row});
  if (c.DeviceIndex() != kQvr500Row && c.DeviceIndex() < kFilledDeviceTypes) {
    const DeviceType& t = state.Device.DeviceTypes[c.DeviceIndex()];
    f.deviceTypes.push_back({t.Name.empty() ? t.Code : t.Name, c.DeviceIndex()});
  }
  for (std::size_t i = 0; i < f.deviceTypes.size(); ++i) {
    if (f.deviceTypes[i].row == c.DeviceIndex()) f.deviceTypeEntry = static_cast<int>(i);
  }
  f.nodeAddress = std::to_string(c.NodeAddress);
  f.ethernet = c.LinkType == LinkEthernet;
  if (f.ethernet) {
    f.ipAddress = c.IpAddress;
    f.tcpPort = std::to_string(c.Port);
    f.serialPort = c.SerialPortName;
  } else {
    // On a serial link Port is the COM number; the stored IP address waits for a way back.
    if (!c.IpAddress.empty()) f.ipAddress = c.IpAddress;
    f.serialPort = SerialPortText(c);
  }
  f.timeoutMs = std::to_string(c.TimeoutMs);
  f.baud = c.Baud;
  f.twoStopBits = c.TwoStopBits;
  f.echoRemove = c.EchoRemove;
  f.animateSeconds = AnimateSliderFor(state.Editor.AnimatePeriodMs);
  f.registerUpdate = state.Editor.RuntimeRegisterUpdate;
  if (state.Language == LangItalian || state.Language == LangEnglish) f.language = state.Language;
  return f;
}

void ApplySettingsForm(AppState& state, ModbusLink& link, const SettingsForm& form,
                       const std::filesystem::path& folder, const SettingsHooks& hooks,
                       const std::string& folderProblem) {
  // The settings in force, the file and the link name one device at every moment: nothing is
  // stored while another sequence's frames go to the device in force.
  const ExchangeSequence sequence(link);
  if (!sequence) return;
  ConnectionRecord& c = state.Link.Connection;

  // A text that is not a number in range leaves its value as it was.
  ConnectionRecord wanted = c;
  if (form.ethernet) {
    wanted.LinkType = LinkEthernet;
    wanted.IpAddress = form.ipAddress;
    if (auto port = ReadWholeNumber(form.tcpPort, form.separators, 0, 65535)) {
      wanted.Port = static_cast<std::uint16_t>(*port);
    }
    if (auto ms = ReadWholeNumber(form.timeoutMs, form.separators, 1, kMaxTimeoutMs)) {
      wanted.TimeoutMs = static_cast<std::int32_t>(*ms);
    }
  } else {
    wanted.LinkType = LinkSerial;
    StoreSerialPort(wanted, form.serialPort);
    wanted.Baud = form.baud;
    wanted.TwoStopBits = form.twoStopBits;
    wanted.Modem = false;
    wanted.EchoRemove = form.echoRemove;
  }
  if (auto node = ReadWholeNumber(form.nodeAddress, form.separators, 0, 255)) {
    wanted.NodeAddress = static_cast<std::uint8_t>(*node);
  }
  // The link, the settings in force and the status bar move together; no loop runs on the old
  // link by now (the dialog's OK waits for them to end).
  MoveLink(link, wanted);
  if (form.ethernet) state.Link.SerialTimeoutSec = SerialTimeoutFor(c.TimeoutMs);
  state.Editor.AnimatePeriodMs =
      std::clamp(form.animateSeconds, kAnimateMinSeconds, kAnimateMaxSeconds) * 1000;
  state.Editor.RuntimeRegisterUpdate = form.registerUpdate;

  // The file gets the type current before OK; the identification below may change it.
  std::string error = folderProblem;
  const bool saved = folder.empty() ? folderProblem.empty() : SaveSettings(state, folder, error);
  if (!saved) {
    // The values hold for this run only: the user must hear it now, not at the next start.
    Ui& ui = link.GetUi();
    ui.LogStart();
    ui.LogWriteWrapped(FillIn(state.Texts.UiText[kSettingsNotSavedLogText], {error}));
    ui.ShowMessage(state.Texts.UiText[kSettingsNotSavedText] + "\n" + error, MessageIcon::Exclamation);
  }

  int chosen = c.DeviceIndex();
  if (form.deviceTypeEntry && *form.deviceTypeEntry >= 0 &&
      *form.deviceTypeEntry < static_cast<int>(form.deviceTypes.size())) {
    const int row = form.deviceTypes[static_cast<std::size_t>(*form.deviceTypeEntry)].row;
    if (row >= 0 && row < kFilledDeviceTypes) chosen = row;
  }
  // The identified type's names, before anything else reads the device. The labels and
  // formats the user gave are the project's: a full rebuild would wipe them, whatever type
  // the device is.
  const DeviceTypeFound found = CheckDeviceType(link, state.Device.DeviceTypes, chosen);
  SayWhenUnidentified(link, state.Device.DeviceTypes, found);
  ChangeDeviceType(state, found.row);

  if (hooks.readDebugMode && ReadsDebugMode(state)) {
    c.DebugMode = hooks.readDebugMode();
  } else if (hooks.readRunState && c.Connected && state.CurrentDeviceType().Programmable) {
    // The mode stays release until the user sets it; whether the controller runs is read.
    hooks.readRunState();
  }
  if (hooks.redraw) hooks.redraw();
}

}  // namespace qvr
