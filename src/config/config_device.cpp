/*
 * Reads a controller's configuration over Modbus and writes it back one group at a time, telling
 * the user about problems in message boxes. A read is a fixed series of requests that fills its
 * result step by step, so one that ends early still returns the groups already decoded. A write
 * first checks the node and the typed fields, and a bad entry is refused before any request goes
 * out. After that the outcome depends on the exchanges alone, with pauses around some of the
 * writes.
 */
#include "config/config_device.h"

#include <vector>

#include "link/device_access.h"
#include "link/modbus_frame.h"
#include "util/codepage.h"

namespace qvr {
namespace {

// Each field's UiText, or -1 with its fixed caption, as the dialog labels it.
struct FieldCaption {
  int offset;
  const char* fixed;
};
// Indexed by the numeric value of ConfigField, so the rows must keep the order of that enumeration
// and a new field needs its row here.
constexpr std::array<FieldCaption, 8> kFieldCaptions = {{
    {112, "Address"},      // Node
    {125, "Nome Modulo"},  // ModuleName
    {-1, "Timeout"},       // Watchdog
    {-1, "Par"},           // Parity
    {-1, "Stop bit"},      // StopBits
    {136, "Delay"},        // Port0Delay
    {135, "Baud Rate"},    // Port1Baud
    {-1, "Timeout (ms)"},  // Port1Delay
}};
// UiText of a port write that found no watchdog value to write back.
constexpr int kWatchdogNotReadText = 378;

// Device-memory blocks the DL-IO model reads first: address and byte count.
struct MemoryBlock {
  std::int32_t address;
  int count;
};
constexpr std::array<MemoryBlock, 3> kDlioMemoryBlocks = {{{128, 20}, {185, 4}, {156, 17}}};
constexpr std::uint16_t kRegDlioClock = 22;
constexpr std::uint16_t kRegDlioInputs = 8;
constexpr std::uint16_t kRegFlagsFirst = 9;

WriteOutcome Refuse(Ui& ui, const std::string& text, MessageIcon icon = MessageIcon::Exclamation) {
  ui.ShowMessage(text, icon);
  return WriteOutcome::Refused;
}

// Registers first .. first + count - 1 from one function-4 request; the exchange has checked
// that the reply carries exactly them. `result` is how the exchange ended.
std::optional<std::vector<std::uint16_t>> ReadRegisters(ModbusLink& link, std::uint8_t node, std::uint16_t first,
                                                        std::uint16_t count, ComResult& result) {
  const Exchange e = SendRequest(link, ReadRequest(node, FnReadInputRegisters, first, count));
  result = e.result;
  if (result != ComOk) return std::nullopt;
  // Three bytes (node, function, byte count) come before the data, then two per register, high
  // byte first. For two registers that is 7 bytes, and the second register is made of rx[5] and
  // rx[6].
  const auto rx = ReplyBytes(e, 3 + 2 * std::size_t{count});
  std::vector<std::uint16_t> regs(count);
  for (std::size_t i = 0; i < count; ++i) {
    regs[i] = static_cast<std::uint16_t>(rx[3 + 2 * i] << 8 | rx[4 + 2 * i]);
  }
  return regs;
}

bool Send(ModbusLink& link, const std::vector<std::uint8_t>& request) {
  return SendRequest(link, request).result == ComOk;
}

void Pause(ModbusLink& link) { PauseSeconds(link.GetUi(), kConfigWritePauseSeconds); }

WriteOutcome Sent(bool ok) { return ok ? WriteOutcome::Done : WriteOutcome::Failed; }

}  // namespace

std::string ConfigFieldCaption(const LanguageTexts& texts, ConfigField field) {
  const FieldCaption& caption = kFieldCaptions[static_cast<std::size_t>(field)];
  // Tested before the table is indexed: -1 cast to std::size_t would become a huge index.
  if (caption.offset < 0) return caption.fixed;
  const std::string& text = texts.UiText[static_cast<std::size_t>(caption.offset)];
  return text.empty() ? caption.fixed : text;
}

std::string CheckValuesText(const LanguageTexts& texts, ConfigField field) {
  return "Error: Check Values (" + ConfigFieldCaption(texts, field) + ")";
}

ConfigRead ReadConfiguration(ModbusLink& link, std::uint8_t node, bool dlio,
                             const std::function<bool()>& stopped) {
  Ui& ui = link.GetUi();
  ConfigRead read;
  if (!link.Settings().Connection.Connected) {
    ui.ShowMessage(kNotConnectedText, MessageIcon::Critical, kConfigBoxTitle);
    link.StopFlag() = true;
    return read;
  }
  // Shared by the lambdas below: readRegisters stores how the last exchange ended, and fail picks
  // its message from it. A request skipped by a stop leaves the earlier value in place.
  ComResult result = ComOk;
  // The box names what went wrong; the exchange's own report may not have been on screen.
  const auto fail = [&] {
    const char* text = result == ComNotConnected ? kNotConnectedText : ComResultLogText(result);
    ui.ShowMessage(text, MessageIcon::Critical, kConfigBoxTitle);
    link.StopFlag() = true;
    return read;
  };
  // An empty `stopped` means the read cannot be interrupted; calling an empty std::function would
  // throw.
  const auto isStopped = [&] { return stopped && stopped(); };
  // Each request after the first: a stop sends nothing more.
  const auto readRegisters = [&](std::uint16_t first,
                                 std::uint16_t count) -> std::optional<std::vector<std::uint16_t>> {
    if (isStopped()) return std::nullopt;
    return ReadRegisters(link, node, first, count, result);
  };
  // An empty reply means either a stop or a failed exchange, so the callback is asked again. A
  // stop wins even if the exchange failed too, and then no box appears. The callback has to keep
  // answering true once it has done so; otherwise fail would run with the result of an exchange
  // that succeeded.
  const auto failOrStop = [&] { return isStopped() ? read : fail(); };
  if (dlio) {
    // Not shown and not tested: a failed block only reports itself.
    for (const MemoryBlock& b : kDlioMemoryBlocks) {
      if (isStopped()) return read;
      ReadDeviceBytes(link, node, b.address, b.count);
    }
  }

  const auto id = readRegisters(kRegIdentityFirst, kRegIdentityCount);
  if (!id) return failOrStop();
  const auto& r = *id;
  IdentityValues v;
  // The indices into `r` are register numbers, which holds only while the identity block starts at
  // register 0 and reaches past the highest register used here.
  v.firmware = FirmwareText(r[1], r[2]);
  v.name = ModuleNameBytes(r[3], r[4]);
  v.address = static_cast<std::uint8_t>(r[kRegNodeAddress] & 0xFF);
  v.watchdog = static_cast<std::uint8_t>(r[kRegWatchdog] & 0xFF);
  v.port1 = DecodeSerialSettingsByte(static_cast<std::uint8_t>(r[kRegPort1Settings] & 0xFF));
  v.port1Delay = static_cast<std::uint8_t>(r[kRegPort1Delay] & 0xFF);
  read.identity = v;

  const auto p0 = readRegisters(kRegPort0, 2);
  if (!p0) return failOrStop();
  // One register holds both values, settings in the high byte and delay in the low one: 0x2B05 is
  // settings byte 43 and delay 5.
  read.port0 = Port0Values{DecodeSerialSettingsByte(static_cast<std::uint8_t>((*p0)[0] >> 8)),
                           static_cast<std::uint8_t>((*p0)[0] & 0xFF)};

  // The values are dropped and only success counts, but unlike the memory blocks above a failure
  // here ends the read.
  if (dlio && !readRegisters(kRegDlioClock, 4)) return failOrStop();

  const auto flags = readRegisters(kRegFlagsFirst, 3);
  if (!flags) return failOrStop();
  // The reply starts at register 9, so the flags in register 10 are its second word.
  read.flags = EventFlags((*flags)[kRegFlags - kRegFlagsFirst]);

  if (dlio && !readRegisters(kRegDlioInputs, 2)) return failOrStop();
  // Set only after the last request, so a partly filled result can be told from a complete one.
  read.ok = true;
  return read;
}

WriteOutcome WriteModuleName(ModbusLink& link, const NodeEntry& nodeText, std::string_view nameUtf8) {
  Ui& ui = link.GetUi();
  const auto node = NodeFromText(nodeText);
  if (!node) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Node));
  const std::string name = Utf8ToCp1252(nameUtf8);
  // A character the code page cannot hold would go out as '?'.
  if (Cp1252ToUtf8(name) != nameUtf8) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::ModuleName));
  // Counts code-page bytes, so an accented letter is one character here although it takes two
  // bytes in UTF-8. The test also keeps c(3) inside the string; characters after the fourth are
  // not sent.
  if (name.size() < 4) return Refuse(ui, kNameLengthText, MessageIcon::None);
  const auto c = [&](std::size_t i) { return static_cast<std::uint8_t>(name[i]); };
  // Registers travel high byte first while the name is stored low byte first: "ABCD" goes out as
  // B, A, D, C, and ModuleNameBytes turns it back.
  const std::uint8_t data[4] = {c(1), c(0), c(3), c(2)};
  if (!Send(link, WriteMultipleRegistersRequest(*node, kRegName, data))) return WriteOutcome::Failed;
  Pause(link);
  return WriteOutcome::Done;
}

