#include "debug/debug_loops.h"

#include <utility>

#include "link/device_access.h"
#include "link/identification.h"
#include "link/link_connection.h"
#include "registers/device_type_change.h"

namespace qvr {

Debugger::Debugger(ModbusLink& link, AppState& state, DebugHooks hooks)
    : link_(link), state_(state), hooks_(std::move(hooks)) {
  connects_ = link_.Connects().Subscribe([this](std::uint64_t) { ForgetMarks(); });
}

void Debugger::ForgetMarks() {
  history_ = {};
  lastMark_ = {};
  bool cleared = false;
  for (ProgramSlot& program : state_.Project.Programs) {
    for (ProgramViewRow& row : program.Rows) {
      cleared = cleared || row.Executing || row.LastRunMark != 0;
      row.Executing = false;
      row.LastRunMark = 0;
    }
  }
  // Only a view that showed a mark needs painting again.
  if (cleared && hooks_.showRung) hooks_.showRung(0);
}

bool Debugger::Connect() {
  // The reconnect and the identification that may change the type are one sequence.
  const ExchangeSequence sequence(link_);
  if (!sequence) return true;
  ConnectionRecord& c = state_.Link.Connection;
  MoveLink(link_, ConnectionRecord(c));
  if (!c.Connected) return true;
  const DeviceTypeFound found = CheckDeviceType(link_, state_.Device.DeviceTypes, c.DeviceIndex());
  SayWhenUnidentified(link_, state_.Device.DeviceTypes, found);
  ChangeDeviceType(state_, found.row);
  if (state_.CurrentDeviceType().Programmable) c.DebugMode = ReadDebugMode(link_);
  return true;
}

bool Debugger::Disconnect() {
  DisconnectLink(link_);
  return true;
}

bool Debugger::DebugByte(bool debug) {
  SetDebugMode(link_, debug);
  // Read back whatever the write gave: the device says which mode it is in.
  ReadDebugMode(link_);
  return true;
}

bool Debugger::Debug() { return DebugByte(true); }
bool Debugger::Release() { return DebugByte(false); }

void Debugger::Mark() {
  lastMark_ = ShowExecutingRung(link_, state_.Device.Registers, state_.CurrentDeviceType(),
                                state_.Project.Programs[0], history_, hooks_.showRung);
}

void Debugger::Refresh() {
  if (hooks_.refreshRegisters) hooks_.refreshRegisters();
}

bool Debugger::PauseFor(double seconds) {
  PauseSeconds(link_.GetUi(), seconds, [this] { return state_.StopFlag; });
  return !state_.StopFlag;
}

LoopEnd Debugger::EndBeforePass() const {
  if (state_.StopFlag) return LoopEnd::Stopped;
  // A failed exchange to a closed link raises no StopFlag; the loop must not go on asking.
  if (!state_.Link.Connection.Connected) return LoopEnd::Disconnected;
  return LoopEnd::None;
}

void Debugger::EndLoop(LoopEnd end) {
  lastEnd_ = end;
  // 0 only while a loop runs: disconnect and the settings' reconnect work again.
  state_.StopFlag = true;
}

bool Debugger::Run() {
  lastEnd_ = LoopEnd::None;
  passes_ = 0;
  // A refused command starts no loop: it would only repeat the failure every second.
  if (!SendPlcCommand(link_, CmdRun) || !state_.Editor.RuntimeRegisterUpdate) return true;
  const LinkLoop loop(link_);
  state_.StopFlag = false;
  LoopEnd end = LoopEnd::None;
  while ((end = EndBeforePass()) == LoopEnd::None) {
    if (!PauseFor(kLivePeriodSeconds)) {
      end = LoopEnd::Stopped;
      break;
    }
    ++passes_;
    Refresh();
  }
  EndLoop(end);
  return true;
}

bool Debugger::RunToBreak() {
  lastEnd_ = LoopEnd::None;
  passes_ = 0;
  if (state_.Editor.ProjectModified) {
    const MismatchAnswer answer = hooks_.askProgramModified ? hooks_.askProgramModified() : MismatchAnswer::Abort;
    if (answer != MismatchAnswer::Ignore) return false;
  }
  if (!SendPlcCommand(link_, CmdRunToBreak)) return true;

  const std::uint8_t node = state_.Link.Connection.NodeAddress;
  bool readFailed = false;
  auto readRunState = [&] {
    const auto value = ReadInputRegister(link_, node, kRunStateRegister);
    readFailed = !value;
    // 0 stands for a run state that could not be read; no device gave it.
    SetDeviceValue(state_.Device.Registers[kRunStateRegister], value.value_or(0), value ? link_.ConnectCount() : 0);
    return value.value_or(0);
  };
  std::uint16_t runState = readRunState();

  const LinkLoop loop(link_);
  state_.StopFlag = false;
  LoopEnd end = LoopEnd::None;
  while (true) {
    if (readFailed) {
      end = LoopEnd::Failed;
      break;
    }
    if (runState != CmdRunToBreak) {
      end = LoopEnd::LeftBreakRun;
      break;
    }
    if ((end = EndBeforePass()) != LoopEnd::None) break;
    if (!PauseFor(kLivePeriodSeconds)) {
      end = LoopEnd::Stopped;
      break;
    }
    ++passes_;
    runState = readRunState();
    if (!readFailed && state_.Editor.RuntimeRegisterUpdate) Refresh();
  }
  EndLoop(end);
  // After a failed read the controller is out of reach: asking for its rung would fail too.
  if (end == LoopEnd::Failed || end == LoopEnd::Disconnected) return true;
  Mark();
  Refresh();
  return true;
}

bool Debugger::Pause() {
  SendPlcCommand(link_, CmdHalt);
  Mark();
  Refresh();
  return true;
}

bool Debugger::Animate() {
  lastEnd_ = LoopEnd::None;
  passes_ = 0;
  const double period = state_.Editor.AnimatePeriodMs / 1000.0;
  const LinkLoop loop(link_);
  state_.StopFlag = false;
  LoopEnd end = LoopEnd::None;
  while ((end = EndBeforePass()) == LoopEnd::None) {
    // A click during the pause ends the loop before this pass steps the controller once more
    // (after "stop" that step would leave it halted instead of stopped).
    if (!PauseFor(period)) {
      end = LoopEnd::Stopped;
      break;
    }
    if (!SendPlcCommand(link_, CmdHalt)) {
      end = LoopEnd::Failed;
      break;
    }
    ++passes_;
    Mark();
    Refresh();
  }
  EndLoop(end);
  return true;
}

bool Debugger::Stop() {
  SendPlcCommand(link_, CmdHalt);
  SendPlcCommand(link_, CmdStop);
  Mark();
  Refresh();
  return true;
}

}  // namespace qvr
