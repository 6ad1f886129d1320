// Commands a user reaches while a download runs, through the running program's windows against
// the device simulator slowed down: the menu bar's project items, Settings > Controller's OK and
// the register box act only once the download (with its verify and run) is over, or are refused
// with a message, so that every frame of it goes to the device it started on, with the project
// and the type it compiled. The same OK while one reply is awaited waits for it, then moves the
// link and asks the type question as at any other time.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "app/input_box.h"
#include "app/principale.h"
#include "app/settings.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "link/modbus_link.h"
#include "model/device_table.h"
#include "project/project_lifecycle.h"
#include "registers/device_type_change.h"
#include "registers/register_window.h"
#include "support/log_rows.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"

namespace qvr {
namespace {

using test::SimFault;
using test::Simulator;

// Every reply of the simulator this late: the test acts between two of them.
constexpr int kSlowReplyMs = 15;
constexpr int kEveryReply = 100000;
// Requests the download has made once it is past its halt, stop and compile: its first frames.
constexpr int kIntoTheFrames = 4;

// The text of string `s` in set `set` ("A" or "B"): each one its own, so a string of the other
// set, or one moved, shows in device memory.
std::string StringText(const std::string& set, int s) { return set + "-string-" + std::to_string(100 + s); }

// Where a text lies in device memory, or nothing.
bool MemoryHolds(const std::vector<std::uint8_t>& memory, const std::string& text) {
  return std::search(memory.begin(), memory.end(), text.begin(), text.end()) != memory.end();
}

// The running program with a settings folder of its own, so that the file OK writes is read back.
struct HeldDuringDownload : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    const std::filesystem::path folder = Path("settings");
    std::filesystem::create_directories(folder);
    program = std::make_unique<Application>(*state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
    program->frame().show();
    program->link().SetTcpPreSendDelay({});
    ProjectWindowHooks& hooks = program->projectLifecycle().Hooks();
    hooks.askSaveName = [this] { return saveName; };
    hooks.askOpenName = [this] { return openName; };
  }

  void TearDown() override {
    when.Clear();
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      Click("disconnect");
    }
  }

  std::string Path(const std::string& name) const {
    return (std::filesystem::path(dir.path().toStdString()) / name).string();
  }
  void Menu(const char* item) { program->frame().MenuItem(item)->trigger(); }
  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }

  // The toolbar's Connect to `sim`'s node `node`, then debug mode, which the download needs.
  void ConnectTo(const Simulator& sim, int node = 10) {
    ConnectionRecord& c = state->Link.Connection;
    sim.PointAt(c);
    c.NodeAddress = static_cast<std::uint8_t>(node);
    // The device's type chosen first: the connect asks no question.
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, "9AB2").value());
    Click("connect");
    ASSERT_TRUE(c.Connected);
    ASSERT_EQ(state->CurrentDeviceType().Code, "9AB2");
    if (!c.DebugMode) Click("debug");
    ASSERT_TRUE(c.DebugMode);
  }

  // A set of the "9AB2" saved as `name`.prj: a new project with every string its own text.
  void SaveSet(const std::string& set) {
    Menu("mnu_new");
    for (int s = 0; s < kStringEntries; ++s) state->Project.StringTable[static_cast<std::size_t>(s)].Text = StringText(set, s);
    saveName = Path(set + ".prj");
    Menu("mnu_saveAs");
    ASSERT_TRUE(std::filesystem::exists(Path(set + ".str")));
  }

  // The toolbar's Download and the dialog's boxes; the dialog's own Download is clicked by Run.
  frm_Download* OpenDownload(bool verify, bool runAfter) {
    Click("download");
    frm_Download* dialog = program->downloadDialog();
    if (!dialog) return nullptr;
    dialog->chk_Verify()->setChecked(verify);
    dialog->chk_run()->setChecked(runAfter);
    return dialog;
  }

  // Settings > Controller with `edit` applied to its boxes, and its OK.
  template <class Edit>
  void SettingsOk(Edit edit) {
    Menu("mnu_controller");
    frm_Settings& settings = program->settingsDialog();
    edit(settings);
    settings.OkButton()->click();
  }

  // One line of the settings file, 1..10; empty when there is none.
  std::string SettingsLine(int line) {
    std::ifstream in(std::filesystem::path(Path("settings")) / kSettingsFileName);
    std::string text;
    for (int i = 0; i < line && std::getline(in, text); ++i) {
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return in ? text : std::string{};
  }

  std::string Log() const { return test::LogRows(*program->frame().LogForm()).join("\n").toStdString(); }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  std::optional<std::string> saveName;
  std::optional<std::string> openName;
  test::WhenReady when{5};
};

