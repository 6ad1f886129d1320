// The program's one queue of clicks, through the running program's windows against two device
// simulators: clicks made while a slowed download holds the link wait in click order, and a
// loop that one of them starts does not keep the others waiting: a Stop clicked after Run, Run
// to Break or Animate stops the controller once the download is over, and Settings OK clicked
// after Run moves the link. Clicks of every door made during such a loop run in click order.
// And the program's end with clicks still waiting, or while Settings OK works.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/input_box.h"
#include "app/principale.h"
#include "app/settings.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "model/device_table.h"
#include "registers/device_type_change.h"
#include "registers/register_window.h"
#include "registers/watch_logic.h"
#include "support/simulator.h"
#include "support/typed_text.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"

namespace qvr::one_queue_test {
namespace {

using test::SimFault;
using test::Simulator;

constexpr int kNodeA = 10;
constexpr int kNodeB = 11;
// Each reply of device A comes this late during the download, so that the clicks come half way.
constexpr int kSlowReplyMs = 15;
constexpr int kAllReplies = 100000;
// Requests of the download before the clicks: past its halt and stop, into the program's frames.
constexpr int kIntoTheDownload = 4;
// A failure bound only: a wait that ends here means the behaviour never came.
constexpr int kNeverMs = 15000;

// The running program with a settings folder of its own, connected to device A (unit 10 of
// one simulator) in debug mode; device B is unit 11 of another.
struct OneQueue : ::testing::Test {
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ASSERT_TRUE(dir.isValid());
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    const std::filesystem::path folder = Folder();
    std::filesystem::create_directories(folder);
    program = std::make_unique<Application>(*state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
    program->frame().show();
    program->link().SetTcpPreSendDelay({});
    simA = Simulator::StartTcp({"--nodes", "10:controller"});
    simB = Simulator::StartTcp({"--nodes", "11:controller"});
    ASSERT_NE(simA, nullptr);
    ASSERT_NE(simB, nullptr);
    simA->SelectNode(kNodeA);
    simB->SelectNode(kNodeB);
    ConnectionRecord& c = state->Link.Connection;
    simA->PointAt(c);
    c.NodeAddress = kNodeA;
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, "9AB2").value());
    Click("connect");
    ASSERT_TRUE(c.Connected);
    if (!c.DebugMode) Click("debug");
    ASSERT_TRUE(c.DebugMode);
    Menu("mnu_new");
  }

  void TearDown() override {
    when.Clear();
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  std::filesystem::path Folder() const { return std::filesystem::path(dir.path().toStdString()) / "settings"; }
  void Menu(const char* item) { program->frame().MenuItem(item)->trigger(); }
  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  std::size_t Waiting() const { return program->frame().PendingClicks(); }
  const ConnectionRecord& Connection() const { return state->Link.Connection; }
  bool OnB() const { return Connection().Port == simB->Port() && Connection().Connected; }

  // Settings > Controller naming device B, and its OK.
  void SettingsOkToB() {
    Menu("mnu_controller");
    frm_Settings& s = program->settingsDialog();
    s.OptChannel(0)->click();
    s.TxtIp()->setText("127.0.0.1");
    s.TxtPort()->setText(QString::number(simB->Port()));
    s.TxtAddress()->setText(QString::number(kNodeB));
    s.OkButton()->click();
  }

  // The node line of the settings file.
  std::string SettingsNode() const {
    std::ifstream in(Folder() / kSettingsFileName);
    std::string text;
    for (int i = 0; i < 4 && std::getline(in, text); ++i) {
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
  }

  // Download without "Run after Download", A's replies slowed; `act` runs a few frames into
  // it. Returns once the download's own work is over (the clicks that waited may not have run
  // yet); false when `act` never ran.
  bool DuringADownload(const std::function<void()>& act) {
    Click("download");
    frm_Download* dialog = program->downloadDialog();
    if (dialog == nullptr) return false;
    dialog->chk_var()->setChecked(false);
    dialog->chk_run()->setChecked(false);
    simA->SetFault(SimFault::Slow, kSlowReplyMs, kAllReplies);
    const long before = simA->RequestCount();
    bool acted = false;
    when([&] { return simA->RequestCount() >= before + kIntoTheDownload; },
         [&] {
           acted = true;
           act();
           simA->SetFault(SimFault::None);
         });
    dialog->cmdDownload()->click();
    simA->SetFault(SimFault::None);
    return acted;
  }

  // Whatever waited has run, and no loop runs on the link.
  bool Settled() { return Until([&] { return Waiting() == 0 && !program->link().LoopRunning(); }); }

  // Waits for `reached`. A loop that holds the queue would keep this wait from ever getting
  // back: past the bound its StopFlag is raised, so that the test fails instead of hanging.
  bool Until(const std::function<bool()>& reached) {
    bool forced = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      forced = true;
      state->StopFlag = true;
    });
    guard.start(kNeverMs);
    const bool done = test::WaitFor(reached, kNeverMs + 2000);
    return done && !forced;
  }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::unique_ptr<Simulator> simA;
  std::unique_ptr<Simulator> simB;
  test::WhenReady when{5};
};

