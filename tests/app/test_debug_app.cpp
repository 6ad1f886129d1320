// The running program's controller keys against the device simulator over TCP: the frames the
// simulator receives, its run state, the status bar, the executing rung in the Program view,
// and clicks made inside the loops.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "debug/debug_loops.h"
#include "project/program_editor.h"
#include "project/program_view.h"
#include "project/project_lifecycle.h"
#include "registers/register_window.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"

namespace qvr {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct DebugAppFixture : ::testing::Test {
  void SetUp() override {
    sim = test::Simulator::StartTcp();
    ASSERT_NE(sim, nullptr);
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    program = std::make_unique<Application>(*state, Application::SettingsFolder{});
    program->frame().show();
    ConnectionRecord& c = state->Link.Connection;
    c.LinkType = LinkEthernet;
    c.IpAddress = "127.0.0.1";
    c.Port = sim->Port();
    c.NodeAddress = 10;
    SetStartUpDeviceType(*state, 32);  // "9AB2", what the simulator reports
    state->Editor.AnimatePeriodMs = 200;
  }

  void TearDown() override {
    When.Clear();  // a poll that never fired touches the test's own variables
    if (program) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  QString Panel(int p) const { return program->frame().StatusPanel(p); }
  bool Enabled(const char* key) const { return program->frame().ButtonEnabled(key); }

  QStringList Log() const {
    QStringList lines;
    auto* log = program->frame().LogForm();
    for (int i = 0; i < log->LineCount(); ++i) lines << log->Line(i);
    return lines;
  }

  std::vector<int> MarkedRows() const {
    std::vector<int> rows;
    for (int n = 0; n <= kMaxRungs; ++n) {
      if (state->Project.Programs[0].Rows[static_cast<std::size_t>(n)].Executing) rows.push_back(n);
    }
    return rows;
  }

  // Modbus requests the simulator has received since `before`.
  long RequestsSince(long before) { return sim->RequestCount() - before; }
  // Gives the event loop time until the clicks left waiting have run.
  void UntilNoPendingClicks() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return program->frame().PendingClicks() == 0; }, 10000));
  }

  // A new project of `rungs` empty rungs, shown in the Program view.
  void NewProgram(int rungs) {
    ASSERT_TRUE(program->projectLifecycle().NewProject());
    while (state->Project.Programs[0].RungCount < rungs) Click("rung_add_after");
    state->Editor.ProjectModified = false;
  }

  std::unique_ptr<test::Simulator> sim;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  // Acts when the simulator or the program gets there; destroyed before what its actions touch.
  test::WhenReady When{10};
};

TEST_F(DebugAppFixture, ConnectReadsTheDebugModeAndTheKeysFollow) {
  Click("connect");
  ASSERT_TRUE(state->Link.Connection.Connected);
  EXPECT_EQ(sim->LastRequest(), (Bytes{10, 4, 0, 0, 0, 1}));  // the run state after the debug byte
  EXPECT_TRUE(state->Link.Connection.DebugMode);
  EXPECT_EQ(Panel(1), "Connected");
  EXPECT_EQ(Panel(2), "Debug Mode");
  EXPECT_EQ(Panel(3), "Stop");
  for (const char* key : {"run", "runBr", "pause", "step", "stop", "download", "debug", "release"}) {
    EXPECT_TRUE(Enabled(key)) << key;
  }

  Click("release");
  EXPECT_EQ(sim->ReadMemory(0x13, 1), Bytes{0x55});
  EXPECT_EQ(Panel(2), "Release Mode");
  for (const char* key : {"run", "runBr", "pause", "step", "stop", "download"}) EXPECT_FALSE(Enabled(key)) << key;
  EXPECT_TRUE(Enabled("debug"));

  Click("debug");
  EXPECT_EQ(sim->ReadMemory(0x13, 1), Bytes{0x56});
  EXPECT_EQ(Panel(2), "Debug Mode");
  EXPECT_TRUE(Enabled("run"));
}