// ---- The project menu during a download: it waits, and the device gets all of set A.

struct ProjectItemCase {
  const char* name;
  const char* item;
};

class ProjectItemDuringDownload : public HeldDuringDownload, public ::testing::WithParamInterface<ProjectItemCase> {};

// Set A downloaded with Verify; Open of set B (or New) chosen from the menu bar while the first
// frames go. The project changes once the download is over: the device holds every string of A
// and none of B, the verify finds what was sent, and only then is B (or the new project) open.
TEST_P(ProjectItemDuringDownload, ActsOnceTheDownloadIsOver) {
  auto sim = Simulator::StartTcp({"--type", "9AB2"});
  ASSERT_NE(sim, nullptr);
  ConnectTo(*sim);
  SaveSet("B");
  SaveSet("A");
  ASSERT_EQ(state->Project.StringTable[1].Text, StringText("A", 1));
  frm_Download* dialog = OpenDownload(true, false);
  ASSERT_NE(dialog, nullptr);

  sim->SetFault(SimFault::Slow, kSlowReplyMs, kEveryReply);
  const long before = sim->RequestCount();
  bool acted = false;
  std::string stringsWhenChosen;
  when([&] { return sim->RequestCount() >= before + kIntoTheFrames; },
       [&] {
         acted = true;
         openName = Path("B.prj");
         Menu(GetParam().item);
         // Chosen, not done: the project is A's while the download runs.
         stringsWhenChosen = state->Project.StringTable[1].Text;
         sim->SetFault(SimFault::None);
       });
  dialog->cmdDownload()->click();
  ASSERT_TRUE(acted);
  EXPECT_EQ(stringsWhenChosen, StringText("A", 1));
  ASSERT_TRUE(test::WaitFor([&] { return program->frame().PendingClicks() == 0; }, 10000));

  const std::vector<std::uint8_t> memory = sim->ReadMemory(0, 65536);
  for (int s = 0; s < state->CurrentDeviceType().StringCount; ++s) {
    EXPECT_TRUE(MemoryHolds(memory, StringText("A", s))) << "string " << s;
  }
  EXPECT_FALSE(MemoryHolds(memory, "B-string-")) << "a string of set B reached the device";
  const std::string log = Log();
  EXPECT_NE(log.find("Verified ! -> OK"), std::string::npos) << log;
  // The menu item ran after it all.
  const std::string after = GetParam().item == std::string("mnu_openProj") ? StringText("B", 1) : "";
  EXPECT_EQ(state->Project.StringTable[1].Text, after);
}

INSTANTIATE_TEST_SUITE_P(Items, ProjectItemDuringDownload,
                         ::testing::Values(ProjectItemCase{"Open", "mnu_openProj"}, ProjectItemCase{"New", "mnu_new"}),
                         [](const auto& named) { return std::string(named.param.name); });

// ---- Settings > Controller's OK during a download: the download, its verify and its run stay
// with device A; OK applies after, and the settings, the file, the status bar and the link name
// A until then.

struct OtherDeviceCase {
  const char* name;
  bool otherNode;  // node 11 beside 10 on the one link; else a second simulator
};

class SettingsOkDuringDownload : public HeldDuringDownload, public ::testing::WithParamInterface<OtherDeviceCase> {};

