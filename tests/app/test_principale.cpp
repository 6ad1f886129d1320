#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QLocale>
#include <QMdiSubWindow>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/log_window.h"
#include "app/principale.h"
#include "app/startup.h"

namespace qvr {
namespace {

// A child window that records its refreshes; one of them fails on purpose.
class Probe : public QWidget, public LanguageAware {
 public:
  Probe(std::vector<int>& order, int id, bool fail) : order_(order), id_(id), fail_(fail) {}
  void SetRes() override {
    order_.push_back(id_);
    if (fail_) throw std::runtime_error("caption missing");
  }

 private:
  std::vector<int>& order_;
  int id_;
  bool fail_;
};

struct FrameFixture : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    StartUpState(*state, BuildSwitches{}, {});
    frame = std::make_unique<Principale>(*state);
    frame->LoadToolbarImages();
    frame->ApplyMenuCaptions();
  }
  QAction* Menu(const char* name) { return frame->findChild<QAction*>(name); }

  std::unique_ptr<AppState> state;
  std::unique_ptr<Principale> frame;
};

TEST_F(FrameFixture, FrameCaptionSizeAndPictures) {
  EXPECT_EQ(frame->windowTitle(), "QVR Rovozozodiru");
  EXPECT_EQ(frame->width(), 1067);  // 16000 twips
  EXPECT_EQ(frame->height(), 867);  // 13000 twips
  ASSERT_EQ(frame->ImageList1().size(), 47);
  EXPECT_EQ(frame->ImageList1().front().first, "run");
  EXPECT_EQ(frame->ImageList1().back().first, "flag_eng");
  EXPECT_FALSE(frame->Image("download").isNull());
  EXPECT_TRUE(frame->Image("no_such_key").isNull());
}

TEST_F(FrameFixture, SetLanguageRewritesMenusAndRefreshesWindowsInLoadOrder) {
  std::vector<int> order;
  frame->AddChild(new Probe(order, 1, false));
  frame->AddChild(new QWidget);  // a window without captions to refresh
  frame->AddChild(new Probe(order, 2, true));
  frame->AddChild(new Probe(order, 3, false));

  ASSERT_NE(Menu("mnu_project"), nullptr);
  EXPECT_EQ(Menu("mnu_project")->text(), "Project");
  SetLanguage(*state, *frame, LangItalian);
  EXPECT_EQ(Menu("mnu_project")->text(), "Progetto");
  EXPECT_EQ(Menu("mnu_exit")->text(), "Esci");
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  SetLanguage(*state, *frame, LangEnglish);
  EXPECT_EQ(Menu("mnu_project")->text(), "Project");
  EXPECT_EQ(Menu("mnu_log")->text(), "Log");
}

TEST_F(FrameFixture, LogLinesAndSelection) {
  LogWindow* log = frame->Log();
  EXPECT_EQ(frame->Log(), log);  // loaded once
  log->LogWrite("first");
  log->LogStart();
  const QString header = "-- " + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) + " --";
  ASSERT_EQ(log->lines()->count(), 2);
  EXPECT_EQ(log->lines()->item(0)->text(), "  first");
  EXPECT_EQ(log->lines()->item(1)->text(), header);
  EXPECT_EQ(log->lines()->currentRow(), 0);  // a header does not move the selection
  log->LogWrite("");
  EXPECT_EQ(log->lines()->item(2)->text(), "  ");
  EXPECT_EQ(log->lines()->currentRow(), 2);
}

}  // namespace
}  // namespace qvr