// The commands the simulator heard since `from` of them.
std::vector<int> CommandsSince(Simulator& sim, std::size_t from) {
  const std::vector<int> all = sim.Commands();
  return from < all.size() ? std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                           : std::vector<int>{};
}

// ---- A Stop clicked after a loop key while a download holds the link.

struct LoopKeyCase {
  const char* name;
  const char* key;
  bool liveRegisters;
  // What the controller hears after the download: the loop key's command, then Stop's halt and
  // stop; Animate's first step would come only after its first pause.
  std::vector<int> heard;
};
void PrintTo(const LoopKeyCase& c, std::ostream* os) { *os << c.name; }

class StopAfterALoopKey : public OneQueue, public ::testing::WithParamInterface<LoopKeyCase> {};

TEST_P(StopAfterALoopKey, StopsTheControllerOnceTheDownloadIsOver) {
  const LoopKeyCase& c = GetParam();
  std::size_t heardAtClicks = 0;
  std::size_t waitingAfterClicks = 0;
  ASSERT_TRUE(DuringADownload([&] {
    state->Editor.RuntimeRegisterUpdate = c.liveRegisters;
    heardAtClicks = simA->Commands().size();
    Click(c.key);
    Click("stop");
    waitingAfterClicks = Waiting();
  }));
  EXPECT_EQ(waitingAfterClicks, 2u) << "the clicks did not wait for the download";
  ASSERT_TRUE(Settled()) << "the loop goes on, or the Stop still waits";
  EXPECT_EQ(CommandsSince(*simA, heardAtClicks), c.heard);
  EXPECT_EQ(simA->RunState(), 252);
  EXPECT_EQ(program->debugger().LastLoopEnd(), LoopEnd::Stopped);
  EXPECT_EQ(program->frame().StatusPanel(3).toStdString(), "Stop");
}

INSTANTIATE_TEST_SUITE_P(Keys, StopAfterALoopKey,
                         ::testing::Values(LoopKeyCase{"RunWithLiveRegisters", "run", true, {255, 100, 252}},
                                           LoopKeyCase{"RunToBreak", "runBr", false, {90, 100, 252}},
                                           LoopKeyCase{"Animate", "step", false, {100, 252}}),
                         [](const auto& named) { return std::string(named.param.name); });

// Settings OK to B in place of the Stop: the live loop ends once the download is over, and the
// link, the settings file and the status bar move to B without another click.
TEST_F(OneQueue, SettingsOkAfterRunMovesTheLinkOnceTheDownloadIsOver) {
  std::size_t heardAtClicks = 0;
  ASSERT_TRUE(DuringADownload([&] {
    state->Editor.RuntimeRegisterUpdate = true;
    heardAtClicks = simA->Commands().size();
    Click("run");
    SettingsOkToB();
  }));
  ASSERT_TRUE(Until([&] { return OnB() && Waiting() == 0 && !program->link().LoopRunning(); }))
      << "the link stayed on A";
  EXPECT_EQ(CommandsSince(*simA, heardAtClicks), std::vector<int>{255});
  EXPECT_EQ(SettingsNode(), std::to_string(kNodeB));
  EXPECT_EQ(program->frame().StatusPanel(5).toStdString(), "127.0.0.1 [" + std::to_string(kNodeB) + "]");

  // Nothing more reaches A.
  const long aAfter = simA->RequestCount();
  state->Editor.RuntimeRegisterUpdate = false;
  Click("stop");
  EXPECT_EQ(simB->Commands(), (std::vector<int>{100, 252}));
  EXPECT_EQ(simA->RequestCount(), aAfter);
}

