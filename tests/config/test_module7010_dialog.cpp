// The 7010 dialog over a simulated 7010 module at node 247 on TCP 127.0.0.1.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "config/module7010_dialog.h"
#include "support/live_fixture.h"
#include "support/user_number.h"

namespace qvr::test {
namespace {

class Module7010Dialog : public ConnectedSimulatorLive {
 protected:
  Module7010Dialog() : ConnectedSimulatorLive(10, {"--nodes", "io7010"}, kFallbackDeviceIndex) {}

  void SetUp() override {
    ConnectedSimulatorLive::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sim->SelectNode(247);
    dialog = new ConfZLV7010(*link);
  }
  void TearDown() override {
    delete dialog.data();
    ConnectedSimulatorLive::TearDown();
  }

  QPointer<ConfZLV7010> dialog;
};

TEST_P(Module7010Dialog, SubModelFillsTheTypesAndTheRawReadShowsSignedValues) {
  EXPECT_EQ(dialog->windowTitle(), "Collaudo ZLV7010");
  EXPECT_EQ(dialog->device_ty()->currentIndex(), -1);
  EXPECT_TRUE(dialog->input_ty()->isHidden());
  dialog->device_ty()->setCurrentIndex(1);
  dialog->device_ty_Click();
  EXPECT_EQ(dialog->input_ty()->currentText(), "Tipo 7 - 10 Volt");
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(dialog->txt_Input_Type(ch)->text(), "7");

  const std::uint16_t scripted[] = {0xFFFF, 100, 0x8000, 0x7FFF};
  for (int ch = 0; ch < 4; ++ch) sim->SetInput(ch, scripted[ch]);
  dialog->Command(3)->click();
  EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{0xF7, 0x04, 0x07, 0x07, 0x07, 0x07}));
  const char* shown[] = {"-1", "100", "-32768", "32767"};
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(dialog->txt_Input(ch)->text(), shown[ch]);

  // A failed read leaves the boxes as they were.
  sim->SetFault(SimFault::NoReply, 1);
  sim->SetInput(0, 5);
  dialog->Command(3)->click();
  EXPECT_EQ(dialog->txt_Input(0)->text(), "-1");
}

TEST_P(Module7010Dialog, RefusedEntriesSendNothing) {
  dialog->txt_Input_offset(0)->setText("-129");
  dialog->WriteOffset(0)->click();
  dialog->Text(2)->setText("0");
  dialog->Command(1)->click();
  dialog->txt_Input_K(0)->setText("x");
  dialog->WriteK(0)->click();
  EXPECT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(sim->RequestCount(), 0);
  dialog->Text(1)->setText("1000");
  dialog->Text(2)->setText("995");
  dialog->Command(1)->click();
  EXPECT_EQ(dialog->Text(3)->text(), UserNumber("1.0050"));
}

// Every number the dialog shows goes back unchanged: the K boxes after "Read" and the result of
// "CALC k" are written with the user's decimal separator (a comma on an Italian desktop) and
// "->" sends the very number they show.
TEST_P(Module7010Dialog, WhatTheBoxesShowIsWhatTheirArrowsWrite) {
  const Bytes oneAndAHalf{0x00, 0x00, 0xC0, 0x3F};  // 1.5 = 3FC00000, least significant first
  const Bytes nine{0x00, 0x66, 0x66, 0x3F};         // 0.9 as the module keeps it
  sim->WriteMemory(22, oneAndAHalf);
  sim->WriteMemory(26, nine);
  dialog->Command(2)->click();  // "Read"
  EXPECT_EQ(dialog->txt_Input_K(0)->text(), UserNumber("1.5"));
  EXPECT_EQ(dialog->txt_Input_K(1)->text(), UserNumber("0.899993896484375"));

  sim->WriteMemory(22, Bytes(8, 0));
  dialog->WriteK(0)->click();
  dialog->WriteK(1)->click();
  EXPECT_EQ(sim->ReadMemory(22, 4), oneAndAHalf);
  EXPECT_EQ(sim->ReadMemory(26, 4), nine);

  dialog->Text(1)->setText("10");
  dialog->Text(2)->setText("8");
  dialog->Command(1)->click();  // "CALC k"
  EXPECT_EQ(dialog->Text(3)->text(), UserNumber("1.2500"));
  dialog->txt_Input_K(2)->setText(dialog->Text(3)->text());
  dialog->WriteK(2)->click();
  EXPECT_EQ(sim->ReadMemory(30, 4), (Bytes{0x00, 0x00, 0xA0, 0x3F}));  // 1.25 = 3FA00000
  EXPECT_TRUE(ui.messages.empty());
}