WriteOutcome WriteNodeAddress(ModbusLink& link, const NodeEntry& nodeText, std::string_view addressText) {
  Ui& ui = link.GetUi();
  const auto node = NodeFromText(nodeText);
  if (!node) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Node));
  const auto address = NewAddressField(addressText);
  if (!address) return Refuse(ui, kAddressRangeText, MessageIcon::None);
  // The request is addressed to the node's present address; the new one is only the value written.
  return Sent(Send(link, WriteSingleRegisterRequest(*node, kRegNodeAddress, *address)));
}

WriteOutcome WriteWatchdog(ModbusLink& link, const NodeEntry& nodeText, std::string_view watchdogText) {
  Ui& ui = link.GetUi();
  const auto node = NodeFromText(nodeText);
  if (!node) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Node));
  const auto w = ByteField(watchdogText);
  if (!w) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Watchdog));
  // Here the pause comes before the write, and only once both fields have passed.
  Pause(link);
  return Sent(Send(link, WriteSingleRegisterRequest(*node, kRegWatchdog, *w)));
}

WriteOutcome WritePort0(ModbusLink& link, const NodeEntry& nodeText, const Port0Fields& fields) {
  Ui& ui = link.GetUi();
  const auto node = NodeFromText(nodeText);
  if (!node) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Node));
  if (!fields.parity) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Parity));
  if (!fields.stop) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::StopBits));
  const auto delay = ByteField(fields.delayText);
  if (!delay) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Port0Delay));
  std::optional<std::uint8_t> watchdog;
  if (fields.watchdogText) {
    watchdog = ByteField(*fields.watchdogText);
    if (!watchdog) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Watchdog));
  } else {
    // The register is written back after the settings: without a value the dialog knows,
    // it gets what the device holds rather than 0.
    const auto held = ReadInputRegister(link, *node, kRegWatchdog);
    if (!held) {
      ui.ShowMessage(link.Texts().UiText[kWatchdogNotReadText], MessageIcon::Exclamation);
      return WriteOutcome::Failed;
    }
    watchdog = static_cast<std::uint8_t>(*held & 0xFF);
  }
  const std::uint8_t s0 = SerialSettingsByte({BaudCodeOfText(fields.baudText), *fields.parity, *fields.stop});
  // Two registers get the same pair, each with settings high and delay low as ReadConfiguration
  // decodes them. 9600, Even, two stop bits and a delay of 5 go out as 2B 05 2B 05.
  const std::uint8_t data[4] = {s0, *delay, s0, *delay};
  if (!Send(link, WriteMultipleRegistersRequest(*node, kRegPort0, data))) return WriteOutcome::Failed;
  Pause(link);
  Pause(link);
  // A failure here returns Failed although the port settings have already been accepted, so Failed
  // does not mean that the device is unchanged.
  return Sent(Send(link, WriteSingleRegisterRequest(*node, kRegWatchdog, *watchdog)));
}

