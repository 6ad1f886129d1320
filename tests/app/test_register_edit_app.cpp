// The register edit dialog of the running program, opened by a double click on a row of the
// register table, against the device simulator over TCP: what its OK sends, or refuses to send.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/input_box.h"
#include "app/startup.h"
#include "model/value_format.h"
#include "registers/register_window.h"
#include "support/factory_program.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"
#include "support/typed_text.h"
#include "support/user_number.h"

namespace qvr {
namespace {

constexpr int kEditedRegister = 100;  // a user register of "9AB2"
// What the edited pair holds before each OK, so that a refusal shows as the pair unchanged.
constexpr std::uint16_t kUntouchedLow = 0x1234;
constexpr std::uint16_t kUntouchedHigh = 0x5678;

struct RegisterEditApp : ::testing::Test {
  void SetUp() override {
    sim = test::Simulator::StartTcp();
    ASSERT_NE(sim, nullptr);
    state = std::make_unique<AppState>();
    program = test::StartProgram(*state);
    ConnectionRecord& c = state->Link.Connection;
    sim->PointAt(c);
    c.NodeAddress = 10;
    SetStartUpDeviceType(*state, 32);  // "9AB2", what the simulator reports
    program->frame().Toolbar1_ButtonClick("connect");
    ASSERT_TRUE(c.Connected);
  }

  void TearDown() override {
    if (program && state->Link.Connection.Connected) {
      state->StopFlag = true;
      program->frame().Toolbar1_ButtonClick("disconnect");
    }
  }

  // The register's row double-clicked in the register table, with `text` typed as its value.
  Input_Box& EditRegister(int reg, std::uint8_t format, const QString& text) {
    Input_Box& box = OpenRegister(reg, format);
    test::TypeInto(box.Testo(1), text);
    EXPECT_EQ(box.Testo(1)->text(), text);
    return box;
  }

  // `text` typed for the register in `format`, then OK, on a pair holding kUntouchedLow and
  // kUntouchedHigh: the box closes; a refusal says `said` and sends nothing, a write (`said`
  // null) sends one request per register. The pair on the device is then `low`, `high`.
  void ExpectOk(std::uint8_t format, const QString& text, const char* said, std::uint16_t low, std::uint16_t high,
                test::MessageBoxWatch& boxes) {
    boxes.Clear();
    sim->SetHolding(kEditedRegister, kUntouchedLow);
    sim->SetHolding(kEditedRegister + 1, kUntouchedHigh);
    Input_Box& box = EditRegister(kEditedRegister, format, text);
    const long before = sim->RequestCount();

    QTest::mouseClick(box.OkButton(), Qt::LeftButton);

    EXPECT_FALSE(box.IsActive());
    if (said) {
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{said});
      EXPECT_EQ(sim->RequestCount(), before);
    } else {
      EXPECT_TRUE(boxes.Texts().empty());
      EXPECT_EQ(sim->RequestCount(), before + (format == FmtFloat ? 2 : 1));
    }
    EXPECT_EQ(sim->Holding(kEditedRegister), low);
    EXPECT_EQ(sim->Holding(kEditedRegister + 1), high);
  }

