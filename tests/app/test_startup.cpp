/*
 * Builds a fresh AppState in each start-up test, passes it through StartUpState with a set of
 * build switches and a folder, then checks the fields it filled. The folder decides where the
 * settings come from: an empty one leaves the built-in defaults, while one holding devSettings.dat
 * overrides the language, device type and connection. The last test needs no state and checks
 * DeriveBrandOffset on its own with a table of switch combinations.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "app/startup.h"

namespace qvr {
namespace {

TEST(StartUp, FirstStartWithoutSettingsFile) {
  QTemporaryDir dir;
  auto state = std::make_unique<AppState>();
  StartUpState(*state, BuildSwitches{}, dir.path().toStdString());

  EXPECT_EQ(state->Build.AppVersion, "1.8");
  EXPECT_EQ(state->Build.BuildLetter, "l");
  EXPECT_EQ(state->Build.BrandOffset, 0);
  EXPECT_EQ(state->Language, LangEnglish);
  EXPECT_EQ(state->Texts.MenuCaptions[0], "Project");

  const ConnectionRecord& c = state->Link.Connection;
  EXPECT_EQ(c.LinkType, LinkEthernet);
  EXPECT_EQ(c.IpAddress, "192.168.1.100");
  EXPECT_EQ(c.Port, 502);
  EXPECT_EQ(c.NodeAddress, 10);
  EXPECT_EQ(c.TimeoutMs, 1000);
  // The index selects a row of the device type table, so 48 must land on code "8C00", checked
  // through CurrentDeviceType() below.
  EXPECT_EQ(c.DeviceIndex(), 48);
  EXPECT_FALSE(c.Connected);
  EXPECT_EQ(state->CurrentDeviceType().Code, "8C00");
  EXPECT_EQ(state->CurrentDeviceType().Name, "ZLV8011");
  EXPECT_FALSE(state->CurrentDeviceType().Programmable);
  EXPECT_EQ(state->Link.SerialTimeoutSec, 2);
  EXPECT_EQ(state->Link.Protocol, ProtoTcp);
  EXPECT_TRUE(state->Link.ExpectReply);
  EXPECT_TRUE(state->StopFlag);

  EXPECT_EQ(state->Editor.AnimatePeriodMs, 500);
  EXPECT_FALSE(state->Editor.RuntimeRegisterUpdate);
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_EQ(state->Project.Programs[0].RungCount, 0);
  EXPECT_EQ(state->Editor.CurrentRung, 0);
  EXPECT_EQ(state->Project.DisplayPageCount, 1);

  // The table was rebuilt after the names were loaded, and the registers are named.
  EXPECT_EQ(state->Device.DeviceTypes[0].Name, "ZLV9000");
  EXPECT_EQ(state->Device.Registers[1].Name, "%R1");
  EXPECT_EQ(state->Device.Registers[1].Label, "Firmware[0]");
  EXPECT_EQ(state->Device.Registers[44].Label, "--Reserved--");
}

TEST(StartUp, SettingsFileChoosesLanguageAndDevice) {
  QTemporaryDir dir;
  {
    // The inner scope closes the stream, so the text is on disk before StartUpState reads it.
    // Binary mode keeps each "\r\n" as written on platforms that translate line ends.
    std::ofstream out(dir.filePath("devSettings.dat").toStdString(), std::ios::binary);
    out << "0\r\n9550\r\n1\r\n3\r\n192.168.1.50\r\n4\r\n2000\r\n9600\r\n0\r\n0\r\n";
  }
  auto state = std::make_unique<AppState>();
  StartUpState(*state, BuildSwitches{}, dir.path().toStdString());
  EXPECT_EQ(state->Language, LangItalian);
  EXPECT_EQ(state->Texts.MenuCaptions[0], "Progetto");
  EXPECT_EQ(state->CurrentDeviceType().Name, "QVR500");
  EXPECT_EQ(state->Link.Connection.Port, 4);
  // "QVR500" is programmable: register 0 is the run state.
  EXPECT_EQ(state->Device.Registers[0].Label, "RUN");
}

TEST(StartUp, FactoryEditionMakesTheIoModulesProgrammable) {
  auto state = std::make_unique<AppState>();
  BuildSwitches factory;
  factory.EditionFactory = true;
  StartUpState(*state, factory, {});
  // The default type is not programmable without the switch, as the first test checks.
  EXPECT_TRUE(state->CurrentDeviceType().Programmable);
  EXPECT_EQ(state->Device.Registers[0].Label, "RUN");
}

TEST(BuildSwitches, LaterBrandSwitchWins) {
  // The switches are filled by position, so reordering the BuildSwitches fields changes what each
  // row means. The third switch yields 50 in row three, but adding the fourth in the last row
  // brings the offset back to 0.
  struct Case {
    BuildSwitches s;
    int offset;
  } cases[] = {
      {{false, true, false, false, false, false}, 0},
      {{false, false, false, false, false, false}, 0},
      {{false, true, true, false, false, false}, 50},
      {{false, false, true, false, false, true}, 150},
      {{false, false, false, true, true, false}, 100},
      {{false, false, true, true, false, false}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DeriveBrandOffset(c.s), c.offset);
}

}  // namespace
}  // namespace qvr