// ---- Clicks of every door during a loop that a waiting click started: the live registers,
// started by a Run clicked during the download. Inside the loop's pause: the Watch menu item,
// the register window's "R", Settings OK to B, the toolbar's Halt and "R" again. The first two
// run at once on A; OK ends the loop and waits for it; Halt and the second "R", clicked after
// OK, run after it, on B. A hears nothing after OK's click.
TEST_F(OneQueue, ClicksOfEveryDoorDuringALoopFromTheQueueRunInClickOrder) {
  AddWatched(*state, 1);
  Registri& registers = program->registers();
  std::size_t heardAtRun = 0;
  ASSERT_TRUE(DuringADownload([&] {
    state->Editor.RuntimeRegisterUpdate = true;
    heardAtRun = simA->Commands().size();
    Click("run");
  }));

  long aBeforeWatch = -1;
  long aAfterR = -1;
  long aAtOk = -1;
  bool clicked = false;
  // Two refreshes into the loop, in its pause.
  when([&] { return program->link().LoopRunning() && program->debugger().Passes() >= 2 && !program->link().IsBusy(); },
       [&] {
         aBeforeWatch = simA->RequestCount();
         Menu("mnu_Watch");
         registers.Command1()->click();
         aAfterR = simA->RequestCount();
         aAtOk = simA->RequestCount();
         SettingsOkToB();
         Click("pause");
         registers.Command1()->click();
         clicked = true;
       });
  ASSERT_TRUE(Until([&] { return clicked && OnB() && Waiting() == 0; }));
  ASSERT_TRUE(Settled());

  EXPECT_EQ(aAfterR, aBeforeWatch + 2) << "the Watch read or the first R did not run at once on A";
  EXPECT_EQ(simA->RequestCount(), aAtOk) << "a click made after OK reached A";
  EXPECT_EQ(CommandsSince(*simA, heardAtRun), std::vector<int>{255});
  EXPECT_EQ(simB->Commands(), std::vector<int>{100}) << "Halt did not run after OK, on B";
  EXPECT_EQ(program->debugger().LastLoopEnd(), LoopEnd::Stopped);
}

// ---- The register edit dialog's OK while the live loop's read waits for its (slow) reply: the
// write waits for the read, then goes with the value typed at the click, and nothing fails.
TEST_F(OneQueue, RegisterOkDuringALoopsExchangeWaitsAndWritesTheValueOfItsClick) {
  state->Editor.RuntimeRegisterUpdate = true;
  Registri& registers = program->registers();
  Input_Box& box = program->inputBox();
  std::size_t waitingAfterOk = 99;
  bool acted = false;
  // In the loop's pause the dialog opens on %R7; the user types 77 and clicks OK once the next
  // pass's read is in flight, then types 88 (too late: the click took 77).
  when([&] { return program->link().LoopRunning() && program->debugger().Passes() >= 1 && !program->link().IsBusy(); },
       [&] {
         registers.RowDoubleClicked(7);
         test::TypeInto(box.Testo(1), "77");
         simA->SetFault(SimFault::Slow, 300, 1);
         when([&] { return program->link().IsBusy(); },
              [&] {
                acted = true;
                box.OkButton()->click();
                waitingAfterOk = Waiting();
                test::TypeInto(box.Testo(1), "88");
                state->StopFlag = true;
              });
       });
  Click("run");
  ASSERT_TRUE(acted);
  EXPECT_EQ(waitingAfterOk, 1u) << "OK did not wait for the read in flight";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(simA->Holding(7), 77);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(program->frame().StatusPanel(4).toStdString(), "Com OK");
}

// ---- The program's end with clicks still waiting.

