/*
 * Reads lines from a child process under a deadline and ends the child, first by asking it to quit
 * and then, if that fails or was not wanted, through EndProcess.
 */
#include "support/child_process.h"

#include <QDeadlineTimer>
#include <QProcess>

#include "support/pty_pair.h"

namespace qvr::test {
namespace {

constexpr int kQuitTimeoutMs = 3000;

}  // namespace

std::optional<std::string> ReadLine(QProcess& process, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // Tested before the process state, so a complete line already buffered is still returned after
  // the child has exited.
  while (!process.canReadLine()) {
    if (deadline.hasExpired() || process.state() != QProcess::Running) return std::nullopt;
    process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  std::string line = process.readLine().toStdString();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void StopProcess(QProcess& process, bool sendQuit) {
  if (process.state() == QProcess::NotRunning) return;
  if (sendQuit) {
    process.write("quit\n");
    process.closeWriteChannel();
    if (process.waitForFinished(kQuitTimeoutMs)) return;
  }
  EndProcess(process);
}

}  // namespace qvr::test
