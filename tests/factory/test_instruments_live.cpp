// The instrument classes on real serial ports: pseudo-terminals with a simulated instrument on
// the other end. Expected bytes are the instruments' command texts and frames, written out.
#include <gtest/gtest.h>

#include <QLocale>
#include <memory>

#include "factory/bench_instruments.h"
#include "instrument_sim.h"
#include "support/recorded_wait.h"

namespace qvr {
namespace {

using test::InstrumentSim;

constexpr const char* kSettings = "9600,n,8,1";

// A test starts one kind of simulator and then builds its instrument as a local, so the instrument
// goes away before the device it talks to. The recorded waits and the transport factory are
// members and outlive both.
class InstrumentOnPty : public ::testing::Test {
 protected:
  // Gives null when the simulator is not there. ADD_FAILURE marks the test as failed without
  // leaving it, so the caller has to check the pointer and return before it uses sim->Device().
  std::unique_ptr<InstrumentSim> Start(const char* kind) {
    auto sim = InstrumentSim::Start(kind);
    if (!sim) ADD_FAILURE() << "socat or the instrument simulator did not start";
    return sim;
  }
  // Every wait the instruments ask for is recorded: what they waited for, not how long the
  // machine took, shows that nothing waits past its time-out.
  test::RecordedEventWait wait;
  std::unique_ptr<InstrumentTransportFactory> factory = MakeSerialInstrumentFactory();
};

// Hex of a text, as the simulator reports what it received.
std::string Hex(const std::string& text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    // Without the cast a char of 80 hex or more could be negative, and the shift would index
    // before the digits.
    const auto b = static_cast<unsigned char>(ch);
    if (!out.empty()) out += ' ';
    // High half first: "\r" is 0D, so digits[0] and digits[13] give "0D".
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST_F(InstrumentOnPty, SwitchUnitWritesCardAndTwoDigitRelay) {
  auto sim = Start("switch");
  if (!sim) return;
  SwitchUnit unit(wait, *factory, {sim->Device(), kSettings});
  // Closed port: nothing is sent and no failure arises.
  EXPECT_TRUE(unit.RouteSwitch(1, 5, true).Ok());
  ASSERT_TRUE(unit.OpenPort());
  // Card and relay run together, the relay padded to two digits: 1 and 5 give 105, 2 and 16 give
  // 216.
  ASSERT_TRUE(unit.RouteSwitch(1, 5, true).Ok());
  ASSERT_TRUE(unit.RouteSwitch(2, 16, false).Ok());
  ASSERT_TRUE(unit.RouteSwitch(1, 17, true).Ok());
  const std::string expected = "rout:close (@105)\r\nrout:open (@216)\r\nrout:close (@117)\r\n";
  EXPECT_EQ(sim->Received(expected.size()), Hex(expected));
}

TEST_F(InstrumentOnPty, MultimeterConfiguresRemoteDcAndOtherStatesOnly) {
  auto sim = Start("multimeter");
  if (!sim) return;
  Multimeter meter(wait, *factory, {sim->Device(), kSettings});
  ASSERT_TRUE(meter.OpenPort());
  ASSERT_TRUE(meter.Conf_Mult("REM", "CURR").Ok());
  ASSERT_TRUE(meter.Conf_Mult("rem", "VOLT").Ok());  // only exactly "REM" sets the function
  ASSERT_TRUE(meter.Beep().Ok());
  // "REM" gives two commands, the state and then the function with ":DC" added; "rem" is passed on
  // as written and gives one.
  const std::string expected = ":SYST:REM\r\n:CONF:CURR:DC\r\n:SYST:rem\r\nSYST:BEEP\r\n";
  EXPECT_EQ(sim->Received(expected.size()), Hex(expected));
}

TEST_F(InstrumentOnPty, MultimeterReadingsWhateverTheProcessLocale) {
  auto sim = Start("multimeter");
  if (!sim) return;
  Multimeter meter(wait, *factory, {sim->Device(), kSettings});
  ASSERT_TRUE(meter.OpenPort());
  // A QLocale built without arguments takes the current default, kept here to be put back after
  // the loop.
  const QLocale before;
  // Italian writes a comma for the decimal point, so a conversion through the default locale would
  // misread these answers.
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  // Readings are cut down, not rounded, to three decimals: 1.23456 gives 1.234 and not 1.235, and
  // -0.123456 goes down to -0.124. The doubled backslashes send the line end to the simulator as
  // escape text.
  const struct {
    const char* answer;
    double reading;
  } cases[] = {
      {"+1.23456E+00\\r\\n", 1.234},
      {"-1.23456E-01\\r\\n", -0.124},
      {"+1.23456E-02\\r\\n", 0.012},
      {"+0.00000E+00\\r\\n", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_EQ(sim->Command(std::string("answer ") + c.answer), "ok");
    const auto r = meter.GetMult();
    ASSERT_TRUE(r.Ok());
    EXPECT_DOUBLE_EQ(r.Value, c.reading);
  }
  QLocale::setDefault(before);
  // ":READ?" with its CR and LF is eight bytes, one query for each of the four readings.
  EXPECT_EQ(sim->Received(4 * 8), Hex(":READ?\r\n:READ?\r\n:READ?\r\n:READ?\r\n"));
}

TEST_F(InstrumentOnPty, MultimeterFaultsGiveFailuresAndASlowAnswerStillReads) {
  auto sim = Start("multimeter");
  if (!sim) return;
  Multimeter meter(wait, *factory, {sim->Device(), kSettings});
  ASSERT_TRUE(meter.OpenPort());
  // The cases run in order on one open meter, so the last also shows that a good reading follows
  // the faults. An answer that comes but makes no number is Unreadable; one cut short counts as a
  // time-out.
  const struct {
    const char* fault;
    InstrumentFailure failure;
  } cases[] = {
      {"fault silent", InstrumentFailure::Timeout},
      {"fault garbage", InstrumentFailure::Unreadable},
      {"fault short", InstrumentFailure::Timeout},
      {"fault slow 1500", InstrumentFailure::None},
      {"fault none", InstrumentFailure::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(sim->Command(c.fault), "ok");
    const std::size_t first = wait.asked.size();
    const auto r = meter.GetMult();
    EXPECT_EQ(r.Failure, c.failure);
    if (r.Ok()) {
      EXPECT_DOUBLE_EQ(r.Value, 1.234);
    }
    // Its settle pause and the answer's wait, none longer than the instrument time-out.
    ASSERT_GT(wait.asked.size(), first);
    for (std::size_t i = first; i < wait.asked.size(); ++i) EXPECT_LE(wait.asked[i].Length(), kInstrumentTimeout) << i;
  }
}

TEST_F(InstrumentOnPty, SupplySwitchesOnAndOffAt24VoltsAndReadsItsCurrent) {
  auto sim = Start("supply");
  if (!sim) return;
  BenchSupply supply(wait, *factory, {sim->Device(), "2400,n,8,1"});
  // Closed: switching on opens the configured port itself.
  ASSERT_TRUE(supply.accendi_alim().Ok());
  ASSERT_TRUE(supply.spegni_alim().Ok());
  // Both switchings set 24.00 V before they send KOE or KOD, and the commands end in a bare CR.
  const std::string expected = "SV 24.00\rKOE\rSV 24.00\rKOD\r";
  EXPECT_EQ(sim->Received(expected.size()), Hex(expected));

  const auto current = supply.ReadAlimCurr();
  ASSERT_TRUE(current.Ok());
  EXPECT_EQ(current.Value, 1500.0);
  ASSERT_EQ(sim->Command("fault short"), "ok");
  // Taken before the call, so the check below shows that the supply waited at least 1500 ms before
  // it gave up.
  const auto start = SteadyClock::now();
  const auto none = supply.ReadAlimCurr();
  EXPECT_EQ(none.Failure, InstrumentFailure::Timeout);
  EXPECT_EQ(none.Value, -1.0);
  EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(1500));
}

TEST_F(InstrumentOnPty, CalibratorTemperatureQuerySendsTheSixFramesInOrder) {
  auto sim = Start("calibrator");
  if (!sim) return;
  Calibrator calibrator(wait, *factory, {sim->Device(), kSettings});
  ASSERT_TRUE(calibrator.OpenPort());
  // Four bytes, most significant first, in hundredths of a degree: 9 * 256 + 41 = 2345, read as
  // 23.45.
  ASSERT_EQ(sim->Command("temperature 0 0 9 41"), "ok");
  const auto t = calibrator.GetTamb();
  ASSERT_TRUE(t.Ok());
  EXPECT_DOUBLE_EQ(t.Value, 23.45);
  // Six frames of seven bytes. The last byte is the sum of the four before it, cut to seven bits:
  // 08 + 01 + 00 + C0 = C9, sent as 49.
  EXPECT_EQ(sim->Received(42),
            "01 82 01 00 00 00 01 "
            "01 80 08 01 01 00 0A "
            "01 80 08 01 00 00 09 "
            "01 80 08 01 00 C0 49 "
            "01 01 08 01 00 C0 49 "
            "01 82 00 00 00 00 00");
}

TEST_F(InstrumentOnPty, CalibratorSetsValuesMostSignificantByteFirst) {
  auto sim = Start("calibrator");
  if (!sim) return;
  Calibrator calibrator(wait, *factory, {sim->Device(), kSettings});
  ASSERT_TRUE(calibrator.OpenPort());
  // 70000 is 00011170 hex, sent as 00 01 11 70; 100000 is 000186A0, sent as 00 01 86 A0.
  ASSERT_TRUE(calibrator.PutCalVal(70000).Ok());
  ASSERT_TRUE(calibrator.PutCalVal(100000).Ok());
  // The six arguments are the frame's first six bytes, and the method adds the check byte 49. Four
  // answers come back, for the data bytes; the zero one is built with a length, since the literal
  // "\0" would make an empty string.
  const auto answers = calibrator.PutCal200(1, 128, 8, 1, 0, 192);
  ASSERT_TRUE(answers.Ok());
  // The simulator answers every byte outside the read frame with itself.
  EXPECT_EQ(answers.Value, (Calibrator::Answers{"\x08", "\x01", std::string(1, '\0'), "\xC0"}));
  EXPECT_EQ(sim->Received(21),
            "01 81 00 01 11 70 02 "
            "01 81 00 01 86 A0 27 "
            "01 80 08 01 00 C0 49");
}

TEST_F(InstrumentOnPty, CalibratorSilenceFailsWithinTheTimeOut) {
  auto sim = Start("calibrator");
  if (!sim) return;
  Calibrator calibrator(wait, *factory, {sim->Device(), kSettings});
  ASSERT_TRUE(calibrator.OpenPort());
  ASSERT_EQ(sim->Command("fault silent"), "ok");
  const std::size_t first = wait.asked.size();
  const auto start = SteadyClock::now();
  EXPECT_EQ(calibrator.GetTamb().Failure, InstrumentFailure::Timeout);
  EXPECT_GE(SteadyClock::now() - start, kInstrumentTimeout);
  // Within the time-out: no wait was set longer than it, and the last, the answer's, ran out.
  ASSERT_GT(wait.asked.size(), first);
  for (std::size_t i = first; i < wait.asked.size(); ++i) EXPECT_LE(wait.asked[i].Length(), kInstrumentTimeout) << i;
  EXPECT_FALSE(wait.asked.back().cutShort);
  EXPECT_EQ(sim->Received(1), "01");  // nothing after the unanswered address
}

}  // namespace
}  // namespace qvr
