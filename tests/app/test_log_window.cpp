#include <gtest/gtest.h>

#include <QDate>
#include <QAbstractItemView>
#include <QLocale>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "app/log_window.h"
#include "app/principale.h"
#include "app/qt_ui.h"
#include "app/shown_frame_fixture.h"
#include "app/twips.h"

namespace qvr {
namespace {

QString Header() {
  return "-- " + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat) + " --";
}

struct LogFixture : ShownFrameFixture {
  void SetUp() override {
    ShownFrameFixture::SetUp();
    log = frame->LogForm();
    sub = qobject_cast<QMdiSubWindow*>(log->parentWidget());
  }
  bool InView(int row) const {
    const QRect rect = log->Testo()->visualRect(log->Testo()->model()->index(row, 0));
    return rect.isValid() && log->Testo()->viewport()->rect().contains(rect);
  }

  Log* log = nullptr;
  QMdiSubWindow* sub = nullptr;
};

TEST_F(LogFixture, LineFormsAndSelection) {
  EXPECT_EQ(frame->LogForm(), log);  // loaded once
  EXPECT_EQ(log->windowTitle(), "Log");
  EXPECT_EQ(log->SelectedRow(), -1);
  log->LogWrite("first");
  log->LogStart();
  log->LogStart();  // the same day: two identical headers
  ASSERT_EQ(log->LineCount(), 3);
  EXPECT_EQ(log->Line(0), "  first");
  EXPECT_EQ(log->Line(1), Header());
  EXPECT_EQ(log->Line(2), Header());
  EXPECT_EQ(log->SelectedRow(), 0);  // a header does not move the selection
  log->LogWrite("");
  EXPECT_EQ(log->Line(3), "  ");
  EXPECT_EQ(log->SelectedRow(), 3);

  // The user may pick another line; the next entry takes the selection back.
  QCoreApplication::processEvents();
  log->Testo()->setCurrentIndex(log->Testo()->model()->index(1, 0));
  EXPECT_EQ(log->SelectedRow(), 1);
  log->LogStart();
  EXPECT_EQ(log->SelectedRow(), 1);
  log->LogWrite("next");
  EXPECT_EQ(log->SelectedRow(), 5);
  QCoreApplication::processEvents();
  EXPECT_EQ(log->Testo()->currentIndex().row(), 5);
}

TEST_F(LogFixture, NewestEntryInViewAndHeadersDoNotScroll) {
  for (int i = 0; i < 300; ++i) log->LogWrite(QString("line %1").arg(i));
  QCoreApplication::processEvents();
  EXPECT_TRUE(InView(299));
  EXPECT_FALSE(InView(0));
  for (int i = 0; i < 100; ++i) log->LogStart();
  QCoreApplication::processEvents();
  EXPECT_TRUE(InView(299));
  EXPECT_FALSE(InView(399));
  EXPECT_EQ(log->SelectedRow(), 299);
}

TEST_F(LogFixture, ThroughTheUi) {
  QtUi ui(*frame);
  ui.LogStart();
  ui.LogWrite("Com Timeout");
  ASSERT_EQ(log->LineCount(), 2);
  EXPECT_EQ(log->Line(0), Header());
  EXPECT_EQ(log->Line(1), "  Com Timeout");
  EXPECT_EQ(log->SelectedRow(), 1);
}

TEST_F(LogFixture, WidthIsFixedHeightFollowsTheUser) {
  EXPECT_EQ(sub->width(), Twips(3490));
  EXPECT_EQ(sub->height(), Twips(3000));
  EXPECT_EQ(sub->pos(), QPoint(0, 0));
  sub->resize(Twips(6000), Twips(4500));
  EXPECT_EQ(sub->width(), Twips(3490));
  EXPECT_EQ(sub->height(), Twips(4500));
  sub->resize(Twips(1000), Twips(2000));
  EXPECT_EQ(sub->width(), Twips(3490));
  QCoreApplication::processEvents();
  // The list fills the window below its caption.
  EXPECT_LE(log->Testo()->width(), sub->width());
  EXPECT_GT(log->Testo()->height(), sub->height() / 2);
}

// The window keeps its narrow width, so a long line is read by scrolling across or from its
// row's tooltip; short lines alone need no scrolling and their rows fill the width.
TEST_F(LogFixture, LongLineCanBeReadWhole) {
  QAbstractItemView* list = log->Testo();
  log->LogWrite("short");
  QCoreApplication::processEvents();
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  EXPECT_GE(list->visualRect(list->model()->index(0, 0)).width(), list->viewport()->width());

  const QString text =
      "Controllo errori : Il programma definito non entra nella memoria del dispositivo selezionato";
  log->LogWrite(text);
  log->LogStart();
  QCoreApplication::processEvents();
  const QModelIndex row = list->model()->index(1, 0);
  EXPECT_EQ(row.data(Qt::ToolTipRole).toString(), "  " + text);
  EXPECT_EQ(list->model()->index(2, 0).data(Qt::ToolTipRole).toString(), Header());
  EXPECT_GE(list->visualRect(row).width(), list->fontMetrics().horizontalAdvance("  " + text));
  QScrollBar* across = list->horizontalScrollBar();
  EXPECT_GT(across->maximum(), 0);
  EXPECT_EQ(sub->width(), Twips(Log::kWidthTwips));

  // Scrolled to its end, the end of the line is in view.
  across->setValue(across->maximum());
  QCoreApplication::processEvents();
  EXPECT_LE(list->visualRect(row).right(), list->viewport()->width() + 8);
  EXPECT_GE(list->visualRect(row).right(), list->viewport()->width() - 1);
}

TEST_F(LogFixture, ClosedLogKeepsItsLinesAndComesBackWithTheNext) {
  log->LogWrite("kept");
  sub->close();
  EXPECT_FALSE(sub->isVisible());
  QtUi ui(*frame);
  ui.LogWrite("after close");
  EXPECT_TRUE(sub->isVisible());
  ASSERT_EQ(log->LineCount(), 2);
  EXPECT_EQ(log->Line(0), "  kept");
  EXPECT_EQ(log->Line(1), "  after close");
}

// Every line is kept and the newest is shown; how fast that stays is bench_app's BM_LogWrite.
TEST_F(LogFixture, HundredThousandLinesAreKeptAndTheNewestShown) {
  for (int i = 0; i < 100'000; ++i) {
    if (i % 1000 == 0) log->LogStart();
    log->LogWrite(QString("line %1").arg(i));
  }
  QCoreApplication::processEvents();
  ASSERT_EQ(log->LineCount(), 100'100);
  EXPECT_EQ(log->Line(100'099), "  line 99999");
  EXPECT_EQ(log->SelectedRow(), 100'099);
  EXPECT_TRUE(InView(100'099));
  // Lines that arrive one by one, with the events running between them.
  for (int i = 0; i < 200; ++i) {
    log->LogWrite("paced");
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(log->SelectedRow(), 100'299);
  EXPECT_TRUE(InView(100'299));
  log->LogClear();
  EXPECT_EQ(log->LineCount(), 0);
}

}  // namespace
}  // namespace qvr
