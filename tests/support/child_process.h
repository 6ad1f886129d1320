#pragma once

#include <optional>
#include <string>

class QProcess;

// What the harnesses of the test tree's simulators share: reading their child processes' answers
// and ending them (pty_pair.h starts the pseudo-terminals they serve on).
namespace qvr::test {

inline constexpr int kChildStartTimeoutMs = 15000;  // sanitizer builds start slowly

// Next line of the process's current read channel, without its end; nullopt on time-out or
// when the process ended first.
std::optional<std::string> ReadLine(QProcess& process, int timeoutMs);

// Ends the process: "quit" on its input when `sendQuit`, then a terminate and a kill for as
// long as it does not end.
void StopProcess(QProcess& process, bool sendQuit);

}  // namespace qvr::test