// key, then the last request the simulator saw, its run state and status-bar panel 3.
TEST_F(DebugAppFixture, RunPauseAndStopKeysDriveTheControllerAndTheStatusBar) {
  NewProgram(4);
  Click("connect");
  ASSERT_TRUE(state->Link.Connection.Connected);
  struct Case {
    const char* key;
    Bytes lastRequest;
    int runState;
    const char* panel3;
  };
  const Case cases[] = {
      {"run", {10, 6, 0, 0, 0, 255}, 255, "RUN"},
      {"pause", {10, 4, 0, 0, 0, 32}, 100, "Stop"},  // halt, the rung, then the registers
      {"run", {10, 6, 0, 0, 0, 255}, 255, "RUN"},
      {"stop", {10, 4, 0, 0, 0, 32}, 252, "Stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Click(c.key);
    EXPECT_EQ(sim->LastRequest(), c.lastRequest);
    EXPECT_EQ(sim->RunState(), c.runState);
    EXPECT_EQ(Panel(3), c.panel3);
  }
  EXPECT_EQ(MarkedRows(), std::vector<int>{1});
}

// Animate runs until "stop" is clicked inside its loop; the nested stop leaves the controller
// stopped and the executing rung scrolled into the Program view.
TEST_F(DebugAppFixture, StopClickedDuringAnimateEndsItStopped) {
  NewProgram(40);
  Click("connect");
  sim->SetInput(13, 29);
  Click("pause");  // halted at the counter 29: rung 30
  Program* view = program->programEditor().View();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(MarkedRows(), std::vector<int>{30});
  EXPECT_TRUE(view->List()->viewport()->rect().contains(view->RowRect(30)));

  std::vector<int> seen;
  QTimer marks;
  QObject::connect(&marks, &QTimer::timeout, [&] {
    const auto rows = MarkedRows();
    if (!rows.empty() && (seen.empty() || seen.back() != rows.front())) seen.push_back(rows.front());
  });
  marks.start(20);
  // Stop once two steps have moved the mark, whatever the machine's speed.
  int passesAtStop = -1;
  std::size_t commandsAtStop = 0;
  When([&] { return seen.size() >= 3; },
       [&] {
         passesAtStop = program->debugger().Passes();
         commandsAtStop = sim->Commands().size();
         Click("stop");
       });
  Click("step");
  // A stop clicked during one of the loop's exchanges waits for it and runs next.
  UntilNoPendingClicks();
  marks.stop();
  EXPECT_EQ(program->debugger().LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_GE(program->debugger().Passes(), 2);
  // The stop ends the loop at once: at most the step under way when it came is finished, and
  // then the stop's halt and stop, nothing more.
  ASSERT_GE(passesAtStop, 2);
  EXPECT_LE(program->debugger().Passes(), passesAtStop + 1);
  const std::vector<int> commands = sim->Commands();
  ASSERT_GE(commands.size(), commandsAtStop + 2);
  const std::vector<int> sinceStop(commands.begin() + static_cast<std::ptrdiff_t>(commandsAtStop), commands.end());
  EXPECT_LE(sinceStop.size(), 3u);
  EXPECT_EQ(std::vector<int>(sinceStop.end() - 2, sinceStop.end()), (std::vector<int>{CmdHalt, CmdStop}));
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 30);
  EXPECT_EQ(seen[1], 31);  // each step moved the mark on by one rung
  EXPECT_EQ(seen[2], 32);
  EXPECT_EQ(sim->RunState(), 252);
  EXPECT_EQ(sim->Input(13), 0);
  EXPECT_EQ(Panel(3), "Stop");
  EXPECT_EQ(MarkedRows(), std::vector<int>{1});
  EXPECT_TRUE(view->List()->viewport()->rect().contains(view->RowRect(1)));
  EXPECT_TRUE(state->StopFlag);
}

// A click made while an exchange of the live loop waits for its (slow) reply runs when the
// reply is in: nothing is sent in the middle of the exchange, and nothing fails.
TEST_F(DebugAppFixture, ClickDuringASlowReplyWaitsForIt) {
  Click("connect");
  state->Editor.RuntimeRegisterUpdate = true;
  program->registers().show();
  std::size_t pendingAtClick = 99;
  bool linkBusyAtClick = false;
  int passesAtClick = -1;
  // "run" is answered at 0.6 s; the first refresh goes out a second later and is answered 0.6 s
  // after that. The user clicks Stop while that refresh waits.
  const auto clickStop = [&] {
    linkBusyAtClick = true;
    passesAtClick = program->debugger().Passes();
    Click("stop");
    pendingAtClick = program->frame().PendingClicks();
  };
  const long before = sim->RequestCount();
  // Watch from the first refresh's request on: "run" keeps the link busy as well.
  When([&] { return RequestsSince(before) >= 2; },
       [&] {
         When([&] { return program->link().IsBusy() && state->Link.Connection.RunState == CmdRun; }, clickStop);
       });
  sim->SetFault(test::SimFault::Slow, 600, 2);  // "run" is answered late as well
  Click("run");
  EXPECT_TRUE(linkBusyAtClick);
  EXPECT_EQ(passesAtClick, 1);  // inside the first pass's refresh
  EXPECT_EQ(pendingAtClick, 1u);
  EXPECT_EQ(program->debugger().Passes(), 1);
  // The Stop runs next, from the event loop.
  UntilNoPendingClicks();
  EXPECT_EQ(program->frame().PendingClicks(), 0u);
  EXPECT_EQ(sim->RunState(), 252);
  EXPECT_EQ(Panel(3), "Stop");
  EXPECT_EQ(Panel(4), "Com OK");
  const QStringList log = Log();
  EXPECT_EQ(log.filter("Com Error").size(), 0) << log.join("\n").toStdString();
  EXPECT_EQ(log.filter("Com Timeout").size(), 0) << log.join("\n").toStdString();
}

// The same behind an exchange that is not the dispatcher's: the register window's "R". The
// click runs from the event loop as soon as that read is over.
TEST_F(DebugAppFixture, ClickDuringAWindowsReadRunsWhenItEnds) {
  Click("connect");
  Click("run");
  ASSERT_EQ(sim->RunState(), 255);
  std::size_t pendingAtClick = 99;
  const long before = sim->RequestCount();
  // The click lands while the simulator holds back its reply to the read.
  When([&] { return RequestsSince(before) >= 1 && program->link().IsBusy(); }, [&] {
    Click("stop");
    pendingAtClick = program->frame().PendingClicks();
  });
  sim->SetFault(test::SimFault::Slow, 500, 1);
  program->registers().Command1_Click();
  EXPECT_EQ(pendingAtClick, 1u);  // not at the click: the read was in flight
  UntilNoPendingClicks();
  EXPECT_EQ(program->frame().PendingClicks(), 0u);
  EXPECT_EQ(sim->RunState(), 252);
  EXPECT_EQ(Panel(3), "Stop");
  EXPECT_EQ(Log().filter("Com Error").size(), 0);
}

// A controller key clicked while the download writes its frames waits for the download to
// end: run nested in a frame pause, it would halt, step or run a program half written.
TEST_F(DebugAppFixture, ControllerKeyDuringADownloadWaitsForIt) {
  NewProgram(2);
  Click("connect");
  ASSERT_TRUE(state->Link.Connection.DebugMode);
  Click("download");
  frm_Download* dialog = program->downloadDialog();
  ASSERT_NE(dialog, nullptr);
  std::size_t pendingAtClick = 99;
  int runStateAtClick = -1;
  bool runningAtClick = false;
  const long before = sim->RequestCount();
  // Past the halt and the stop, while the program's frames go out.
  When([&] { return RequestsSince(before) >= 3; }, [&] {
    runningAtClick = dialog->Running();
    Click("pause");
    pendingAtClick = program->frame().PendingClicks();
    runStateAtClick = sim->RunState();
  });
  int runStateAtEnd = -1;
  std::size_t pendingAtEnd = 99;
  QObject::connect(dialog, &frm_Download::finished, [&] {
    runStateAtEnd = sim->RunState();
    pendingAtEnd = program->frame().PendingClicks();
  });
  dialog->cmdDownload()->click();

  EXPECT_TRUE(runningAtClick);
  EXPECT_EQ(pendingAtClick, 1u);
  EXPECT_EQ(runStateAtClick, 252);  // the download stopped the controller
  EXPECT_EQ(runStateAtEnd, 252);    // still stopped when the download ends
  EXPECT_EQ(pendingAtEnd, 1u);
  UntilNoPendingClicks();
  EXPECT_EQ(program->frame().PendingClicks(), 0u);
  EXPECT_EQ(sim->RunState(), 100);  // then the halt runs
}

TEST_F(DebugAppFixture, RunToBreakOfAModifiedProjectAsksFirst) {
  NewProgram(3);
  Click("connect");
  state->Editor.ProjectModified = true;
  std::vector<MismatchAnswer> answers = {MismatchAnswer::Abort, MismatchAnswer::Retry, MismatchAnswer::Ignore};
  int asked = 0;
  program->SetProgramModifiedQuestion([&] { return answers[static_cast<std::size_t>(asked++)]; });
  const long before = sim->RequestCount();
  Click("runBr");
  Click("runBr");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(sim->RequestCount(), before);  // declined: nothing sent
  // The controller reaches its break once the loop has polled its run state: the command, the
  // read that follows it, then the loop's first read.
  When([&] { return RequestsSince(before) >= 3; }, [this] {
    sim->SetInput(13, 2);
    sim->SetInput(0, 100);
  });
  Click("runBr");
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(program->debugger().LastLoopEnd(), LoopEnd::LeftBreakRun);
  EXPECT_EQ(MarkedRows(), std::vector<int>{3});
  EXPECT_EQ(Panel(3), "RUN");  // it follows the last command sent
}

TEST_F(DebugAppFixture, SettingsOkReadsTheDebugMode) {
  ASSERT_TRUE(program->settingsDialog().readDebugMode);
  Click("connect");
  sim->WriteMemory(0x13, Bytes{0x55});
  EXPECT_FALSE(program->settingsDialog().readDebugMode());
  EXPECT_FALSE(state->Link.Connection.DebugMode);
}

}  // namespace
}  // namespace qvr
