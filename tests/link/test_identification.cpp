/*
 * Checks how the type of a connected device is identified, with an in-memory socket in place of
 * the device. Four reply bytes become a code text, the code is looked up in the device table, and
 * the row found comes back with the row before, a changed flag and the result of the read.
 * IdentifyDevice does this without asking, CheckDeviceType puts a change to the user first, and
 * SayWhenUnidentified is called last with that result. Applying a change is left to the caller.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "link/identification.h"
#include "link_fixture.h"
#include "model/device_table.h"

namespace qvr::test {
namespace {

using Strings = std::vector<std::string>;

// value() throws when the table has no such code, so a mistyped code ends the test instead of
// passing as some row.
int Row(const AppState& state, const char* code) {
  return FindDeviceTypeByCode(state.Device.DeviceTypes, code).value();
}

class Identification : public LinkFixture {
 protected:
  void SetUp() override { socket = &ConnectTcp(); }
  // The device reports these four bytes in input registers 1 and 2.
  void Reports(const char* bytes) { socket->QueueReply(WithHeader(Hex(std::string("01 04 04 ") + bytes))); }
  MemoryTransport* socket = nullptr;
};

TEST(DeviceTypeCode, OneHexTextPerByteWithoutLeadingZero) {
  struct Case {
    std::array<std::uint8_t, 4> bytes;
    const char* code;
  } cases[] = {
      {{9, 0, 4, 0}, "9040"},
      {{8, 12, 0, 0}, "8C00"},
      {{0x90, 0x40, 0, 0}, "904000"},
      {{255, 1, 0x1A, 0}, "FF11A0"},
  };
  // Bytes are joined in hex without padding, so the length varies: 9, 0, 4, 0 gives "9040", while
  // 0x90, 0x40, 0, 0 gives "904000", a different code although the digits begin alike.
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceTypeCode(c.bytes), c.code);
  }
}

// The identification reports rows; the row in force is the caller's to change.
TEST_F(Identification, FindsTheReportedTypeSilently) {
  Reports("09 05 05 00");
  const int before = state.Link.Connection.DeviceIndex();
  const DeviceTypeFound found = IdentifyDevice(*link, state.Device.DeviceTypes, before);
  EXPECT_EQ(found.before, before);
  EXPECT_EQ(found.row, Row(state, "9550"));
  EXPECT_TRUE(found.changed);
  EXPECT_EQ(socket->written.at(0), Hex("00 00 00 00 00 06 01 04 00 01 00 02"));
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), before);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Identification, UnknownCodeOrNoReplyKeepsTheType) {
  const std::uint8_t before = state.Link.Connection.DeviceIndex();
  Reports("90 40 00 00");  // six characters: no row
  // An answered but unknown code is no failure: the given row comes back unchanged and nothing is
  // shown.
  DeviceTypeFound found = IdentifyDevice(*link, state.Device.DeviceTypes, before);
  EXPECT_FALSE(found.changed);
  EXPECT_EQ(found.row, before);
  EXPECT_TRUE(ui.messages.empty());

  found = IdentifyDevice(*link, state.Device.DeviceTypes, before);  // no reply
  EXPECT_FALSE(found.changed);
  EXPECT_EQ(found.row, before);
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), before);
  // the exchange's lines only
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Com Timeout", "Reconnected after a time-out  [127.0.0.1]"}));
}

TEST_F(Identification, FailedReadFallsBackToTheRowGiven) {
  // Row 3 is in force but the row of "9040" is passed, so the result shows which of the two a
  // failed read falls back to.
  SetStartUpDeviceType(state, 3);
  // no reply: the code of the row given stands
  const DeviceTypeFound found = IdentifyDevice(*link, state.Device.DeviceTypes, Row(state, "9040"));
  EXPECT_EQ(found.row, Row(state, "9040"));
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), 3);
}

TEST_F(Identification, LastOfTwoEqualCodesWins) {
  state.Device.DeviceTypes[5].Code = "ABCD";
  state.Device.DeviceTypes[20].Code = "ABCD";
  // A byte below 16 gives one digit, so this reads as "ABCD", which now stands in rows 5 and 20;
  // the lookup must not stop at the first match.
  Reports("0A 0B 0C 0D");
  EXPECT_EQ(IdentifyDevice(*link, state.Device.DeviceTypes, state.Link.Connection.DeviceIndex()).row, 20);
}

TEST_F(Identification, SelectionPastTheFilledRowsFallsBack) {
  // Row 49 holds no type, so an unknown code cannot simply keep it as a filled row would be kept.
  // The fallback row is returned, changed is true because it differs from 49, and this time the
  // user is told.
  SetStartUpDeviceType(state, 49);
  Reports("90 40 00 00");
  const DeviceTypeFound found = IdentifyDevice(*link, state.Device.DeviceTypes, 49);
  EXPECT_EQ(found.row, kFallbackDeviceIndex);
  EXPECT_TRUE(found.changed);
  EXPECT_EQ(state.Link.Connection.DeviceIndex(), 49);
  EXPECT_EQ(ui.messages, Strings{"Device not compatible with this software version. Please check for updates."});
  EXPECT_EQ(ui.lastTitle, "DevZR");
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);
}

TEST_F(Identification, CheckOffersTheChange) {
  const int old = state.Link.Connection.DeviceIndex();  // the default type, 8C00
  const int found = Row(state, "9550");
  const DeviceType& was = state.Device.DeviceTypes[static_cast<std::size_t>(old)];
  ASSERT_EQ(was.Code, "8C00");
  const std::string question = "Expected:" + was.Name + " (Fw:8C00)\rFound: QVR500 (Fw:9550)\r" +
                               "Change to QVR500 (Fw:9550) ?";
  for (Answer answer : {Answer::Yes, Answer::No}) {
    SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
    ui.questions.clear();
    ui.answers = {answer};
    Reports("09 05 05 00");
    const DeviceTypeFound result = CheckDeviceType(*link, state.Device.DeviceTypes, old);
    EXPECT_EQ(ui.questions, Strings{question});
    EXPECT_EQ(ui.lastQuestionTitle, "DevZR");
    EXPECT_EQ(result.before, old);
    // A No gives the old row back with changed false, although the device reported another type; a
    // Yes gives the found row, yet the connection record still holds the old one.
    EXPECT_EQ(result.row, answer == Answer::Yes ? found : old);
    EXPECT_EQ(result.changed, answer == Answer::Yes);
    EXPECT_EQ(state.Link.Connection.DeviceIndex(), old);
  }
}

// The question names the row it is given, which need not be the one in force: the settings
// dialog checks the device against the type chosen in it.
TEST_F(Identification, CheckAsksAboutTheConfiguredRow) {
  ui.answers = {Answer::No};
  Reports("09 05 05 00");
  const DeviceTypeFound result = CheckDeviceType(*link, state.Device.DeviceTypes, Row(state, "9040"));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].rfind("Expected:", 0), 0u);
  EXPECT_NE(ui.questions[0].find(" (Fw:9040)\rFound: QVR500 (Fw:9550)\r"), std::string::npos)
      << ui.questions[0];
  EXPECT_EQ(result.row, Row(state, "9040"));
  EXPECT_FALSE(result.changed);
}

TEST_F(Identification, CheckAsksNothingWhenTheTypeStands) {
  Reports("08 0C 00 00");
  const int configured = state.Link.Connection.DeviceIndex();
  EXPECT_FALSE(CheckDeviceType(*link, state.Device.DeviceTypes, configured).changed);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(configured, kFallbackDeviceIndex);

  const DeviceTypeFound noReply = CheckDeviceType(*link, state.Device.DeviceTypes, configured);
  EXPECT_FALSE(noReply.changed);
  EXPECT_EQ(noReply.row, kFallbackDeviceIndex);
  EXPECT_TRUE(ui.questions.empty());
}

// A device asked and not answering keeps the configured type, and the user hears it; a closed
// link (said by its connect) and a device that answers an unknown code are not said.
TEST_F(Identification, AnUnansweredIdentificationIsSaid) {
  const int configured = Row(state, "9040");
  const std::string said = "The device did not answer its identification: the type stays " +
                           state.Device.DeviceTypes[static_cast<std::size_t>(configured)].Name;
  enum class Kind { Silent, Refused, Closed, Unknown };
  // Closed stands last because Disconnect leaves the link down for whatever turn would follow.
  for (Kind kind : {Kind::Silent, Kind::Refused, Kind::Unknown, Kind::Closed}) {
    SCOPED_TRACE(static_cast<int>(kind));
    if (kind == Kind::Closed) Disconnect();
    Forget();
    // 0x84 is function 4 with the error bit 0x80 set: the device answered, but with an exception,
    // which counts as ComError and is reported like silence.
    if (kind == Kind::Refused) socket->QueueReply(WithHeader(Hex("01 84 04")));
    if (kind == Kind::Unknown) Reports("90 40 00 00");
    const DeviceTypeFound result = CheckDeviceType(*link, state.Device.DeviceTypes, configured);
    EXPECT_EQ(result.row, configured);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(std::count(ui.messages.begin(), ui.messages.end(), said), 0);  // the check alone says nothing
    // The result's read value tells the four cases apart; the row cannot, since it is the
    // configured one in all of them.
    SayWhenUnidentified(*link, state.Device.DeviceTypes, result);
    const bool says = kind == Kind::Silent || kind == Kind::Refused;
    EXPECT_EQ(result.read, kind == Kind::Silent    ? ComTimeout
                           : kind == Kind::Refused ? ComError
                           : kind == Kind::Closed  ? ComNotConnected
                                                   : ComOk);
    // A closed link's exchange says "Controller not connected" itself.
    EXPECT_EQ(std::count(ui.messages.begin(), ui.messages.end(), said), says ? 1 : 0);
    EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), said), says ? 1 : 0);
    if (says) {
      EXPECT_EQ(ui.messages, Strings{said});
      EXPECT_EQ(ui.lastIcon, MessageIcon::Exclamation);
      EXPECT_EQ(ui.log.back(), said);
    }
  }
}

}  // namespace
}  // namespace qvr::test
