/*
 * Runs the device simulator as a child process and talks to it in text: each request is one line
 * on its input and one answer line read back. StartTcp and StartRtu hand out an object once the
 * child has said "ready", otherwise null. Command is the raw exchange and reports failure as text
 * beginning with "error"; the typed requests go through Expect, which throws on such text. Answers
 * carry no tag, so each is taken to belong to the line just sent.
 */
#include "support/simulator.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "sim/sim_framing.h"
#include "support/child_process.h"
#include "support/pty_pair.h"

#ifndef QVR_SIM_PATH
#error "QVR_SIM_PATH must name the qvr_sim program"
#endif

namespace qvr::test {
namespace {

constexpr int kCommandTimeoutMs = 5000;

// A byte answer of the simulator.
std::vector<std::uint8_t> ToBytes(const std::string& answer) {
  auto bytes = HexTextBytes(answer);
  if (!bytes) throw std::runtime_error("simulator answered '" + answer + "' instead of hex bytes");
  return std::move(*bytes);
}

// std::stol stops at the first character that is no digit, so "12 x" gives 12; text without a
// leading number, or one too large for a long, ends in the exception below.
long ToNumber(const std::string& answer) {
  try {
    return std::stol(answer);
  } catch (const std::exception&) {
    throw std::runtime_error("simulator answered '" + answer + "' instead of a number");
  }
}

}  // namespace

Simulator::Simulator() = default;

Simulator::~Simulator() {
  // Null when StartRtu gave up before launching the child. The child is stopped here, before the
  // members, the pseudo-terminal pair among them, are destroyed.
  if (sim_) StopProcess(*sim_, true);
}

bool Simulator::SocatAvailable() { return !QStandardPaths::findExecutable("socat").isEmpty(); }

bool Simulator::StartSimulator(const std::vector<std::string>& args) {
  sim_ = std::make_unique<QProcess>();
  // The child's error output goes to the test's own, so the lines read back are answers alone.
  sim_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Has to come before start(), because the modifier it installs runs in the new process as it is
  // launched.
  DieWithParent(*sim_);
  QStringList list;
  for (const auto& a : args) list << QString::fromStdString(a);
  sim_->start(QStringLiteral(QVR_SIM_PATH), list);
  if (!sim_->waitForStarted(kChildStartTimeoutMs)) return false;
  // Start-up lines: "listening PORT" (TCP), then "ready".
  for (;;) {
    const auto line = ReadLine(*sim_, kChildStartTimeoutMs);
    if (!line) return false;
    if (*line == "ready") return true;
    // "listening 50213" gives 50213: the prefix is ten characters long. Other lines are skipped,
    // and each line gets a fresh time-out.
    if (line->rfind("listening ", 0) == 0)
      port_ = static_cast<std::uint16_t>(std::stoi(line->substr(10)));
  }
}

std::unique_ptr<Simulator> Simulator::StartTcp(std::vector<std::string> extraArgs) {
  std::unique_ptr<Simulator> sim(new Simulator());
  // Port 0 lets the system pick a free port; the number comes back in the "listening" line.
  std::vector<std::string> args{"--tcp", "0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  if (!sim->StartSimulator(args) || sim->port_ == 0) return nullptr;
  return sim;
}

std::unique_ptr<Simulator> Simulator::StartRtu(std::vector<std::string> extraArgs) {
  std::unique_ptr<Simulator> sim(new Simulator());
  sim->pty_ = PtyPair::Start();
  if (!sim->pty_) return nullptr;
  // The simulator opens end A, so the program under test must use end B.
  sim->masterDevice_ = sim->pty_->B();
  std::vector<std::string> args{"--rtu", sim->pty_->A()};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  if (!sim->StartSimulator(args)) return nullptr;
  return sim;
}

std::int64_t Simulator::ProcessId() const { return sim_ ? sim_->processId() : 0; }

std::string Simulator::Command(const std::string& line) {
  if (!sim_ || sim_->state() != QProcess::Running) return "error simulator not running";
  sim_->write((line + "\n").c_str());
  // write() just queues the line; this sends it without needing a running event loop.
  sim_->waitForBytesWritten(kCommandTimeoutMs);
  const auto answer = ReadLine(*sim_, kCommandTimeoutMs);
  return answer ? *answer : "error no answer to '" + line + "'";
}

std::string Simulator::Expect(const std::string& line) {
  std::string answer = Command(line);
  if (answer.rfind("error", 0) == 0) throw std::runtime_error("'" + line + "': " + answer);
  return answer;
}

void Simulator::SetFault(SimFault fault, int count) {
  if (fault == SimFault::None) {
    Expect("fault none");
    return;
  }
  Expect("fault " + std::string(SimFaultName(fault)) + " " + std::to_string(count));
}

// With a parameter the order is name, parameter, count: 3 and 2 are sent as "fault NAME 3 2".
void Simulator::SetFault(SimFault fault, int param, int count) {
  Expect("fault " + std::string(SimFaultName(fault)) + " " + std::to_string(param) + " " +
         std::to_string(count));
}

void Simulator::SelectNode(int node) { Expect("node " + std::to_string(node)); }

void Simulator::SetHolding(int reg, std::uint16_t value) {
  Expect("set holding " + std::to_string(reg) + " " + std::to_string(value));
}

std::uint16_t Simulator::Holding(int reg) {
  // The cast keeps the low 16 bits: 65535 stays as it is, 65536 would become 0.
  return static_cast<std::uint16_t>(ToNumber(Expect("get holding " + std::to_string(reg))));
}

void Simulator::SetInput(int reg, std::uint16_t value) {
  Expect("set input " + std::to_string(reg) + " " + std::to_string(value));
}

std::uint16_t Simulator::Input(int reg) {
  return static_cast<std::uint16_t>(ToNumber(Expect("get input " + std::to_string(reg))));
}

std::vector<std::uint8_t> Simulator::ReadMemory(int address, int count) {
  return ToBytes(Expect("mem read " + std::to_string(address) + " " + std::to_string(count)));
}

void Simulator::WriteMemory(int address, std::span<const std::uint8_t> bytes) {
  Expect("mem write " + std::to_string(address) + " " + HexText(bytes));
}

int Simulator::RunState() { return static_cast<int>(ToNumber(Expect("state"))); }

std::vector<int> Simulator::Commands() {
  std::vector<int> commands;
  std::istringstream list(Expect("commands"));
  for (std::string word; list >> word;) {
    // "none" is the answer for an empty list; passed to ToNumber it would throw.
    if (word != "none") commands.push_back(static_cast<int>(ToNumber(word)));
  }
  return commands;
}

long Simulator::RequestCount() { return ToNumber(Expect("requests")); }

std::vector<std::uint8_t> Simulator::LastRequest() {
  const std::string answer = Expect("last");
  return answer == "none" ? std::vector<std::uint8_t>{} : ToBytes(answer);
}

}  // namespace qvr::test
