// The factory menu's windows closed and chosen again while their exchange is in flight, through
// the program itself against the simulators: whatever the sequence, once the work has returned
// one window of the kind is left, shown, and no hidden one lives on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/startup.h"
#include "factory/factory_settings.h"
#include "factory/io_module_bench_window.h"
#include "factory/mac_window.h"
#include "instrument_sim.h"
#include "link/link_connection.h"
#include "support/factory_program.h"
#include "support/simulator.h"
#include "support/when_ready.h"

namespace qvr::test {
namespace {

// Replies come this late, so a close and a reopen land while the request is in flight.
constexpr int kLateReplyMs = 300;
constexpr int kAllReplies = 100000;
constexpr char kMacQuestion[] = "L'elenco è stato modificato. Salvare il file?";

// The factory edition as it runs, its settings folder a temporary one. Message boxes are
// answered as a user would here: the MAC list's save question with `macAnswer`, any other box
// with No where that is offered.
struct FactoryRig {
  FactoryRig() { QGuiApplication::setQuitOnLastWindowClosed(false); }

  void Start() {
    program = StartFactoryProgram(state, Folder());
    state.Link.SerialTimeoutSec = 1;
    QObject::connect(&answer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      boxes.push_back(box->text().toStdString());
      if (box->text() == QString::fromUtf8(kMacQuestion)) {
        box->done(macAnswer);
      } else {
        box->done((box->standardButtons() & QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel);
      }
    });
    answer.start(5);
  }

  ~FactoryRig() {
    answer.stop();
    if (program) {
      state.StopFlag = true;
      DisconnectLink(program->link());
    }
  }

  std::filesystem::path Folder() const { return dir.path().toStdString(); }

  // Every window of the kind in the frame, hidden ones included; the ones closed for good are
  // deleted first, as the main loop would.
  template <class Window>
  std::vector<Window*> Alive() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<Window*> found = program->frame().findChildren<Window*>();
    return {found.begin(), found.end()};
  }
  template <class Window>
  std::vector<Window*> Shown() const {
    std::vector<Window*> shown;
    for (Window* w : Alive<Window>()) {
      if (w->isVisible()) shown.push_back(w);
    }
    return shown;
  }

  // The close the frame's title bar gives.
  static void CloseFrame(QWidget& window) {
    auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
  }

