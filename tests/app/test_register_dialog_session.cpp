// The register edit dialog of the running program when the link moves to another device,
// against two device simulators: the dialog offers and writes only a value of the device in
// force. The move is the toolbar's Disconnect and Connect with device B answering where A did,
// or Settings > Controller's OK naming B.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/input_box.h"
#include "app/principale.h"
#include "model/device_table.h"
#include "model/value_format.h"
#include "registers/device_type_change.h"
#include "registers/register_window.h"
#include "support/factory_program.h"
#include "support/message_box_watch.h"
#include "support/settings_ok.h"
#include "support/simulator.h"
#include "support/typed_text.h"

namespace qvr::test {
namespace {

constexpr int kUnit = 10;
constexpr int kEdited = 7;     // %R7
constexpr int kPair = 100;     // a user register pair of "9AB2"
constexpr std::uint16_t kValueOfA = 77;
constexpr std::uint16_t kValueOfB = 4321;

enum class DeviceMove { ToolbarReconnect, SettingsOk };

const char* MoveName(DeviceMove move) {
  return move == DeviceMove::ToolbarReconnect ? "ToolbarReconnect" : "SettingsOk";
}
// Names the move in a failure's message.
void PrintTo(DeviceMove move, std::ostream* os) { *os << MoveName(move); }

// The program on a "9AB2" connected by the toolbar to device A (unit 10, a "9AB2"), its
// register table in sight.
class RegisterDialogAtAMove : public ::testing::TestWithParam<DeviceMove> {
 protected:
  void SetUp() override {
    a = Simulator::StartTcp();
    ASSERT_NE(a, nullptr);
    a->SetHolding(kEdited, kValueOfA);
    if (GetParam() == DeviceMove::SettingsOk) {
      ASSERT_NO_FATAL_FAILURE(StartB({}));
    }
    program = StartProgram(*state);
    ConnectionRecord& c = state->Link.Connection;
    a->PointAt(c);
    c.NodeAddress = kUnit;
    // Well above a reply's time, however loaded the machine.
    c.TimeoutMs = 5000;
    ChangeDeviceType(*state, FindDeviceTypeByCode(state->Device.DeviceTypes, "9AB2").value());
    Click("connect");
    ASSERT_TRUE(c.Connected);
    program->frame().MenuItem("mnu_Registri")->trigger();
  }

  void TearDown() override {
    if (program && state->Link.Connection.Connected) Click("disconnect");
  }

  void StartB(std::vector<std::string> args) {
    b = Simulator::StartTcp(std::move(args));
    ASSERT_NE(b, nullptr);
    b->SetHolding(kEdited, kValueOfB);
  }

  void Click(const char* key) { program->frame().Toolbar1_ButtonClick(key); }

  // The link to B as the user moves it. Over the toolbar B takes A's place at the same address,
  // as a device swapped on the cable: the program's settings do not change.
  void MoveToB() {
    MessageBoxWatch answers({QMessageBox::Yes, QMessageBox::Ok});
    const std::uint16_t port = a->Port();
    if (GetParam() == DeviceMove::ToolbarReconnect) {
      if (state->Link.Connection.Connected) Click("disconnect");
      ASSERT_FALSE(state->Link.Connection.Connected);
      a.reset();
      ASSERT_NO_FATAL_FAILURE(StartB({"--tcp", std::to_string(port)}));
      ASSERT_EQ(b->Port(), port);
      Click("connect");
    } else {
      ClickSettingsOk(*program, b->Port(), kUnit);
    }
    ASSERT_TRUE(state->Link.Connection.Connected);
    ASSERT_EQ(state->Link.Connection.Port, b->Port());
  }

