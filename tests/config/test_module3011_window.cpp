#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/application.h"
#include "app/principale.h"
#include "app/startup.h"
#include "config/module3011_window.h"
#include "link/link_fixture.h"
#include "link/modbus_frame.h"
#include "support/factory_program.h"
#include "support/live_fixture.h"
#include "support/user_number.h"
#include "support/when_ready.h"

namespace qvr::test {
namespace {

// The dialog on an RTU link in memory, its node typed as 247.
class Module3011Window : public LinkFixture {
 protected:
  void SetUp() override {
    state.Link.Connection.NodeAddress = 10;
    serial = &ConnectRtu();
    dialog = new ConfZLV3011(*link, state.Device);
    dialog->show();
  }
  void TearDown() override { delete dialog.data(); }

  void Answer(const std::string& reply) { serial->QueueReply(RtuFrame(Hex(reply))); }

  MemoryTransport* serial = nullptr;
  QPointer<ConfZLV3011> dialog;
};

TEST_F(Module3011Window, OpensWithItsCaptionsAndEmptyLists) {
  EXPECT_EQ(dialog->windowTitle(), "Collaudo ZLV3027");
  EXPECT_EQ(dialog->AddSlave()->text(), "247");
  EXPECT_EQ(dialog->Label7()->text(), "Fw ver = ");
  EXPECT_EQ(dialog->Command(2)->text(), "Read");
  EXPECT_EQ(dialog->cmd_WriteProg(1)->text(), "Write Def");
  EXPECT_EQ(dialog->txt_Input_Mis(1)->text(), "3000");
  EXPECT_EQ(dialog->SetDefault(6)->text(), "Set 0");
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dialog->cmb_InputType(i)->count(), 20);
    EXPECT_EQ(dialog->cmb_InputType(i)->currentIndex(), -1);
  }
  EXPECT_EQ(dialog->cmb_InputType(0)->itemText(2), "20 mA");
  EXPECT_EQ(dialog->cmb_InputType(0)->itemData(2).toInt(), 8);
  // Write at once: no type selected, nothing sent.
  dialog->cmd_WriteProg(0)->click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Errore!"});
  EXPECT_TRUE(serial->written.empty());
}

