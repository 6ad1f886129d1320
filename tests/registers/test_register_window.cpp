/*
 * Drives a Registri window through its own calls and through mouse clicks, then checks the table
 * model, the shared registers, the simulator's last request and the status panels. Open fills
 * hooks that record into fixture members and builds the window on the fixture's state and link, so
 * a test sets registers, acts and reads the recorders. Tests that talk to a device start the
 * simulator before Open. A dismissal count is zeroed just before the action under test, because
 * opening and scrolling may repaint and so add to it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <memory>
#include <vector>

#include "app/input_box.h"
#include "app/language.h"
#include "model/value_format.h"
#include "registers/register_window.h"
#include "window_fixture.h"

// The register window `Registri`, offscreen: captions, rows of the device type, the block in
// sight read from the device simulator over TCP, clicks handed to the block editor and to the
// register edit dialog.
namespace qvr::test {
namespace {

class RegistriWindow : public WindowFixture {
 protected:
  // Destroys the window while the hooks' targets in the fixture and the state and link it was
  // built on still exist.
  void TearDown() override { window.reset(); }

  // The hooks must be filled before the window is built, since the constructor receives them.
  // Events are processed once after show so that the table has its real size before rows in sight,
  // scroll range or click points are read.
  Registri& Open() {
    hooks.dismissInputBox = [this] { ++dismissals; };
    hooks.blockDialogOpen = [this] { return blockDialogOpen; };
    hooks.pickRegister = [this](int reg, int format) { picks.emplace_back(reg, format); };
    hooks.editRegister = [this](int reg, std::function<void()> closed) {
      edits.push_back(reg);
      // Keeps the callback instead of running it. The true below reports an opened dialog, the
      // same answer that the real hook passes on from EditRegister.
      editClosed = std::move(closed);
      return true;
    };
    window = std::make_unique<Registri>(state, *link, hooks);
    window->resize(600, 1200);  // taller than 27 rows: the table stops growing
    window->show();
    QCoreApplication::processEvents();
    return *window;
  }

  QString Cell(int row, int column, int role = Qt::DisplayRole) const {
    return window->Model()->data(window->Model()->index(row, column), role).toString();
  }
  QColor Colour(int row, int column, int role) const {
    return window->Model()->data(window->Model()->index(row, column), role).value<QColor>();
  }
  QString Heading(int column) const {
    return window->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  // visualRect gives viewport coordinates, so the point belongs to clicks sent to viewport(), and
  // the row must be scrolled into sight for a click to reach it.
  QPoint RowPoint(int reg) const {
    return window->Table()->visualRect(window->Model()->index(reg, 1)).center();
  }
  int ScrollMaximum() const { return window->Table()->verticalScrollBar()->maximum(); }

  RegisterWindowHooks hooks;
  int dismissals = 0;
  bool blockDialogOpen = false;
  std::vector<std::pair<int, int>> picks;
  std::vector<int> edits;
  std::function<void()> editClosed;
  std::unique_ptr<Registri> window;
};

TEST_F(RegistriWindow, CaptionAndHeadingsFollowTheLanguage) {
  Open();
  EXPECT_EQ(window->windowTitle(), "Registers Table");
  EXPECT_EQ(Heading(0), "Register");
  EXPECT_EQ(Heading(1), "Name");
  EXPECT_EQ(Heading(2), "Value");
  EXPECT_EQ(Heading(3), "Type");
  LoadLanguage(state, LangItalian);
  window->SetRes();
  EXPECT_EQ(window->windowTitle(), "Tabella Registri");
  EXPECT_EQ(Heading(0), "Registro");
  EXPECT_EQ(Heading(1), "Nome");
  EXPECT_EQ(Heading(2), "Valore");
  EXPECT_EQ(Heading(3), "Tipo");
}

TEST_F(RegistriWindow, OneRowPerRegisterOfTheDeviceTypeAndAtMost27InSight) {
  Open();
  EXPECT_EQ(window->Model()->rowCount(), 1024);
  EXPECT_EQ(window->RowsInSight(), 27);
  // The scroll bar counts rows, not pixels: 1024 - 27 = 997 is the highest register that can stand
  // in the top row.
  EXPECT_EQ(ScrollMaximum(), 1024 - 27);

  SelectDeviceType(5);  // "93B2": 1280 registers
  window->Redraw();
  QCoreApplication::processEvents();  // the view lays its rows out again
  EXPECT_EQ(window->Model()->rowCount(), 1280);
  EXPECT_EQ(ScrollMaximum(), 1280 - 27);
}

TEST_F(RegistriWindow, RowsShowNameLabelValueAndTypeInTheirColours) {
  Open();
  Reg(26).Label = "Level";
  // As a signed 16-bit number 65535 reads 65535 - 65536 = -1, while the stored value stays
  // unsigned.
  Reg(26).Value = 65535;
  Reg(26).Changed = true;
  Reg(27).Value = 12;
  // With false the rows are repainted from the stored registers and no device is asked, so no
  // simulator is started here.
  window->AggiornaRegistri_new(false);

  EXPECT_EQ(Cell(6, 0), "%R6");
  EXPECT_EQ(Cell(6, 1), "Address");
  EXPECT_EQ(Cell(6, 3), "uInt");
  EXPECT_EQ(Colour(6, 0, Qt::ForegroundRole), QColor(255, 0, 0));  // a setting register
  EXPECT_EQ(Colour(6, 1, Qt::ForegroundRole), QColor(255, 0, 0));

  EXPECT_EQ(Cell(26, 0), "%R26");
  EXPECT_EQ(Cell(26, 1), "Level");
  EXPECT_EQ(Cell(26, 2), "-1");  // user registers are "Int"
  EXPECT_EQ(Cell(26, 3), "Int");
  EXPECT_EQ(Colour(26, 0, Qt::ForegroundRole), QColor(0, 0, 0));
  // Changed picks the colour of the value: red for register 26, where it is set, green for 27,
  // where it is not.
  EXPECT_EQ(Colour(26, 2, Qt::ForegroundRole), QColor(192, 0, 0));
  EXPECT_EQ(Colour(27, 2, Qt::ForegroundRole), QColor(0, 192, 0));
  EXPECT_EQ(Colour(26, 1, Qt::BackgroundRole), QColor(224, 224, 224));
  EXPECT_EQ(Colour(27, 1, Qt::BackgroundRole), QColor(240, 240, 240));
}

TEST_F(RegistriWindow, ReadsTheBlockInSightFromTheDevice) {
  StartSimulator();
  Open();
  // One request covers 32 registers, five more than the rows in sight. Starting at 997 it would
  // run to 1028, past the last register, so the start becomes 1024 - 32 = 992, which still covers
  // rows 997 to 1023.
  struct Case {
    int scroll;
    int start;  // first register asked for
  };
  // The last case is the scroll maximum (1024 - 27): the block slides back to end at 1023.
  const Case cases[] = {{0, 0}, {500, 500}, {997, 992}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scroll);
    const int top = c.scroll + 3;      // input registers 0, 1, 2 and 13 say other things
    const int bottom = c.scroll + 26;  // last row in sight
    sim->SetHolding(top, static_cast<std::uint16_t>(1000 + top));
    sim->SetHolding(bottom, static_cast<std::uint16_t>(2000 + bottom));
    window->SetScrollValue(c.scroll);
    ASSERT_EQ(window->ScrollValue(), c.scroll);
    // Counted after the scrolling, so that the difference below belongs to the click alone.
    const long before = sim->RequestCount();

    // Nothing waits after the click: the request, its answer and the repaint have to be complete
    // when click() returns.
    window->Command1()->click();  // "R"

    EXPECT_EQ(sim->RequestCount(), before + 1);
    // Node 10, function 4, start register with the high byte first, then the count 32. For 500,
    // which is 0x01F4, the start bytes are 1 and 244.
    EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{10, 4, static_cast<std::uint8_t>(c.start >> 8),
                                                             static_cast<std::uint8_t>(c.start & 0xFF), 0, 32}));
    EXPECT_EQ(Reg(top).Value, 1000 + top);
    EXPECT_EQ(Reg(bottom).Value, 2000 + bottom);
    EXPECT_EQ(Cell(bottom, 2).toInt(), 2000 + bottom);
    EXPECT_EQ(Colour(bottom, 2, Qt::ForegroundRole), QColor(192, 0, 0));
  }
  EXPECT_EQ(ui.panels[4], "Com OK");
}

TEST_F(RegistriWindow, AFailedReadKeepsValuesAndColoursAndSkipsTheRepaint) {
  StartSimulator();
  Open();
  Reg(40).Value = 7;
  Reg(40).Changed = true;
  Reg(41).Value = 8;
  Reg(41).Changed = false;
  window->SetScrollValue(30);
  // Scrolling has just repainted and dismissed, so the count starts again here.
  dismissals = 0;
  sim->SetFault(SimFault::Exception, 2, 1);

  window->AggiornaRegistri_new(true);

  EXPECT_EQ(Reg(40).Value, 7);
  EXPECT_TRUE(Reg(40).Changed);
  EXPECT_EQ(Reg(41).Value, 8);
  EXPECT_FALSE(Reg(41).Changed);
  // A repaint would have called dismissInputBox, so a count of zero shows that the failed read
  // ended before it.
  EXPECT_EQ(dismissals, 0);
  EXPECT_TRUE(state.StopFlag);
  EXPECT_EQ(ui.panels[4], "Com Error");
}

TEST_F(RegistriWindow, EveryRepaintClosesTheEditDialog) {
  Open();
  dismissals = 0;
  window->AggiornaRegistri_new(false);
  EXPECT_EQ(dismissals, 1);
  window->SetScrollValue(100);
  EXPECT_EQ(dismissals, 2);
  window->Redraw();
  EXPECT_EQ(dismissals, 3);
}

TEST_F(RegistriWindow, ClickFillsTheBlockEditorsRegisterArgumentOnly) {
  Open();
  Reg(30).Format = FmtHex;
  QTest::mouseClick(window->Table()->viewport(), Qt::LeftButton, {}, RowPoint(30));
  EXPECT_TRUE(picks.empty());  // editor closed, or its argument takes no register

  blockDialogOpen = true;
  // The same click now reaches pickRegister, because blockDialogOpen answers true. It carries the
  // register's own format along with its number.
  QTest::mouseClick(window->Table()->viewport(), Qt::LeftButton, {}, RowPoint(30));
  EXPECT_EQ(picks, (std::vector<std::pair<int, int>>{{30, FmtHex}}));
  EXPECT_TRUE(edits.empty());
}

TEST_F(RegistriWindow, DoubleClickFillsTheArgumentAndOpensTheEditDialog) {
  Open();
  blockDialogOpen = true;
  window->SetScrollValue(20);
  // A double click arrives as a click and then the double click.
  QTest::mouseClick(window->Table()->viewport(), Qt::LeftButton, {}, RowPoint(33));
  QTest::mouseDClick(window->Table()->viewport(), Qt::LeftButton, {}, RowPoint(33));
  // The number of picks is left open, since both halves of the double click may report one. The
  // edit dialog must open exactly once.
  ASSERT_FALSE(picks.empty());
  EXPECT_EQ(picks.front().first, 33);
  EXPECT_EQ(edits, (std::vector<int>{33}));
}

// With the program's register edit dialog: the window never waits for it, and however the
// dialog's request ends the rows follow.
TEST_F(RegistriWindow, EditDialogEndsHoweverItCloses) {
  auto* box = new Input_Box(state, *link);
  std::unique_ptr<Input_Box> owner(box);
  Open();
  RegisterWindowHooks real = hooks;
  real.editRegister = [box](int reg, std::function<void()> closed) {
    const bool opened = box->EditRegister(reg, std::move(closed));
    if (opened) box->show();
    return opened;
  };
  real.dismissInputBox = [box] { box->Dismiss(); };
  // Open was needed for its hooks; its window is now replaced by one that talks to the real
  // dialog.
  window = std::make_unique<Registri>(state, *link, real);
  window->show();
  int repaints = 0;
  QObject::connect(window->Model(), &QAbstractItemModel::dataChanged, [&repaints] { ++repaints; });

  struct Ending {
    const char* what;
    std::function<void()> close;
  };
  // The first two endings start in the window, which dismisses the dialog when it repaints. The
  // others start in the dialog and reach the rows through the closed callback.
  const Ending endings[] = {
      {"a repaint of the rows", [this] { window->AggiornaRegistri_new(false); }},
      {"scrolling", [this] { window->SetScrollValue(window->ScrollValue() + 5); }},
      {"the close box", [box] { box->close(); }},
      {"Annulla", [box] { box->Cancel(); }},
      {"a newer request", [box] { box->EditRegister(40); }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.what);
    window->RowDoubleClicked(30);  // returns with the dialog open: nothing waits
    ASSERT_TRUE(box->IsActive());
    EXPECT_EQ(box->model().indice(), 30);
    // Zeroed once the dialog is open, so that a repaint caused by opening it cannot pass for one
    // caused by its end.
    repaints = 0;
    e.close();
    EXPECT_GE(repaints, 1);
    if (box->IsActive()) box->Cancel();  // the newer request
  }
}

TEST_F(RegistriWindow, ClearZeroesTheFirstSixteenUserRegistersOfTheDevice) {
  StartSimulator();
  Open();
  // Registers 26 to 41 are the sixteen to clear; 25 and 42 are the neighbours that show a block
  // one register too long or shifted.
  for (int r : {25, 26, 41, 42}) sim->SetHolding(r, 0x1234);
  Reg(26).Value = 0x1234;
  window->ClearRegistri();
  // Node 10, function 16, from register 26, 16 registers, 32 bytes, 32 zeros.
  std::vector<std::uint8_t> expected = {10, 16, 0, 26, 0, 16, 32};
  // Seven header bytes and 16 * 2 = 32 data bytes make 39; resize appends the zeros.
  expected.resize(39, 0);
  EXPECT_EQ(sim->LastRequest(), expected);
  EXPECT_EQ(sim->Holding(25), 0x1234);
  EXPECT_EQ(sim->Holding(26), 0);
  EXPECT_EQ(sim->Holding(41), 0);
  EXPECT_EQ(sim->Holding(42), 0x1234);
  EXPECT_EQ(Reg(26).Value, 0x1234);  // the table waits for the caller's refresh

  // Scrolled so that register 26 lies in the block that the refresh reads. Its value then goes
  // from 0x1234 to 0, which sets Changed.
  window->SetScrollValue(26);
  window->AggiornaRegistri_new(true);
  EXPECT_EQ(Reg(26).Value, 0);
  EXPECT_TRUE(Reg(26).Changed);
}

}  // namespace
}  // namespace qvr::test
