#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "project/print_project.h"

namespace qvr {
namespace {

// A page of 8000 x H twips where a 10 pt line is 250 twips high and an 8 pt line 200, so
// the columns are at 1200 (1/8), 2200 (2/8), 3200 (3/8) and 7200 (7/8), rules end at 7800.
// Every drawing is written down as one line of text.
class RecordingSurface : public PrintSurface {
 public:
  explicit RecordingSurface(int height) : height_(height) {}

  int PageWidth() const override { return 8000; }
  int PageHeight() const override { return height_; }
  int TextHeight(const std::string&, int pointSize, bool) override { return pointSize * 25; }
  void DrawText(int x, int y, const std::string& text, int pointSize, bool bold) override {
    ops.push_back("T " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(pointSize) +
                  (bold ? "B" : "") + " " + text);
  }
  void DrawRule(int x1, int y1, int x2, int y2) override {
    ops.push_back("R " + std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
                  std::to_string(y2));
  }
  void DrawPicture(int x, int y, int width, int height, const PrintPicture& p) override {
    ops.push_back("P " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                  std::to_string(height) + " #" + std::to_string(p.icon) + " " + p.name);
  }
  bool NewPage() override {
    ops.push_back("NEW");
    return !failNewPage;
  }

  std::vector<std::string> ops;
  bool failNewPage = false;

