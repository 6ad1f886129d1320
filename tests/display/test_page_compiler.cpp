// Page programs worked out by hand from the operand layout of each kind of display object,
// alone and inside the controller image.
#include <string>
#include <utility>
#include <vector>

#include "compiler/compile_fixture.h"
#include "display/page_compiler.h"
#include "display/pages.h"
#include "support/bytes.h"

namespace qvr::test {
namespace {

// The 36 parameter bytes of a rung, P0..P35.
Bytes Operands(const Rung& rung) {
  Bytes bytes;
  for (const auto& slot : rung.Params) bytes.insert(bytes.end(), slot.begin(), slot.end());
  return bytes;
}

Bytes WithRuns(const std::vector<ImageRun>& runs) {
  Bytes bytes(36, 0);
  for (const ImageRun& run : runs) {
    for (std::size_t i = 0; i < run.bytes.size(); ++i) bytes[static_cast<std::size_t>(run.offset) + i] = run.bytes[i];
  }
  return bytes;
}

Bytes Ascii0(const std::string& text) {
  Bytes bytes = Ascii(text);
  bytes.push_back(0);
  return bytes;
}

// Main program: one Call Page block (slots zero); page 0: one new Label.
TEST(PageGolden, CallPageAndOneLabel) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  ProjectTables& project = state->Project;
  AppendLocal(*state, OpDisplay, 34, DisplayCallPage);
  project.DisplayPageCount = 1;
  DesignerSelection selection;
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Label)));

  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 80);
  // 3 records, data from 34: Call Page (6 + 4 x 1 bytes), the label (34), the return (2).
  ExpectImage(*state, kProgramMax,
              {{0, {3, 0, 0, 0}},
               {4, {3, 1, 0, 0x22, 0, 0, 0, 0x0A, 0, 0}},
               {14, {3, 2, 0, 0x2C, 0, 0, 0, 0x22, 0, 0}},
               {24, {3, 3, 0, 0x4E, 0, 0, 0, 0x02, 0, 0}},
               // 253, one page (count - 1 = 0), PAG1 at record 1.
               {34, {3, 0, 0xFD, 0, 0, 0, 1, 0, 0, 0}},
               // Kind 1 at 0, 0, flags 2 + 4; register 21, no mask; "New Label 0".
               {44, {3, 0, 1, 0, 0, 6, 0x15, 0, 0, 0, 0x4E, 0x65, 0x77, 0x20, 0x4C, 0x61,
                     0x62, 0x65, 0x6C, 0x20, 0x30, 0}},
               {78, {0x84, 0}}});
  EXPECT_EQ(ui.log, SuccessLog("  80 / 5634 Bytes (1%)"));
}

struct OperandCase {
  const char* name;
  DisplayObject object;
  std::vector<ImageRun> operands;  // P-offsets; every other byte of P0..P35 is 0
};

void PrintTo(const OperandCase& c, std::ostream* os) { *os << c.name; }

DisplayObject Made(ObjectButton button, void (*change)(DisplayObject&) = nullptr) {
  DisplayObject o = NewObject(button);
  if (change) change(o);
  return o;
}

