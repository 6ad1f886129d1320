// The watch window and the register window of the running program when the link moves to
// another device, against two device simulators: a row shows a value only once it was read from
// (or written to) the device in force, be the move a change of type or not, through
// Settings > Controller's OK or the toolbar's Connect.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QString>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>
#include <ostream>
#include <string>

#include "app/application.h"
#include "app/input_box.h"
#include "app/principale.h"
#include "link/device_access.h"
#include "model/device_table.h"
#include "registers/device_type_change.h"
#include "registers/register_window.h"
#include "registers/watch_window.h"
#include "support/factory_program.h"
#include "support/message_box_watch.h"
#include "support/settings_ok.h"
#include "support/simulator.h"

namespace qvr::test {
namespace {

constexpr int kNode = 10;

enum class Move { SettingsOk, ToolbarConnect };

// The program on a "9AB2", connected to device A (a "9AB2") by Settings > Controller's OK, with
// View > Watch open; device B started as `typeB`.
class WatchAtAMove : public ::testing::Test {
 protected:
  void Start(const char* typeB) {
    a = Simulator::StartTcp();
    b = Simulator::StartTcp({"--type", typeB});
    ASSERT_TRUE(a && b);
    program = StartProgram(*state);
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, "9AB2").value());
    // Well above the slowed reply of a test, however loaded the machine.
    state->Link.Connection.TimeoutMs = 5000;
    ClickSettingsOk(*program, a->Port(), kNode);
    ASSERT_TRUE(state->Link.Connection.Connected);
    program->frame().MenuItem("mnu_Watch")->trigger();
    watch = &program->watch();
    QObject::connect(watch->Model(), &QAbstractItemModel::dataChanged, [this] { ++repaints; });
    QObject::connect(watch->Model(), &QAbstractItemModel::modelReset, [this] { ++repaints; });
  }

  void TearDown() override {
    if (program && state->Link.Connection.Connected) Click("disconnect");
  }

  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }
  void Add(const char* text) {
    watch->cmb_reg()->setEditText(text);
    watch->cmd_Reg(0)->click();
  }
  void Refresh() { watch->cmd_Read()->click(); }
  std::string Value(int row) const {
    return watch->Model()->data(watch->Model()->index(row, 2), Qt::DisplayRole).toString().toStdString();
  }
  // The link to B as the user moves it; a type question is answered Yes.
  void MoveToB(Move move) {
    MessageBoxWatch yes({QMessageBox::Yes});
    if (move == Move::SettingsOk) {
      ClickSettingsOk(*program, b->Port(), kNode);
    } else {
      b->PointAt(state->Link.Connection);
      Click("connect");
    }
    ASSERT_TRUE(state->Link.Connection.Connected);
    ASSERT_EQ(state->Link.Connection.Port, b->Port());
  }

  std::unique_ptr<Simulator> a;
  std::unique_ptr<Simulator> b;
  std::unique_ptr<AppState> state = std::make_unique<AppState>();
  std::unique_ptr<Application> program;  // goes before the state it works on
  frm_watch* watch = nullptr;
  int repaints = 0;  // what the view was told to paint again
};

struct MoveCase {
  const char* name;
  const char* typeB;
  Move move;
  bool disconnectFirst;  // the toolbar's Disconnect and a Refresh before the move
};

// Names the case in a failure's message.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

const MoveCase kMoveCases[] = {
    {"OtherTypeSettings", "93B2", Move::SettingsOk, false},
    {"OtherTypeSettingsAfterDisconnect", "93B2", Move::SettingsOk, true},
    {"OtherTypeToolbar", "93B2", Move::ToolbarConnect, false},
    {"SameTypeSettings", "9AB2", Move::SettingsOk, false},
    {"SameTypeToolbar", "9AB2", Move::ToolbarConnect, false},
};

class WatchRowAtAMove : public WatchAtAMove, public ::testing::WithParamInterface<MoveCase> {};

// %R1000 is 77 on A and 4321 on B. After the move the row shows no value until a Refresh reads
// B's: A's 77 is never shown as B's, with or without a change of type.
TEST_P(WatchRowAtAMove, ShowsNoValueUntilReadFromTheDeviceInForce) {
  const MoveCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c.typeB));
  a->SetHolding(1000, 77);
  b->SetHolding(1000, 4321);
  Add("%R1000");
  Refresh();
  ASSERT_EQ(Value(0), "77");
  if (c.disconnectFirst) {
    Click("disconnect");
    Refresh();
    ASSERT_EQ(Value(0), "---");
  }

  repaints = 0;
  ASSERT_NO_FATAL_FAILURE(MoveToB(c.move));
  ASSERT_EQ(state->CurrentDeviceType().Code, c.typeB);
  EXPECT_EQ(Value(0), "---");
  EXPECT_GT(repaints, 0);  // the rows in sight are painted again, not left as they were

  const long before = b->RequestCount();
  Refresh();
  EXPECT_EQ(b->RequestCount(), before + 1);  // the block of registers 992..1023
  EXPECT_EQ(Value(0), "4321");
}

INSTANTIATE_TEST_SUITE_P(, WatchRowAtAMove, ::testing::ValuesIn(kMoveCases),
                         [](const auto& test) { return std::string(test.param.name); });