TEST_F(Module3011Window, ReadFillsTheBoxes) {
  Answer("F7 14 02 FF C8 80 00 7F 01 00 02 FE 05 08 01 09 12 07 18");
  Answer("F7 14 02 19 17 00 00 03 80 00 00 00 00 FF 5F 0A 00 FF 50");
  Answer("F7 14 02 51 52 57 18 19 00 FF 01 02 03 04 AA AA AA AA AA");
  Answer("F7 14 02 00 80 3F 93 81 3F 66 66 3F 00 00 00 00 00 40 00");
  Answer("F7 14 02 00 80 BF 00 20 41 00 80 3F");
  Answer("F7 14 02 07 01");
  dialog->Command(2)->click();
  EXPECT_EQ(serial->written.size(), 6u);
  EXPECT_EQ(dialog->txt_Input_offset(1)->text(), "-56");
  EXPECT_EQ(dialog->txt_Input_OffsetCJC()->text(), "-2");
  EXPECT_EQ(dialog->txt_Input_Type(1)->text(), "9");
  EXPECT_EQ(dialog->cmb_InputType(1)->currentText(), "---");
  EXPECT_EQ(dialog->cmb_InputType(5)->currentText(), "Tc K");
  EXPECT_EQ(dialog->txt_guadagno(1)->text(), "0A");
  EXPECT_EQ(dialog->txt_reg(3)->text(), "255");
  EXPECT_EQ(dialog->txt_Input_K(1)->text(), UserNumber("1.01229858398438"));
  EXPECT_EQ(dialog->Label7()->text(), "Fw ver: 7 [ZLV3011]");
  // Mux byte 0x03 of channel 1: its boxes of bits 0 and 1, red; the others white.
  EXPECT_TRUE(dialog->chk_Mux(0, 1)->isChecked());
  EXPECT_TRUE(dialog->chk_Mux(1, 1)->isChecked());
  EXPECT_FALSE(dialog->chk_Mux(2, 1)->isChecked());
  EXPECT_EQ(dialog->chk_Mux(0, 1)->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(dialog->chk_Mux(2, 1)->palette().color(QPalette::Window), QColor(255, 255, 255));
  // The reading boxes did not change: the K boxes keep what was read.
  EXPECT_EQ(dialog->txt_Input_K(0)->text(), "1");
}

TEST_F(Module3011Window, PresetsAndReadingsFillTheBoxes) {
  dialog->SetDefault(1)->click();  // "Set 1" of "ZLV 3011"
  EXPECT_EQ(dialog->AddSlave()->text(), "246");
  EXPECT_EQ(dialog->cmb_InputType(0)->currentText(), "10 V");
  EXPECT_EQ(dialog->cmb_InputType(1)->currentText(), "20 mA");
  EXPECT_EQ(dialog->cmb_InputType(2)->currentText(), "---");
  EXPECT_TRUE(dialog->chk_Mux(0, 0)->isChecked());
  EXPECT_TRUE(dialog->chk_Mux(1, 1)->isChecked());
  EXPECT_EQ(dialog->chk_Mux(1, 1)->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(dialog->txt_guadagno(7)->text(), "57");
  EXPECT_EQ(dialog->txt_reg(0)->text(), "24");

  // Typed one keystroke at a time; channel 1 follows node 246.
  dialog->txt_Input_Mis(1)->clear();
  QTest::keyClicks(dialog->txt_Input_Mis(1), "2990");
  EXPECT_EQ(dialog->txt_Input_K(1)->text(), UserNumber("6.68896321070234"));
  dialog->txt_Input_Mis(1)->setText("0");
  EXPECT_EQ(dialog->txt_Input_K(1)->text(), UserNumber("6.68896321070234"));

  // "Calc k" with a divisor of 0: a message, Text3 kept.
  dialog->Text(2)->setText("0");
  dialog->Command(1)->click();
  EXPECT_EQ(ui.messages, std::vector<std::string>{"Errore!"});
  EXPECT_EQ(dialog->Text(3)->text(), "Text3");
  dialog->Text(2)->setText("4");
  dialog->Command(1)->click();
  EXPECT_EQ(dialog->Text(3)->text(), UserNumber("2500.0000"));
}

TEST_F(Module3011Window, AClickDuringAnExchangeRunsAfterIt) {
  // "->" of channel 3 clicked while "Out 0" waits for its reply, which comes after the click.
  int waits = 0;
  ui.onWait = [&] {
    if (++waits != 1) return;
    ASSERT_TRUE(link->IsBusy());
    dialog->WriteK(3)->click();
    EXPECT_EQ(serial->written.size(), 1u);
    serial->Arrive(RtuFrame(Hex("0A 14 04")));
    Answer("F7 14 04");
  };
  dialog->Command(3)->click();
  ui.onWait = nullptr;
  EXPECT_TRUE(ui.messages.empty());
  // Queued, it runs once events run with the link free.
  for (int i = 0; i < 200 && serial->written.size() < 2; ++i) QTest::qWait(10);
  ASSERT_EQ(serial->written.size(), 2u);
  EXPECT_EQ(serial->written[0], Hex("0A 14 04 00 00 18 04 00 00 38 4A 35 93"));
  EXPECT_EQ(serial->written[1], Hex("F7 14 04 00 00 34 03 00 80 3F AA BD"));
  EXPECT_TRUE(ui.messages.empty());
}

// The request of a written frame, without its CRC.
Bytes Pdu(const Bytes& frame) { return Bytes(frame.begin(), frame.end() - 2); }

TEST_F(Module3011Window, AClickInAPauseOfAWriteWaitsForItsLastBlock) {
  dialog->SetDefault(1)->click();  // node 246, every entry valid
  for (int block = 0; block < 3; ++block) Answer("F6 14 04");
  Answer("0A 14 04");
  bool clicked = false;
  ui.onWait = [&] {
    if (clicked || link->IsBusy()) return;
    clicked = true;
    dialog->Command(3)->click();  // "Out 0" in the pause after the first block
  };
  dialog->cmd_WriteProg(0)->click();
  ui.onWait = nullptr;
  ASSERT_TRUE(clicked);
  // The click runs next, from the event loop.
  test::WaitFor([&] { return serial->written.size() >= 4u; });
  ASSERT_EQ(serial->written.size(), 4u);
  const char* heads[] = {"F6 14 04 00 00 00 10", "F6 14 04 00 00 10 10", "F6 14 04 00 00 20 0B"};
  for (int block = 0; block < 3; ++block) {
    const Bytes head = Hex(heads[block]);
    const Bytes pdu = Pdu(serial->written[static_cast<std::size_t>(block)]);
    EXPECT_EQ(Bytes(pdu.begin(), pdu.begin() + static_cast<std::ptrdiff_t>(head.size())), head) << block;
  }
  EXPECT_EQ(Pdu(serial->written[3]), Hex("0A 14 04 00 00 18 04 00 00 38 4A"));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Module3011Window, AClickDuringTheBlinkTestRunsInItsPause) {
  Answer("01 06 00 09 00 00");
  int pauses = 0;
  ui.onWait = [&] {
    if (link->IsBusy() || ++pauses != 1) return;
    Answer("0A 14 04");
    dialog->Command(3)->click();  // "Out 0"
    EXPECT_EQ(serial->written.size(), 2u);
    dialog->StopButton()->click();
  };
  dialog->Command(11)->click();
  ui.onWait = nullptr;
  ASSERT_EQ(serial->written.size(), 2u);
  EXPECT_EQ(Pdu(serial->written[0]), Hex("01 06 00 09 00 00"));
  EXPECT_EQ(Pdu(serial->written[1]), Hex("0A 14 04 00 00 18 04 00 00 38 4A"));
  EXPECT_FALSE(dialog->Running());
  EXPECT_TRUE(ui.messages.empty());
}

// Closed during a Read: the dialog hides at once, the block in flight still fills the boxes,
// no further block is asked for, the click made meanwhile is dropped, and the dialog goes once
// the Read has returned.
TEST_F(Module3011Window, ClosingDuringACommandHidesItAndEndsTheCommandAfterTheBlockInFlight) {
  int waits = 0;
  ui.onWait = [&] {
    ++waits;
    if (waits == 1) {
      ASSERT_TRUE(link->IsBusy());
      dialog->WriteK(3)->click();  // waits for the Read, then goes with the dialog
      dialog->close();
      // What the nested event loop of a real wait would do with a deleted window.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ASSERT_TRUE(dialog);
      EXPECT_TRUE(dialog->Running());
      EXPECT_TRUE(dialog->isHidden());
      serial->Arrive(RtuFrame(Hex("F7 14 02 FF 00 00 00 00 00 00 00 00 04 08 00 00 00 00 00")));
    }
  };
  dialog->Command(2)->click();
  ui.onWait = nullptr;
  ASSERT_TRUE(dialog);  // until the deferred delete
  EXPECT_EQ(dialog->txt_Input_offset(0)->text(), "-1");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
  // A frame sent after the close would show here; looked for at most 50 ms.
  static_cast<void>(QTest::qWaitFor([&] { return serial->written.size() > 1; }, 50));
  EXPECT_EQ(serial->written.size(), 1u);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Module3011Window, StopAndClosingEndTheBlinkTest) {
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing);
    serial->written.clear();
    Answer("01 06 00 09 00 00");
    int waits = 0;
    ui.onWait = [&] {
      if (++waits != 1) return;
      if (closing) {
        dialog->close();
        // Kept until the test has returned.
        EXPECT_TRUE(dialog);
        EXPECT_TRUE(dialog->Running());
      } else {
        dialog->StopButton()->click();
      }
    };
    dialog->Command(11)->click();
    ui.onWait = nullptr;
    EXPECT_EQ(serial->written.size(), 1u);
    EXPECT_TRUE(state.StopFlag);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
}

// The dialog on a link to the simulator over TCP: the controller 10 on the link, and 3011
// modules at 1, 2 and 247, so that a node misread as 1 or 2 shows as requests there.
class Module3011OnSimulator : public ConnectedSimulatorLive {
 protected:
  Module3011OnSimulator()
      : ConnectedSimulatorLive(10, {"--nodes", "10:controller,1:io3011,2:io3011,247:io3011"}, kFallbackDeviceIndex) {}

  void SetUp() override {
    ConnectedSimulatorLive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dialog = new ConfZLV3011(*link, state.Device);
    dialog->show();
  }
  void TearDown() override {
    delete dialog.data();
    ConnectedSimulatorLive::TearDown();
  }

  static void Type(QLineEdit* box, const QString& text) {
    box->clear();
    QTest::keyClicks(box, text);
  }
  long Requests(int node) {
    sim->SelectNode(node);
    return sim->RequestCount();
  }

  QPointer<ConfZLV3011> dialog;
};

// "Out 0" writes zero and span to bytes 24..27 of the device on the link, low byte first, as
// the boxes show them on this desktop. A span typed as the other desktop's thousands ("19,000"
// where the decimal point is a point, "19.000" where it is a comma) is no number the dialog can
// know: "Errore!", and the device sees no request.
TEST_P(Module3011OnSimulator, OutZeroWritesTheSpanItShowsOrRefusesIt) {
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  const Bytes untouched{0xAA, 0xAA, 0xAA, 0xAA};
  const Bytes nineteen{0x00, 0x00, 0x13, 0x00};  // zero 0, span 19 = 0x0013
  struct Case {
    QString span;
    bool refused;
  } cases[] = {
      {"19", false},
      {UserNumber("19.000"), false},
      {decimalComma ? "19.000" : "19,000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span.toStdString());
    sim->SelectNode(10);
    sim->WriteMemory(24, untouched);
    ui.messages.clear();
    const long before = Requests(10);
    Type(dialog->Text(5), "0");
    Type(dialog->Text(4), c.span);

    dialog->Command(3)->click();  // "Out 0"

    sim->SelectNode(10);
    if (c.refused) {
      EXPECT_EQ(ui.messages, std::vector<std::string>{"Errore!"});
      EXPECT_EQ(sim->RequestCount(), before);
      EXPECT_EQ(sim->ReadMemory(24, 4), untouched);
    } else {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(sim->RequestCount(), before + 1);
      EXPECT_EQ(sim->ReadMemory(24, 4), nineteen);
    }
  }
}

// A node typed as the other desktop's number ("1,5" or "2,000" where the decimal point is a
// point, "2.000" or "1.234" where it is a comma) is refused, never sent to module 1 or 2. Read
// says so in the log as for any node it cannot read; Write and "->" say "Errore!".
TEST_P(Module3011OnSimulator, ANodeThatCouldMeanTwoNumbersReachesNoModule) {
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  dialog->SetDefault(1)->click();  // every other entry valid
  struct Button {
    const char* name;
    std::function<QPushButton*()> button;
    std::vector<std::string> messages;
  } buttons[] = {
      {"Read", [&] { return dialog->Command(2); }, {}},
      {"Write", [&] { return dialog->cmd_WriteProg(0); }, {"Errore!"}},
      {"->", [&] { return dialog->WriteK(0); }, {"Errore!"}},
  };
  const std::vector<const char*> nodes =
      decimalComma ? std::vector<const char*>{"2.000", "1.234"} : std::vector<const char*>{"1,5", "2,000"};
  for (const char* node : nodes) {
    for (const Button& b : buttons) {
      SCOPED_TRACE(std::string(node) + " " + b.name);
      ui.messages.clear();
      ui.log.clear();
      Type(dialog->AddSlave(), node);

      b.button()->click();

      EXPECT_EQ(ui.messages, b.messages);
      if (b.messages.empty()) {
        EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Error"}));
      }
      for (const int n : {1, 2, 10, 247}) EXPECT_EQ(Requests(n), 0) << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Links, Module3011OnSimulator, ::testing::Values(Over::Tcp), OverName);

TEST(Module3011FactoryMenu, ConfigEntryOpensTheDialogInsideTheFrame) {
  FactoryProgram f;
  Application& program = *f.program;
  QAction* item = f.MenuItem("mnu_config_3011");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Config_3011");
  EXPECT_TRUE(item->isVisible());
  EXPECT_EQ(program.module3011Dialog(), nullptr);
  item->trigger();
  ConfZLV3011* dialog = program.module3011Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(dialog->parentWidget()), nullptr);
  // Opening reads nothing.
  EXPECT_EQ(dialog->Label7()->text(), "Fw ver = ");
  item->trigger();
  EXPECT_EQ(program.module3011Dialog(), dialog);
}

}  // namespace
}  // namespace qvr::test
