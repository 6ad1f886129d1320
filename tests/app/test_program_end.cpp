// The end of the program through its frame (the window's close button, Project > Exit) with
// tool windows open: every question is asked first, each window's own and then the project's,
// while the work goes on, and a Cancel leaves it all as it was; then each window closes through
// its own close and its put-off close, and the program's event loop ends once their work has.
// And the Program view closed by the user, whose close follows the answer to the project's save
// question, and the download dialog closed by the user while it works.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "app/startup.h"
#include "display/designer_window.h"
#include "factory/factory_settings.h"
#include "factory/mac_list.h"
#include "factory/mac_window.h"
#include "factory/rqac_window.h"
#include "link/link_connection.h"
#include "link/modbus_link.h"
#include "project/program_editor.h"
#include "project/program_view.h"
#include "registers/register_window.h"
#include "scheduler/scheduler_window.h"
#include "support/factory_on_simulator.h"
#include "support/factory_program.h"
#include "support/modal_answers.h"
#include "support/simulator.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"
#include "transfer/eeprom_dialog.h"

namespace qvr::test {
namespace {

constexpr const char* kSaveChanges = "Do you want to save your changes?";
// Replies come this late, so the request the simulator has counted at the close is the one in
// flight or the one before it.
constexpr int kLateReplyMs = 150;
constexpr int kAllReplies = 100000;
// A failure bound only: a program still running then (its work goes on, or its end waits for
// something that never comes) is stopped, and the case fails. What it sent after the close, not
// how long it took, tells whether the work ended at the close.
constexpr int kEndsWithinMs = 60000;
// A failure bound only: a close that never comes is made then, and the case fails.
constexpr int kNoCloseBoundMs = 60000;

// The factory program on the simulator, with what these tests do through its frame.
struct EndRig : FactoryOnSimulator {
  using FactoryOnSimulator::FactoryOnSimulator;
  std::filesystem::path Folder() const { return dir.path().toStdString(); }
  Principale& Frame() { return program->frame(); }
  void Menu(const char* name) { Frame().MenuItem(name)->trigger(); }
  // A new project with one rung added: changed, so Exit asks about it.
  void ChangedProject() {
    Menu("mnu_new");
    Frame().Toolbar1_ButtonClick("rung_add_after");
  }
  // A changed project, connected in debug mode, and the download dialog opened with only the
  // program's frames to send (enough, and quicker); null when it did not open.
  QPointer<frm_Download> DownloadDialog() {
    ChangedProject();
    Frame().Toolbar1_ButtonClick("connect");
    EXPECT_TRUE(state.Link.Connection.DebugMode);
    Frame().Toolbar1_ButtonClick("download");
    QPointer<frm_Download> dialog = program->downloadDialog();
    if (dialog) dialog->chk_var()->setChecked(false);
    return dialog;
  }
  template <class Window>
  Window* Shown() {
    for (QMdiSubWindow* sub : Frame().mdiArea()->subWindowList()) {
      if (auto* w = dynamic_cast<Window*>(sub->widget()); w && !sub->isHidden()) return w;
    }
    return nullptr;
  }
};

// A MAC list with an unsaved read, then Project > Exit: the list asks its question. Cancel keeps
// the program and the list open; Yes saves the list and the program ends; No ends it.
struct MacExitCase {
  const char* name;
  QMessageBox::StandardButton answer;
  bool ends;
  bool saved;
};

void PrintTo(const MacExitCase& c, std::ostream* out) { *out << c.name; }

class ExitWithChangedMacList : public ::testing::TestWithParam<MacExitCase> {};

TEST_P(ExitWithChangedMacList, AsksTheListsQuestion) {
  const MacExitCase& c = GetParam();
  EndRig rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  ConnectLink(rig.program->link());
  for (int i = 0; i < 3; ++i) rig.sim->SetInput(14 + i, static_cast<std::uint16_t>(0x0A0B + 0x1111 * i));
  rig.Menu("mnu_mac");
  QPointer<frm_LettMAC> list = rig.Shown<frm_LettMAC>();
  ASSERT_TRUE(list);
  list->Command1_Click();
  ASSERT_EQ(list->List().Rows().size(), 1u);

  ModalAnswers answers;
  answers.byText[kMacCloseText] = c.answer;
  answers.filePath = rig.dir.filePath("macs.txt");
  rig.Menu("mnu_exit");
  ASSERT_TRUE(WaitFor([&] { return rig.Frame().isHidden() == c.ends; }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  std::vector<std::string> expected{kMacCloseText};
  if (c.answer == QMessageBox::Yes) expected.emplace_back("file dialog");
  EXPECT_EQ(answers.asked, expected);
  EXPECT_EQ(rig.Frame().isHidden(), c.ends);
  if (!c.ends) {
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->List().Rows().size(), 1u);
  }
  EXPECT_EQ(QFile::exists(answers.filePath), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitWithChangedMacList,
                         ::testing::Values(MacExitCase{"Cancel", QMessageBox::Cancel, false, false},
                                           MacExitCase{"Yes", QMessageBox::Yes, true, true},
                                           MacExitCase{"No", QMessageBox::No, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Project > Exit while the MAC list reads: the list's close waits for the read, and the frame
// hides meanwhile. The read added a MAC, so the list then asks; Cancel brings the program back.
TEST(ExitDuringMacRead, CancelToTheListsQuestionKeepsTheProgramOpen) {
  EndRig rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  ConnectLink(rig.program->link());
  for (int i = 0; i < 3; ++i) rig.sim->SetInput(14 + i, static_cast<std::uint16_t>(0x0A0B + 0x1111 * i));
  rig.Menu("mnu_mac");
  QPointer<frm_LettMAC> list = rig.Shown<frm_LettMAC>();
  ASSERT_TRUE(list);
  rig.sim->SetFault(SimFault::Slow, kLateReplyMs, kAllReplies);
  ModalAnswers answers;
  answers.byText[kMacCloseText] = QMessageBox::Cancel;
  bool hiddenAtExit = false;
  WhenReady when(5);
  when([&] { return rig.program->link().IsBusy(); },
       [&] {
         rig.Menu("mnu_exit");
         hiddenAtExit = rig.Frame().isHidden() && list && list->parentWidget()->isHidden();
       });
  list->Command1_Click();
  when.Clear();
  ASSERT_TRUE(WaitFor([&] { return !rig.Frame().isHidden(); }));
  EXPECT_TRUE(hiddenAtExit);
  EXPECT_EQ(answers.asked, std::vector<std::string>{kMacCloseText});
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->List().Rows().size(), 1u);
}

// Whether `log` holds a line that says `text`.
bool LogSays(const Log& log, const QString& text) {
  for (int i = 0; i < log.LineCount(); ++i) {
    if (log.Line(i).trimmed() == text) return true;
  }
  return false;
}

// Whether `window` is on screen in its child frame.
bool ShownInFrame(const QWidget* window) {
  const auto* sub = window ? qobject_cast<const QMdiSubWindow*>(window->parentWidget()) : nullptr;
  return sub && !sub->isHidden() && window->isVisible();
}

// Project > Exit asks every question before it stops or closes anything: a Clear of device
// memory running, the project changed, Cancel to the project's question. The Clear goes on to
// the end of its range, and the Memory, Log and register windows stay with what they show.
TEST(ExitCancelled, TheClearRunningGoesOnAndEveryWindowStays) {
  EndRig rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  rig.ChangedProject();
  ASSERT_TRUE(rig.state.Editor.ProjectModified);
  ConnectLink(rig.program->link());
  rig.Menu("mnu_eeprom");
  QPointer<frm_eeprom> memory = rig.Shown<frm_eeprom>();
  ASSERT_TRUE(memory);
  // Addresses 0..1023: the Clear keeps 0..511 and writes 0xFF over 512..1023, blocks 16..31.
  memory->Text1()->setText("0");
  memory->Text2()->setText("1023");
  rig.sim->WriteMemory(512, std::vector<std::uint8_t>(512, 0x00));
  const std::vector<std::uint8_t> kept = rig.sim->ReadMemory(0, 512);
  QPointer<Log> log = rig.Frame().LogForm();
  QPointer<Registri> registers = rig.Shown<Registri>();
  ASSERT_TRUE(registers);
  rig.sim->SetFault(SimFault::Slow, kLateReplyMs, kAllReplies);
  const long before = rig.sim->RequestCount();

  ModalAnswers answers;
  answers.byText[kSaveChanges] = QMessageBox::Cancel;
  bool exitReturned = false;
  bool allShownAfterExit = false;
  WhenReady when(5);
  when([&] { return rig.program->link().IsBusy() && rig.sim->RequestCount() >= before + 3; },
       [&] {
         rig.Menu("mnu_exit");
         exitReturned = true;
         allShownAfterExit = rig.Frame().isVisible() && ShownInFrame(memory) && ShownInFrame(log) &&
                             ShownInFrame(registers);
       });
  memory->Command2_Click();
  when.Clear();

  ASSERT_TRUE(exitReturned) << "the Clear ended before the exit came";
  EXPECT_EQ(answers.asked, std::vector<std::string>{kSaveChanges});
  EXPECT_TRUE(allShownAfterExit);
  EXPECT_EQ(rig.sim->ReadMemory(512, 512), std::vector<std::uint8_t>(512, 0xFF));
  EXPECT_EQ(rig.sim->ReadMemory(0, 512), kept) << "the Clear keeps addresses 0..511";
  EXPECT_TRUE(rig.Frame().isVisible());
  EXPECT_TRUE(ShownInFrame(memory));
  EXPECT_TRUE(ShownInFrame(registers));
  ASSERT_TRUE(ShownInFrame(log));
  EXPECT_TRUE(LogSays(*log, "Downloading ..."));
  EXPECT_EQ(log->Line(log->LineCount() - 1).trimmed(), "Download Successful");
  EXPECT_TRUE(rig.state.Editor.ProjectModified);
}

// A changed MAC list answered No, then Cancel to the project's question: the list stays with its
// row and the program stays open. Exit again asks both again, and the list's No is not asked a
// second time as the list then closes.
TEST(ExitCancelled, AChangedMacListAnsweredNoStaysAndIsAskedAgain) {
  EndRig rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  rig.ChangedProject();
  ASSERT_TRUE(rig.state.Editor.ProjectModified);
  ConnectLink(rig.program->link());
  for (int i = 0; i < 3; ++i) rig.sim->SetInput(14 + i, static_cast<std::uint16_t>(0x0A0B + 0x1111 * i));
  rig.Menu("mnu_mac");
  QPointer<frm_LettMAC> list = rig.Shown<frm_LettMAC>();
  ASSERT_TRUE(list);
  list->Command1_Click();
  ASSERT_EQ(list->lstMAC()->count(), 1);

  ModalAnswers answers;
  answers.byText[kMacCloseText] = QMessageBox::No;
  answers.byText[kSaveChanges] = QMessageBox::Cancel;
  rig.Menu("mnu_exit");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(answers.asked, (std::vector<std::string>{kMacCloseText, kSaveChanges}));
  EXPECT_TRUE(rig.Frame().isVisible());
  ASSERT_TRUE(ShownInFrame(list));
  EXPECT_EQ(list->lstMAC()->count(), 1);
  EXPECT_TRUE(list->List().Modified());

  answers.byText[kSaveChanges] = QMessageBox::No;
  rig.Menu("mnu_exit");
  ASSERT_TRUE(WaitFor([&] { return rig.Frame().isHidden(); }));
  EXPECT_EQ(answers.asked, (std::vector<std::string>{kMacCloseText, kSaveChanges, kMacCloseText, kSaveChanges}));
}

// Project > Exit while a download writes the program: the download dialog says it cannot close
// now, and nothing else is asked or closed; the download runs to its end.
TEST(ExitDuringDownload, TheDialogSaysSoAndNothingCloses) {
  EndRig rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  QPointer<frm_Download> dialog = rig.DownloadDialog();
  ASSERT_TRUE(dialog);
  QPointer<Log> log = rig.Frame().LogForm();
  QPointer<Registri> registers = rig.Shown<Registri>();
  ASSERT_TRUE(registers);
  // Late replies up to the exit's moment; the rest come at once.
  rig.sim->SetFault(SimFault::Slow, kLateReplyMs, 4);
  const long before = rig.sim->RequestCount();

  ModalAnswers answers;
  answers.byText[kSaveChanges] = QMessageBox::No;
  bool runningAtExit = false;
  bool allShownAfterExit = false;
  WhenReady when(5);
  // Past the halt and the stop, while the program's frames go out.
  when([&] { return dialog && dialog->Running() && rig.sim->RequestCount() >= before + 3; },
       [&] {
         runningAtExit = true;
         rig.Menu("mnu_exit");
         allShownAfterExit = rig.Frame().isVisible() && ShownInFrame(dialog) && ShownInFrame(log) &&
                             ShownInFrame(registers);
       });
  dialog->cmdDownload()->click();
  when.Clear();

  ASSERT_TRUE(runningAtExit) << "the download ended before the exit came";
  EXPECT_EQ(answers.asked, std::vector<std::string>{"Download in progress: close after it has ended"});
  EXPECT_TRUE(allShownAfterExit);
  ASSERT_TRUE(log);
  EXPECT_TRUE(LogSays(*log, "Download Successful"));
  EXPECT_FALSE(LogSays(*log, "Download Failed"));
  EXPECT_TRUE(rig.Frame().isVisible());
  EXPECT_TRUE(ShownInFrame(log));
  EXPECT_TRUE(ShownInFrame(registers));
}

// The download dialog's own close button while the download writes the program: the close does
// not come and the dialog says why, as Exit does, in the user's language; the download runs to
// its end, and the dialog closes then.
TEST(CloseDuringDownload, TheDialogSaysWhyAndClosesAtTheEnd) {
  EndRig rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  SetLanguage(rig.state, rig.Frame(), LangItalian);
  QPointer<frm_Download> dialog = rig.DownloadDialog();
  ASSERT_TRUE(dialog);
  QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(dialog->parentWidget());
  ASSERT_TRUE(frame);
  rig.sim->SetFault(SimFault::Slow, kLateReplyMs, 4);
  const long before = rig.sim->RequestCount();

  ModalAnswers answers;
  bool runningAtClose = false;
  bool shownAfterClose = false;
  WhenReady when(5);
  when([&] { return dialog && dialog->Running() && rig.sim->RequestCount() >= before + 3; },
       [&] {
         runningAtClose = true;
         frame->close();
         shownAfterClose = ShownInFrame(dialog);
       });
  dialog->cmdDownload()->click();
  when.Clear();

  ASSERT_TRUE(runningAtClose) << "the download ended before the close came";
  EXPECT_EQ(answers.asked, std::vector<std::string>{"Download in corso: chiudere dopo la fine"});
  EXPECT_TRUE(shownAfterClose);
  EXPECT_TRUE(LogSays(*rig.Frame().LogForm(), "Download Successful"));
  EXPECT_TRUE(WaitFor([&] { return !ShownInFrame(dialog); }));
  EXPECT_TRUE(rig.Frame().isVisible());
}

// Project > Exit with a window open that stores its work into the project as it closes: it has
// stored it before the project's question, so the question is asked; Cancel keeps every window.
// A task panel with a refused field says so, and nothing else is asked or closed.
struct StoringWindowCase {
  const char* name;
  // Opens the window through its menu, leaves its work in it, and returns it.
  std::function<QWidget*(FactoryProgram&)> open;
  std::vector<std::string> asked;
};

void PrintTo(const StoringWindowCase& c, std::ostream* out) { *out << c.name; }

// The scheduler with an e-mail task whose trigger bit is typed but not stored yet.
QWidget* SchedulerWithTriggerBit(FactoryProgram& f, const char* bit) {
  f.state.Device.DeviceTypes[f.state.Link.Connection.DeviceIndex()].MaxTasks = 16;
  f.MenuItem("mnu_scheduler")->trigger();
  frm_scheduler* w = f.program->scheduler();
  if (!w) return nullptr;
  w->opt_Type(TaskButton::Email)->click();
  w->cmd_Ogg(0)->click();
  w->txt_TrigBit()->setText(bit);
  return w;
}

class ExitWithStoringWindow : public ::testing::TestWithParam<StoringWindowCase> {};

TEST_P(ExitWithStoringWindow, StoresBeforeTheProjectsQuestionAndCancelKeepsIt) {
  const StoringWindowCase& c = GetParam();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  FactoryProgram f;
  QPointer<QWidget> window = c.open(f);
  ASSERT_TRUE(ShownInFrame(window));
  QPointer<Log> log = f.program->frame().LogForm();
  ASSERT_TRUE(ShownInFrame(log));
  ModalAnswers answers;
  answers.byText[kSaveChanges] = QMessageBox::Cancel;
  f.MenuItem("mnu_exit")->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(answers.asked, c.asked);
  EXPECT_TRUE(f.program->frame().isVisible());
  EXPECT_TRUE(ShownInFrame(window));
  EXPECT_TRUE(ShownInFrame(log));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ExitWithStoringWindow,
    ::testing::Values(
        StoringWindowCase{"TaskPanel",
                          [](FactoryProgram& f) {
                            QWidget* w = SchedulerWithTriggerBit(f, "9");
                            f.state.Editor.ProjectModified = false;
                            return w;
                          },
                          {kSaveChanges}},
        StoringWindowCase{"TaskPanelRefused",
                          [](FactoryProgram& f) {
                            QWidget* w = SchedulerWithTriggerBit(f, "16");
                            f.state.Editor.ProjectModified = true;
                            return w;
                          },
                          {"Trigger bit: 16"}},
        StoringWindowCase{"PageDesigner",
                          [](FactoryProgram& f) -> QWidget* {
                            f.MenuItem("mnu_display")->trigger();
                            f.state.Editor.ProjectModified = false;
                            return f.program->designer();
                          },
                          {kSaveChanges}}),
    [](const auto& p) { return std::string(p.param.name); });

// Work with the device running when the frame is closed: nothing goes out after the request in
// flight, and the program's event loop ends within the link's time-out and the shutdown.
struct RunningCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> settings;
  // Opens the window (or readies the toolbar) and returns the work, which returns when it ends.
  std::function<std::function<void()>(EndRig&)> open;
  long closeAt;  // the close comes once this many came and one is in flight
  bool byMenu;   // Project > Exit, else the window's close button
};

void PrintTo(const RunningCase& c, std::ostream* out) { *out << c.name; }

const std::vector<RunningCase>& RunningCases() {
  static const std::vector<RunningCase> cases = {
      {"MemoryClear", {},
       [](EndRig& r) -> std::function<void()> {
         ConnectLink(r.program->link());
         r.Menu("mnu_eeprom");
         QPointer<frm_eeprom> w = r.Shown<frm_eeprom>();
         if (!w) return {};
         return [w] {
           if (w) w->Command2_Click();
         };
       },
       5, false},
      {"NetworkDeviceRs485",
       [](const std::filesystem::path& folder) {
         FactorySettings settings(folder);
         settings.Set(kRqacBenchAddressKey, "127.0.0.1");
         settings.Set(kRqacDeviceAddressKey, "127.0.0.1");
       },
       [](EndRig& r) -> std::function<void()> {
         ConnectLink(r.program->link());
         r.Menu("mnu_coll_RQAC");
         QPointer<frm_coll_RQAC> w = r.Shown<frm_coll_RQAC>();
         if (!w) return {};
         return [w] {
           if (w) w->cmd_test_Click();
         };
       },
       4, true},
      // The toolbar's run with live registers: a loop of the frame's own.
      {"RunWithLiveRegisters", {},
       [](EndRig& r) -> std::function<void()> {
         r.Frame().Toolbar1_ButtonClick("connect");
         r.state.Editor.RuntimeRegisterUpdate = true;
         return [&r] { r.Frame().Toolbar1_ButtonClick("run"); };
       },
       3, true},
  };
  return cases;
}

class ExitWhileWorking : public ::testing::TestWithParam<RunningCase> {};

TEST_P(ExitWhileWorking, NothingGoesOutAfterTheRequestInFlightAndTheProgramEnds) {
  const RunningCase& c = GetParam();
  EndRig rig(c.settings);
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  const std::function<void()> work = c.open(rig);
  ASSERT_TRUE(work);
  rig.sim->SetFault(SimFault::Slow, kLateReplyMs, kAllReplies);
  const long before = rig.sim->RequestCount();

  long atClose = -1;
  QTimer endBound;  // the program has not ended in time: the case fails, the work is stopped
  endBound.setSingleShot(true);
  QObject::connect(&endBound, &QTimer::timeout, [&] {
    ADD_FAILURE() << "the program did not end within " << kEndsWithinMs << " ms of the close";
    for (QMdiSubWindow* sub : rig.Frame().mdiArea()->subWindowList()) sub->close();
    rig.state.StopFlag = true;
    QCoreApplication::exit(1);
  });
  const auto closeFrame = [&] {
    atClose = rig.sim->RequestCount();
    endBound.start(kEndsWithinMs);
    if (c.byMenu) {
      rig.Menu("mnu_exit");
    } else {
      rig.Frame().close();
    }
  };
  WhenReady when(5);
  when([&] { return rig.program->link().IsBusy() && rig.sim->RequestCount() >= before + c.closeAt; }, closeFrame);
  QTimer closeDeadline;
  closeDeadline.setSingleShot(true);
  QObject::connect(&closeDeadline, &QTimer::timeout, [&] {
    if (atClose >= 0) return;
    ADD_FAILURE() << "the close never came";
    closeFrame();
  });
  closeDeadline.start(kNoCloseBoundMs);

  // The program's own event loop, with the work started from it as a click would.
  QGuiApplication::setQuitOnLastWindowClosed(true);
  QTimer::singleShot(0, work);
  const int result = QApplication::exec();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  endBound.stop();
  closeDeadline.stop();
  when.Clear();

  EXPECT_EQ(result, 0);  // 1 when the failure bound had to end it
  EXPECT_TRUE(rig.Frame().isHidden());
  // The request in flight may reach the simulator's count after the close; nothing else.
  const long after = rig.sim->RequestCount();
  EXPECT_LE(after, atClose + 1) << "requests since the close: " << after - atClose;
}

INSTANTIATE_TEST_SUITE_P(Work, ExitWhileWorking, ::testing::ValuesIn(RunningCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// The Program view closed by the user, "Close Project?" answered OK: the view goes only when the
// project's save question lets the project close. Cancel, or Yes with the save dialog cancelled,
// keeps the view and the project open.
struct ViewCloseCase {
  const char* name;
  QMessageBox::StandardButton saveAnswer;
  bool closes;
};

void PrintTo(const ViewCloseCase& c, std::ostream* out) { *out << c.name; }

class ProgramViewClose : public ::testing::TestWithParam<ViewCloseCase> {};

TEST_P(ProgramViewClose, FollowsTheSaveQuestion) {
  const ViewCloseCase& c = GetParam();
  QGuiApplication::setQuitOnLastWindowClosed(false);
  AppState state;
  SetStartValues(state, BuildSwitches{});
  Application program(state, Application::SettingsFolder{});
  program.frame().show();
  program.frame().MenuItem("mnu_new")->trigger();
  program.frame().Toolbar1_ButtonClick("rung_add_after");
  ASSERT_EQ(state.Project.Programs[0].RungCount, 2);
  ASSERT_TRUE(state.Editor.ProjectModified);
  QPointer<Program> view = program.programEditor().View();
  ASSERT_TRUE(view);
  QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
  ASSERT_TRUE(frame);

  ModalAnswers answers;
  answers.byText[kCloseProjectQuestion] = QMessageBox::Ok;
  answers.byText[kSaveChanges] = c.saveAnswer;
  frame->close();

  std::vector<std::string> expected{kCloseProjectQuestion, kSaveChanges};
  if (c.saveAnswer == QMessageBox::Yes) expected.emplace_back("file dialog");
  EXPECT_EQ(answers.asked, expected);
  EXPECT_EQ(!frame || frame->isHidden(), c.closes);
  if (!c.closes) {
    EXPECT_TRUE(view->isVisible());
  }
  EXPECT_EQ(state.Project.Programs[0].RungCount, c.closes ? 0 : 2);
  EXPECT_EQ(state.Editor.ProjectModified, !c.closes);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProgramViewClose,
                         ::testing::Values(ViewCloseCase{"Cancel", QMessageBox::Cancel, false},
                                           ViewCloseCase{"YesThenNoFile", QMessageBox::Yes, false},
                                           ViewCloseCase{"No", QMessageBox::No, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Project > Exit with the Program view open and the project changed: the project's own question
// only, not the view's "Close Project?" as well.
TEST(ExitWithProgramView, AsksTheProjectsQuestionOnly) {
  QGuiApplication::setQuitOnLastWindowClosed(false);
  AppState state;
  SetStartValues(state, BuildSwitches{});
  Application program(state, Application::SettingsFolder{});
  program.frame().show();
  program.frame().MenuItem("mnu_new")->trigger();
  program.frame().Toolbar1_ButtonClick("rung_add_after");
  ASSERT_TRUE(state.Editor.ProjectModified);
  ModalAnswers answers;
  answers.byText[kSaveChanges] = QMessageBox::No;
  program.frame().MenuItem("mnu_exit")->trigger();
  EXPECT_EQ(answers.asked, std::vector<std::string>{kSaveChanges});
  EXPECT_TRUE(program.frame().isHidden());
}

}  // namespace
}  // namespace qvr::test