class RegisterRowAtAMove : public WatchAtAMove, public ::testing::WithParamInterface<MoveCase> {
 protected:
  std::string Shown(int reg) const {
    const RegisterTableModel& model = *program->registers().Model();
    return model.data(model.index(reg, 2), Qt::DisplayRole).toString().toStdString();
  }
};

// Registers > %R1000 is 77 on A and 4321 on B. After the move the rows show no value until read
// from B: "R" reads B's, and a value written to B shows too.
// While no device is connected the rows show the last value read, as ever.
TEST_P(RegisterRowAtAMove, ShowsNoValueUntilReadFromTheDeviceInForce) {
  const MoveCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(c.typeB));
  a->SetHolding(1000, 77);
  b->SetHolding(1000, 4321);
  program->frame().MenuItem("mnu_Registri")->trigger();
  Registri& registers = program->registers();
  registers.SetScrollValue(0);
  registers.Command1()->click();  // "R"
  ASSERT_NE(Shown(0), "---");  // the run state
  registers.SetScrollValue(1000);
  registers.Command1()->click();
  ASSERT_EQ(Shown(1000), "77");
  if (c.disconnectFirst) {
    Click("disconnect");
    EXPECT_EQ(Shown(1000), "77");
  }

  int painted = 0;
  QObject::connect(registers.Model(), &QAbstractItemModel::dataChanged, [&painted] { ++painted; });
  QObject::connect(registers.Model(), &QAbstractItemModel::modelReset, [&painted] { ++painted; });
  ASSERT_NO_FATAL_FAILURE(MoveToB(c.move));
  EXPECT_EQ(Shown(1000), "---");
  EXPECT_EQ(Shown(0), "---");
  EXPECT_GT(painted, 0);  // the rows in sight are painted again, not left as they were

  // The edit dialog of a row that shows no value offers none: an OK left so writes nothing,
  // where it would have put A's 77 into B.
  const QPoint row = registers.Table()->visualRect(registers.Model()->index(1000, 1)).center();
  QTest::mouseClick(registers.Table()->viewport(), Qt::LeftButton, {}, row);
  QTest::mouseDClick(registers.Table()->viewport(), Qt::LeftButton, {}, row);
  Input_Box& box = program->inputBox();
  ASSERT_TRUE(box.IsActive());
  EXPECT_EQ(box.Testo(1)->text(), "");
  long before = b->RequestCount();
  QTest::mouseClick(box.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(box.IsActive());
  EXPECT_EQ(b->RequestCount(), before);
  EXPECT_EQ(b->Holding(1000), 4321);

  before = b->RequestCount();
  registers.Command1()->click();
  EXPECT_EQ(b->RequestCount(), before + 1);
  EXPECT_EQ(Shown(1000), "4321");
  EXPECT_EQ(Shown(0), "---");  // out of the block read

  // What the register edit dialog's OK does, to a register out of the block read.
  double value = 12;
  ASSERT_TRUE(WriteRegister(program->link(), state->Device.Registers, kNode, 100, value));
  EXPECT_EQ(b->Holding(100), 12);
  EXPECT_EQ(Shown(100), "12");

  Click("disconnect");
  EXPECT_EQ(Shown(1000), "4321");
}

INSTANTIATE_TEST_SUITE_P(, RegisterRowAtAMove, ::testing::ValuesIn(kMoveCases),
                         [](const auto& test) { return std::string(test.param.name); });

// After a move to a "93B2", a Refresh fails: B refuses its first block, or only its second one.
// A row whose block was not read from B shows no value; one whose block was shows B's.
TEST_F(WatchAtAMove, ARefreshThatFailsAfterAMoveShowsNoValueOfTheDeviceBefore) {
  ASSERT_NO_FATAL_FAILURE(Start("93B2"));
  a->SetHolding(100, 11);
  a->SetHolding(1000, 77);
  b->SetHolding(100, 22);
  b->SetHolding(1000, 4321);
  Add("%R100");
  Add("%R1000");
  ASSERT_EQ(Value(0), "11");
  ASSERT_EQ(Value(1), "77");
  ASSERT_NO_FATAL_FAILURE(MoveToB(Move::SettingsOk));

  MessageBoxWatch boxes;
  b->SetFault(SimFault::Exception, 1);
  long before = b->RequestCount();
  Refresh();
  EXPECT_EQ(b->RequestCount(), before + 1);  // the refresh ends at the block that failed
  EXPECT_EQ(Value(0), "---");
  EXPECT_EQ(Value(1), "---");

  // The first block's reply comes late, and the second block is refused: the refusal is set
  // once B has the first request.
  b->SetFault(SimFault::Slow, 2000, 1);
  before = b->RequestCount();
  bool refusalSet = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!refusalSet && b->RequestCount() > before) {
      b->SetFault(SimFault::Exception, 1);
      refusalSet = true;
    }
  });
  poll.start(5);
  Refresh();
  poll.stop();
  ASSERT_TRUE(refusalSet);
  EXPECT_EQ(b->RequestCount(), before + 2);
  EXPECT_EQ(Value(0), "22");
  EXPECT_EQ(Value(1), "---");

  before = b->RequestCount();
  Refresh();
  EXPECT_EQ(b->RequestCount(), before + 2);
  EXPECT_EQ(Value(0), "22");
  EXPECT_EQ(Value(1), "4321");
  EXPECT_TRUE(boxes.seen.empty());  // a refused block says so in the log and the status bar
}

}  // namespace
}  // namespace qvr::test
