// A change of the device type keeps what the project holds: the save writes back at least what
// each type shown before showed, whichever path changed it, and the row in force has one owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "model/device_table.h"
#include "project/project_files.h"
#include "registers/device_type_change.h"
#include "support/block600_names.h"

namespace qvr {
namespace {

// Only the owner writes the row in force: neither the field nor a whole record can be assigned.
template <class Record>
concept RowAssignable = requires(Record& r) {
  r.DeviceIndex = 1;
};
static_assert(!RowAssignable<ConnectionRecord>);
static_assert(!std::is_copy_assignable_v<ConnectionRecord>);
static_assert(std::is_copy_constructible_v<ConnectionRecord>);

struct TypeSequence {
  const char* name;
  std::vector<const char*> codes;        // the first is the start-up type
  int strings, blocks, registerRecords;  // what the save writes on the last
};

// Counts from the device-type table: "9AB2" 128 strings, 32 blocks, registers 0..1280; "99B2"
// 127 strings, 16 blocks; "93B2" 64 strings, no blocks; "9040" and "1330" neither, "9040"
// registers 0..1024 only.
const TypeSequence kSequences[] = {
    {"SmallerController", {"9AB2", "9040"}, 128, 32, 1281},
    {"IoModule", {"9AB2", "1330"}, 128, 32, 1281},
    {"LargerController", {"9040", "9AB2"}, 128, 32, 1281},
    {"SmallerTwice", {"99B2", "9040", "93B2"}, 127, 16, 1281},
    {"BackToTheFirst", {"9040", "9AB2", "9040"}, 128, 32, 1281},
    {"SameType", {"9040", "9040"}, 0, 0, 1025},
};

class DeviceTypeOwner : public ::testing::TestWithParam<TypeSequence> {
 protected:
  DeviceTypeOwner() {
    state->Texts.ModelNames = test::Block600Names();
    BuildDeviceTable(*state);
  }
  int Row(const char* code) const { return FindDeviceTypeByCode(state->Device.DeviceTypes, code).value(); }

  std::unique_ptr<AppState> state = std::make_unique<AppState>();
};

TEST_P(DeviceTypeOwner, TheSaveKeepsWhatEachTypeBeforeShowed) {
  const TypeSequence& s = GetParam();
  SetStartUpDeviceType(*state, Row(s.codes.front()));
  for (std::size_t i = 1; i < s.codes.size(); ++i) ChangeDeviceType(*state, Row(s.codes[i]));
  EXPECT_EQ(state->CurrentDeviceType().Code, s.codes.back());
  EXPECT_EQ(SavedStringCount(*state), s.strings);
  EXPECT_EQ(SavedTextBlockCount(*state), s.blocks);
  EXPECT_EQ(SavedRegisterRecordCount(*state), s.registerRecords);
}

INSTANTIATE_TEST_SUITE_P(, DeviceTypeOwner, ::testing::ValuesIn(kSequences),
                         [](const auto& test) { return std::string(test.param.name); });

// The register map follows the new type: its system registers renamed, the user's labels kept.
TEST_F(DeviceTypeOwner, TheRegisterMapFollowsAndKeepsTheUsersLabels) {
  SetStartUpDeviceType(*state, Row("9AB2"));
  ChangeDeviceType(*state, Row("9AB2"));
  ASSERT_EQ(state->Device.Registers[22].Label, "RTC[Sec]");  // "9AB2" has a clock
  state->Device.Registers[500].Label = "Flow";
  state->Device.Registers[1200].Label = "Valve";
  ChangeDeviceType(*state, Row("9040"));
  EXPECT_EQ(state->Device.Registers[22].Label, kReservedLabel);  // "9040" has none
  EXPECT_EQ(state->Device.Registers[500].Label, "Flow");
  EXPECT_EQ(state->Device.Registers[1200].Label, "Valve");
}

// The windows hear of another row once and of the row in force never; the map is rebuilt for
// either, so that the system registers carry their names again.
TEST_F(DeviceTypeOwner, OnlyAnotherRowIsToldToTheWindows) {
  SetStartUpDeviceType(*state, Row("9AB2"));
  std::vector<ProjectChange> heard;
  const auto listening = state->Project.Changes.Subscribe([&heard](ProjectChange change) { heard.push_back(change); });
  state->Device.Registers[22].Label = "Seconds";
  ChangeDeviceType(*state, Row("9AB2"));
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(state->Device.Registers[22].Label, "RTC[Sec]");
  ChangeDeviceType(*state, Row("9040"));
  EXPECT_EQ(heard, std::vector<ProjectChange>{ProjectChange::DeviceType});
  ChangeDeviceType(*state, Row("9040"));
  EXPECT_EQ(heard.size(), 1u);
}

// A row past the table is no type: nothing changes.
TEST_F(DeviceTypeOwner, ARowPastTheTableChangesNothing) {
  SetStartUpDeviceType(*state, Row("9040"));
  ChangeDeviceType(*state, kDeviceTypeRows);
  ChangeDeviceType(*state, -1);
  EXPECT_EQ(state->Link.Connection.DeviceIndex(), Row("9040"));
  EXPECT_EQ(state->Project.KeptRegisterRecords, 0);
}

}  // namespace
}  // namespace qvr
