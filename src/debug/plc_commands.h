#pragma once

#include <cstdint>
#include <functional>

#include "link/modbus_link.h"
#include "model/connection.h"
#include "model/device_type.h"
#include "model/project.h"
#include "model/registers.h"

// The controller's command register, its run state and program counter, and the debug byte.
namespace qvr {

// Input registers the debugger reads.
inline constexpr std::uint16_t kRunStateRegister = 0;
inline constexpr std::uint16_t kSystemFlagsRegister = 10;
inline constexpr std::uint16_t kProgramCounterRegister = 13;
// Bit of the system flags: the previous rung ended in error.
inline constexpr std::uint16_t kPreviousRungFailed = 0x8000;

// Writes `command` to holding register 0 of the current node (function 6). On success the
// connection's run state becomes the command; a failure logs "-- date --" and "Error" after
// the exchange's own lines. The status bar is refreshed either way.
bool SendPlcCommand(ModbusLink& link, ControllerCommand command);

// The run state from input register 0. A failed read gives 0; so does a value that is no
// byte, after "-- date --" and "Error".
std::uint8_t ReadPlcStatus(ModbusLink& link);

// The run state into the connection, from input register 0 (ReadPlcStatus: 0 when it cannot
// be read), for a connect that does not read the debug mode, which brings the run state with it.
// Refreshes the status bar.
void ReadRunState(ModbusLink& link);

// Writes the debug byte: 0x56 for debug mode, 0x55 for release mode. The connection's debug
// mode is left alone; callers read it back with ReadDebugMode.
bool SetDebugMode(ModbusLink& link, bool debug);

// Reads the debug byte. 0x56: debug mode, "Puls_Download" and "Puls_Debug" on; 0x55: release
// mode, both off; any other byte changes neither. After a read the run state follows the
// device. Refreshes the status bar in every case; true only for 0x56.
bool ReadDebugMode(ModbusLink& link);

// The last program counters read, newest first.
struct ProgramCounterHistory {
  int PcNow = 0;
  int PcPrev = 0;
  int PcPrev2 = 0;
};

// How the rung executed before the current one ended (the system flags of devices with the
// enable flag): the view paints its number green or red.
enum class RungOutcome : std::uint8_t { Unknown, Passed, Failed };

// What one ShowExecutingRung found.
struct ExecutingRung {
  bool read = false;  // the program counter was read; otherwise the marks stay as they were
  int pc = 0;
  int row = 0;  // the rung marked (pc + 1); 0 when the counter names no rung of the program
  int lastRow = 0;  // devices with the enable flag: the rung executed last
  RungOutcome lastOutcome = RungOutcome::Unknown;
};

// Reads the program counter (input register 13) into the register table and moves the
// executing-rung mark of the main program to its rung: every earlier mark is cleared, so a
// mark never outlives the rung it was put on. A failed read keeps the marks as they are.
// Devices with the enable flag also read the system flags (register 10) and mark the rung
// executed last by how it ended (ProgramViewRow::LastRunMark); the executing rung's mark wins
// where the two meet. `showRung` is told the rung marked (0 for none) so the view repaints
// and scrolls it into sight. Refreshes the status bar in every case. `program` is the main
// program, `type` the connected device's row.
ExecutingRung ShowExecutingRung(ModbusLink& link, RegisterTable& registers, const DeviceType& type,
                                ProgramSlot& program, ProgramCounterHistory& history,
                                const std::function<void(int rung)>& showRung);

}  // namespace qvr
