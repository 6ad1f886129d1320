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

// The range of each box OK converts to a whole number. The time-out's top is the largest the
// settings file reads back (a 16-bit count of ms).
struct WholeNumberBox {
  SettingsBox box;
  std::int64_t lo;
  std::int64_t hi;
};
constexpr WholeNumberBox kNodeBox{SettingsBox::NodeAddress, 0, 255};
constexpr WholeNumberBox kTcpPortBox{SettingsBox::TcpPort, 0, 65535};
constexpr WholeNumberBox kTimeoutBox{SettingsBox::Timeout, 1, 32767};

// UiText offsets of the captions that follow the language.
constexpr int kNodeCaptionText = 91;
constexpr int kPortCaptionText = 96;

std::optional<std::int64_t> ReadBox(const WholeNumberBox& box, std::string_view text, const SettingsForm& form) {
  return ReadWholeNumber(text, form.separators, box.lo, box.hi);
}

}  // namespace

std::string SettingsBoxCaption(SettingsBox box, const LanguageTexts& texts) {
  switch (box) {
    case SettingsBox::NodeAddress: return texts.UiText[kNodeCaptionText];
    case SettingsBox::TcpPort: return texts.UiText[kPortCaptionText];
    case SettingsBox::Timeout: return kTimeoutCaption;
    case SettingsBox::Baud: return kBaudCaption;
  }
  return {};
}

std::optional<SettingsRefusal> RefuseSettingsForm(const SettingsForm& form, const LanguageTexts& texts) {
  const auto notAWholeNumber = [&](const WholeNumberBox& box, const std::string& text) {
    return SettingsRefusal{box.box, FillIn(texts.UiText[kSettingsNotAWholeNumberText],
                                           {SettingsBoxCaption(box.box, texts), std::to_string(box.lo),
                                            std::to_string(box.hi), text})};
  };
  if (!ReadBox(kNodeBox, form.nodeAddress, form)) return notAWholeNumber(kNodeBox, form.nodeAddress);
  if (form.ethernet) {
    if (!ReadBox(kTcpPortBox, form.tcpPort, form)) return notAWholeNumber(kTcpPortBox, form.tcpPort);
    if (!ReadBox(kTimeoutBox, form.timeoutMs, form)) return notAWholeNumber(kTimeoutBox, form.timeoutMs);
  } else if (!BaudRateOf(form.baud)) {
    // Without a rate no port opens: the link would only close.
    return SettingsRefusal{SettingsBox::Baud, FillIn(texts.UiText[kSettingsChooseFromListText],
                                                     {SettingsBoxCaption(SettingsBox::Baud, texts)})};
  }
  return std::nullopt;
}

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

bool ApplySettingsForm(AppState& state, ModbusLink& link, const SettingsForm& form,
                       const std::filesystem::path& folder, const SettingsHooks& hooks,
                       const std::string& folderProblem) {
  // A value OK cannot read is never replaced by the one in force: the link would move to a
  // mixture of the device typed and the device before, and say "Connected".
  if (const auto refusal = RefuseSettingsForm(form, state.Texts)) {
    link.GetUi().ShowMessage(refusal->message, MessageIcon::Exclamation);
    return false;
  }
  // The settings in force, the file and the link name one device at every moment: nothing is
  // stored while another sequence's frames go to the device in force.
  const ExchangeSequence sequence(link);
  if (!sequence) return false;
  ConnectionRecord& c = state.Link.Connection;

  ConnectionRecord wanted = c;
  if (form.ethernet) {
    wanted.LinkType = LinkEthernet;
    wanted.IpAddress = form.ipAddress;
    wanted.Port = static_cast<std::uint16_t>(ReadBox(kTcpPortBox, form.tcpPort, form).value());
    wanted.TimeoutMs = static_cast<std::int32_t>(ReadBox(kTimeoutBox, form.timeoutMs, form).value());
  } else {
    wanted.LinkType = LinkSerial;
    StoreSerialPort(wanted, form.serialPort);
    wanted.Baud = form.baud;
    wanted.TwoStopBits = form.twoStopBits;
    wanted.Modem = false;
    wanted.EchoRemove = form.echoRemove;
  }
  wanted.NodeAddress = static_cast<std::uint8_t>(ReadBox(kNodeBox, form.nodeAddress, form).value());
  // The link, the settings in force and the status bar move together; no loop runs on the old
  // link by now (the dialog's OK waits for them to end).
  MoveLink(link, wanted);
  // The port the user has just chosen: why it did not open is said at once, not only logged.
  if (!link.PortNotOpened().empty()) link.GetUi().ShowMessage(link.PortNotOpened(), MessageIcon::Critical);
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
  return true;
}

}  // namespace qvr