  QTemporaryDir dir;
  AppState state;
  std::unique_ptr<Application> program;
  std::vector<std::string> boxes;
  QMessageBox::StandardButton macAnswer = QMessageBox::Cancel;
  QTimer answer;
};

// The I/O-module bench: a window chosen from the menu while the run of the one before ends,
// closed again before that, is closed at once; only the window whose run it is waits for it.
TEST(FactoryMenuReopen, BenchWindowsClosedDuringARunLeaveNoneHidden) {
  if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  FactoryRig rig;
  ASSERT_TRUE(rig.dir.isValid());
  std::vector<std::unique_ptr<InstrumentSim>> instruments;
  FactorySettings settings(rig.Folder());
  const std::pair<std::string_view, const char*> ports[] = {
      {kSwitchPortKey, "switch"}, {kMultimeterPortKey, "multimeter"}, {kSupplyPortKey, "supply"},
      {kCalibratorPortKey, "calibrator"}};
  for (const auto& [key, kind] : ports) {
    instruments.push_back(InstrumentSim::Start(kind));
    ASSERT_TRUE(instruments.back()) << kind;
    settings.Set(key, instruments.back()->Device());
  }
  const std::unique_ptr<Simulator> module = Simulator::StartRtu({"--node", "1", "--type", "9550"});
  ASSERT_TRUE(module);
  settings.Set(kModuleLinkPortKey, module->MasterDevice());
  rig.Start();

  QAction* menu = rig.program->frame().MenuItem("mnu_coll_3011");
  ASSERT_NE(menu, nullptr);
  menu->trigger();
  ASSERT_EQ(rig.Alive<coll3011>().size(), 1u);
  QPointer<coll3011> started = rig.program->benchWindow();
  // No row ticked: the run is the bench's own exchanges with the module.
  started->lst_device_Click(0);
  for (int row = 0; row < kBenchRows; ++row) started->chk_coll(row)->setChecked(false);
  module->SetFault(SimFault::Slow, kLateReplyMs, kAllReplies);

  // Closed and chosen again four times while the run's exchange is in flight, each step its own
  // event as the user's clicks are.
  constexpr int kSequences = 4;
  int closedInRun = 0;
  int reopenedInRun = 0;
  QPointer<coll3011> last;
  WhenReady when(5);
  when([&] { return rig.program->link().IsBusy() && module->RequestCount() >= 1; },
       [&] {
         QPointer<coll3011> current = started;
         for (int i = 0; i < kSequences && current; ++i) {
           if (rig.program->link().IsBusy()) ++closedInRun;
           FactoryRig::CloseFrame(*current);
           QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
           menu->trigger();
           if (rig.program->link().IsBusy()) ++reopenedInRun;
           const std::vector<coll3011*> shown = rig.Shown<coll3011>();
           EXPECT_EQ(shown.size(), 1u) << "sequence " << i;
           current = shown.empty() ? nullptr : shown.front();
         }
         last = current;
       });
  started->cmd_start_Click();
  when.Clear();
  EXPECT_EQ(closedInRun, kSequences);
  EXPECT_EQ(reopenedInRun, kSequences);

  // The run is over: the window that started it has gone, the last one chosen is the only one
  // left and follows the bench, which is free again.
  const std::vector<coll3011*> alive = rig.Alive<coll3011>();
  EXPECT_FALSE(started);
  ASSERT_TRUE(last);
  EXPECT_EQ(alive, std::vector<coll3011*>{last.data()});
  EXPECT_TRUE(last->isVisible());
  EXPECT_TRUE(last->cmd_start()->isEnabled());
  menu->trigger();
  EXPECT_EQ(rig.program->benchWindow(), last.data());
  // Closed at rest, it goes at once, and nothing of the kind is left.
  FactoryRig::CloseFrame(*last);
  EXPECT_TRUE(rig.Alive<coll3011>().empty());
}

// The MAC list: closed during a read, chosen again from the menu, and its save question
// answered Cancel when the read has returned. The user keeps that list: it is the one window,
// in front, holding every record read; the menu's fresh one went.
TEST(FactoryMenuReopen, MacListKeptByCancelIsTheOnlyList) {
  FactoryRig rig;
  ASSERT_TRUE(rig.dir.isValid());
  const std::unique_ptr<Simulator> sim = Simulator::StartTcp();
  ASSERT_TRUE(sim);
  rig.Start();
  ConnectionRecord& link = rig.state.Link.Connection;
  sim->PointAt(link);
  link.NodeAddress = 10;
  link.TimeoutMs = 1000;
  ConnectLink(rig.program->link());
  ASSERT_TRUE(link.Connected);
  sim->SetFault(SimFault::Slow, kLateReplyMs, kAllReplies);
  rig.boxes.clear();

  QAction* menu = rig.program->frame().MenuItem("mnu_mac");
  ASSERT_NE(menu, nullptr);
  menu->trigger();
  ASSERT_EQ(rig.Alive<frm_LettMAC>().size(), 1u);
  const QPointer<frm_LettMAC> list = rig.Shown<frm_LettMAC>().front();

  constexpr int kSequences = 3;
  for (int i = 0; i < kSequences; ++i) {
    SCOPED_TRACE("sequence " + std::to_string(i));
    // A new address each time: 0A-0B-1B-1C-2C-2D and on.
    for (int r = 0; r < 3; ++r) sim->SetInput(14 + r, static_cast<std::uint16_t>(0x0A0B + 0x1111 * r + 0x1000 * i));
    const long before = sim->RequestCount();
    bool reopened = false;
    WhenReady when(5);
    when([&] { return rig.program->link().IsBusy() && sim->RequestCount() >= before + 1; },
         [&] {
           FactoryRig::CloseFrame(*list);
           menu->trigger();
           reopened = rig.program->link().IsBusy();
           EXPECT_EQ(rig.Shown<frm_LettMAC>().size(), 1u);
         });
    list->Command1_Click();
    when.Clear();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(list) << "the list whose close was refused went";

    // Asked once, answered Cancel: the list stays with its records, alone and in front.
    EXPECT_EQ(rig.boxes, std::vector<std::string>{kMacQuestion});
    rig.boxes.clear();
    EXPECT_EQ(rig.Alive<frm_LettMAC>(), std::vector<frm_LettMAC*>{list.data()});
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->lstMAC()->count(), i + 1);
    EXPECT_TRUE(list->Command1()->isEnabled());
    menu->trigger();
    EXPECT_EQ(rig.Alive<frm_LettMAC>(), std::vector<frm_LettMAC*>{list.data()});
    QMdiSubWindow* active = rig.program->frame().mdiArea()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->widget(), list.data());
  }
  // Closed at rest with No, the list goes and none is left.
  rig.macAnswer = QMessageBox::No;
  FactoryRig::CloseFrame(*list);
  EXPECT_TRUE(rig.Alive<frm_LettMAC>().empty());
  EXPECT_EQ(rig.boxes, std::vector<std::string>{kMacQuestion});
}

}  // namespace
}  // namespace qvr::test