  // The register's row read with "R", then double-clicked in the register table.
  Input_Box& OpenRegister(int reg, std::uint8_t format) {
    state->Device.Registers[static_cast<std::size_t>(reg)].Format = format;
    Registri& table = program->registers();
    table.SetScrollValue(reg);
    table.Command1()->click();
    const QPoint row = table.Table()->visualRect(table.Model()->index(reg, 1)).center();
    QTest::mouseClick(table.Table()->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(table.Table()->viewport(), Qt::LeftButton, {}, row);
    Input_Box& box = program->inputBox();
    EXPECT_TRUE(box.IsActive());
    EXPECT_EQ(box.model().indice(), reg);
    return box;
  }

  std::unique_ptr<test::Simulator> sim;
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
};

constexpr const char* kNotANumber = "Not a number";
constexpr const char* kOutOfRange = "Value out of range";

// A text typed for a register pair of one format, what the box says of it, and the pair on the
// device afterwards.
struct OkCase {
  std::uint8_t format;
  QString text;
  const char* said;  // null: written
  std::uint16_t low, high;
};

// A Float or Int register given a text that is no number: "Not a number"; a number the register
// cannot hold: "Value out of range". Either way the device sees no request at all. A number is
// written as ever.
TEST_F(RegisterEditApp, OkRefusesWhatIsNoNumberAndWritesANumber) {
  const OkCase cases[] = {
      {FmtFloat, "inf", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtFloat, "-inf", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtFloat, "NaN", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtFloat, "abc", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtFloat, "1e39", kOutOfRange, kUntouchedLow, kUntouchedHigh},  // past the largest single
      {FmtInt, "inf", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtInt, "-inf", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtInt, "NaN", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtInt, "abc", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtInt, "1e39", kOutOfRange, kUntouchedLow, kUntouchedHigh},
      // 1.5 = 0x3FC00000: the low half to the lower register.
      {FmtFloat, "1.5", nullptr, 0x0000, 0x3FC0},
      {FmtInt, "-1", nullptr, 0xFFFF, kUntouchedHigh},
  };
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  for (const OkCase& c : cases) {
    SCOPED_TRACE(std::string(c.format == FmtFloat ? "Float " : "Int ") + c.text.toStdString());
    ExpectOk(c.format, c.text, c.said, c.low, c.high, boxes);
    EXPECT_EQ(state->Device.Registers[kEditedRegister].Format, c.format);
  }
}

// What the box says of a text that is no number on this desktop, beside a number past the
// register's range: an empty field, full-width digits, and a number whose separator is not
// this desktop's ("0,75" where the decimal point is a point, "10.000" where it is a comma).
TEST_F(RegisterEditApp, ATextThatIsNoNumberIsSaidSo) {
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  struct Case {
    std::uint8_t format;
    QString text;
    const char* said;
  } cases[] = {
      {FmtInt, "", kNotANumber},
      {FmtInt, QString::fromUtf8("\uFF11\uFF12"), kNotANumber},  // "12" in full-width digits
      {FmtFloat, decimalComma ? "10.000" : "0,75", kNotANumber},
      {FmtInt, decimalComma ? "10.000" : "0,75", kNotANumber},
      {FmtInt, "70000", kOutOfRange},
      {FmtInt, "-32769", kOutOfRange},
      {FmtFloat, "1e39", kOutOfRange},
  };
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ExpectOk(c.format, c.text, c.said, kUntouchedLow, kUntouchedHigh, boxes);
  }
}

// Where the decimal separator is a comma a point followed by exactly three digits is the
// thousands of that desktop: "10.000" is ten thousand to the user and 10 to a point reader,
// "2.500" two thousand five hundred or 2.5. The box refuses them and sends nothing; a point
// before other than three digits is the keypad's decimal point. Where the separator is a
// point those texts are plain decimals, and a comma before a digit is refused.
TEST_F(RegisterEditApp, APointShapedAsThousandsIsRefusedOnACommaDesktop) {
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  struct Case {
    std::uint8_t format;
    const char* text;
    const char* said;         // null: written
    std::uint16_t low, high;  // the pair on the device afterwards
  };
  // Singles: 2.5 = 0x40200000, 10 = 0x41200000, 12.5 = 0x41480000, 12.75 = 1.59375 x 2^3 =
  // 0x414C0000, 1.2345: 0.2345 x 2^23 = 1967128.6, the mantissa 0x1E0419 under exponent 127 =
  // 0x3F9E0419.
  std::vector<Case> cases = {
      {FmtFloat, "2.5", nullptr, 0x0000, 0x4020},
      {FmtFloat, "12.75", nullptr, 0x0000, 0x414C},
      {FmtFloat, "1.2345", nullptr, 0x0419, 0x3F9E},
      {FmtInt, "7.25", nullptr, 0x0007, kUntouchedHigh},
  };
  if (decimalComma) {
    cases.insert(cases.end(), {
                                  {FmtInt, "10.000", kNotANumber, kUntouchedLow, kUntouchedHigh},
                                  {FmtInt, "2.500", kNotANumber, kUntouchedLow, kUntouchedHigh},
                                  {FmtFloat, "10.000", kNotANumber, kUntouchedLow, kUntouchedHigh},
                                  {FmtFloat, "2.500", kNotANumber, kUntouchedLow, kUntouchedHigh},
                                  {FmtFloat, "-1.000", kNotANumber, kUntouchedLow, kUntouchedHigh},
                                  {FmtFloat, "12,5", nullptr, 0x0000, 0x4148},
                                  {FmtFloat, "10,000", nullptr, 0x0000, 0x4120},
                              });
  } else {
    cases.insert(cases.end(), {
                                  {FmtInt, "10.000", nullptr, 0x000A, kUntouchedHigh},
                                  {FmtFloat, "10.000", nullptr, 0x0000, 0x4120},
                                  {FmtFloat, "2.500", nullptr, 0x0000, 0x4020},
                                  {FmtFloat, "12,5", kNotANumber, kUntouchedLow, kUntouchedHigh},
                              });
  }
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format == FmtFloat ? "Float " : "Int ") + c.text);
    ExpectOk(c.format, c.text, c.said, c.low, c.high, boxes);
  }
}