TEST_P(SettingsOkDuringDownload, WaitsForTheDownloadItsVerifyAndItsRun) {
  const OtherDeviceCase& c = GetParam();
  std::unique_ptr<Simulator> simA;
  std::unique_ptr<Simulator> simB;
  if (c.otherNode) {
    simA = Simulator::StartTcp({"--nodes", "10:controller,11:controller"});
  } else {
    simA = Simulator::StartTcp({"--type", "9AB2"});
    simB = Simulator::StartTcp({"--type", "9AB2"});
    ASSERT_NE(simB, nullptr);
  }
  ASSERT_NE(simA, nullptr);
  Simulator& other = c.otherNode ? *simA : *simB;
  const int otherNode = c.otherNode ? 11 : 10;
  ConnectTo(*simA);
  Menu("mnu_new");
  // Device B's program memory painted: nothing of the download may land there.
  const std::vector<std::uint8_t> paint(64, 0xA5);
  const int programBase = state->CurrentDeviceType().ProgramBase;
  other.SelectNode(otherNode);
  other.WriteMemory(programBase, paint);
  const long otherBefore = other.RequestCount();
  simA->SelectNode(10);
  const std::string portA = std::to_string(simA->Port());
  frm_Download* dialog = OpenDownload(true, true);
  ASSERT_NE(dialog, nullptr);

  simA->SetFault(SimFault::Slow, kSlowReplyMs, kEveryReply);
  const long before = simA->RequestCount();
  bool acted = false;
  bool appliedAtOnce = true;
  std::string panelWhenChosen;
  std::string fileWhenChosen;
  when([&] { return simA->RequestCount() >= before + kIntoTheFrames; },
       [&] {
         acted = true;
         SettingsOk([&](frm_Settings& s) {
           s.TxtPort()->setText(QString::number(other.Port()));
           s.TxtAddress()->setText(QString::number(otherNode));
         });
         const ConnectionRecord& now = state->Link.Connection;
         appliedAtOnce = now.Port != simA->Port() || now.NodeAddress != 10;
         panelWhenChosen = program->frame().StatusPanel(5).toStdString();
         fileWhenChosen = SettingsLine(4) + " " + SettingsLine(6);
         simA->SetFault(SimFault::None);
       });
  // The waiting OK may run as soon as the download is over: what the devices heard until then.
  long otherAtEnd = -1;
  int runStateAtEnd = -1;
  QObject::connect(dialog, &frm_Download::finished, [&] {
    other.SelectNode(otherNode);
    otherAtEnd = other.RequestCount();
    simA->SelectNode(10);
    runStateAtEnd = simA->RunState();
  });
  dialog->cmdDownload()->click();
  ASSERT_TRUE(acted);
  EXPECT_FALSE(appliedAtOnce) << "OK changed the link under the download";
  EXPECT_NE(panelWhenChosen.find("[10]"), std::string::npos) << panelWhenChosen;
  // No file yet, or the one from before: never one naming B.
  EXPECT_TRUE(fileWhenChosen == " " || fileWhenChosen == "10 " + portA) << fileWhenChosen;
  // While the download ran, device B heard nothing.
  EXPECT_EQ(otherAtEnd, otherBefore);
  simA->SelectNode(10);
  EXPECT_EQ(runStateAtEnd, 255) << "the run after the download went elsewhere";
  const std::string log = Log();
  EXPECT_NE(log.find("Verified ! -> OK"), std::string::npos) << log;

  // Then OK did its work: one device named everywhere.
  ASSERT_TRUE(test::WaitFor([&] { return !program->settingsDialog().isVisible(); }, 10000));
  const ConnectionRecord& after = state->Link.Connection;
  EXPECT_EQ(after.Port, other.Port());
  EXPECT_EQ(after.NodeAddress, otherNode);
  EXPECT_TRUE(after.Connected);
  EXPECT_EQ(SettingsLine(4), std::to_string(otherNode));
  EXPECT_EQ(SettingsLine(6), std::to_string(other.Port()));
  EXPECT_NE(program->frame().StatusPanel(5).toStdString().find("[" + std::to_string(otherNode) + "]"),
            std::string::npos);
  other.SelectNode(otherNode);
  EXPECT_EQ(other.ReadMemory(programBase, 64), paint);
  EXPECT_EQ(other.RunState(), 252);
}

INSTANTIATE_TEST_SUITE_P(Devices, SettingsOkDuringDownload,
                         ::testing::Values(OtherDeviceCase{"AnotherPort", false}, OtherDeviceCase{"AnotherNode", true}),
                         [](const auto& named) { return std::string(named.param.name); });

// ---- The same OK while one reply is awaited (the register window's read): it waits for the
// reply, then moves the link to device B, and a type other than the device's is settled by the
// identification's question, never by a failed identification.

