// The configuration dialog's rules without widgets: the model, the write of each button and
// the watchdog that port 0's write carries.
#include <gtest/gtest.h>

#include "config/config_form.h"

namespace qvr {
namespace {

TEST(ConfigForm, EachWriteButtonHasItsWrite) {
  EXPECT_EQ(ConfigWriteOf(0), ConfigWrite::ModuleName);
  EXPECT_EQ(ConfigWriteOf(2), ConfigWrite::NodeAddress);
  EXPECT_EQ(ConfigWriteOf(3), ConfigWrite::Port0);
  EXPECT_EQ(ConfigWriteOf(8), ConfigWrite::Port1);
  EXPECT_EQ(ConfigWriteOf(9), ConfigWrite::Watchdog);
  for (int none : {-1, 1, 4, 5, 6, 7, 10}) EXPECT_EQ(ConfigWriteOf(none), std::nullopt) << none;
}

TEST(ConfigForm, Port0CarriesTheWatchdogOnlyFromAShownKnownBox) {
  ConfigFormFields f;
  f.port0Baud = "19200";
  f.parity = {32, 64};
  f.stop = {8, 0};
  f.delay = {"50", "7"};
  f.watchdog = "20";

  // Never read nor typed: the device's value goes back.
  EXPECT_EQ(Port0FieldsOf(f, false).watchdogText, std::nullopt);
  f.watchdogKnown = true;
  const Port0Fields shown = Port0FieldsOf(f, false);
  EXPECT_EQ(shown.watchdogText, "20");
  EXPECT_EQ(shown.baudText, "19200");
  EXPECT_EQ(shown.parity, 32);
  EXPECT_EQ(shown.stop, 8);
  EXPECT_EQ(shown.delayText, "50");
  // The DL-IO model hides the box, whatever it holds.
  EXPECT_EQ(Port0FieldsOf(f, true).watchdogText, std::nullopt);

  f.port1Baud = 3;
  const Port1Fields port1 = Port1FieldsOf(f);
  EXPECT_EQ(port1.baud, 3);
  EXPECT_EQ(port1.parity, 64);
  EXPECT_EQ(port1.stop, 0);
  EXPECT_EQ(port1.delayText, "7");
}

TEST(ConfigForm, TheEditionChoosesTheModel) {
  ModelNameSet names;
  names[ModelId::Model9000DLIO] = "ZLV9000-DL-IO";
  EXPECT_FALSE(ConfiguresDlio(BuildSwitches{}));
  EXPECT_TRUE(ConfiguresDlio(BuildSwitches{.EditionBrandC = true}));
  EXPECT_EQ(ConfigModelName(false, names), "QVR500");
  EXPECT_EQ(ConfigModelName(true, names), "ZLV9000-DL-IO");
}

}  // namespace
}  // namespace qvr
