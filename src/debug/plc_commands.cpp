/*
 * Carries out the controller's commands and readings over the link and mirrors the answers in the
 * connection record, the register table and the program's row marks. A command's run state is
 * taken from the accepted write, while ReadRunState and ReadDebugMode ask the device through
 * ReadPlcStatus. ShowExecutingRung needs one history kept across its calls, because it takes the
 * rung executed last from the counter of the call before.
 */
#include "debug/plc_commands.h"

#include <array>

#include "link/device_access.h"
#include "link/modbus_frame.h"

namespace qvr {

namespace {
constexpr std::uint16_t kCommandRegister = 0;

void LogError(Ui& ui) {
  ui.LogStart();
  ui.LogWrite("Error");
}
}  // namespace

bool SendPlcCommand(ModbusLink& link, ControllerCommand command) {
  ConnectionRecord& c = link.Settings().Connection;
  const bool ok =
      SendRequest(link, WriteSingleRegisterRequest(c.NodeAddress, kCommandRegister, command)).result == ComOk;
  if (ok) c.RunState = command;
  link.GetUi().AggiornaStato();
  return ok;
}

std::uint8_t ReadPlcStatus(ModbusLink& link) {
  const auto value = ReadInputRegister(link, link.Node(), kRunStateRegister);
  if (!value) return 0;
  // A plain narrowing would turn 0x0100 into 0 and 0x015A into 0x5A, a run state the device never
  // gave.
  if (*value > 0xFF) {
    LogError(link.GetUi());
    return 0;
  }
  return static_cast<std::uint8_t>(*value);
}

void ReadRunState(ModbusLink& link) {
  link.Settings().Connection.RunState = ReadPlcStatus(link);
  link.GetUi().AggiornaStato();
}

bool SetDebugMode(ModbusLink& link, bool debug) {
  const std::array<std::uint8_t, 1> flag{debug ? kDebugFlagDebug : kDebugFlagRelease};
  return SendRequest(link, MemoryWriteRequest(link.Node(), kDebugFlagAddress, flag)).result == ComOk;
}

bool ReadDebugMode(ModbusLink& link) {
  Ui& ui = link.GetUi();
  ConnectionRecord& c = link.Settings().Connection;
  bool debug = false;
  const Exchange e = SendRequest(link, MemoryReadRequest(c.NodeAddress, MemReadBytes, kDebugFlagAddress, 1));
  if (e.result == ComOk) {
    // The exchange has checked that the reply carries the one byte asked for.
    const std::uint8_t flag = ReplyBytes(e, 4)[3];
    // With any other byte the function returns false although the connection may still say debug
    // mode, so the return value alone does not tell what is in force.
    if (flag == kDebugFlagRelease || flag == kDebugFlagDebug) {
      debug = flag == kDebugFlagDebug;
      c.DebugMode = debug;
      ui.AbilitaPulsanti(kGroupDownload, debug);
      ui.AbilitaPulsanti(kGroupDebug, debug);
    }
    c.RunState = ReadPlcStatus(link);
  }
  ui.AggiornaStato();
  return debug;
}

ExecutingRung ShowExecutingRung(ModbusLink& link, RegisterTable& registers, const DeviceType& type,
                                ProgramSlot& program, ProgramCounterHistory& history,
                                const std::function<void(int rung)>& showRung) {
  Ui& ui = link.GetUi();
  const std::uint8_t node = link.Node();
  ExecutingRung mark;
  const auto pc = ReadInputRegister(link, node, kProgramCounterRegister);
  if (!pc) {
    // Nothing is known about where the controller stands: the marks stay where they were.
    ui.AggiornaStato();
    return mark;
  }
  mark.read = true;
  mark.pc = *pc;
  SetDeviceValue(registers[kProgramCounterRegister], *pc, link.ConnectCount());
  // The oldest entry is overwritten first; in the reverse order all three would end up holding the
  // new counter.
  history.PcPrev2 = history.PcPrev;
  history.PcPrev = history.PcNow;
  history.PcNow = *pc;

  if (type.HasEnableFlag) {
    if (const auto flags = ReadInputRegister(link, node, kSystemFlagsRegister)) {
      SetDeviceValue(registers[kSystemFlagsRegister], *flags, link.ConnectCount());
      // PcPrev is by now the counter of the call before. Counters 4 and then 5 give lastRow 5 and
      // executing row 6; with a history just zeroed, lastRow is 1.
      mark.lastRow = history.PcPrev + 1;
      mark.lastOutcome = (*flags & kPreviousRungFailed) != 0 ? RungOutcome::Failed : RungOutcome::Passed;
    }
  }

  // Rows are rung numbers (the counter + 1). Clearing every row, not the ones the history
  // names, also clears a mark whose rung was moved or deleted since.
  for (ProgramViewRow& row : program.Rows) {
    row.Executing = false;
    row.LastRunMark = 0;
  }
  // Rows are used from 1, so a counter past the last rung marks nothing and mark.row stays 0.
  const auto inProgram = [&program](int r) { return r >= 1 && r <= program.RungCount; };
  if (mark.lastOutcome != RungOutcome::Unknown && inProgram(mark.lastRow)) {
    program.Rows[static_cast<std::size_t>(mark.lastRow)].LastRunMark =
        mark.lastOutcome == RungOutcome::Failed ? 2 : 1;
  }
  const int rung = mark.pc + 1;
  if (inProgram(rung)) {
    program.Rows[static_cast<std::size_t>(rung)].Executing = true;
    mark.row = rung;
  }
  if (showRung) showRung(mark.row);
  ui.AggiornaStato();
  return mark;
}

}  // namespace qvr
