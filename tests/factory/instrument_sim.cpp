#include "instrument_sim.h"

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <optional>
#include <vector>

#ifndef QVR_INSTRUMENT_SIM_PATH
#error "QVR_INSTRUMENT_SIM_PATH must name the instrument simulator"
#endif

namespace qvr::test {
namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kCommandTimeoutMs = 5000;

std::optional<std::string> ReadLine(QProcess& process, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!process.canReadLine()) {
    if (deadline.hasExpired() || process.state() != QProcess::Running) return std::nullopt;
    process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  std::string line = process.readLine().toStdString();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void DieWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void Stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished(3000);
  }
}

}  // namespace

std::unique_ptr<InstrumentSim> InstrumentSim::Start(const std::string& kind) {
  const QString socat = QStandardPaths::findExecutable("socat");
  if (socat.isEmpty()) return nullptr;
  std::unique_ptr<InstrumentSim> sim(new InstrumentSim());
  sim->socat_ = std::make_unique<QProcess>();
  sim->socat_->setStandardOutputFile(QProcess::nullDevice());
  sim->socat_->setReadChannel(QProcess::StandardError);
  DieWithParent(*sim->socat_);
  sim->socat_->start(socat, {"-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0"});
  if (!sim->socat_->waitForStarted(kStartTimeoutMs)) return nullptr;
  std::vector<std::string> ptys;
  for (;;) {
    const auto line = ReadLine(*sim->socat_, kStartTimeoutMs);
    if (!line) return nullptr;
    const auto at = line->find("PTY is ");
    if (at != std::string::npos) ptys.push_back(line->substr(at + 7));
    if (line->find("starting data transfer loop") != std::string::npos) break;
  }
  if (ptys.size() != 2) return nullptr;
  sim->device_ = ptys[1];
  sim->sim_ = std::make_unique<QProcess>();
  sim->sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  DieWithParent(*sim->sim_);
  sim->sim_->start(QStringLiteral(QVR_INSTRUMENT_SIM_PATH),
                   {QString::fromStdString(kind), QString::fromStdString(ptys[0])});
  if (!sim->sim_->waitForStarted(kStartTimeoutMs)) return nullptr;
  const auto ready = ReadLine(*sim->sim_, kStartTimeoutMs);
  if (!ready || *ready != "ready") return nullptr;
  return sim;
}

InstrumentSim::~InstrumentSim() {
  if (sim_ && sim_->state() == QProcess::Running) {
    sim_->write("quit\n");
    sim_->waitForFinished(3000);
  }
  if (sim_) Stop(*sim_);
  if (socat_) Stop(*socat_);
}

std::string InstrumentSim::Command(const std::string& line) {
  if (!sim_ || sim_->state() != QProcess::Running) return "error simulator not running";
  sim_->write((line + "\n").c_str());
  sim_->waitForBytesWritten(kCommandTimeoutMs);
  const auto answer = ReadLine(*sim_, kCommandTimeoutMs);
  return answer ? *answer : "error no answer to '" + line + "'";
}

}  // namespace qvr::test