const OperandCase kOperandCases[] = {
    {"label_alternate_off_ignores_register_and_bit",
     Made(ObjectButton::Label,
          [](DisplayObject& o) {
            o.Texts = {"ABC", "unused"};
            o.Register = 300;
            o.Bit = 3;
          }),
     {{0, {1, 0, 0, 6}}, {4, {0x15, 0, 0, 0, 0x41, 0x42, 0x43, 0}}}},
    {"label_alternate_on",
     Made(ObjectButton::Label,
          [](DisplayObject& o) {
            o.Texts = {"ON", "OFF"};
            o.Register = 300;
            o.Bit = 3;
            o.AltText = true;
          }),
     {{0, {1, 0, 0, 6}}, {4, {0x2C, 0x01, 0x00, 0x08, 0x4F, 0x4E, 0}}, {20, {0x4F, 0x46, 0x46, 0}}}},
    {"label_cut_to_23",
     Made(ObjectButton::Label,
          [](DisplayObject& o) { o.Texts[0] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"; }),
     {{0, {1, 0, 0, 6}}, {4, {0x15}}, {8, Ascii0("ABCDEFGHIJKLMNOPQRSTUVW")}}},
    {"alternate_texts_cut_to_11_each",
     Made(ObjectButton::Label,
          [](DisplayObject& o) {
            o.Texts = {"ABCDEFGHIJKLMNO", "abcdefghijklmno"};
            o.AltText = true;
            o.Register = 21;
            o.Bit = 0;
          }),
     {{0, {1, 0, 0, 6}},
      {4, {0x15, 0, 0x00, 0x01}},
      {8, Ascii0("ABCDEFGHIJK")},
      {20, Ascii0("abcdefghijk")}}},
    {"label_in_the_single_byte_code_page",
     Made(ObjectButton::Label, [](DisplayObject& o) { o.Texts[0] = "20\xC2\xB0" "C"; }),
     {{0, {1, 0, 0, 6}}, {4, {0x15}}, {8, {0x32, 0x30, 0xB0, 0x43, 0}}}},
    {"new_number",
     NewObject(ObjectButton::Number),
     {{0, {4, 0, 0, 6}}, {4, Ascii0("%+5.0f")}, {12, {1}}, {16, {0x1A, 0, 0, 0}}}},
    {"number_format_cut_to_7_and_negative_register",
     Made(ObjectButton::Number,
          [](DisplayObject& o) {
            o.Texts[0] = "%+10.3f kg";
            o.Register = -2;
            o.RegisterType = 4;
          }),
     {{0, {4, 0, 0, 6}}, {4, Ascii0("%+10.3f")}, {12, {4}}, {16, {0xFE, 0xFF}}}},
    {"new_picture",
     NewObject(ObjectButton::Picture),
     {{0, {14, 0, 0, 6}}, {4, {8, 8, 0, 0, 1, 0}}, {16, {0x1A, 0}}, {20, {0x00, 0x02}}}},
    {"picture_bit_15", Made(ObjectButton::Picture, [](DisplayObject& o) { o.Bit = 15; }),
     {{0, {14, 0, 0, 6}}, {4, {8, 8, 0, 0, 1, 0}}, {16, {0x1A, 0}}, {20, {0x80, 0x00}}}},
    {"picture_bit_16_no_mask", Made(ObjectButton::Picture, [](DisplayObject& o) { o.Bit = 16; }),
     {{0, {14, 0, 0, 6}}, {4, {8, 8, 0, 0, 1, 0}}, {16, {0x1A, 0}}}},
    {"picture_bit_negative_no_mask", Made(ObjectButton::Picture, [](DisplayObject& o) { o.Bit = -1; }),
     {{0, {14, 0, 0, 6}}, {4, {8, 8, 0, 0, 1, 0}}, {16, {0x1A, 0}}}},
    {"bar_max_100",
     Made(ObjectButton::ProgressBar, [](DisplayObject& o) { o.Max = 100.0; }),
     {{0, {16, 0, 0, 6}}, {4, {32, 8}}, {16, {0x1A, 0}}, {24, {0x00, 0x00, 0xC8, 0x42}}}},
    {"bar_min_minus_half_at_position",
     Made(ObjectButton::ProgressBar,
          [](DisplayObject& o) {
            o.X = 100;
            o.Y = 24;
            o.Min = -0.5;
            o.RegisterType = 2;
          }),
     {{0, {16, 100, 24, 6}}, {4, {32, 8}}, {12, {2}}, {16, {0x1A, 0}}, {28, {0, 0, 0, 0xBF}}}},
    {"new_rectangle", NewObject(ObjectButton::Rectangle), {{0, {17, 0, 0, 6}}, {4, {16, 16, 1}}}},
    {"new_graph",
     NewObject(ObjectButton::Graph),
     {{0, {18, 0, 0, 6}}, {4, {16, 16, 0, 0, 2}}, {20, {0x00, 0x01}}}},
    {"image_carries_its_size_only",
     Made(ObjectButton::Image,
          [](DisplayObject& o) {
            o.Width = 20;
            o.Height = 12;
            o.Register = 5606;
            o.Texts[0] = "logo.bmp";
          }),
     {{0, {6, 0, 0, 6}}, {4, {20, 12}}}},
    {"flags_7_on_a_date",
     Made(ObjectButton::Date, [](DisplayObject& o) { o.Negated = true; }),
     {{0, {8, 0, 0, 7}}, {4, Ascii0("dd/mm/yy")}}},
    {"flags_15_on_a_time",
     Made(ObjectButton::Time,
          [](DisplayObject& o) {
            o.Negated = true;
            o.Vertical = true;
          }),
     {{0, {11, 0, 0, 15}}, {4, Ascii0("hh/mm/ss")}}},
    {"date_format_cut_to_27",
     Made(ObjectButton::Date, [](DisplayObject& o) { o.Texts[0] = std::string(40, 'd'); }),
     {{0, {8, 0, 0, 6}}, {4, Ascii0(std::string(27, 'd'))}}},
    {"unknown_kind_gets_position_and_flags_only",
     Made(ObjectButton::Label,
          [](DisplayObject& o) {
            o.Kind = 19;
            o.X = 3;
            o.Y = 4;
          }),
     {{0, {19, 3, 4, 6}}}},
};

class ObjectOperands : public ::testing::TestWithParam<OperandCase> {};

// Through the page compiler, so that the rung holds the bytes and nothing else.
TEST_P(ObjectOperands, Bytes) {
  const OperandCase& c = GetParam();
  ProjectTables project;
  project.DisplayPageCount = 1;
  project.DisplayPages[0].ObjectCount = 1;
  project.DisplayPages[0].Objects[1] = c.object;
  CompilaOggetti(project);
  const Rung& rung = project.Programs[1].Rungs[1];
  EXPECT_EQ(rung.EncodedLength, 34);
  EXPECT_EQ(Operands(rung), WithRuns(c.operands));
}
INSTANTIATE_TEST_SUITE_P(Kinds, ObjectOperands, ::testing::ValuesIn(kOperandCases), ByName());

// A page program slot that held a Call Page with a label and a trigger keeps nothing of it
// but the breakpoint; a jump to the old label no longer lands in the page.
TEST(PageCompiler, StaleSlotLeavesNoTrace) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  TestDevice(*state).HasEnableFlag = true;
  ProjectTables& project = state->Project;
  AppendJump(*state, OpGoto, "OLD");
  for (int r = 0; r < 4; ++r) {
    Rung& stale = AppendLocal(*state, OpDisplay, 34, DisplayCallPage, 1);
    stale.Label = r == 1 ? "OLD" : "PAGX";
    stale.Description = "old";
    stale.ArgTexts[4] = "PAG1";
    stale.Delay = 7;
    stale.TriggerEnabled = true;
    stale.TriggerValue1 = 5;
    stale.TriggerValue2 = 6;
    stale.Breakpoint = r == 1;
    for (auto& slot : stale.Params) slot = {0xEE, 0xEE, 0xEE, 0xEE};
  }
  project.DisplayPageCount = 1;
  DesignerSelection selection;
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Rectangle)));
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Rectangle)));

  CompilaOggetti(project);

  const ProgramSlot& slot = project.Programs[1];
  ASSERT_EQ(slot.RungCount, 3);
  Rung object;
  object.Funzione = ClassLocal;
  object.TipoFunz = OpDisplay;
  object.EncodedLength = 34;
  object.Valid = true;
  object.Params[0] = {17, 0, 0, 6};
  object.Params[1] = {16, 16, 1, 0};
  Rung first = object;
  first.Label = "PAG1";
  Rung second = object;
  second.Breakpoint = true;
  Rung closing;
  closing.Funzione = ClassLocal;
  closing.TipoFunz = OpReturn;
  closing.EncodedLength = 2;
  closing.Valid = true;
  EXPECT_EQ(slot.Rungs[1], first);
  EXPECT_EQ(slot.Rungs[2], second);
  EXPECT_EQ(slot.Rungs[3], closing);
  EXPECT_EQ(slot.Rungs[4].Label, "PAGX");  // past the page program: not part of it

  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 0);
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Compiling", "Error check : Error",
                                              "Impossible to compile",
                                              " - Function Block 1 : Label Error"}));
}