// Answers the program's question about the commands that wait: records its text and clicks
// `answer`.
struct EndQuestion {
  explicit EndQuestion(QMessageBox::StandardButton answer) {
    QObject::connect(&poll, &QTimer::timeout, [this, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      texts.push_back(box->text().toStdString());
      if (QAbstractButton* b = box->button(answer)) {
        b->click();
      } else {
        box->reject();
      }
    });
    poll.start(5);
  }
  QTimer poll;
  std::vector<std::string> texts;
};

struct EndCase {
  const char* name;
  QMessageBox::StandardButton answer;
  bool ends;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ExitWithAWaitingOk : public OneQueue, public ::testing::WithParamInterface<EndCase> {};

// Settings OK to B waits for the live loop's exchange in flight (A answers late); Project > Exit
// right after it asks, naming it. No keeps the program, and the OK applies once the loop has
// ended; Yes ends the program without it.
TEST_P(ExitWithAWaitingOk, AsksNamingItAndKeepsWhatTheAnswerSays) {
  const EndCase& c = GetParam();
  const std::string okName = program->settingsDialog().windowTitle().toStdString() + ": OK";
  EndQuestion question(c.answer);
  state->Editor.RuntimeRegisterUpdate = true;
  bool acted = false;
  bool frameShownAfterExit = false;
  std::size_t waitingAtExit = 0;
  when([&] { return program->link().LoopRunning() && program->debugger().Passes() >= 1; },
       [&] {
         simA->SetFault(SimFault::Slow, 300, kAllReplies);
         when([&] { return program->link().IsBusy(); },
              [&] {
                acted = true;
                SettingsOkToB();
                waitingAtExit = Waiting();
                Menu("mnu_exit");
                frameShownAfterExit = program->frame().isVisible();
              });
       });
  Click("run");
  simA->SetFault(SimFault::None);
  ASSERT_TRUE(acted);
  EXPECT_EQ(waitingAtExit, 1u) << "OK did not wait";
  ASSERT_EQ(question.texts.size(), 1u) << "Exit asked nothing";
  EXPECT_NE(question.texts[0].find(okName), std::string::npos) << question.texts[0];
  EXPECT_EQ(frameShownAfterExit, !c.ends);
  ASSERT_TRUE(Settled());
  if (c.ends) {
    EXPECT_EQ(Connection().Port, simA->Port());
    EXPECT_EQ(SettingsNode(), "") << "the OK the user ended without was saved";
  } else {
    ASSERT_TRUE(test::WaitFor([&] { return OnB(); }, kNeverMs));
    EXPECT_EQ(SettingsNode(), std::to_string(kNodeB));
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitWithAWaitingOk,
                         ::testing::Values(EndCase{"NoKeepsTheProgram", QMessageBox::No, false},
                                           EndCase{"YesEndsWithoutIt", QMessageBox::Yes, true}),
                         [](const auto& named) { return std::string(named.param.name); });

// Exit while Settings OK works (B answers its identification late): the program ends once OK has
// done its work, with B in force and in the settings file.
TEST_F(OneQueue, ExitWhileSettingsOkWorksEndsTheProgramAfterIt) {
  simB->SetFault(SimFault::Slow, 300, kAllReplies);
  bool exited = false;
  bool workingAtExit = false;
  when([&] { return program->link().SequenceRunning() && simB->RequestCount() >= 1; },
       [&] {
         workingAtExit = program->settingsDialog().isVisible();
         exited = true;
         Menu("mnu_exit");
       });
  QTimer endBound;  // the program has not ended: the case fails, and the loop is left
  endBound.setSingleShot(true);
  QObject::connect(&endBound, &QTimer::timeout, [] {
    ADD_FAILURE() << "the program did not end";
    QCoreApplication::exit(1);
  });
  endBound.start(kNeverMs);
  QGuiApplication::setQuitOnLastWindowClosed(true);
  QTimer::singleShot(0, [this] { SettingsOkToB(); });
  const int result = QApplication::exec();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  endBound.stop();
  simB->SetFault(SimFault::None);

  ASSERT_TRUE(exited) << "OK was over before the exit came";
  EXPECT_TRUE(workingAtExit);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(program->frame().isHidden());
  EXPECT_TRUE(OnB());
  EXPECT_EQ(SettingsNode(), std::to_string(kNodeB));
}

}  // namespace
}  // namespace qvr::one_queue_test
