// Instrument answers read into values or failures, on memory transports and a fake clock.
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

#include "factory/bench_instruments.h"
#include "memory_instruments.h"
#include "support/bytes.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

using test::Ascii;
using test::MemoryInstrumentFactory;
using test::RecordingUi;

struct ReplyCase {
  const char* reply;
  std::optional<double> reading;
};

// Every reading the multimeter sends in its normal format, and texts that are no reading.
const ReplyCase kMultimeterReplies[] = {
    {"+1.23456E+00\r\n", 1.234},
    {"-1.23456E-01\r\n", -0.124},  // rounded down, not toward zero
    {"+1.23456E-02\r\n", 0.012},
    {"+0.00000E+00\r\n", 0.0},
    {"+1.60020E+01\r\n", 16.002},  // a whole thousandth whose double lies just below it
    {"-1.60020E+01\r\n", -16.002},
    {"  +2.5E+01 \r\n", 25.0},
    {"#?*!x\r\n", std::nullopt},
    {"+1,23456E+00\r\n", std::nullopt},
    {"+-1.0E+00\r\n", std::nullopt},
    {"\r\n", std::nullopt},
    // Numbers to from_chars, but no reading: NaN and infinities, the overload answer, and
    // magnitudes past what the meter can show.
    {"NaN\r\n", std::nullopt},
    {"-inf\r\n", std::nullopt},
    {"+9.90000000E+37\r\n", std::nullopt},
    {"-1.00000E+06\r\n", -1000000.0},
    {"+1.00001E+06\r\n", std::nullopt},
};

void ExpectReadings() {
  for (const auto& c : kMultimeterReplies) {
    SCOPED_TRACE(c.reply);
    const auto n = ParseMultimeterReply(c.reply);
    ASSERT_EQ(n.has_value(), c.reading.has_value());
    if (n) {
      EXPECT_DOUBLE_EQ(TruncateToThousandths(*n), *c.reading);
    }
  }
}

TEST(MultimeterReply, ReadsAsACLocaleNumberToThousandthsRoundedDown) { ExpectReadings(); }

TEST(MultimeterReply, ReadsTheSameUnderADecimalCommaLocale) {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
  // Not every machine has a decimal-comma C locale; Qt's default locale is set either way.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "it_IT.UTF-8", "it_IT.utf8"}) {
    if (std::setlocale(LC_NUMERIC, name)) break;
  }
  ExpectReadings();
  std::setlocale(LC_NUMERIC, cBefore.c_str());
  QLocale::setDefault(before);
}

TEST(SupplyAnswer, ReadsCharactersTwoToSixWithADecimalPoint) {
  const struct {
    const char* answer;
    std::optional<double> milliamps;
  } cases[] = {
      {" 1.500 A\r", 1500.0},
      {"A0.25 mA\r", 250.0},   // reading stops at the first character that is no number
      {"   12x  \r", 12000.0},  // leading blanks skipped
      {" -0.100A\r", -100.0},
      {" ----- A\r", std::nullopt},
      {" 1,500 A\r", 1000.0},  // a comma is no decimal separator here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(ParseSupplyCurrent(c.answer), c.milliamps);
  }
}

TEST(LineSettingsText, ReadsBaudParityDataAndStopBits) {
  const auto s = ParseLineSettings("2400,n,8,1");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Baud, 2400);
  EXPECT_EQ(s->Parity, 'n');
  EXPECT_EQ(s->DataBits, 8);
  EXPECT_EQ(s->StopBits, 1);
  const auto e = ParseLineSettings("19200,E,7,2");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Parity, 'e');
  EXPECT_EQ(e->DataBits, 7);
  EXPECT_EQ(e->StopBits, 2);
  for (const char* bad : {"", "9600", "9600,n,8", "9600,x,8,1", "9600,n,9,1", "9600,n,8,3", "0,n,8,1", "96o0,n,8,1",
                          "9600,n,8,1,1"}) {
    EXPECT_FALSE(ParseLineSettings(bad)) << bad;
  }
}

class InstrumentsInMemory : public ::testing::Test {
 protected:
  RecordingUi ui;
  MemoryInstrumentFactory factory;
  InstrumentLine line{"/dev/instrument", "9600,n,8,1"};
};

