/*
 * Checks what a link and device situation makes of the window: which button groups are switched,
 * which menus show and what each status panel reads. A test starts an AppState with StartUpState,
 * picks a device row, fills in the connection and passes it all to ComputeStatusUpdate. The result
 * holds only changes, so a group or panel it leaves out keeps what it had, and many checks concern
 * exactly that difference. The last tests check the fixed toolbar tables that turn a group name
 * into button keys.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/enable_rules.h"
#include "app/startup.h"
#include "app/toolbar_buttons.h"
#include "app/toolbar_images.h"

namespace qvr {
namespace {

using Panel = std::optional<std::string>;
// As an expected panel value this means the update carries no text for that panel, so the old text
// stays. It differs from "", which blanks the panel: a link that is not connected expects "" in
// panels 2, 3 and 5 but kKeep in panel 6.
constexpr std::nullopt_t kKeep = std::nullopt;

// One situation of the link and the device, and what the rules make of it.
struct RuleCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // only letters, digits or underscores.
  const char* name;
  bool factory;
  int deviceRow;  // 0 ZLV9000 (P), 9 QVR500 (DP), 10 ZLV3011 (P), 11 ZLV5028 (P), 48 ZLV8011 ((P))
  std::uint8_t linkType;
  bool connected;
  bool debug;
  // In the connected cases that show a run state, 255 and 90 read "RUN", while 0, 100 and 252 read
  // "Stop".
  std::uint8_t runState;
  // Shown only on a serial link, where 12 gives "COM12"; an Ethernet link shows its address
  // without the port.
  std::uint16_t port;
  const char* ip;
  std::uint8_t node;
  // Last state each group is switched to; nullopt: not switched at all.
  bool debugRelease;
  bool download;
  bool debugGroup;
  // Expected true for a debuggable device connected in debug mode, otherwise nullopt. It is not
  // false in any case: outside debug mode the rules leave the rung buttons to whoever set them
  // last.
  std::optional<bool> functionBlock;
  bool showProgram;
  bool showDisplay;
  // The numbers are indexes into the update's panels. Panel 4 has no field because its expectation
  // is the same for every case.
  Panel p1, p2, p3, p5, p6;
};

// Neighbouring cases differ in few inputs, so a failure points at one rule. Row 48 outside the
// factory edition loses both menus and all debug groups even with debug set, while
// FactoryIoModuleRelease gets the menus and the debug/release group for the same row. Rows 10 and
// 11 keep the program menu but still cannot be debugged outside the factory edition.
const RuleCase kCases[] = {
    {"TcpNotConnectedProgrammable", false, 0, LinkEthernet, false, false, 0, 502, "192.168.1.100", 10,
     false, false, false, std::nullopt, true, false, "Not Connected", "", "", "", kKeep},
    {"SerialNotConnectedNotProgrammable", false, 48, LinkSerial, false, true, 255, 3, "", 10,
     false, false, false, std::nullopt, false, false, "Port Closed", "", "", "", kKeep},
    {"TcpReleaseStopped", false, 0, LinkEthernet, true, false, 0, 502, "192.168.1.100", 10,
     true, false, false, std::nullopt, true, false, "Connected", "Release Mode", "Stop", "192.168.1.100 [10]",
     "ZLV9000"},
    {"TcpReleaseRunning", false, 0, LinkEthernet, true, false, 255, 502, "10.0.0.7", 247,
     true, false, false, std::nullopt, true, false, "Connected", "Release Mode", "RUN", "10.0.0.7 [247]",
     "ZLV9000"},
    {"TcpDebugRun", false, 0, LinkEthernet, true, true, 255, 502, "192.168.1.100", 10,
     true, true, true, true, true, false, "Connected", "Debug Mode", "RUN", "192.168.1.100 [10]", "ZLV9000"},
    {"DebugRunToBreak", false, 0, LinkEthernet, true, true, 90, 502, "192.168.1.100", 1,
     true, true, true, true, true, false, "Connected", "Debug Mode", "RUN", "192.168.1.100 [1]", "ZLV9000"},
    {"DebugHalted", false, 0, LinkEthernet, true, true, 100, 502, "192.168.1.100", 10,
     true, true, true, true, true, false, "Connected", "Debug Mode", "Stop", "192.168.1.100 [10]", "ZLV9000"},
    {"DebugStopped", false, 0, LinkEthernet, true, true, 252, 502, "192.168.1.100", 10,
     true, true, true, true, true, false, "Connected", "Debug Mode", "Stop", "192.168.1.100 [10]", "ZLV9000"},
    {"SerialDebugDisplayController", false, 9, LinkSerial, true, true, 0, 3, "", 10,
     true, true, true, true, true, true, "Port Open", "Debug Mode", "Stop", "COM3 [10]", "QVR500"},
    {"SerialTwoDigitPort", false, 9, LinkSerial, true, false, 0, 12, "", 5,
     true, false, false, std::nullopt, true, true, "Port Open", "Release Mode", "Stop", "COM12 [5]", "QVR500"},
    {"ConnectedNotProgrammable", false, 48, LinkEthernet, true, true, 255, 502, "192.168.1.100", 10,
     false, false, false, std::nullopt, false, false, "Connected", kKeep, kKeep, "192.168.1.100 [10]",
     "ZLV8011"},
    {"Model3011OutsideFactory", false, 10, LinkEthernet, true, true, 255, 502, "192.168.1.100", 10,
     false, false, false, std::nullopt, true, false, "Connected", kKeep, kKeep, "192.168.1.100 [10]",
     "ZLV3011"},
    {"Model5028OutsideFactory", false, 11, LinkSerial, true, true, 255, 4, "", 10,
     false, false, false, std::nullopt, true, false, "Port Open", kKeep, kKeep, "COM4 [10]", "ZLV5028"},
    {"FactoryModel3011Debug", true, 10, LinkEthernet, true, true, 255, 502, "192.168.1.100", 10,
     true, true, true, true, true, true, "Connected", "Debug Mode", "RUN", "192.168.1.100 [10]", "ZLV3011"},
    {"FactoryNotConnected", true, 48, LinkEthernet, false, false, 0, 502, "192.168.1.100", 10,
     false, false, false, std::nullopt, true, true, "Not Connected", "", "", "", kKeep},
    {"FactoryIoModuleRelease", true, 48, LinkEthernet, true, false, 0, 502, "192.168.1.100", 10,
     true, false, false, std::nullopt, true, true, "Connected", "Release Mode", "Stop", "192.168.1.100 [10]",
     "ZLV8011"},
};

class EnableRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(EnableRules, GroupsMenusAndPanels) {
  const RuleCase& c = GetParam();
  auto state = std::make_unique<AppState>();
  BuildSwitches switches;
  switches.EditionFactory = c.factory;
  StartUpState(*state, switches, {});
  // The connection fields are written after both set-up calls, so the case's values are the ones
  // the rules see.
  ConnectionRecord& link = state->Link.Connection;
  SetStartUpDeviceType(*state, c.deviceRow);
  link.LinkType = c.linkType;
  link.Connected = c.connected;
  link.DebugMode = c.debug;
  link.RunState = c.runState;
  link.Port = c.port;
  link.IpAddress = c.ip;
  link.NodeAddress = c.node;

  const StatusUpdate u = ComputeStatusUpdate(*state);

  // One update may switch a group more than once. Writing the switches into a map in order keeps
  // the last, which is the state the buttons end in.
  std::map<std::string, bool> last;
  for (const GroupSwitch& g : u.groups) last[g.group] = g.enabled;
  EXPECT_EQ(last.at("Puls_Project"), true);
  EXPECT_EQ(last.at("Puls_Compila"), true);
  // at() throws when the group is missing, so these checks also demand that the group was switched
  // at all, even to false.
  EXPECT_EQ(last.at("Puls_DebugRelease"), c.debugRelease);
  EXPECT_EQ(last.at("Puls_Download"), c.download);
  EXPECT_EQ(last.at("Puls_Debug"), c.debugGroup);
  // Here a missing group is a valid outcome, so it is looked up with find and turned into nullopt,
  // not read with at().
  const auto fb = last.find("Puls_FunctionBlock");
  EXPECT_EQ(fb == last.end() ? std::nullopt : std::optional<bool>(fb->second), c.functionBlock);

  EXPECT_EQ(u.showProgram, c.showProgram);
  EXPECT_EQ(u.showDisplay, c.showDisplay);
  EXPECT_EQ(u.panels[1], c.p1);
  EXPECT_EQ(u.panels[2], c.p2);
  EXPECT_EQ(u.panels[3], c.p3);
  EXPECT_EQ(u.panels[4], kKeep);  // the exchange's own panel
  EXPECT_EQ(u.panels[5], c.p5);
  EXPECT_EQ(u.panels[6], c.p6);
}

// A serial link opened on a named device shows that device, not a COM number it never used.
TEST(EnableRulesPanels, SerialLinkOnANamedDeviceShowsTheDevice) {
  auto state = std::make_unique<AppState>();
  StartUpState(*state, BuildSwitches{}, {});
  ConnectionRecord& link = state->Link.Connection;
  link.LinkType = LinkSerial;
  link.Connected = true;
  // Port 0 would give a wrong "COM0" if the device name were not preferred; once the name is
  // cleared, port 3 is shown as "COM3".
  link.Port = 0;
  link.NodeAddress = 10;
  link.SerialPortName = "/dev/ttyUSB0";
  EXPECT_EQ(ComputeStatusUpdate(*state).panels[5], "/dev/ttyUSB0 [10]");
  link.SerialPortName.clear();
  link.Port = 3;
  EXPECT_EQ(ComputeStatusUpdate(*state).panels[5], "COM3 [10]");
}

INSTANTIATE_TEST_SUITE_P(Situations, EnableRules, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Applies the group switches to button states, as the frame does.
void Apply(std::map<std::string, bool>& buttons, const StatusUpdate& u) {
  // Order matters: a later switch of the same group overwrites an earlier one. Buttons of groups
  // the update does not name keep their value.
  for (const GroupSwitch& g : u.groups) {
    for (const char* key : GroupButtons(g.group)) buttons[key] = g.enabled;
  }
}

// Brand block 700 shows a ZLV9011 by the text "---" it also gives the factory-only ZLV3011;
// the controller stays debuggable and the I/O module stays factory-only.
TEST(EnableRulesPanels, TheRowDecidesNotItsShownName) {
  auto state = std::make_unique<AppState>();
  StartUpState(*state, BuildSwitches{.EditionBrandC = true}, {});
  ConnectionRecord& link = state->Link.Connection;
  // Without a connection the debug/release group is off for every row, and the two rows could not
  // be told apart.
  link.Connected = true;
  SetStartUpDeviceType(*state, 6);  // "9044"
  // The test proves something only if both rows share the shown name, so it stops here when they
  // do not.
  ASSERT_EQ(state->CurrentDeviceType().Name, state->Texts.ModelNames[ModelId::Model3011]);
  const auto debugRelease = [&state] {
    std::map<std::string, bool> last;
    for (const GroupSwitch& g : ComputeStatusUpdate(*state).groups) last[g.group] = g.enabled;
    return last.at("Puls_DebugRelease");
  };
  EXPECT_TRUE(debugRelease());
  SetStartUpDeviceType(*state, 10);  // "1330", a ZLV3011
  EXPECT_FALSE(debugRelease());
}

TEST(EnableRulesButtons, CompileStaysEnabledAndRungGroupIsLeftAlone) {
  auto state = std::make_unique<AppState>();
  StartUpState(*state, BuildSwitches{}, {});
  // The project was closed: rung group and compile off.
  std::map<std::string, bool> buttons;
  for (const char* key : GroupButtons("Puls_FunctionBlock")) buttons[key] = false;
  Apply(buttons, ComputeStatusUpdate(*state));
  EXPECT_TRUE(buttons.at("proj_comp"));
  EXPECT_FALSE(buttons.at("rung_del"));
  EXPECT_FALSE(buttons.at("rung_break"));

  // A new project enabled the rung group; not connected, the rules keep it.
  for (const char* key : GroupButtons("Puls_FunctionBlock")) buttons[key] = true;
  // Works on the same map as before, so the rung buttons still read true only because no switch
  // touched them.
  Apply(buttons, ComputeStatusUpdate(*state));
  EXPECT_TRUE(buttons.at("rung_add_before"));
  EXPECT_TRUE(buttons.at("proj_comp"));
  EXPECT_FALSE(buttons.at("run"));
  EXPECT_FALSE(buttons.at("download"));
}

TEST(EnableRulesButtons, GroupNamesAreExact) {
  EXPECT_EQ(GroupButtons("Puls_Project").size(), 3u);
  EXPECT_EQ(GroupButtons("Puls_FunctionBlock").size(), 9u);
  // The match is exact in case and spacing, and an unknown name yields an empty list, so a
  // misspelt group in an update would change no button and raise no error.
  EXPECT_TRUE(GroupButtons("puls_project").empty());
  EXPECT_TRUE(GroupButtons("Puls_Project ").empty());
  EXPECT_TRUE(GroupButtons("").empty());
}

TEST(ToolbarTable, ButtonsSeparatorsAndStartStates) {
  // Stops the test on a wrong size, since fixed indexes are read further down.
  ASSERT_EQ(kToolbarButtons.size(), 35u);
  std::set<int> separators;
  for (std::size_t i = 0; i < kToolbarButtons.size(); ++i) {
    // An entry without a key is a separator. Positions are counted from 1, so index 3 is recorded
    // as 4.
    if (!kToolbarButtons[i].key) separators.insert(static_cast<int>(i) + 1);
  }
  EXPECT_EQ(separators, (std::set<int>{4, 7, 10, 13, 19, 31, 34}));

  // Buttons 8 to 30 start disabled, the others enabled; only "rung_redo" starts hidden.
  for (std::size_t i = 0; i < kToolbarButtons.size(); ++i) {
    const ToolbarButtonDef& b = kToolbarButtons[i];
    if (!b.key) continue;
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ(b.enabledAtStart, n < 8 || n > 30) << b.key;
    EXPECT_EQ(b.hiddenAtStart, std::string(b.key) == "rung_redo") << b.key;
  }
  // Indexes count from 0 here, so this is button 16. Its key and its picture have different names,
  // so one cannot stand in for the other.
  EXPECT_STREQ(kToolbarButtons[15].key, "pause");
  EXPECT_STREQ(kToolbarButtons[15].image, "prog_halt");
  EXPECT_STREQ(kToolbarButtons[15].tooltip, "Halt/Step");
  EXPECT_STREQ(kToolbarButtons[16].tooltip, "Animate");
}

TEST(ToolbarTable, EveryPictureIsLoadedAndEightKeysHaveNoGroup) {
  std::set<std::string> images;
  for (const ToolbarImage& image : kToolbarImages) images.insert(image.key);
  std::set<std::string> keys;
  for (const ToolbarButtonDef& b : kToolbarButtons) {
    if (!b.key) continue;
    EXPECT_TRUE(images.contains(b.image)) << b.image;
    keys.insert(b.key);
  }
  // 35 entries less 7 separators leave 28, so a key used twice would make the set smaller and fail
  // here.
  EXPECT_EQ(keys.size(), 28u);

  std::set<std::string> grouped;
  for (const ToolbarGroup& g : kToolbarGroups) {
    for (const char* key : g.keys) {
      // Catches a group that names a button the toolbar does not have.
      EXPECT_TRUE(keys.contains(key)) << key;
      grouped.insert(key);
    }
  }
  std::set<std::string> ungrouped;
  for (const std::string& key : keys) {
    if (!grouped.contains(key)) ungrouped.insert(key);
  }
  // No group switch reaches these keys, so ComputeStatusUpdate's groups cannot enable or disable
  // them. A new button left out of every group must be added here.
  EXPECT_EQ(ungrouped, (std::set<std::string>{"connect", "disconnect", "view_log", "view_reg", "upload",
                                              "new_sub", "rung_paste", "rung_redo"}));
}

}  // namespace
}  // namespace qvr
