#include <map>
#include <set>

#include "blocks/family_cases.h"
#include "build_options.h"

namespace qvr::test {
namespace {

// The first by-hand case of each block code.
std::map<int, SlotCase> FirstCaseOfEachCode() {
  std::map<int, SlotCase> cases;
  for (const SlotCase& c : AllFamilyCases()) cases.try_emplace(c.code, c);
  return cases;
}

struct Edition {
  const char* name;
  BuildSwitches switches;
  const char* deviceCode;
  std::size_t offered;  // blocks on the palette
};

BuildSwitches Factory() {
  BuildSwitches s;
  s.EditionFactory = true;
  return s;
}
BuildSwitches BrandC() {
  BuildSwitches s;
  s.EditionBrandC = true;
  return s;
}

// 69 blocks; never on the palette: 6, 10, 12, 17, 31, 41, 44; the coil blocks only for the
// device code 92A2, the pointer blocks only in the factory edition, the two device blocks
// not with brand C.
const Edition kEditions[] = {
    {"default", BuildSwitches{}, "9999", 57},
    {"factory", Factory(), "9999", 59},
    {"brand_c", BrandC(), "9999", 55},
    {"factory_coil_device", Factory(), "92A2", 62},
};

class ProgramOfEveryBlockTest : public ::testing::TestWithParam<Edition> {};

// A program with every block the palette offers, each built through the dialog's domain code
// on its own rung: every rung carries its block's worked-out bytes, also after the later
// rungs were added, and maps back to its block.
void BuildAndCheckProgram(const BuildSwitches& switches, const char* deviceCode,
                          std::size_t expectedBlocks) {
  const std::map<int, SlotCase> cases = FirstCaseOfEachCode();
  auto state = MakeFamilyState();
  state->Build.Switches = switches;
  TestDevice(*state).Code = deviceCode;

  std::vector<const SlotCase*> program;  // rung n + 1 holds program[n]
  for (int tab = 1; tab <= kPaletteTabs; ++tab) {
    for (const PalettePlacement& p : PaletteLayout(tab, *state)) {
      const auto found = cases.find(p.code);
      ASSERT_NE(found, cases.end()) << "no worked case for palette block " << p.code;
      const SlotCase& c = found->second;
      if (!program.empty()) AddRungs(*state, 1);
      BlockForm form;
      FillForm(form, *state, c);
      FillWithEarlierBytes(CurrentRung(*state));
      ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded) << c.name;
      program.push_back(&c);
    }
  }
  EXPECT_EQ(program.size(), expectedBlocks);
  const ProgramSlot& slot = state->Project.Programs[0];
  ASSERT_EQ(slot.RungCount, static_cast<std::int16_t>(program.size()));
  std::set<int> codes;
  for (std::size_t n = 0; n < program.size(); ++n) {
    const Rung& rung = slot.Rungs[n + 1];
    SCOPED_TRACE(program[n]->name);
    ExpectRung(*program[n], rung);
    EXPECT_EQ(FunzToOpt(rung.Funzione, rung.TipoFunz, rung.Sottofunzione), program[n]->code);
    codes.insert(program[n]->code);
  }
  EXPECT_EQ(codes.size(), program.size()) << "each block once";
}

TEST_P(ProgramOfEveryBlockTest, EveryRungMatchesItsBlock) {
  const Edition& e = GetParam();
  BuildAndCheckProgram(e.switches, e.deviceCode, e.offered);
}

INSTANTIATE_TEST_SUITE_P(Editions, ProgramOfEveryBlockTest, ::testing::ValuesIn(kEditions),
                         [](const auto& p) { return std::string(p.param.name); });

// The edition this program is built as.
TEST(ProgramOfEveryBlockThisBuild, EveryRungMatchesItsBlock) {
  BuildAndCheckProgram(kThisBuild, "9999",
                       kThisBuild.EditionFactory ? (kThisBuild.EditionBrandC ? 57 : 59)
                                                 : (kThisBuild.EditionBrandC ? 55 : 57));
}

// Every block a stored rung can hold has a worked case, also those the palette never offers.
TEST(FamilyCasesCover, EveryBlockAStoredRungCanHold) {
  const std::map<int, SlotCase> cases = FirstCaseOfEachCode();
  for (int code = 0; code < kBlockCodes; ++code) {
    const BlockCatalogueEntry e = FbCatalogue(code);
    if (FunzToOpt(e.Funzione, e.TipoFunz, static_cast<std::uint8_t>(e.Sottofunzione)) != code) {
      continue;  // no rung is ever stored as this code
    }
    EXPECT_TRUE(cases.count(code)) << "no worked case for block " << code;
  }
}

// A stored rung reopens with the texts and types it was encoded with, and OK, or the
// project loader, encodes it again into the same rung and row.
class StoredRungTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(StoredRungTest, ReopensWithItsTextsAndTypesAndEncodesTheSame) {
  const SlotCase& c = GetParam();
  auto state = MakeFamilyState();
  BlockForm form;
  FillForm(form, *state, c);
  form.Label = "L1";
  FillWithEarlierBytes(CurrentRung(*state));
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  const Rung stored = CurrentRung(*state);
  const ProgramViewRow storedRow = CurrentRow(*state);

  // The rung editor.
  BlockForm reopened;
  LoadRungIntoForm(reopened, *state, state->Editor.CurrentRung);
  EXPECT_EQ(reopened.SelectedCode, c.code);
  EXPECT_EQ(reopened.Label, "L1");
  for (std::size_t i = 0; i < kArgumentRows; ++i) {
    EXPECT_EQ(reopened.Rows[i].Text, form.Rows[i].Text) << "row " << i;
    // Types the user chose come back from the rung's bytes.
    if (form.Rows[i].TypeIndex >= 0) {
      EXPECT_EQ(reopened.Rows[i].TypeText(), form.Rows[i].TypeText()) << "row " << i;
    }
  }
  ASSERT_EQ(CompilaComando(reopened, *state, EditorRung(*state)), EncodeStatus::Encoded);
  EXPECT_EQ(SlotsText(CurrentRung(*state)), SlotsText(stored));
  EXPECT_EQ(CurrentRung(*state), stored);
  EXPECT_EQ(CurrentRow(*state), storedRow);

  // The project loader takes the delay from slot 4's first byte: a delay that fits it.
  if (stored.Delay >= 0 && stored.Delay <= 255) {
    BlockForm loader;
    ASSERT_EQ(ReencodeStoredRung(loader, *state, EditorRung(*state)), EncodeStatus::Encoded);
    EXPECT_EQ(SlotsText(CurrentRung(*state)), SlotsText(stored));
    EXPECT_EQ(CurrentRung(*state), stored);
  }
}

// A row left without a type has nothing to come back from: those cases are not stored rungs
// a user could reopen as they were.
std::vector<SlotCase> ReopenableCases() {
  std::vector<SlotCase> cases;
  for (const SlotCase& c : AllFamilyCases()) {
    bool typed = true;
    for (const auto& [row, name] : c.types) typed = typed && !name.empty();
    if (typed) cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllBlocks, StoredRungTest, ::testing::ValuesIn(ReopenableCases()),
                         CaseName);

}  // namespace
}  // namespace qvr::test