TEST_F(HeldDuringDownload, SettingsOkDuringAnAwaitedReplyMovesTheLinkAndAsksTheType) {
  auto simA = Simulator::StartTcp({"--type", "9AB2"});
  auto simB = Simulator::StartTcp({"--type", "9AB2"});
  ASSERT_NE(simA, nullptr);
  ASSERT_NE(simB, nullptr);
  ConnectTo(*simA);
  const long bBefore = simB->RequestCount();
  simA->SetFault(SimFault::Slow, 400, 1);
  const long before = simA->RequestCount();

  test::MessageBoxWatch boxes({QMessageBox::Yes, QMessageBox::Ok});
  bool acted = false;
  bool movedAtOnce = true;
  when([&] { return program->link().IsBusy() && simA->RequestCount() > before; },
       [&] {
         acted = true;
         SettingsOk([&](frm_Settings& s) {
           s.TxtPort()->setText(QString::number(simB->Port()));
           // The one entry besides the type in force: another type than the device's.
           s.Combo1()->setCurrentIndex(s.Combo1()->findData(kQvr500Row));
         });
         movedAtOnce = state->Link.Connection.Port == simB->Port();
       });
  program->registers().Command1_Click();
  ASSERT_TRUE(acted);
  EXPECT_FALSE(movedAtOnce);
  ASSERT_TRUE(test::WaitFor([&] { return !program->settingsDialog().isVisible(); }, 10000));

  // The identification reached B and asked; "Yes" took B's type.
  const std::vector<std::string> asked = boxes.Texts();
  ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
  EXPECT_NE(asked[0].find("Change to"), std::string::npos) << asked[0];
  EXPECT_EQ(state->CurrentDeviceType().Code, "9AB2");
  // The link is B's: settings, file and the next exchange agree.
  EXPECT_EQ(state->Link.Connection.Port, simB->Port());
  EXPECT_EQ(SettingsLine(6), std::to_string(simB->Port()));
  EXPECT_GT(simB->RequestCount(), bBefore);
  const long aAfter = simA->RequestCount();
  const long bAfter = simB->RequestCount();
  program->registers().Command1_Click();
  EXPECT_EQ(simA->RequestCount(), aAfter);
  EXPECT_GT(simB->RequestCount(), bAfter);
}

// ---- The register box's OK during a download would slip a write among its frames: refused
// with a message, the box keeps what was typed, and a later OK writes it.

TEST_F(HeldDuringDownload, RegisterBoxWriteIsRefusedUntilTheDownloadIsOver) {
  auto sim = Simulator::StartTcp({"--type", "9AB2"});
  ASSERT_NE(sim, nullptr);
  ConnectTo(*sim);
  Menu("mnu_new");
  constexpr int kRegister = 100;  // a user register
  frm_Download* dialog = OpenDownload(false, false);
  ASSERT_NE(dialog, nullptr);
  Input_Box& box = program->inputBox();

  test::MessageBoxWatch boxes;
  sim->SetFault(SimFault::Slow, kSlowReplyMs, kEveryReply);
  const long before = sim->RequestCount();
  bool acted = false;
  bool keptOpen = false;
  std::vector<int> runStates;
  when([&] { return sim->RequestCount() >= before + kIntoTheFrames; },
       [&] {
         acted = true;
         ASSERT_TRUE(box.EditRegister(kRegister, {}));
         program->frame().OpenChild(&box);
         box.Testo(1)->clear();
         QTest::keyClicks(box.Testo(1), "123");
         box.OkButton()->click();
         keptOpen = box.isVisible();
         sim->SetFault(SimFault::None);
       });
  dialog->cmdDownload()->click();
  ASSERT_TRUE(acted);
  const std::vector<std::string> said = boxes.Texts();
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
  EXPECT_EQ(said[0], state->Texts.UiText[kTransferRunningText]);
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(sim->Holding(kRegister), 0) << "a write slipped among the download's frames";
  EXPECT_EQ(box.Testo(1)->text(), "123");

  // Once the download is over, the same OK writes.
  box.OkButton()->click();
  EXPECT_EQ(sim->Holding(kRegister), 123);
}

// ---- A toolbar command clicked during a download with "Run after Download": a Stop, a Halt
// or an Animate means the controller is not to run, so the download, which goes on to its end,
// leaves out its Run and says so; the command then applies. Any other command waits and the
// Run is sent.

struct ClickDuringRunCase {
  const char* name;
  const char* key;  // clicked after the first frames; none: no click
  bool runSent;     // the download's Run reaches the device
  int endState;     // the run state once the waiting command has applied
};

class ClickDuringDownloadWithRun : public HeldDuringDownload,
                                   public ::testing::WithParamInterface<ClickDuringRunCase> {};