  Registri& Table() { return program->registers(); }
  // "R" on the block from `reg`.
  void Read(int reg) {
    Table().SetScrollValue(reg);
    Table().Command1()->click();
  }
  std::string Shown(int reg) {
    const RegisterTableModel& model = *Table().Model();
    return model.data(model.index(reg, 2), Qt::DisplayRole).toString().toStdString();
  }
  // A double click on the register's row opens the dialog on it.
  Input_Box& Open(int reg) {
    Table().SetScrollValue(reg);
    QTableView* view = Table().Table();
    const QPoint row = view->visualRect(Table().Model()->index(reg, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row);
    Input_Box& box = program->inputBox();
    EXPECT_TRUE(box.IsActive());
    EXPECT_EQ(box.model().indice(), reg);
    return box;
  }
  // What the dialog opened before the move can still do: its OK, if it is open at all.
  void OkIfOpen(Input_Box& box) {
    if (box.IsActive()) QTest::mouseClick(box.OkButton(), Qt::LeftButton);
  }

  // The move to B with `box` open: it closes the box, the row shows no value, and an OK still
  // given to the box sends B nothing.
  void MoveToBUnderTheDialog(Input_Box& box) {
    ASSERT_NO_FATAL_FAILURE(MoveToB());
    EXPECT_FALSE(box.IsActive());
    EXPECT_EQ(Shown(kEdited), "---");
    const long before = b->RequestCount();
    OkIfOpen(box);
    EXPECT_EQ(b->RequestCount(), before);
    EXPECT_EQ(b->Holding(kEdited), kValueOfB);
  }

  std::unique_ptr<Simulator> a;
  std::unique_ptr<Simulator> b;
  std::unique_ptr<AppState> state = std::make_unique<AppState>();
  std::unique_ptr<Application> program;  // goes before the state it works on
};

// A's %R7 is 77, read with "R" and offered by the dialog. The move to B (holding 4321) closes
// the dialog, as it ends the rows' values: its OK can no longer put A's 77 into B. Once read
// from B, the dialog offers B's value and writes what is typed.
TEST_P(RegisterDialogAtAMove, ADialogOpenAtTheMoveNeverWritesTheValueOfTheDeviceBefore) {
  Read(kEdited);
  ASSERT_EQ(Shown(kEdited), "77");
  Input_Box& box = Open(kEdited);
  ASSERT_EQ(box.Testo(1)->text(), "77");

  ASSERT_NO_FATAL_FAILURE(MoveToBUnderTheDialog(box));

  Read(kEdited);
  EXPECT_EQ(Shown(kEdited), "4321");
  Input_Box& again = Open(kEdited);
  EXPECT_EQ(again.Testo(1)->text(), "4321");
  TypeInto(again.Testo(1), "5");
  QTest::mouseClick(again.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(again.IsActive());
  EXPECT_EQ(b->Holding(kEdited), 5);
  EXPECT_EQ(Shown(kEdited), "5");
}

// Opened while no device is connected, the dialog offers no value, though the row still shows
// the last one read: the connect that follows would make it the next device's. OK before the
// connect stores the label and writes nothing; the connect to B closes a dialog open meanwhile.
TEST_P(RegisterDialogAtAMove, ADialogOpenedWhileDisconnectedOffersNoValue) {
  Read(kEdited);
  ASSERT_EQ(Shown(kEdited), "77");
  Click("disconnect");
  ASSERT_FALSE(state->Link.Connection.Connected);
  EXPECT_EQ(Shown(kEdited), "77");

  Input_Box& box = Open(kEdited);
  EXPECT_EQ(box.Testo(1)->text(), "");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(box.BitButton(i)->text(), "0") << i;

  ASSERT_NO_FATAL_FAILURE(MoveToBUnderTheDialog(box));
}

// After the move a "Long" written through the dialog shows at once, as "R" then reads it from
// B: both registers of the pair are of the write. 305419896 is 0x12345678: the high word 0x1234
// goes to %R100 and the low word 0x5678 to %R101; the row reads the high word from %R101, so
// it shows 0x56781234 = 22136 x 65536 + 4660 = 1450709556.
TEST_P(RegisterDialogAtAMove, ALongWrittenAfterTheMoveShowsAsWritten) {
  ASSERT_NO_FATAL_FAILURE(MoveToB());
  b->SetHolding(kPair, 0x0AAA);
  b->SetHolding(kPair + 1, 0x0BBB);
  state->Device.Registers[kPair].Format = FmtLong;
  Table().SetScrollValue(kPair);
  EXPECT_EQ(Shown(kPair), "---");

  Input_Box& box = Open(kPair);
  EXPECT_EQ(box.Testo(1)->text(), "");
  TypeInto(box.Testo(1), "305419896");
  long before = b->RequestCount();
  QTest::mouseClick(box.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(box.IsActive());
  EXPECT_EQ(b->RequestCount(), before + 1);
  EXPECT_EQ(b->Holding(kPair), 0x1234);
  EXPECT_EQ(b->Holding(kPair + 1), 0x5678);
  EXPECT_EQ(Shown(kPair), "1450709556");
  EXPECT_EQ(Shown(kPair + 1), "---");

  // Opened again it offers what the device holds now.
  Input_Box& again = Open(kPair);
  EXPECT_EQ(again.Testo(1)->text(), "1450709556");
  QTest::mouseClick(again.CancelButton(), Qt::LeftButton);

  before = b->RequestCount();
  Read(kPair);
  EXPECT_EQ(b->RequestCount(), before + 1);
  EXPECT_EQ(Shown(kPair), "1450709556");
}

INSTANTIATE_TEST_SUITE_P(, RegisterDialogAtAMove, ::testing::Values(DeviceMove::ToolbarReconnect, DeviceMove::SettingsOk),
                         [](const auto& test) { return std::string(MoveName(test.param)); });

}  // namespace
}  // namespace qvr::test