// "->" sends the number its box shows on this desktop, or refuses with "Errore!" and sends
// nothing: where the decimal separator is a comma "10.000" and "2.500" are its thousands, not
// 10 and 2.5; where it is a point a comma before a digit is no separator the box can know.
// A point before other than three digits is a decimal point on either desktop.
TEST_P(Module7010Dialog, ArrowsRefuseANumberShapedAsTheOtherDesktopsThousands) {
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  enum class Box { Offset, K };
  struct Case {
    Box box;
    QString text;
    std::optional<Bytes> written;  // at offset 0 or K of slot 0; none when refused
  };
  // K as stored, least significant first: 10 = 41200000, 2.5 = 40200000, 12.75 = 414C0000.
  const Bytes ten{0x00, 0x00, 0x20, 0x41};
  const Bytes twoAndAHalf{0x00, 0x00, 0x20, 0x40};
  std::vector<Case> cases = {
      {Box::K, "12.75", Bytes{0x00, 0x00, 0x4C, 0x41}},
      {Box::K, UserNumber("10.000"), ten},
      {Box::K, UserNumber("2.500"), twoAndAHalf},
      {Box::Offset, UserNumber("10.000"), Bytes{0x0A}},
      {Box::Offset, "-2.25", Bytes{0xFE}},
  };
  for (const char* shaped : {"10.000", "2.500"}) {
    QString other = QString::fromLatin1(shaped);
    if (!decimalComma) other.replace(QLatin1Char('.'), QLatin1Char(','));
    cases.push_back({Box::K, other, std::nullopt});
    cases.push_back({Box::Offset, other, std::nullopt});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE((c.box == Box::K ? "K " : "offset ") + c.text.toStdString());
    const int address = c.box == Box::K ? 22 : 0;
    const int size = c.box == Box::K ? 4 : 1;
    const Bytes untouched(static_cast<std::size_t>(size), 0x55);
    sim->WriteMemory(address, untouched);
    ui.messages.clear();
    QLineEdit* box = c.box == Box::K ? dialog->txt_Input_K(0) : dialog->txt_Input_offset(0);
    box->setText(c.text);
    const long before = sim->RequestCount();

    (c.box == Box::K ? dialog->WriteK(0) : dialog->WriteOffset(0))->click();

    if (c.written) {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(sim->RequestCount(), before + 1);
      EXPECT_EQ(sim->ReadMemory(address, size), *c.written);
    } else {
      EXPECT_EQ(ui.messages, std::vector<std::string>{"Errore!"});
      EXPECT_EQ(sim->RequestCount(), before);
      EXPECT_EQ(sim->ReadMemory(address, size), untouched);
    }
  }
}

// "->" clicked while a read of "Start" waits for its reply: it runs between two reads and the
// loop goes on after it.
TEST_P(Module7010Dialog, AClickDuringTheLoopRunsBetweenTwoReads) {
  dialog->txt_Input_offset(3)->setText("-1");
  int waits = 0;
  long requestsAtClick = 0;
  ui.onWait = [&] {
    ++waits;
    if (waits >= 3 && requestsAtClick == 0 && link->IsBusy()) {
      requestsAtClick = sim->RequestCount();
      dialog->WriteOffset(3)->click();
    }
    if (requestsAtClick > 0 && sim->ReadMemory(3, 1) == std::vector<std::uint8_t>{0xFF} &&
        sim->RequestCount() >= requestsAtClick + 3) {
      dialog->Command(5)->click();  // "Stop"
    }
    if (waits > 400) link->StopFlag() = true;  // a test that went wrong still ends
  };
  dialog->Command(4)->click();  // returns once the loop has ended
  ui.onWait = nullptr;
  ASSERT_GT(requestsAtClick, 0);
  EXPECT_EQ(sim->ReadMemory(3, 1), std::vector<std::uint8_t>{0xFF});
  EXPECT_LE(waits, 400);
  EXPECT_FALSE(dialog->LoopRunning());
}

TEST_P(Module7010Dialog, ClosingDuringTheLoopIsSafe) {
  int passes = 0;
  ui.onWait = [&] {
    // Close from inside the loop's wait, as a user's click would.
    if (++passes == 5 && dialog) delete dialog.data();
  };
  dialog->Command(4)->click();  // returns once the loop has ended
  EXPECT_FALSE(dialog);
  ui.onWait = nullptr;
  EXPECT_GT(sim->RequestCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, Module7010Dialog, ::testing::Values(Over::Tcp), OverName);

}  // namespace
}  // namespace qvr::test