// The box shows a Float in the user's number settings (12,5 on a desktop with a decimal comma)
// and reads back what it shows: OK with nothing changed leaves the pair holding the very single
// it held. A value typed with a point, or with the user's own separator, is that value.
TEST_F(RegisterEditApp, AFloatIsWrittenBackAsShownAndAsTyped) {
  sim->SetHolding(kEditedRegister, 0x0000);
  sim->SetHolding(kEditedRegister + 1, 0x4148);  // 12.5
  state->Device.Registers[kEditedRegister].Format = FmtFloat;
  program->registers().SetScrollValue(kEditedRegister);
  QTest::mouseClick(program->registers().Command1(), Qt::LeftButton);  // "R": the rows in sight are read
  ASSERT_EQ(state->Device.Registers[kEditedRegister + 1].Value, 0x4148);

  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  Input_Box& shown = OpenRegister(kEditedRegister, FmtFloat);
  EXPECT_EQ(shown.Testo(1)->text(), test::UserNumber("12.5"));
  long before = sim->RequestCount();
  QTest::mouseClick(shown.OkButton(), Qt::LeftButton);
  EXPECT_EQ(sim->RequestCount(), before + 2);
  EXPECT_EQ(sim->Holding(kEditedRegister), 0x0000);
  EXPECT_EQ(sim->Holding(kEditedRegister + 1), 0x4148);

  struct Typed {
    QString text;
    std::uint16_t high;  // the single's high half; its low half is 0 for these
  } typed[] = {
      {"0.75", 0x3F40},
      {test::UserNumber("0.75"), 0x3F40},
      {test::UserNumber("-2.5"), 0xC020},
  };
  for (const Typed& c : typed) {
    SCOPED_TRACE(c.text.toStdString());
    sim->SetHolding(kEditedRegister, 0x1234);
    Input_Box& box = EditRegister(kEditedRegister, FmtFloat, c.text);
    before = sim->RequestCount();
    QTest::mouseClick(box.OkButton(), Qt::LeftButton);
    EXPECT_EQ(sim->RequestCount(), before + 2);
    EXPECT_EQ(sim->Holding(kEditedRegister), 0x0000);
    EXPECT_EQ(sim->Holding(kEditedRegister + 1), c.high);
  }
  EXPECT_TRUE(boxes.Texts().empty());
}

// A number that goes on with another separator and a digit is no number the box can know:
// "0,75" on a desktop whose decimal point is a point would be written as 0, "1.234,5" on an
// Italian one as 1.234. OK says "Not a number" and sends nothing. A point stays a decimal point
// on either desktop (but before exactly three digits on a comma desktop, its thousands), and
// letters or a lone separator after the number end it.
TEST_F(RegisterEditApp, ANumberGoingOnWithAnotherSeparatorIsRefused) {
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  struct Case {
    QString text;
    const char* said;         // null: written
    std::uint16_t low, high;  // the pair on the device afterwards
  };
  std::vector<Case> cases = {
      {"1.234,5", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {"1,234.5", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {"2.5.1", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {test::UserNumber("12.5") + "abc", nullptr, 0x0000, 0x4148},
      {test::UserNumber("12.5") + ".", nullptr, 0x0000, 0x4148},
  };
  if (decimalComma) {
    cases.push_back({"1.234", kNotANumber, kUntouchedLow, kUntouchedHigh});
  } else {
    // 1.234 = 0x3F9DF3B6: 1.234 x 2^23 = 10351542.27, the mantissa 0x1DF3B6 under exponent 127.
    cases.push_back({"1.234", nullptr, 0xF3B6, 0x3F9D});
    cases.push_back({"0,75", kNotANumber, kUntouchedLow, kUntouchedHigh});
  }
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ExpectOk(FmtFloat, c.text, c.said, c.low, c.high, boxes);
  }
}

// Digits after a blank make a text that is no number the box can know: "1 000" may be a thousand
// with its digits grouped by a blank, or 1 and then something else, "12 5" twelve and a half or
// 12. OK says "Not a number" and sends nothing, on either desktop. Letters after the blank end
// the number: "10 abc" is 10.
TEST_F(RegisterEditApp, ANumberBeforeABlankAndMoreDigitsIsRefused) {
  const OkCase cases[] = {
      {FmtInt, "1 000", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtFloat, "1 000", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtInt, "2 500", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtInt, "12 5", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtFloat, "-1 5", kNotANumber, kUntouchedLow, kUntouchedHigh},
      {FmtFloat, "12 " + test::UserNumber(".5"), kNotANumber, kUntouchedLow, kUntouchedHigh},
      // 10 = 0x41200000.
      {FmtInt, "10 abc", nullptr, 0x000A, kUntouchedHigh},
      {FmtFloat, "10 abc", nullptr, 0x0000, 0x4120},
  };
  test::MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  for (const OkCase& c : cases) {
    SCOPED_TRACE(std::string(c.format == FmtFloat ? "Float " : "Int ") + c.text.toStdString());
    ExpectOk(c.format, c.text, c.said, c.low, c.high, boxes);
  }
}

}  // namespace
}  // namespace qvr