TEST_F(InstrumentsInMemory, MultimeterSilenceGarbageAndShortAnswersFailWithinTheTimeOut) {
  Multimeter meter(ui, factory, line);
  ASSERT_TRUE(meter.OpenPort());
  const struct {
    MemoryTransport::Script script;
    InstrumentFailure failure;
  } cases[] = {
      {{{}}, InstrumentFailure::Timeout},
      {{{Ascii("+1.234")}, {}}, InstrumentFailure::Timeout},  // no line end: not a whole reading
      {{{Ascii("#?*!x\r\n")}}, InstrumentFailure::Unreadable},
      {{{Ascii("garbage\r\n")}}, InstrumentFailure::Unreadable},
      {{{Ascii("\r\n")}}, InstrumentFailure::Unreadable},
      {{{Ascii("nan\r\n")}}, InstrumentFailure::Unreadable},
      {{{Ascii("inf\r\n")}}, InstrumentFailure::Unreadable},
      {{{Ascii("1e308\r\n")}}, InstrumentFailure::Unreadable},
  };
  for (const auto& c : cases) {
    factory.last->QueueReply(c.script);
    const auto start = ui.now;
    const auto r = meter.GetMult();
    SCOPED_TRACE(test::Text({c.script.front().bytes}));
    EXPECT_EQ(r.Failure, c.failure);
    EXPECT_LE(ui.now - start, std::chrono::seconds(1) + kInstrumentTimeout);
  }
  factory.last->QueueReply(Ascii("+1.23456E+00\r\n"));
  const auto good = meter.GetMult();
  EXPECT_TRUE(good.Ok());
  EXPECT_DOUBLE_EQ(good.Value, 1.234);
}

TEST_F(InstrumentsInMemory, ASecondExchangeDuringAWaitIsRefusedAsBusy) {
  Multimeter meter(ui, factory, line);
  ASSERT_TRUE(meter.OpenPort());
  factory.last->QueueReply(Ascii("+1.23456E+00\r\n"));
  InstrumentResult<double> inner;
  int calls = 0;
  ui.onWait = [&] {
    if (calls++ == 0) inner = meter.GetMult();
  };
  const auto outer = meter.GetMult();
  EXPECT_EQ(inner.Failure, InstrumentFailure::Busy);
  EXPECT_TRUE(outer.Ok());
  EXPECT_DOUBLE_EQ(outer.Value, 1.234);
  EXPECT_EQ(factory.last->written.size(), 1u);  // the refused read sent nothing
}

TEST_F(InstrumentsInMemory, ClosedPortsFailExceptTheSwitchUnitWhichSendsNothing) {
  Multimeter meter(ui, factory, line);
  Calibrator calibrator(ui, factory, line);
  SwitchUnit unit(ui, factory, line);
  EXPECT_EQ(meter.GetMult().Failure, InstrumentFailure::PortClosed);
  EXPECT_EQ(meter.Beep().Failure, InstrumentFailure::PortClosed);
  EXPECT_EQ(calibrator.GetTamb().Failure, InstrumentFailure::PortClosed);
  EXPECT_TRUE(unit.RouteSwitch(1, 5, true).Ok());
  EXPECT_TRUE(factory.opened.empty());
}

TEST_F(InstrumentsInMemory, CalibratorRefusesValuesOutsideAByteBeforeSending) {
  Calibrator calibrator(ui, factory, line);
  ASSERT_TRUE(calibrator.OpenPort());
  EXPECT_EQ(calibrator.PutCal200(1, 128, 8, 1, 0, 256).Failure, InstrumentFailure::OutOfRange);
  EXPECT_EQ(calibrator.PutCal200(1, -1, 8, 1, 0, 0).Failure, InstrumentFailure::OutOfRange);
  EXPECT_EQ(calibrator.PutCalVal(-1).Failure, InstrumentFailure::OutOfRange);
  EXPECT_EQ(calibrator.PutCalVal(0x100000000LL).Failure, InstrumentFailure::OutOfRange);
  EXPECT_TRUE(factory.last->written.empty());
}

