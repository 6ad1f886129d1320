#pragma once

#include <cstdint>
#include <functional>

#include "debug/plc_commands.h"
#include "link/modbus_link.h"
#include "util/empty_hooks.h"

// The toolbar's controller commands: connect with the debug-mode read, debug and release mode,
// and run, run to break, halt, animate and stop with their loops. Plain C++ over the state and
// the link; the windows come in through hooks.
namespace qvr {

inline constexpr const char* kProgramModifiedText = "Program modified: download program to avoid mismatch";
inline constexpr const char* kProgramModifiedTitle = "Warning";
// Period of the live-register loop and of run to break's polling.
inline constexpr double kLivePeriodSeconds = 1.0;

enum class MismatchAnswer : std::uint8_t { Abort, Retry, Ignore };

struct DebugHooks {
  // Registri.AggiornaRegistri_new(true): reads the registers in sight and repaints them.
  std::function<void()> refreshRegisters;
  // The executing-rung marks changed; `rung` (0 for none) must come into sight.
  std::function<void(int rung)> showRung;
  // kProgramModifiedText under kProgramModifiedTitle with Abort, Retry and Ignore.
  std::function<MismatchAnswer()> askProgramModified;

  // The members the running program needs that are still empty.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"refreshRegisters", static_cast<bool>(refreshRegisters)},
                       {"showRung", static_cast<bool>(showRung)},
                       {"askProgramModified", static_cast<bool>(askProgramModified)}});
  }
};

// Why the last loop ended.
enum class LoopEnd : std::uint8_t {
  None,          // no loop ran
  Stopped,       // StopFlag rose: a click, a Stop button, or a failed exchange of another step
  Failed,        // the loop's own command or poll failed
  Disconnected,  // the link was closed
  LeftBreakRun,  // run to break: the run state no longer reads 90
};

// The commands behind the toolbar's keys. Each returns what the dispatcher expects: false only
// when the key must skip the refresh of the enable rules (run to break declined).
//
// A loop sets StopFlag to 0 and ends at the first test that finds it raised again: every test
// is made before a pass and again after the pass's pause, so a click that arrives during the
// pause ends the loop without another command. A pass whose command fails, or a closed link,
// ends it too. StopFlag is 1 again when a loop returns.
class Debugger {
 public:
  Debugger(ModbusLink& link, AppState& state, DebugHooks hooks);
  const DebugHooks& Hooks() const { return hooks_; }

  // "connect": reconnects, identifies the device and reads its debug mode when programmable.
  bool Connect();
  // "disconnect".
  bool Disconnect();
  // "debug" and "release": write the debug byte, then read it back.
  bool Debug();
  bool Release();
  // "run": CmdRun, then with live registers on, a refresh every second until stopped.
  bool Run();
  // "runBr": asks first when the project is modified; CmdRunToBreak, then polls the run state
  // every second while it reads 90; marks the executing rung at the end.
  bool RunToBreak();
  // "pause": CmdHalt, the mark, the registers.
  bool Pause();
  // "step": CmdHalt (one rung of a halted controller), the mark and the registers every
  // animate period until stopped.
  bool Animate();
  // "stop": CmdHalt, CmdStop, the mark, the registers.
  bool Stop();

  // Both are the device session's in force: every connect clears them, and the rung marks.
  const ProgramCounterHistory& History() const { return history_; }
  const ExecutingRung& LastMark() const { return lastMark_; }
  // How the last of run, run to break and animate ended (None: it ran no loop), and the
  // passes it made; halt and stop leave both alone.
  LoopEnd LastLoopEnd() const { return lastEnd_; }
  int Passes() const { return passes_; }

 private:
  bool DebugByte(bool debug);
  void Mark();
  // A new device session: the marks of the device before say nothing of this one.
  void ForgetMarks();
  void Refresh();
  // Sleeps in the event loop; false when StopFlag rose meanwhile.
  bool PauseFor(double seconds);
  // StopFlag or the closed link, tested before each pass; None while the loop may go on.
  LoopEnd EndBeforePass() const;
  void EndLoop(LoopEnd end);

  ModbusLink& link_;
  AppState& state_;
  DebugHooks hooks_;
  ProgramCounterHistory history_;
  ExecutingRung lastMark_;
  LoopEnd lastEnd_ = LoopEnd::None;
  int passes_ = 0;
  Notice<std::uint64_t>::Subscription connects_;
};

}  // namespace qvr