WriteOutcome WritePort1(ModbusLink& link, const NodeEntry& nodeText, const Port1Fields& fields) {
  Ui& ui = link.GetUi();
  const auto node = NodeFromText(nodeText);
  if (!node) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Node));
  if (!fields.baud) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Port1Baud));
  if (!fields.parity) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Parity));
  if (!fields.stop) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::StopBits));
  const auto delay = ByteField(fields.delayText);
  if (!delay) return Refuse(ui, CheckValuesText(link.Texts(), ConfigField::Port1Delay));
  const std::uint8_t s1 = SerialSettingsByte({*fields.baud, *fields.parity, *fields.stop});
  // Port 1 keeps settings and delay in separate registers, each in the low byte, hence two writes.
  // If the first fails, the delay is not sent.
  if (!Send(link, WriteSingleRegisterRequest(*node, kRegPort1Settings, s1))) return WriteOutcome::Failed;
  Pause(link);
  return Sent(Send(link, WriteSingleRegisterRequest(*node, kRegPort1Delay, *delay)));
}

WriteOutcome ToggleEventFlag(ModbusLink& link, const NodeEntry& nodeText, std::array<bool, 3>& flags, int index) {
  const auto node = NodeFromText(nodeText);
  if (!node || index < 0 || index > 2) return Refuse(link.GetUi(), CheckValuesText(link.Texts(), ConfigField::Node));
  auto& flag = flags[static_cast<std::size_t>(index)];
  // Flipped in the caller's array before sending, because the register takes all three flags at
  // once and the mask is built from that array.
  flag = !flag;
  // With flags 0 and 2 set the mask is 5 and the word 0x0500; the low byte is written as 0.
  const auto word = static_cast<std::uint16_t>(EventMask(flags) << 8);
  if (Send(link, WriteSingleRegisterRequest(*node, kRegFlags, word))) return WriteOutcome::Done;
  // The device did not take it: the LED keeps showing what the device holds.
  flag = !flag;
  return WriteOutcome::Failed;
}

}  // namespace qvr