 private:
  int height_;
};

using Ops = std::vector<std::string>;

// The header every page starts with (10 pt lines of 250 twips).
Ops Header(int page) {
  return {"T 200,200 10B DevZR", "T 7200,200 10 Page " + std::to_string(page), "R 200,700-7800,700"};
}

Ops Join(std::initializer_list<Ops> parts) {
  Ops all;
  for (const Ops& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Ops from the first one that starts with `first` up to (not including) the first later one
// that starts with `end`.
Ops Slice(const Ops& ops, const std::string& first, const std::string& end) {
  Ops out;
  bool in = false;
  for (const std::string& op : ops) {
    if (!in && op.rfind(first, 0) == 0) in = true;
    else if (in && op.rfind(end, 0) == 0) break;
    if (in) out.push_back(op);
  }
  return out;
}

struct PrintLayout : ::testing::Test {
  void SetUp() override {
    state = std::make_unique<AppState>();
    SetStartUpDeviceType(*state, 0);
    DeviceType& type = state->Device.DeviceTypes[0];
    type.Name = "ZLV9000";
    type.RegisterCount = 4;
    type.ParamRegStart = 3;
    state->Texts.FbNames[4] = "Add";
    state->Texts.FbNames[11] = "Goto";
    state->Texts.ValueFormatNames[0] = "uInt";
    state->Texts.ValueFormatNames[1] = "Int";
    state->Texts.ValueFormatNames[4] = "Float";
    SetRegister(0, "RUN", RegSystem, 0);
    SetRegister(1, "Speed", RegUser, 1);
    SetRegister(2, "", RegUser, 1);
    SetRegister(3, "Gain", RegParameter, 4);
    SetRegister(4, "Stale", RegUser, 1);  // one past the device's registers
  }

  void SetRegister(int n, const std::string& label, std::uint8_t cls, std::uint8_t format) {
    RegisterRecord& r = state->Device.Registers[static_cast<std::size_t>(n)];
    r.Name = "%R" + std::to_string(n);
    r.Label = label;
    r.Class = cls;
    r.Format = format;
  }

  ProgramSlot& Main() { return state->Project.Programs[0]; }
  Rung& RungAt(int r) { return Main().Rungs[static_cast<std::size_t>(r)]; }
  ProgramViewRow& RowAt(int r) { return Main().Rows[static_cast<std::size_t>(r)]; }

  void MakeGoto(int r, const std::string& label, const std::string& description) {
    RungAt(r).Funzione = 3;
    RungAt(r).TipoFunz = 130;
    RungAt(r).Label = label;
    RungAt(r).Description = description;
  }

  // Rung 1 a Goto "LOOP"/"reset" without arguments; rung 2 an Add without label or comment
  // and with the captions of arguments 0, 1 and 4 shown.
  void SmallProgram() {
    Main().RungCount = 2;
    MakeGoto(1, "LOOP", "reset");
    RungAt(2).Funzione = 3;
    RungAt(2).TipoFunz = 1;
    RungAt(2).Sottofunzione = 0;
    RungAt(2).Label = "";
    RungAt(2).Description = kEmptyRungDescription;
    const std::vector<std::pair<int, std::pair<std::string, std::string>>> args = {
        {0, {"Value A", "%R1"}}, {1, {"Value B", "5"}}, {4, {"Result", "%R3"}}};
    for (const auto& [k, text] : args) {
      RowAt(2).CaptionVisible[static_cast<std::size_t>(k)] = true;
      RowAt(2).ValueVisible[static_cast<std::size_t>(k)] = true;
      RowAt(2).ArgCaptions[static_cast<std::size_t>(k)] = text.first;
      RowAt(2).ArgValues[static_cast<std::size_t>(k)] = text.second;
    }
  }

  Ops Print(int height, const std::string& path = "MyPlant") {
    RecordingSurface surface(height);
    EXPECT_TRUE(PrintProjectPages(*state, path, surface));
    return surface.ops;
  }

  std::unique_ptr<AppState> state;
};

// A page of 3900 twips breaks once the line position passes 3700: after the second argument
// line of rung 2, which stays on page 1.
TEST_F(PrintLayout, SmallProgramPageByPage) {
  SmallProgram();
  const Ops expected = Join({
      Header(1),
      {"T 200,700 10B MyPlant", "T 200,950 10 Controller: ZLV9000",
       // "MAIN program" between two rules, each a line below the text before it.
       "R 200,1400-7800,1400", "T 200,1400 8B MAIN program", "R 200,1800-7800,1800",
       // Rung 1: no argument, so four empty lines keep room for the picture.
       "T 200,1800 8B 1[LOOP      ] reset", "T 1200,2000 8B Goto", "P 1200,2200 600x500 #11 Goto",
       "T 200,2200 8 ", "T 200,2400 8 ", "T 200,2600 8 ", "T 200,2800 8 ",
       // Rung 2: the placeholder comment prints as nothing.
       "T 200,3000 8B 2[          ] ", "T 1200,3200 8B Add", "P 1200,3400 600x500 #17 Add",
       "T 2200,3400 8 Value A", "T 3200,3400 8 %R1", "T 2200,3600 8 Value B", "T 3200,3600 8 5",
       "NEW"},
      Header(2),
      {"T 2200,700 8 Result", "T 3200,700 8 %R3", "T 200,900 8 ",
       "R 200,1300-7800,1300", "T 200,1300 8B Registers", "R 200,1700-7800,1700",
       "T 1200,1700 8B Register", "T 2200,1700 8B Label", "T 3200,1700 8B Type",
       // Bold is still on from the title; the system, empty and stale registers are left out.
       "T 1200,1900 8B %R1", "T 2200,1900 8B Speed", "T 3200,1900 8B Int",
       "T 1200,2100 8B %R3(*)", "T 2200,2100 8B Gain", "T 3200,2100 8B Float"},
  });
  EXPECT_EQ(Print(3900), expected);
}

// An empty program goes from the title straight to the registers; a break among the register
// rows keeps 8 pt and turns bold off.
TEST_F(PrintLayout, EmptyProgramBreakingInTheRegisters) {
  const Ops expected = Join({
      Header(1),
      {"T 200,700 10B MyPlant", "T 200,950 10 Controller: ZLV9000",
       "R 200,1400-7800,1400", "T 200,1400 8B MAIN program", "R 200,1800-7800,1800",
       "R 200,2000-7800,2000", "T 200,2000 8B Registers", "R 200,2400-7800,2400",
       "T 1200,2400 8B Register", "T 2200,2400 8B Label", "T 3200,2400 8B Type",
       "T 1200,2600 8B %R1", "T 2200,2600 8B Speed", "T 3200,2600 8B Int", "NEW"},
      Header(2),
      {"T 1200,700 8 %R3(*)", "T 2200,700 8 Gain", "T 3200,700 8 Float"},
  });
  EXPECT_EQ(Print(2800), expected);
}

// A rule whose line passes the bottom starts the page and is drawn again on the header's rule;
// a break after the last line leaves a page with the header only.
TEST_F(PrintLayout, BreakInsideARule) {
  const Ops expected = Join({
      Header(1),
      {"T 200,700 10B MyPlant", "T 200,950 10 Controller: ZLV9000", "NEW"},
      Header(2),
      {"R 200,700-7800,700", "T 200,700 8B MAIN program", "R 200,1100-7800,1100",
       "R 200,1300-7800,1300", "T 200,1300 8B Registers", "NEW"},
      Header(3),
      {"R 200,900-7800,900", "T 1200,900 8 Register", "T 2200,900 8 Label", "T 3200,900 8 Type",
       "T 1200,1100 8 %R1", "T 2200,1100 8 Speed", "T 3200,1100 8 Int",
       "T 1200,1300 8 %R3(*)", "T 2200,1300 8 Gain", "T 3200,1300 8 Float", "NEW"},
      Header(4),
  });
  EXPECT_EQ(Print(1500), expected);
}

TEST_F(PrintLayout, ANewProjectPrintsItsName) {
  const Ops ops = Print(100000, "");
  ASSERT_GT(ops.size(), 3u);
  EXPECT_EQ(ops[3], "T 200,700 10B Project");
}

TEST_F(PrintLayout, RungLine) {
  struct Case {
    int rung;
    std::string label;
    std::string description;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {12, "LOOP", "reset", "12[LOOP      ] reset"},
      {1, "ABCDEFGHIJ", "x", "1[ABCDEFGHIJ] x"},
      {1, "LONGERLABEL", "", "1[LONGERLABEL] "},
      {1, "", kEmptyRungDescription, "1[          ] "},
      {1, "Z\xC3\xA4hler", "a b", "1[Z\xC3\xA4hler    ] a b"},  // six characters, seven bytes
      {1, "A", "<...> more", "1[A         ] <...> more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    SetUp();
    Main().RungCount = static_cast<std::int16_t>(c.rung);
    for (int r = 1; r <= c.rung; ++r) MakeGoto(r, "", "");
    MakeGoto(c.rung, c.label, c.description);
    // Each rung before takes six 200-twip lines.
    const std::string at = "T 200," + std::to_string(1800 + (c.rung - 1) * 1200) + " 8B ";
    const Ops ops = Print(100000);
    EXPECT_NE(std::find(ops.begin(), ops.end(), at + c.expected), ops.end());
  }
}

TEST_F(PrintLayout, ArgumentLines) {
  struct Case {
    const char* name;
    std::set<int> captions;
    std::set<int> valuesOnly;  // value shown, caption hidden
    Ops expected;              // after the picture, up to the registers' rule
  };
  const std::vector<Case> cases = {
      {"none", {}, {}, {"T 200,2200 8 ", "T 200,2400 8 ", "T 200,2600 8 ", "T 200,2800 8 "}},
      {"six",
       {0, 1, 2, 3, 4, 5},
       {},
       {"T 2200,2200 8 c0", "T 3200,2200 8 v0", "T 2200,2400 8 c1", "T 3200,2400 8 v1",
        "T 2200,2600 8 c2", "T 3200,2600 8 v2", "T 2200,2800 8 c3", "T 3200,2800 8 v3",
        "T 2200,3000 8 c4", "T 3200,3000 8 v4", "T 2200,3200 8 c5", "T 3200,3200 8 v5"}},
      {"two apart",
       {1, 6},
       {},
       {"T 2200,2200 8 c1", "T 3200,2200 8 v1", "T 2200,2400 8 c6", "T 3200,2400 8 v6", "T 200,2600 8 ",
        "T 200,2800 8 "}},
      {"values without captions",
       {},
       {2, 7},
       {"T 200,2200 8 ", "T 200,2400 8 ", "T 200,2600 8 ", "T 200,2800 8 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Main().RungCount = 1;
    MakeGoto(1, "L", "");
    for (int k = 0; k < 8; ++k) {
      const auto n = static_cast<std::size_t>(k);
      RowAt(1).ArgCaptions[n] = "c" + std::to_string(k);
      RowAt(1).ArgValues[n] = "v" + std::to_string(k);
      RowAt(1).CaptionVisible[n] = c.captions.count(k) > 0;
      RowAt(1).ValueVisible[n] = c.captions.count(k) > 0 || c.valuesOnly.count(k) > 0;
    }
    Ops got = Slice(Print(100000), "P 1200,2200", "R ");
    ASSERT_FALSE(got.empty());
    got.erase(got.begin());
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(PrintLayout, RegisterRows) {
  struct Case {
    const char* name;
    int index;
    std::string label;
    std::uint8_t cls;
    std::uint8_t format;
    Ops expected;
  };
  // Registers 0..3 exist and the parameter block starts at 3.
  const std::vector<Case> cases = {
      {"user", 1, "Speed", RegUser, 1, {"%R1", "Speed", "Int"}},
      {"register 0", 0, "Zero", RegUser, 0, {"%R0", "Zero", "uInt"}},
      {"no label", 1, "", RegUser, 1, {}},
      {"system", 1, "Speed", RegSystem, 1, {}},
      {"setting", 1, "Speed", RegSetting, 1, {}},
      {"parameter block", 3, "Gain", RegParameter, 4, {"%R3(*)", "Gain", "Float"}},
      {"parameter class below the block", 2, "P", RegParameter, 1, {"%R2", "P", "Int"}},
      {"unnamed format", 1, "Odd", RegUser, 40, {"%R1", "Odd", ""}},
      {"past the device's registers", 4, "Stale", RegUser, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int n = 0; n <= 4; ++n) SetRegister(n, "", RegUser, 0);
    SetRegister(c.index, c.label, c.cls, c.format);
    Ops rows;
    for (const std::string& op : Slice(Print(100000), "T 1200,2400", "NEW")) {
      rows.push_back(op.substr(op.find(' ', op.find(' ') + 1) + 1));  // the text alone
    }
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(Ops(rows.begin(), rows.begin() + 3), (Ops{"8B Register", "8B Label", "8B Type"}));
    Ops texts;
    for (std::size_t i = 3; i < rows.size(); ++i) texts.push_back(rows[i].substr(rows[i].find(' ') + 1));
    EXPECT_EQ(texts, c.expected);
  }
}

TEST_F(PrintLayout, TheBrandNamesEveryPage) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "DevZR"}, {50, "DevNV"}, {100, "DevTS"}, {150, "DevZR"}};
  for (const auto& [offset, brand] : cases) {
    SCOPED_TRACE(offset);
    state->Build.BrandOffset = offset;
    EXPECT_EQ(PrintBrandName(*state), brand);
    const Ops ops = Print(2800);
    EXPECT_EQ(ops.front(), "T 200,200 10B " + brand);
    const auto page2 = std::find(ops.begin(), ops.end(), "NEW");
    ASSERT_NE(page2, ops.end());
    EXPECT_EQ(*(page2 + 1), "T 200,200 10B " + brand);
  }
}

// Printing reads the project only: the placeholder comments stay and the editor keeps its
// program and rung.
TEST_F(PrintLayout, PrintingLeavesTheProjectAlone) {
  SmallProgram();
  state->Editor.CurrentProgram = 2;
  state->Editor.CurrentRung = 1;
  const std::vector<Rung> before(Main().Rungs.begin(), Main().Rungs.begin() + 3);
  const std::vector<ProgramViewRow> rowsBefore(Main().Rows.begin(), Main().Rows.begin() + 3);
  Print(3900);
  EXPECT_EQ(RungAt(2).Description, kEmptyRungDescription);
  EXPECT_EQ(std::vector<Rung>(Main().Rungs.begin(), Main().Rungs.begin() + 3), before);
  EXPECT_EQ(std::vector<ProgramViewRow>(Main().Rows.begin(), Main().Rows.begin() + 3), rowsBefore);
  EXPECT_EQ(state->Editor.CurrentProgram, 2);
  EXPECT_EQ(state->Editor.CurrentRung, 1);
}

// A page too short for anything but its header still ends: the header never breaks, and
// every other line gets a page of its own.
TEST_F(PrintLayout, APageTooShortForItsHeader) {
  const Ops ops = Print(300);
  const auto pages = std::count(ops.begin(), ops.end(), "NEW") + 1;
  EXPECT_LT(pages, 40);
  EXPECT_EQ(Ops(ops.begin(), ops.begin() + 5),
            Join({Header(1), {"T 200,700 10B MyPlant", "NEW"}}));
  EXPECT_EQ(Slice(ops, "T 200,200 10B DevZR", "NEW").size(), 4u);
  const Ops page2 = Slice(Ops(ops.begin() + 5, ops.end()), "T 200,200", "NEW");
  EXPECT_EQ(page2, Join({Header(2), {"T 200,700 10 Controller: ZLV9000"}}));
}

// A failing printer ends the job at the page it could not start.
TEST_F(PrintLayout, APrinterFailureEndsTheJob) {
  RecordingSurface surface(2800);
  surface.failNewPage = true;
  EXPECT_FALSE(PrintProjectPages(*state, "MyPlant", surface));
  ASSERT_FALSE(surface.ops.empty());
  EXPECT_EQ(surface.ops.back(), "NEW");
  EXPECT_EQ(std::count(surface.ops.begin(), surface.ops.end(), "NEW"), 1);
  EXPECT_EQ(surface.ops[surface.ops.size() - 2], "T 3200,2600 8B Int");
}

}  // namespace
}  // namespace qvr
