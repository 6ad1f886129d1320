// The factory menu entry "Coll_7010" and the 7010 dialog inside the frame, against a simulated
// 7010 module at node 247 on TCP 127.0.0.1.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/application.h"
#include "app/principale.h"
#include "app/startup.h"
#include "config/module7010_dialog.h"
#include "link/link_connection.h"
#include "link/link_fixture.h"
#include "link/modbus_frame.h"
#include "support/factory_program.h"
#include "support/simulator.h"

namespace qvr::test {
namespace {

class Module7010FactoryMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    entry = f.MenuItem("mnu_coll_7010");
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    if (state.Link.Connection.Connected) DisconnectLink(program->link());
  }

  FactoryProgram f;
  AppState& state = f.state;
  std::unique_ptr<Application>& program = f.program;
  QAction* entry = nullptr;
};

TEST_F(Module7010FactoryMenu, EntryOpensTheDialogInsideTheFrameOnce) {
  EXPECT_EQ(entry->text(), "Coll_7010");
  EXPECT_TRUE(entry->isVisible());
  EXPECT_EQ(program->module7010Dialog(), nullptr);
  entry->trigger();
  ConfZLV7010* dialog = program->module7010Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Collaudo ZLV7010");
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(dialog->parentWidget()), nullptr);
  entry->trigger();
  EXPECT_EQ(program->module7010Dialog(), dialog);
}

// The frame's close button pressed while "Start" reads in a loop: the loop ends, nothing is
// read after, and the entry opens a new dialog.
TEST_F(Module7010FactoryMenu, ClosingTheFrameWindowMidLoopIsSafe) {
  auto sim = Simulator::StartTcp({"--nodes", "io7010"});
  ASSERT_TRUE(sim);
  ConnectionRecord& c = state.Link.Connection;
  sim->PointAt(c);
  c.NodeAddress = 10;
  c.TimeoutMs = 1000;
  program->link().SetTcpPreSendDelay({});
  ConnectLink(program->link());
  ASSERT_TRUE(c.Connected);
  sim->SelectNode(247);
  sim->SetInput(0, 0xFFFF);

  entry->trigger();
  QPointer<ConfZLV7010> dialog = program->module7010Dialog();
  ASSERT_TRUE(dialog);
  QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(dialog->parentWidget());
  ASSERT_TRUE(sub);
  dialog->device_ty()->setCurrentIndex(1);
  dialog->device_ty_Click();

  // Closed once a few reads have been shown, from inside the loop's wait.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (dialog && dialog->txt_Input(0)->text() == "-1" && sim->RequestCount() >= 3 && sub) {
      poll.stop();
      sub->close();
    }
  });
  poll.start();
  dialog->Command(4)->click();  // returns once the loop has ended
  poll.stop();

  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(sub);
  EXPECT_EQ(program->module7010Dialog(), nullptr);
  const long reads = sim->RequestCount();
  EXPECT_GE(reads, 3);
  // A read after the loop would raise the simulator's count; looked for at most 300 ms.
  static_cast<void>(QTest::qWaitFor([&] { return sim->RequestCount() != reads; }, 300));
  EXPECT_EQ(sim->RequestCount(), reads);
  EXPECT_TRUE(c.Connected);

  entry->trigger();
  ASSERT_NE(program->module7010Dialog(), nullptr);
  EXPECT_EQ(program->module7010Dialog()->txt_Input(0)->text(), "0");
}

// The dialog in a child frame on an RTU link in memory, its node typed as 247; waits take no
// time and run no events unless a test says so.
class Module7010Clicks : public LinkFixture {
 protected:
  void SetUp() override {
    serial = &ConnectRtu();
    dialog = new ConfZLV7010(*link);
    frame = area.addSubWindow(dialog);
    frame->show();
  }
  void TearDown() override {
    ui.onWait = nullptr;
    delete frame.data();
  }

  void Arrive(const char* reply) { serial->Arrive(RtuFrame(Hex(reply))); }
  // The request of written frame `n`, without its CRC.
  Bytes Sent(std::size_t n) const { return Bytes(serial->written[n].begin(), serial->written[n].end() - 2); }

  MemoryTransport* serial = nullptr;
  QMdiArea area;
  QPointer<QMdiSubWindow> frame;
  QPointer<ConfZLV7010> dialog;
};

TEST_F(Module7010Clicks, AClickDuringAnExchangeRunsAfterIt) {
  dialog->txt_Input_offset(0)->setText("-1");
  int waits = 0;
  ui.onWait = [&] {
    if (++waits != 1) return;
    ASSERT_TRUE(link->IsBusy());
    dialog->WriteK(0)->click();
    EXPECT_EQ(serial->written.size(), 1u);
    Arrive("F7 14 04");
    serial->QueueReply(RtuFrame(Hex("F7 14 04")));
  };
  dialog->WriteOffset(0)->click();
  ui.onWait = nullptr;
  for (int i = 0; i < 200 && serial->written.size() < 2; ++i) QTest::qWait(10);
  ASSERT_EQ(serial->written.size(), 2u);
  EXPECT_EQ(Sent(0), Hex("F7 14 04 00 00 00 01 FF"));
  EXPECT_EQ(Sent(1), Hex("F7 14 04 00 00 16 04 00 00 80 3F"));
  EXPECT_TRUE(ui.messages.empty());
}

// The frame's close button during a Read: the frame hides at once, the block in flight still
// fills the boxes, no further block is asked for (and no "Errore" said), what was clicked
// meanwhile is dropped, and the dialog goes once the Read has returned.
TEST_F(Module7010Clicks, ClosingDuringAReadHidesItAndEndsTheReadAfterTheBlockInFlight) {
  int waits = 0;
  ui.onWait = [&] {
    ++waits;
    // What the nested event loop of a real wait would do with a deleted window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(dialog);
    if (waits == 1) {
      dialog->WriteCJC(0)->click();
      frame->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_TRUE(dialog);
      EXPECT_TRUE(frame->isHidden());
      Arrive("F7 14 02 FF C8 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    }
  };
  dialog->Command(2)->click();
  ui.onWait = nullptr;
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_TRUE(dialog);  // until the deferred delete
  EXPECT_EQ(dialog->txt_Input_offset(1)->text(), "-56");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(frame);
  // A frame sent after the close would show here; looked for at most 50 ms.
  static_cast<void>(QTest::qWaitFor([&] { return serial->written.size() > 1; }, 50));
  EXPECT_EQ(serial->written.size(), 1u);
}

// "Start" that cannot read (a type box that is no code) ends at once, and leaves StopFlag
// raised as every loop does, so the toolbar can close the link.
TEST_F(Module7010Clicks, StartEndingOnAnEntryLeavesTheStopFlagRaised) {
  dialog->txt_Input_Type(2)->setText("x");
  dialog->Command(4)->click();
  EXPECT_FALSE(dialog->LoopRunning());
  EXPECT_TRUE(serial->written.empty());
  EXPECT_TRUE(state.StopFlag);
  DisconnectLink(*link);
  EXPECT_FALSE(state.Link.Connection.Connected);
}

}  // namespace
}  // namespace qvr::test
