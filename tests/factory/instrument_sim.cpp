/*
 * Runs the simulator as a child process on one end of a pseudo-terminal pair and leaves the other
 * end to the instrument class under test. Start brings up the pair, then the process, and hands
 * out the object only after the "ready" line. Command then trades single lines over the child's
 * stdin and stdout, apart from the serial traffic.
 */
#include "instrument_sim.h"

#include <QProcess>

#include "support/child_process.h"
#include "support/pty_pair.h"

#ifndef QVR_INSTRUMENT_SIM_PATH
#error "QVR_INSTRUMENT_SIM_PATH must name the instrument simulator"
#endif

namespace qvr::test {
namespace {

// Must exceed the 3 s the simulator may wait inside "received N", or that answer would come too
// late.
constexpr int kCommandTimeoutMs = 5000;

}  // namespace

std::unique_ptr<InstrumentSim> InstrumentSim::Start(const std::string& kind) {
  std::unique_ptr<InstrumentSim> sim(new InstrumentSim());
  sim->pty_ = PtyPair::Start();
  if (!sim->pty_) return nullptr;
  sim->device_ = sim->pty_->B();
  sim->sim_ = std::make_unique<QProcess>();
  // Stdout stays readable here because it carries the answers.
  sim->sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  DieWithParent(*sim->sim_);
  sim->sim_->start(QStringLiteral(QVR_INSTRUMENT_SIM_PATH),
                   {QString::fromStdString(kind), QString::fromStdString(sim->pty_->A())});
  if (!sim->sim_->waitForStarted(kChildStartTimeoutMs)) return nullptr;
  // Printed once the simulator has opened its end of the pair.
  const auto ready = ReadLine(*sim->sim_, kChildStartTimeoutMs);
  if (!ready || *ready != "ready") return nullptr;
  return sim;
}

InstrumentSim::~InstrumentSim() {
  // Null when Start gave up because the pair failed.
  if (sim_) StopProcess(*sim_, true);
}

std::string InstrumentSim::Command(const std::string& line) {
  if (!sim_ || sim_->state() != QProcess::Running) return "error simulator not running";
  sim_->write((line + "\n").c_str());
  sim_->waitForBytesWritten(kCommandTimeoutMs);
  const auto answer = ReadLine(*sim_, kCommandTimeoutMs);
  return answer ? *answer : "error no answer to '" + line + "'";
}

}  // namespace qvr::test