// Each page goes to its own slot with its own label; an empty page is its closing rung alone;
// a slot past the pages keeps what it held.
TEST(PageCompiler, PagesToSlots) {
  ProjectTables project;
  project.Programs[4].RungCount = 2;
  project.Programs[4].Rungs[1].Label = "KEEP";
  project.DisplayPageCount = 3;
  DesignerSelection selection{1, 0};
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Number)));
  selection.PaginaAttiva = 2;
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Number)));
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Number)));

  CompilaOggetti(project);

  const std::vector<int> counts = {1, 2, 3};
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const ProgramSlot& slot = project.Programs[static_cast<std::size_t>(p)];
    EXPECT_EQ(slot.RungCount, counts[static_cast<std::size_t>(p - 1)]);
    EXPECT_EQ(slot.Rungs[1].Label, "PAG" + std::to_string(p));
    const Rung& last = slot.Rungs[static_cast<std::size_t>(slot.RungCount)];
    EXPECT_EQ(last.TipoFunz, OpReturn);
    EXPECT_EQ(last.EncodedLength, 2);
    EXPECT_EQ(last.Params[0][0], 0);
  }
  EXPECT_EQ(project.Programs[4].RungCount, 2);
  EXPECT_EQ(project.Programs[4].Rungs[1].Label, "KEEP");

  // A damaged page count compiles the four slots there are and no more.
  project.DisplayPageCount = 7;
  CompilaOggetti(project);
  EXPECT_EQ(project.Programs[4].RungCount, 1);
  EXPECT_EQ(project.Programs[4].Rungs[1].Label, "PAG4");
}

