// The factory menu entry "Coll_7010" and the 7010 dialog inside the frame, against a simulated
// 7010 module at node 247 on TCP 127.0.0.1.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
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
#include "support/simulator.h"

namespace qvr::test {
namespace {

class Module7010FactoryMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSwitches factory;
    factory.EditionFactory = true;
    SetStartValues(state, factory);
    program = std::make_unique<Application>(state, Application::SettingsFolder{});
    program->frame().show();
    entry = program->frame().MenuItem("mnu_coll_7010");
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    if (program && state.Link.Connection.Connected) DisconnectLink(program->link());
  }

  AppState state;
  std::unique_ptr<Application> program;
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
  QTest::qWait(300);
  EXPECT_EQ(sim->RequestCount(), reads);
  EXPECT_TRUE(c.Connected);

  entry->trigger();
  ASSERT_NE(program->module7010Dialog(), nullptr);
  EXPECT_EQ(program->module7010Dialog()->txt_Input(0)->text(), "0");
}

}  // namespace
}  // namespace qvr::test