TEST_F(InstrumentsInMemory, CalibratorByteWithoutAnswerEndsTheFrame) {
  Calibrator calibrator(ui, factory, line);
  ASSERT_TRUE(calibrator.OpenPort());
  factory.last->QueueReply(Ascii("\x01"));  // the address is answered, the command is not
  const auto start = ui.now;
  EXPECT_EQ(calibrator.PutCal200(1, 130, 1, 0, 0, 0).Failure, InstrumentFailure::Timeout);
  EXPECT_EQ(factory.last->written.size(), 2u);
  EXPECT_EQ(ui.now - start, kInstrumentTimeout);
}

TEST_F(InstrumentsInMemory, SupplyCurrentShortAnswerGivesMinusOneAfterOneSecond) {
  BenchSupply supply(ui, factory, line);
  ASSERT_TRUE(supply.OpenPort());
  factory.last->QueueReply(MemoryTransport::Script{{Ascii(" 1.500")}, {}});
  const auto start = ui.now;
  const auto r = supply.ReadAlimCurr();
  EXPECT_EQ(r.Failure, InstrumentFailure::Timeout);
  EXPECT_EQ(r.Value, -1.0);
  EXPECT_EQ(ui.now - start, std::chrono::milliseconds(1500));  // the 0.5 s pause, then 1 s
  factory.last->QueueReply(Ascii(" 1.500 A\r"));
  const auto good = supply.ReadAlimCurr();
  EXPECT_TRUE(good.Ok());
  EXPECT_EQ(good.Value, 1500.0);
}

TEST_F(InstrumentsInMemory, SupplyCurrentIsReadFromTheAnswerToThisQuery) {
  BenchSupply supply(ui, factory, line);
  ASSERT_TRUE(supply.OpenPort());
  // The answer to an earlier query came after its second: it is no reading of now.
  const auto late = Ascii(" 9.999 A\r");
  factory.last->Arrive(late);
  factory.last->QueueReply(Ascii(" 1.500 A\r"));
  const auto r = supply.ReadAlimCurr();
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.Value, 1500.0);
  // A current the supply cannot deliver is no reading either.
  factory.last->QueueReply(Ascii(" -0.10 A\r"));
  EXPECT_EQ(supply.ReadAlimCurr().Failure, InstrumentFailure::Unreadable);
}

// The temperature read frame's four answers, hundredths of a degree high byte first; every other
// byte of the six frames is answered with 06.
void QueueTemperature(MemoryTransport& t, std::array<std::uint8_t, 4> hundredths) {
  for (int frame = 0; frame < 6; ++frame) {
    for (int byte = 0; byte < 7; ++byte) {
      const bool reading = frame == 4 && byte >= 2 && byte < 6;
      const std::uint8_t answer = reading ? hundredths[static_cast<std::size_t>(byte - 2)] : 6;
      t.QueueReply(std::vector<std::uint8_t>{answer});
    }
  }
}

TEST_F(InstrumentsInMemory, AmbientTemperatureOutsideWhatABenchCanHaveFails) {
  Calibrator calibrator(ui, factory, line);
  ASSERT_TRUE(calibrator.OpenPort());
  QueueTemperature(*factory.last, {0, 0, 9, 41});
  const auto t = calibrator.GetTamb();
  EXPECT_TRUE(t.Ok());
  EXPECT_DOUBLE_EQ(t.Value, 23.45);
  for (const auto& bytes : {std::array<std::uint8_t, 4>{0, 0, 0x27, 0x11},  // 100.01 degrees
                            std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x9C}}) {
    QueueTemperature(*factory.last, bytes);
    EXPECT_EQ(calibrator.GetTamb().Failure, InstrumentFailure::Unreadable);
  }
}

TEST_F(InstrumentsInMemory, SupplyOpensItsConfiguredPortWhenSwitchedOnClosed) {
  BenchSupply supply(ui, factory, {"/dev/supply", "2400,n,8,1"});
  ASSERT_TRUE(supply.accendi_alim().Ok());
  ASSERT_EQ(factory.opened, std::vector<std::string>{"/dev/supply"});
  EXPECT_EQ(factory.lines[0].Baud, 2400);
  EXPECT_EQ(test::Text(factory.last->written), "SV 24.00\rKOE\r");
}

}  // namespace
}  // namespace qvr
