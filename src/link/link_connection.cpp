#include "link/link_connection.h"

#include <algorithm>
#include <charconv>

namespace qvr {

std::string SerialSettings::Text() const {
  return std::to_string(Baud) + ",n,8," + std::to_string(StopBits);
}

std::optional<std::int32_t> BaudRateOf(std::string_view baud) {
  std::int32_t rate = 0;
  const auto [end, ec] = std::from_chars(baud.data(), baud.data() + baud.size(), rate);
  if (ec != std::errc{} || end != baud.data() + baud.size() || rate <= 0) return std::nullopt;
  return rate;
}

std::optional<SerialSettings> SerialSettingsFor(const ConnectionRecord& c) {
  SerialSettings s;
  const auto baud = BaudRateOf(c.Baud);
  if (!baud) return std::nullopt;
  s.Baud = *baud;
  if (!c.SerialPortName.empty()) {
    s.PortName = c.SerialPortName;
  } else if (c.Port >= 1) {
    s.PortName = "/dev/ttyS" + std::to_string(c.Port - 1);
  } else {
    return std::nullopt;
  }
  // A modem line always runs one stop bit, with hardware handshaking.
  s.StopBits = c.TwoStopBits && !c.Modem ? 2 : 1;
  s.Handshake = c.Modem ? SerialHandshake::RtsCts : SerialHandshake::None;
  return s;
}

// Appended in place: on `a + b + c` here GCC 12 with precompiled headers gives a false
// array-bounds warning.
std::string ModemDialCommand() {
  std::string command = "atdt0, ";
  command += kModemPhoneNumber;
  command += "\r";
  return command;
}

namespace {

void SetLinkGroups(Ui& ui, bool enabled) {
  ui.AbilitaPulsanti(kGroupDebugRelease, enabled);
  ui.AbilitaPulsanti(kGroupDownload, enabled);
}

// A serial line that did not open: which port and why, not only, at the first exchange, that
// the controller is not connected. Logged here; a bench that re-points the link at every step
// says its own message once per run, so a message is the caller's to show.
std::string PortNotOpenedText(const LanguageTexts& texts, const ConnectionRecord& c, const Transport* port) {
  std::string name = !c.SerialPortName.empty() ? c.SerialPortName : "COM" + std::to_string(c.Port);
  std::string why;
  if (!BaudRateOf(c.Baud)) {
    why = FillIn(texts.UiText[kNotABaudRateText], {c.Baud});
  } else if (!port) {
    why = texts.UiText[kNoPortChosenText];
  } else {
    if (const auto settings = SerialSettingsFor(c)) name = settings->PortName;
    why = port->ErrorText();
  }
  return FillIn(texts.UiText[kPortNotOpenedText], {name, why});
}

// Lets events run until the socket has connected or the connection time-out has passed.
bool AwaitConnected(Ui& ui, Transport& socket, int timeoutMs) {
  PauseSeconds(ui, timeoutMs / 1000.0, [&socket] { return socket.IsOpen(); });
  return socket.IsOpen();
}

}  // namespace

void ConnectLink(ModbusLink& link) {
  // Even a connect that changes nothing counts: it cannot tell whether the device behind the
  // settings is still the one the values came from.
  ++link.connects_;
  // What the last device reported is not this one's: until the connect's caller reads them,
  // the status bar shows the start values (release mode, not running).
  ConnectionRecord& reported = link.settings_.Connection;
  reported.DebugMode = false;
  reported.RunState = 0;
  // However the connect ends, the windows hear of the new session once it has.
  struct TellAtEnd {
    ModbusLink& link;
    ~TellAtEnd() { link.Connects().Tell(link.ConnectCount()); }
  } tell{link};
  link.portNotOpened_.clear();
  if (link.busy_) return;
  Ui& ui = link.ui_;
  LinkState& l = link.settings_;
  ConnectionRecord& c = l.Connection;
  std::fill_n(link.buffers_.ModbusRxBuffer.begin(), 101, std::uint8_t{0});
  std::fill_n(link.buffers_.ModbusTxBuffer.begin(), 101, std::uint8_t{0});
  l.Protocol = c.LinkType == LinkEthernet ? ProtoTcp : ProtoRtu;

  // Still open (a disconnect was refused while a loop ran): the link stays as it is.
  if (link.transport_ && link.transport_->IsOpen()) {
    ui.AggiornaStato();
    return;
  }
  link.transport_.reset();
  // A fresh port: nothing of the old one's late replies is waited for.
  link.rtuQuietUntil_.reset();

  if (l.Protocol == ProtoRtu) {
    const auto settings = SerialSettingsFor(c);
    std::unique_ptr<Transport> port = settings ? link.factory_->MakeSerial(*settings) : nullptr;
    if (port && port->Open() && port->IsOpen()) {
      if (!c.Modem) {
        ui.LogStart();
        ui.LogWrite("Port Open");
        c.Connected = true;
      } else {
        const std::string dial = ModemDialCommand();
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(dial.data());
        // The modem's answer is not read: a failed call shows in the first exchange.
        if (port->Write(std::span(bytes, dial.size()))) c.Connected = true;
      }
      link.transport_ = std::move(port);
    } else {
      link.portNotOpened_ = PortNotOpenedText(link.Texts(), c, port.get());
      ui.LogStart();
      ui.LogWriteWrapped(link.portNotOpened_);
    }
  } else {
    link.transport_ = link.factory_->MakeTcp(TcpEndpoint{c.IpAddress, c.Port});
    Transport& socket = *link.transport_;
    if (socket.Open()) {
      bool connected = false;
      {
        ModbusLink::BusyScope busy(link);
        connected = AwaitConnected(ui, socket, c.TimeoutMs);
      }
      if (connected) {
        ui.LogStart();
        ui.LogWrite("Connected  [" + c.IpAddress + "]");
        c.Connected = true;
        SetLinkGroups(ui, true);
      } else {
        // The socket stays as it is (it may still connect); the next disconnect closes it.
        ui.ShowMessage("Connection Timeout", MessageIcon::Critical);
        ui.LogStart();
        ui.LogWrite("Connection Timeout");
        c.Connected = false;
        SetLinkGroups(ui, false);
      }
    }
  }
  ui.AggiornaStato();
}

void ReopenTcpAfterTimeout(ModbusLink& link) {
  Transport* socket = link.transport_.get();
  if (!socket) return;
  Ui& ui = link.ui_;
  ConnectionRecord& c = link.settings_.Connection;
  // Called inside the exchange, which keeps the link busy: nothing run during the wait can
  // replace or close the socket.
  socket->Close();
  if (socket->Open() && AwaitConnected(ui, *socket, c.TimeoutMs)) {
    ui.LogWrite(FillIn(link.Texts().UiText[kReconnectedText], {c.IpAddress}));
    return;
  }
  socket->Close();
  ui.LogWrite("Connection Timeout");
  c.Connected = false;
  SetLinkGroups(ui, false);
  ui.AggiornaStato();
}

void MoveLink(ModbusLink& link, const ConnectionRecord& wanted) {
  link.EndLoops();
  link.StopFlag() = true;
  DisconnectLink(link);
  ConnectionRecord& c = link.Settings().Connection;
  c.LinkType = wanted.LinkType;
  c.Port = wanted.Port;
  c.SerialPortName = wanted.SerialPortName;
  c.Baud = wanted.Baud;
  c.TwoStopBits = wanted.TwoStopBits;
  c.TimeoutMs = wanted.TimeoutMs;
  c.NodeAddress = wanted.NodeAddress;
  c.DeviceName = wanted.DeviceName;
  c.IpAddress = wanted.IpAddress;
  c.Modem = wanted.Modem;
  c.EchoRemove = wanted.EchoRemove;
  ConnectLink(link);
}

void DisconnectLink(ModbusLink& link) {
  if (!link.stopFlag_ || link.busy_) return;
  Ui& ui = link.ui_;
  ConnectionRecord& c = link.settings_.Connection;
  // Only a link that was open is a disconnect to tell: not the first connect's closed one, nor a
  // socket still trying to connect after a time-out.
  const bool wasOpen = c.Connected || (link.transport_ && link.transport_->IsOpen());
  if (link.transport_) link.transport_->Close();
  link.transport_.reset();
  if (link.settings_.Protocol != ProtoTcp) {
    if (wasOpen) {
      ui.LogStart();
      ui.LogWrite("Disconnect [" + std::to_string(c.NodeAddress) + "]");
    }
  } else {
    ui.SetStatusPanel(4, "");
    if (wasOpen) {
      ui.LogStart();
      ui.LogWrite("Disconnect [" + c.IpAddress + "]");
    }
  }
  c.Connected = false;
  SetLinkGroups(ui, false);
  ui.AbilitaPulsanti(kGroupDebug, false);
  ui.AggiornaStato();
}

}  // namespace qvr