TEST_P(ClickDuringDownloadWithRun, AStopOrHaltWithdrawsTheRunAndAppliesAfter) {
  const ClickDuringRunCase& c = GetParam();
  auto sim = Simulator::StartTcp({"--type", "9AB2"});
  ASSERT_NE(sim, nullptr);
  ConnectTo(*sim);
  Menu("mnu_new");
  frm_Download* dialog = OpenDownload(true, true);
  ASSERT_NE(dialog, nullptr);
  const std::size_t commandsBefore = sim->Commands().size();
  const std::string skipLine = state->Texts.UiText[kRunWithdrawnText];
  ASSERT_FALSE(skipLine.empty());

  sim->SetFault(SimFault::Slow, kSlowReplyMs, kEveryReply);
  const long before = sim->RequestCount();
  bool acted = false;
  std::size_t waiting = 0;
  when([&] { return sim->RequestCount() >= before + kIntoTheFrames; },
       [&] {
         acted = true;
         if (c.key) Click(c.key);
         waiting = program->frame().PendingClicks();
         sim->SetFault(SimFault::None);
       });
  // Animate steps until a Stop ends it; the Stop is clicked once it has halted the controller.
  const bool animates = c.key != nullptr && std::string_view(c.key) == "step";
  bool stopped = false;
  if (animates) {
    when([&] { return sim->Commands().size() >= commandsBefore + 4; },
         [&] {
           stopped = true;
           Click("stop");
         });
  }
  dialog->cmdDownload()->click();
  ASSERT_TRUE(acted);
  EXPECT_EQ(waiting, c.key ? 1u : 0u) << "the click did not wait for the download";
  const std::string log = Log();
  EXPECT_NE(log.find("Verified ! -> OK"), std::string::npos) << log;
  EXPECT_EQ(log.find(skipLine) != std::string::npos, !c.runSent) << log;
  ASSERT_TRUE(
      test::WaitFor([&] { return program->frame().PendingClicks() == 0 && (!animates || stopped); }, 15000));
  ASSERT_TRUE(test::WaitFor([&] { return sim->RunState() == c.endState; }, 5000)) << sim->RunState();

  // The download's halt and stop, its Run when sent, then the command that waited.
  const std::vector<int> all = sim->Commands();
  const std::vector<int> sent(all.begin() + static_cast<std::ptrdiff_t>(commandsBefore), all.end());
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0], 100);
  EXPECT_EQ(sent[1], 252);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 255), c.runSent ? 1 : 0) << ::testing::PrintToString(sent);
  if (c.runSent) {
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[2], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ClickDuringDownloadWithRun,
                         ::testing::Values(ClickDuringRunCase{"Stop", "stop", false, 252},
                                           ClickDuringRunCase{"Halt", "pause", false, 100},
                                           ClickDuringRunCase{"Animate", "step", false, 252},
                                           ClickDuringRunCase{"ViewLog", "view_log", true, 255},
                                           ClickDuringRunCase{"NoClick", nullptr, true, 255}),
                         [](const auto& named) { return std::string(named.param.name); });

// ---- A download whose stop goes unanswered: the controller runs and neither its halt nor its
// stop gets a reply. Nothing is compiled or sent, the log says the download failed, and the
// status bar no longer says the controller runs.

TEST_F(HeldDuringDownload, AStopWithoutReplySaysTheDownloadFailed) {
  auto sim = Simulator::StartTcp({"--type", "9AB2"});
  ASSERT_NE(sim, nullptr);
  ConnectTo(*sim);
  Menu("mnu_new");
  Click("run");
  ASSERT_EQ(sim->RunState(), 255);
  ASSERT_EQ(program->frame().StatusPanel(3), "RUN");
  frm_Download* dialog = OpenDownload(false, true);
  ASSERT_NE(dialog, nullptr);
  const int logBefore = program->frame().LogForm()->LineCount();

  sim->SetFault(SimFault::NoReply, 2);
  const long before = sim->RequestCount();
  dialog->cmdDownload()->click();

  EXPECT_EQ(sim->RequestCount(), before + 2) << "something was sent after the stop failed";
  const QStringList lines = test::LogRows(*program->frame().LogForm()).mid(logBefore);
  const std::string said = lines.join("\n").toStdString();
  EXPECT_EQ(lines.filter("Com Timeout").size(), 2) << said;
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.back().trimmed(), "Download Failed") << said;
  EXPECT_EQ(lines.filter("Compiling").size(), 0) << said;
  EXPECT_NE(program->frame().StatusPanel(3), "RUN");
}

}  // namespace
}  // namespace qvr