// The compile rebuilds the pages as they stand: an object added after the last build reaches
// the image, and the main program is current afterwards.
TEST(PageCompiler, CompileTakesThePagesAsTheyStand) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  ProjectTables& project = state->Project;
  AppendLocal(*state, OpReturn, 2);
  project.DisplayPageCount = 1;
  CompilaOggetti(project);
  DesignerSelection selection;
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Rectangle)));
  state->Editor.CurrentProgram = 1;

  RecordingUi ui;
  EXPECT_EQ(CompileProject(*state, ui), 34 + 2 + 34 + 2);
  EXPECT_EQ(ImageSlice(*state, 0, 4), (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(ImageSlice(*state, 36, 8), (Bytes{3, 0, 17, 0, 0, 6, 16, 16}));
  EXPECT_EQ(state->Editor.CurrentProgram, 0);
}

// Texts longer than their place in the page program (from a file of an older designer, say)
// compile cut as before, and the compile log names each one in the user's language: page,
// object and what the display will show come first, where the narrow Log window shows them.
TEST(PageCompiler, CutTextsAreNamedInTheCompileLog) {
  auto state = MakeCompileState();
  TestDevice(*state).HasDisplay = true;
  ProjectTables& project = state->Project;
  AppendLocal(*state, OpReturn, 2);
  project.DisplayPageCount = 2;
  DesignerSelection selection;
  DisplayObject number = NewObject(ObjectButton::Number);
  number.Texts[0] = "%6.2f kW";  // 8 characters where 7 fit
  ASSERT_TRUE(AppendObject(project, selection, number));
  number.Texts[0] = "%4.1f\u00B0C";  // 7 characters in the code page, 8 bytes in memory: fits
  ASSERT_TRUE(AppendObject(project, selection, number));
  selection.PaginaAttiva = 1;
  DisplayObject label = NewObject(ObjectButton::Label);
  label.Texts = {"ABCDEFGHIJKLMNOPQRST", "ALTERNATE TEXT"};
  ASSERT_TRUE(AppendObject(project, selection, label));
  project.DisplayPages[1].Objects[1].AltText = true;  // 11 characters each
  // Without the alternate text: 23 characters from P8, the closing 0 at P31.
  label.Texts = {"ABCDEFGHIJKLMNOPQRSTUVWX", "not carried without the alternate text"};
  ASSERT_TRUE(AppendObject(project, selection, label));

  struct Case {
    UiLanguage language;
    std::string leadingWords;  // how every cut line starts: page, object, and what it shows
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {LangItalian,
       "Pagina %1, oggetto %2 mostra \"",
       {"-- start --", "Compilazione in corso",
        "Pagina 1, oggetto 1 mostra \"%6.2f k\": formato numero tagliato a 7 caratteri",
        "Pagina 2, oggetto 1 mostra \"ABCDEFGHIJK\": testo etichetta tagliato a 11 caratteri",
        "Pagina 2, oggetto 1 mostra \"ALTERNATE T\": testo alternativo tagliato a 11 caratteri",
        "Pagina 2, oggetto 2 mostra \"ABCDEFGHIJKLMNOPQRSTUVW\": testo etichetta tagliato a 23 caratteri",
        "Controllo errori : OK", "Utilizzo Risorse :", "  216 / 5634 Bytes (3%)", "Compilato"}},
      {LangEnglish,
       "Page %1, object %2 shows \"",
       {"-- start --", "Compiling",
        "Page 1, object 1 shows \"%6.2f k\": number format cut to 7 characters",
        "Page 2, object 1 shows \"ABCDEFGHIJK\": label text cut to 11 characters",
        "Page 2, object 1 shows \"ALTERNATE T\": alternate text cut to 11 characters",
        "Page 2, object 2 shows \"ABCDEFGHIJKLMNOPQRSTUVW\": label text cut to 23 characters",
        "Error check : OK", "Resource usage :", "  216 / 5634 Bytes (3%)", "Compiled"}},
  };
  // English last: the state keeps the texts of the other tests.
  for (const Case& c : cases) {
    LoadUiTexts(*state, c.language);
    RecordingUi ui;
    // 7 records (data from 74): the return (2), four objects (34 each), two closing returns (2).
    ASSERT_EQ(CompileProject(*state, ui), 74 + 2 + 4 * 34 + 2 * 2) << c.leadingWords;
    EXPECT_EQ(ui.log, c.log);
    ASSERT_EQ(ui.log.size(), 10u);
    const std::pair<int, int> objects[] = {{1, 1}, {2, 1}, {2, 1}, {2, 2}};
    for (std::size_t i = 0; i < 4; ++i) {
      std::string start = c.leadingWords;
      start.replace(start.find("%1"), 2, std::to_string(objects[i].first));
      start.replace(start.find("%2"), 2, std::to_string(objects[i].second));
      EXPECT_EQ(ui.log[2 + i].substr(0, start.size()), start) << ui.log[2 + i];
    }
  }

  // The bytes stay as the page compiler always wrote them. The first number's block follows
  // the return at 74: class and opcode, then P0.. from 78.
  EXPECT_EQ(ImageSlice(*state, 78, 20),
            (Bytes{4, 0, 0, 6, '%', '6', '.', '2', 'f', ' ', 'k', 0, 1, 0, 0, 0, 26, 0, 0, 0}));
  // The second number: "%4.1f" and the code page's degree sign 0xB0, whole.
  EXPECT_EQ(ImageSlice(*state, 112 + 4, 8), (Bytes{'%', '4', '.', '1', 'f', 0xB0, 'C', 0}));
  // Page 2's first label: P8.. "ABCDEFGHIJK" and 0, P20.. "ALTERNATE T" and 0.
  EXPECT_EQ(ImageSlice(*state, 148 + 8, 12), Ascii0("ABCDEFGHIJK"));
  EXPECT_EQ(ImageSlice(*state, 148 + 20, 12), Ascii0("ALTERNATE T"));

  // A controller without a display carries no page programs: nothing to name.
  TestDevice(*state).HasDisplay = false;
  RecordingUi plain;
  EXPECT_EQ(CompileProject(*state, plain), 4 + 10 + 2);
  EXPECT_EQ(plain.log, SuccessLog("  16 / 5634 Bytes (0%)"));
}

}  // namespace
}  // namespace qvr::test
