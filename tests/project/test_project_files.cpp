/*
 * Pins the byte layout of the project's files from both sides. Writer tests fill an AppState and
 * compare the output with hand-built bytes, while reader tests parse bytes into a result, let
 * ApplyFile store it in the state, and look at the problems and notes gathered in a FileReport.
 * The program file has to come first in a set, because the layout found there tells the page, task
 * and text block readers how records are framed. The last tests drive ProjectLifecycle over a
 * temporary folder, so that saving, opening and cutting long texts are checked together.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "project/project_files.h"
#include "project/project_fixture.h"
#include "project/project_lifecycle.h"
#include "project/project_storage.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

using test::MakeProjectState;
using test::TestDevice;

// Ends every line with CR LF, the last one too, so an empty string gives a bare CR LF: {"a", ""}
// becomes "a\r\n\r\n".
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// A count of zero gives an empty string, so a repeated part can drop out of an expected file.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The folder comes from the QVR_PROJECT_TEST_DATA macro. Bytes are wanted rather than lines,
// because some tests compare a saved file with its fixture exactly.
std::string Fixture(const std::string& name) {
  return test::ReadFileBytes(std::string(QVR_PROJECT_TEST_DATA) + "/" + name);
}

// ---- Writers: bytes worked out from the file layouts.

TEST(ProjectFileWriters, ProgramFileOfOneRung) {
  // Numbers are written with a trailing space and a leading place for the sign, so 3 becomes " 3 "
  // and -2 becomes "-2 ". Rungs count from 1, so Rungs[1] is the first record of the file.
  auto state = MakeProjectState();
  ProgramSlot& slot = state->Project.Programs[0];
  slot.RungCount = 1;
  Rung& r = slot.Rungs[1];
  r.Description = "Start pump";
  r.Label = "L1";
  r.Funzione = 3;
  r.TipoFunz = 130;
  r.ArgTexts[0] = "L2";
  r.Params[0] = {1, 2, 3, 4};
  // The record has room for eight arguments, index 0 to 7. This ninth one is filled so that a
  // writer running over the whole array would show up as five extra lines.
  r.ArgTexts[8] = "never written";
  r.Params[8] = {9, 9, 9, 9};
  r.TriggerEnabled = true;
  r.TriggerValue1 = 40;
  r.TriggerValue2 = -2;
  // No line of the expected record stands for the breakpoint, so setting it must leave the bytes
  // unchanged.
  r.Breakpoint = true;

  // One record is 50 lines: the tag, five lines of description, label and codes, eight arguments
  // of five lines each (a text and four bytes), three trigger lines and the closing tag.
  const std::string expected = Lines({"1.8", "9999", "<FUNC>", "Start pump", "L1", " 3 ", " 0 ", " 130 ",
                                      "L2", " 1 ", " 2 ", " 3 ", " 4 "}) +
                               Repeat(Lines({"", " 0 ", " 0 ", " 0 ", " 0 "}), 7) +
                               Lines({" 1 ", " 40 ", "-2 ", "</FUNC>"});
  EXPECT_EQ(WriteProgramFile(*state), expected);

  // Rungs[1] still holds its data here. The count alone decides how many records are written.
  slot.RungCount = 0;
  EXPECT_EQ(WriteProgramFile(*state), "1.8\r\n9999\r\n") << "an empty program is the two header lines";
}

TEST(ProjectFileWriters, RegisterWatchAndTableFiles) {
  auto state = MakeProjectState();
  DeviceType& d = TestDevice(*state);
  // Registers run from 0 to RegisterCount inclusive, so a count of 3 gives four records. Each is a
  // label line and a format line.
  d.RegisterCount = 3;
  // The comma in "b,c" makes the writer put the label in quotes, and an empty label still takes a
  // line of its own, which keeps the label and format lines paired.
  const char* labels[] = {"a", "b,c", "", "d"};
  const std::uint8_t formats[] = {0, 1, 4, 18};
  for (int n = 0; n < 4; ++n) {
    state->Device.Registers[static_cast<std::size_t>(n)].Label = labels[n];
    state->Device.Registers[static_cast<std::size_t>(n)].Format = formats[n];
  }
  EXPECT_EQ(WriteRegisterFile(*state), "a\r\n 0 \r\n\"b,c\"\r\n 1 \r\n\r\n 4 \r\nd\r\n 18 \r\n");

  // Element 0 of the watch list is the number of entries, and the registers follow from element 1:
  // a 2, then 31 and 45.
  state->Project.WatchList[0] = 2;
  state->Project.WatchList[1] = 31;
  state->Project.WatchList[2] = 45;
  EXPECT_EQ(WriteWatchFile(*state), " 2 \r\n 31 \r\n 45 \r\n");

  EXPECT_EQ(WriteTableFile(*state), " 0 \r\n") << "no tables: the single line 0";
  state->Project.LinTableCount = 1;
  LinTable& t = state->Project.LinTables[0];
  t.Nome = "Tank";
  t.Npunti = 2;
  // All inputs are written first, then all outputs: 0 and .5, then -1 and 1E+20. Values here have
  // no trailing space, unlike the counts, and a fraction loses its leading zero.
  t.Ingresso[1] = 0.5;
  t.Uscita[0] = -1;
  t.Uscita[1] = 1e20;
  EXPECT_EQ(WriteTableFile(*state), " 1 \r\nTank\r\n 2 \r\n 0\r\n .5\r\n-1\r\n 1E+20\r\n");
}

// A value of sixteen digits and one of seventeen come back from the project's table file equal.
TEST(ProjectFileWriters, TableValuesReadBackEqual) {
  auto state = MakeProjectState();
  state->Project.LinTableCount = 1;
  LinTable& t = state->Project.LinTables[0];
  t.Nome = "Long";
  t.Npunti = 2;
  // 0.1 + 0.2 is not the double nearest 0.3 and needs seventeen digits, .30000000000000004, to
  // come back equal. With fewer digits the comparison below would fail.
  t.Ingresso = {2147483647214748.0, 0.1 + 0.2};
  t.Uscita = {-1.0 / 3.0, 7};
  const std::string bytes = WriteTableFile(*state);
  EXPECT_EQ(bytes, " 1 \r\nLong\r\n 2 \r\n 2.147483647214748E+15\r\n .30000000000000004\r\n-.3333333333333333\r\n 7\r\n");
  // Reading into a fresh state makes sure that the values compared come from the bytes and not
  // from what was there before.
  auto back = MakeProjectState();
  FileReport report("t", test::UiTextsOf(LangEnglish));
  ApplyFile(ReadTableFile(bytes, *back, report), *back);
  EXPECT_EQ(report.ProblemCount(), 0);
  EXPECT_EQ(back->Project.LinTables[0].Ingresso, t.Ingresso);
  EXPECT_EQ(back->Project.LinTables[0].Uscita, t.Uscita);
}

TEST(ProjectFileWriters, PageFile) {
  auto state = MakeProjectState();
  ProjectTables& p = state->Project;
  p.DisplayPageCount = 1;
  // Pages count from 0, while the objects on a page count from 1, which is why the object filled
  // further down is Objects[1].
  p.DisplayPages[0].ObjectCount = 0;
  EXPECT_EQ(WritePageFile(*state), "<PAG>\r\n</PAG>\r\n") << "the new project's empty page";

  p.DisplayPageCount = 0;
  EXPECT_EQ(WritePageFile(*state), "") << "no pages: an empty file";

  p.DisplayPageCount = 1;
  p.DisplayPages[0].ObjectCount = 1;
  // An object record is 22 lines: the tag, six numbers, two texts, twelve numbers and the closing
  // tag. Flags are written as 0 or 1, and Max and Min carry the trailing space that table values
  // lack.
  DisplayObject& o = p.DisplayPages[0].Objects[1];
  o.Kind = KindProgressBar;
  o.X = 10;
  o.Y = 20;
  o.Width = 100;
  o.Height = 8;
  // The comma forces quotes around the first text, and the empty second text must still appear as
  // a line, or each number after it would be read one field too early.
  o.Texts = {"Level, %", ""};
  o.Register = -5;
  o.RegisterType = 1;
  o.Bit = 3;
  o.Max = 99.5;
  o.Min = 0.5;
  o.PictureOff = 1;
  o.Bit1Flag = true;
  o.AltText = true;
  EXPECT_EQ(WritePageFile(*state),
            Lines({"<PAG>",        "<OBJ>", " 16 ", " 10 ", " 20 ", " 100 ",  " 8 ",    " 0 ",
                   "\"Level, %\"", "",      "-5 ",  " 1 ",  " 3 ",  " 99.5 ", " .5 ",   " 0 ",
                   " 1 ",          " 0 ",   " 1 ",  " 0 ",  " 0 ",  " 1 ",    "</OBJ>", "</PAG>"}));
}

TEST(ProjectFileWriters, TaskFileWritesAtLeast64ItemLines) {
  auto state = MakeProjectState();
  ProjectTables& p = state->Project;
  EXPECT_EQ(WriteTaskFile(*state), "") << "no tasks: an empty file";
  p.TaskCount = 1;
  SchedulerTask& t = p.Tasks[1];
  t.ValidFrom = {24, 1, 2, 3, 4, 5};
  t.Directory = "\\Dir0\\";
  t.ItemCount = 10;
  // Seventy items are filled, more than both the count of 10 and the 64 lines written. The last
  // item line must therefore be 64, and items 65 to 70 must not appear.
  for (int k = 0; k < 70; ++k) t.Items[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + 1);
  t.EnableByBit = true;
  t.EnableReg = 40;
  t.EnableBit = 2;
  t.ActionReg = 41;
  t.ActionValue = -7;

  // Before the items stand 25 time values, the directory and five more numbers, the last of them
  // the item count. That makes 31 lines, numbered 0 to 30.
  std::string expected = Lines({"<TASK>", " 24 ", " 1 ", " 2 ", " 3 ", " 4 ", " 5 "}) +
                         Repeat(" 0 \r\n", 19) + Lines({"\\Dir0\\", " 0 ", " 0 ", " 0 ", " 0 ", " 10 "});
  for (int k = 1; k <= 64; ++k) expected += " " + std::to_string(k) + " \r\n";  // items 10..63 as held
  expected += Lines({" 1 ", " 40 ", " 2 ", " 41 ", "-7 ", "</TASK>"});
  const std::string written = WriteTaskFile(*state);
  EXPECT_EQ(written, expected);

  // Lines numbered from 0 after <TASK>: the closing five stand on lines 95 to 99.
  std::vector<std::string> lines;
  // getline splits at LF only, so the CR stays at the end of each piece and the comparisons below
  // include it.
  std::istringstream in(written);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Element 0 is the <TASK> tag, hence the 1 + in the index. With 31 lines before the items and 64
  // item lines, the closing values start at 31 + 64 = 95.
  EXPECT_EQ(lines[1 + 95], " 1 \r");
  EXPECT_EQ(lines[1 + 99], "-7 \r");

  // Past 64 the number of item lines follows the count. The total is the opening tag, 36 lines
  // that are not items (31 before, 5 after), 100 items and the closing tag: 138.
  t.ItemCount = 100;
  const std::string hundred = WriteTaskFile(*state);
  EXPECT_EQ(std::count(hundred.begin(), hundred.end(), '\n'), 1 + 36 + 100 + 1);
}

TEST(ProjectFileWriters, VariableStringAndTextBlockFiles) {
  auto state = MakeProjectState();
  ProjectTables& p = state->Project;
  p.VariableCount = 3;
  p.Variables[0] = {30, FmtInt, "%+5.0f", "Temp", 0, 0, 0, 0, "TempC"};
  // For a string in RAM the output format held in the record is not used. Its line is put together
  // from the next four numbers, 1200, 30, 4 and 1, with the swap flag written as -1.
  p.Variables[1] = {31, FmtStringRam, "ignored", "Msg", 1200, 30, 4, 1, ""};
  p.Variables[2] = {32, FmtFirmware, "%x", "a,b", 0, 0, 0, 0, "c"};
  // Label and CSV header share a line with a TAB between them. The TAB stays when the header is
  // empty, and a comma in either part puts the whole line in quotes, TAB included.
  EXPECT_EQ(WriteVariableFile(*state), Lines({" 3 ", " 30 ", " 1 ", "%+5.0f", "Temp\tTempC", " 31 ", " 13 ",
                                              "1200.30.4.-1", "Msg\t", " 32 ", " 18 ", "%x", "\"a,b\tc\""}));

  p.StringTable[0].Text = "Hello";
  p.StringTable[1].Text = "a,b";
  // Index 3 lies past the three strings of the test device and did not come from a file, so the
  // output stops after the third string, which is an empty line.
  p.StringTable[3].Text = "beyond the device type's three";
  EXPECT_EQ(WriteStringFile(*state), "Hello\r\n\"a,b\"\r\n\r\n");

  // A text's lines are quoted one by one. The CR LF at the end of the first text yields one more
  // empty line before </TEXT>, and an empty text still yields one line.
  p.TextBlocks[0] = {"one\r\n\r\n  two, three\r\n", "Head, 1"};
  p.TextBlocks[1] = {"", "Rec"};
  EXPECT_EQ(WriteTextBlockFile(*state), Lines({"<TEXT>\"Head, 1\"", "one", "", "\"  two, three\"", "",
                                               "</TEXT>", "<TEXT>Rec", "", "</TEXT>"}));
  // A text line that begins like a tag goes into quotes, since a bare </TEXT> would end the block
  // early and a bare <TEXT> would start a new one. The unfinished </TEXTS is quoted as well.
  p.TextBlocks[1].Text = "<TEXT>x\r\n</TEXT>\r\n</TEXTS";
  EXPECT_EQ(WriteTextBlockFile(*state).substr(WriteTextBlockFile(*state).find("<TEXT>Rec")),
            Lines({"<TEXT>Rec", "\"<TEXT>x\"", "\"</TEXT>\"", "\"</TEXTS\"", "</TEXT>"}));
}

// ---- Readers

struct ReadAll {
  // Holds a reference, so the state has to outlive this object. The tests look at both the state
  // and the info after Run.
  explicit ReadAll(AppState& s) : state(s) {}
  // Opens a whole fixture set in a fixed order. LoadProgramFile must run first because it fills
  // info.layout, which the page, task and text block readers are given. All nine files share one
  // report, so a single ProblemCount covers the set.
  FileReport Run(const std::string& base) {
    FileReport report(base, test::UiTextsOf(LangEnglish));
    const std::string prj = Fixture(base + ".prj");
    LoadProgramFile(prj, info, state, report);
    ApplyFile(ReadRegisterFile(Fixture(base + ".lst"), state, report), state);
    ApplyFile(ReadWatchFile(Fixture(base + ".wtc"), report), state);
    ApplyFile(ReadTableFile(Fixture(base + ".ptb"), state, report), state);
    ApplyFile(ReadPageFile(Fixture(base + ".dsp"), info.layout, state, report), state);
    ApplyFile(ReadTaskFile(Fixture(base + ".skd"), info.layout, state, report), state);
    ApplyFile(ReadVariableFile(Fixture(base + ".fmt"), state, report), state);
    ApplyFile(ReadStringFile(Fixture(base + ".str"), state, report), state);
    ApplyFile(ReadTextBlockFile(Fixture(base + ".blk"), info.layout, state, report), state);
    return report;
  }
  AppState& state;
  // Holds the version, device code and layout of the program file, and means something only once
  // Run has been called.
  ProgramFileInfo info;
};

TEST(ProjectFileReaders, HandWrittenProject) {
  auto state = MakeProjectState();
  ReadAll read(*state);
  const FileReport report = read.Run("small-project");
  // The first problem's text is added to the failure message. The check for an empty list keeps
  // index 0 from being used when there is none.
  EXPECT_EQ(report.ProblemCount(), 0) << (report.Problems().empty() ? "" : report.Problems()[0].what);
  EXPECT_EQ(read.info.version, "1.8");
  EXPECT_EQ(read.info.deviceCode, "9999");
  EXPECT_TRUE(read.info.layout.tagged);

  const ProgramSlot& slot = state->Project.Programs[0];
  ASSERT_EQ(slot.RungCount, 3);
  // After the open the current rung is the last one of the three, not the first.
  EXPECT_EQ(state->Editor.CurrentRung, 3);
  const Rung& jump = slot.Rungs[1];
  EXPECT_EQ(jump.Funzione, 3);
  EXPECT_EQ(jump.TipoFunz, OpGoto);
  EXPECT_EQ(jump.ArgTexts[0], "END");
  EXPECT_TRUE(jump.Valid);
  // Rows holds what the program list shows. It is filled as the rungs are applied and uses the
  // same index as Rungs.
  EXPECT_EQ(slot.Rows[1].Comment, "Jump to the end");
  EXPECT_EQ(slot.Rows[1].BlockName, "Goto");
  const Rung& blank = slot.Rungs[2];
  EXPECT_EQ(blank.Funzione, 0) << "an empty rung is not made into a block";
  EXPECT_FALSE(blank.Valid);
  EXPECT_EQ(slot.Rows[2].Comment, "<...>");
  const Rung& stop = slot.Rungs[3];
  EXPECT_EQ(stop.TipoFunz, OpReturn);
  EXPECT_EQ(stop.Label, "END,1");
  EXPECT_EQ(slot.Rows[3].Label, "END,1");
  // The record has one description line, and it ends up in two forms: the rung's own text loses
  // the comma, while the row's comment keeps it.
  EXPECT_EQ(stop.Description, "Done stop") << "a description never keeps a comma";
  EXPECT_EQ(slot.Rows[3].Comment, "Done, stop");
  EXPECT_EQ(slot.Rows[3].BlockName, "Return");

  const RegisterTable& regs = state->Device.Registers;
  // Register 5 lies below 30, where the test device's user registers begin, so the label the file
  // gives it must not be taken over.
  EXPECT_NE(regs[5].Label, "sys5") << "system registers keep the register map's labels";
  EXPECT_EQ(regs[30].Label, "Tank level");
  EXPECT_EQ(regs[30].Format, FmtFloat);
  EXPECT_EQ(regs[31].Label, "Pump, main");
  EXPECT_EQ(regs[32].Format, FmtUInt);

  const WatchListTable& watch = state->Project.WatchList;
  EXPECT_EQ(watch[0], 2);
  EXPECT_EQ(watch[1], 30);
  EXPECT_EQ(watch[2], 31);

  ASSERT_EQ(state->Project.LinTableCount, 1);
  const LinTable& table = state->Project.LinTables[0];
  EXPECT_EQ(table.Nome, "Curve");
  EXPECT_EQ(table.Npunti, 3);
  EXPECT_EQ(table.Ingresso[1], 0.5);
  EXPECT_EQ(table.Uscita[0], -1);
  EXPECT_EQ(table.Uscita[2], 1e20);

  ASSERT_EQ(state->Project.DisplayPageCount, 2);
  EXPECT_EQ(state->Project.DisplayPages[0].ObjectCount, 0);
  ASSERT_EQ(state->Project.DisplayPages[1].ObjectCount, 1);
  // The set has an empty page before this one. An empty page still counts, so the bar is found on
  // index 1.
  const DisplayObject& bar = state->Project.DisplayPages[1].Objects[1];
  EXPECT_EQ(bar.Kind, KindProgressBar);
  EXPECT_EQ(bar.Width, 100);
  EXPECT_EQ(bar.Register, 30);
  EXPECT_EQ(bar.Max, 99.5);
  EXPECT_EQ(bar.Min, 0.5);
  EXPECT_TRUE(bar.Bit1Flag);
  EXPECT_FALSE(bar.Vertical);
  EXPECT_TRUE(bar.AltText);

  ASSERT_EQ(state->Project.TaskCount, 1);
  const SchedulerTask& task = state->Project.Tasks[1];
  EXPECT_EQ(task.ValidTo[2], 31);
  EXPECT_EQ(task.Period[4], 5);
  EXPECT_EQ(task.NewFileEvery[2], 1);
  EXPECT_EQ(task.Directory, "\\Dir0\\");
  EXPECT_EQ(task.TriggerFlags, TrigTimed | TrigOnFlag);
  EXPECT_EQ(task.ItemCount, 2);
  // Tasks count from 1, but the items inside a task count from 0.
  EXPECT_EQ(task.Items[0], 3);
  EXPECT_EQ(task.Items[1], 1);
  EXPECT_TRUE(task.EnableByBit);
  EXPECT_EQ(task.EnableReg, 40);
  EXPECT_EQ(task.EnableBit, 2);

  ASSERT_EQ(state->Project.VariableCount, 2);
  const VariableRecord& temp = state->Project.Variables[0];
  EXPECT_EQ(temp.Location, 30);
  EXPECT_EQ(temp.Format, FmtInt);
  EXPECT_EQ(temp.Label, "Temp");
  EXPECT_EQ(temp.CsvHeader, "TempC");
  const VariableRecord& msg = state->Project.Variables[1];
  EXPECT_EQ(msg.Format, FmtStringRam);
  // The packed line is kept as text and also taken apart into four fields: 1200 the other
  // location, 30 the trigger register, 4 the mask, and -1 the swap flag, which is held as 1.
  EXPECT_EQ(msg.OutputFormat, "1200.30.4.-1");
  EXPECT_EQ(msg.AltLocation, 1200);
  EXPECT_EQ(msg.TriggerReg, 30);
  EXPECT_EQ(msg.Mask, 4);
  EXPECT_EQ(msg.Swap, 1);
  EXPECT_EQ(msg.Label, "Msg") << "a label line without TAB";
  EXPECT_EQ(msg.CsvHeader, "");

  EXPECT_EQ(state->Project.StringTable[0].Text, "Hello");
  EXPECT_EQ(state->Project.StringTable[1].Text, "a,b");
  EXPECT_EQ(state->Project.StringTable[2].Text, "");

  EXPECT_EQ(state->Project.TextBlocks[0].Description, "Header");
  // CR LF stands between the lines of a block and not after the last one, so the text does not end
  // in a line break.
  EXPECT_EQ(state->Project.TextBlocks[0].Text, "Line 1\r\n\r\nLine 3");
  EXPECT_EQ(state->Project.TextBlocks[1].Text, "123");
}

// The four files holding texts, read from `files` (by extension) into `state`.
FileReport ReadTextFiles(const std::function<std::string(const std::string&)>& files, AppState& state) {
  // The bytes come through the callback so that the same steps can read fixtures from disk or
  // files just written in memory. The program file again goes first, for the layout that the text
  // block reader needs.
  FileReport report("inch-mark-in-texts", test::UiTextsOf(LangEnglish));
  ProgramFileInfo info;
  LoadProgramFile(files(".prj"), info, state, report);
  ApplyFile(ReadRegisterFile(files(".lst"), state, report), state);
  ApplyFile(ReadStringFile(files(".str"), state, report), state);
  ApplyFile(ReadTextBlockFile(files(".blk"), info.layout, state, report), state);
  return report;
}

// A quote inside a bare text must not be taken for the start of a quoted value, which would
// swallow the lines after it. The neighbouring fields are therefore checked too, such as the
// format right after a label. The function returns nothing because ASSERT_EQ leaves by a plain
// return.
void ExpectInchMarksInPlace(const AppState& state) {
  const ProgramSlot& slot = state.Project.Programs[0];
  ASSERT_EQ(slot.RungCount, 2);
  const Rung& jump = slot.Rungs[1];
  EXPECT_EQ(jump.Description, "Skip the 2\" line");
  // The label line is empty and follows the text with the inch mark, so a reader that ran on past
  // the line end would show it here.
  EXPECT_EQ(jump.Label, "");
  EXPECT_EQ(jump.TipoFunz, OpGoto);
  EXPECT_EQ(jump.ArgTexts[0], "DN50 2\"");
  EXPECT_EQ(jump.ArgTexts[1], "");
  const Rung& stop = slot.Rungs[2];
  EXPECT_EQ(stop.Description, "Done");
  EXPECT_EQ(stop.Label, "DN50 2\"");
  EXPECT_EQ(stop.TipoFunz, OpReturn);
  EXPECT_EQ(slot.Rows[2].Label, "DN50 2\"");

  const RegisterTable& regs = state.Device.Registers;
  EXPECT_EQ(regs[30].Label, "12\" screen");
  EXPECT_EQ(regs[30].Format, FmtInt);
  EXPECT_EQ(regs[31].Label, "Tank level");
  EXPECT_EQ(regs[31].Format, FmtFloat);
  EXPECT_EQ(regs[32].Label, "");

  EXPECT_EQ(state.Project.StringTable[0].Text, "pipe 5\" wide");
  EXPECT_EQ(state.Project.StringTable[1].Text, "Screen 7\" x 5\"");
  EXPECT_EQ(state.Project.StringTable[2].Text, "Last");

  EXPECT_EQ(state.Project.TextBlocks[0].Description, "Screens");
  EXPECT_EQ(state.Project.TextBlocks[0].Text, "Monitor 24\" wide\r\non the wall");
  EXPECT_EQ(state.Project.TextBlocks[1].Description, "Rack 19\" units");
  EXPECT_EQ(state.Project.TextBlocks[1].Text, "42");
}

TEST(ProjectFileReaders, InchMarksInBareTextsStayInTheirRecords) {
  auto state = MakeProjectState();
  const auto fixture = [](const std::string& ext) { return Fixture("inch-mark-in-texts" + ext); };
  const FileReport report = ReadTextFiles(fixture, *state);
  EXPECT_EQ(report.ProblemCount(), 0) << (report.Problems().empty() ? "" : report.Problems()[0].what);
  {
    SCOPED_TRACE("opened");
    ExpectInchMarksInPlace(*state);
  }

  // Saved again, the texts stand bare as they did, and open the same.
  const std::map<std::string, std::string> saved = {{".prj", WriteProgramFile(*state)},
                                                    {".lst", WriteRegisterFile(*state)},
                                                    {".str", WriteStringFile(*state)},
                                                    {".blk", WriteTextBlockFile(*state)}};
  // These two files must equal their fixtures byte for byte. The other two are checked by passages
  // that hold the marks.
  EXPECT_EQ(saved.at(".str"), fixture(".str"));
  EXPECT_EQ(saved.at(".blk"), fixture(".blk"));
  // The CR LF before 12" shows that no quote was put in front of the label. The formats 1 and 4
  // that follow belong to registers 30 and 31.
  EXPECT_NE(saved.at(".lst").find("\r\n12\" screen\r\n 1 \r\nTank level\r\n 4 \r\n"), std::string::npos);
  EXPECT_NE(saved.at(".prj").find("\r\nSkip the 2\" line\r\n\r\n 3 \r\n 0 \r\n 130 \r\nDN50 2\"\r\n"),
            std::string::npos);
  EXPECT_NE(saved.at(".prj").find("<FUNC>\r\nDone\r\nDN50 2\"\r\n 3 \r\n 0 \r\n 132 \r\n"), std::string::npos);

  auto reopened = MakeProjectState();
  // The callback looks only into the map held in memory, so this second pass reads what the
  // writers produced and touches no fixture.
  const FileReport again =
      ReadTextFiles([&saved](const std::string& ext) { return saved.at(ext); }, *reopened);
  EXPECT_EQ(again.ProblemCount(), 0) << (again.Problems().empty() ? "" : again.Problems()[0].what);
  SCOPED_TRACE("saved and opened again");
  ExpectInchMarksInPlace(*reopened);
}

TEST(ProjectFileReaders, OlderLayoutSet) {
  // In the older layout records carry no tags and are told apart by length alone. Here the set
  // gives a length of 50 lines, which the reader has to follow exactly to stay in step.
  auto state = MakeProjectState();
  ReadAll read(*state);
  const FileReport report = read.Run("older-layout");
  EXPECT_EQ(report.ProblemCount(), 0) << (report.Problems().empty() ? "" : report.Problems()[0].what);
  EXPECT_FALSE(read.info.layout.tagged);
  EXPECT_EQ(read.info.layout.recordLength, 50);
  EXPECT_EQ(read.info.deviceCode, "") << "the older layout never read its second line";

  const ProgramSlot& slot = state->Project.Programs[0];
  ASSERT_EQ(slot.RungCount, 1);
  const Rung& move = slot.Rungs[1];
  EXPECT_EQ(move.Description, "Old rung");
  EXPECT_EQ(move.Funzione, 3);
  EXPECT_EQ(move.TipoFunz, 1);
  EXPECT_EQ(move.Sottofunzione, 4);
  EXPECT_EQ(move.ArgTexts[0], "%R30");
  EXPECT_EQ(move.ArgTexts[4], "%R31");
  EXPECT_EQ(move.Params[1][0], FmtInt) << "the stored types chose the encoding";
  EXPECT_TRUE(move.Valid);
  EXPECT_EQ(slot.Rows[1].BlockName, "Move");

  ASSERT_EQ(state->Project.DisplayPageCount, 1);
  ASSERT_EQ(state->Project.DisplayPages[0].ObjectCount, 1);
  const DisplayObject& label = state->Project.DisplayPages[0].Objects[1];
  EXPECT_EQ(label.Texts[0], "Hi");
  EXPECT_EQ(label.Y, 2);
  EXPECT_TRUE(label.Bit2Flag);
  EXPECT_FALSE(label.AltText);

  ASSERT_EQ(state->Project.TaskCount, 1);
  const SchedulerTask& task = state->Project.Tasks[1];
  EXPECT_EQ(task.Directory, "\\Old\\");
  EXPECT_EQ(task.ItemCount, 2);
  EXPECT_EQ(task.Items[0], 7);
  EXPECT_EQ(task.Items[1], 8);
  EXPECT_TRUE(task.EnableByBit);
  EXPECT_EQ(task.EnableReg, 40);
  EXPECT_EQ(task.EnableBit, 2);
  // A task record of this layout ends after the enabling bit, so the field must keep its default
  // and not take a value from whatever comes next.
  EXPECT_EQ(task.ActionReg, 0) << "the set action is not part of the older layout";

  EXPECT_EQ(state->Project.TextBlocks[0].Text, "First line\r\nSecond\r\n");
}

TEST(ProjectFileReaders, LfOnlyFilesReadTheSame) {
  // Each of these files is read twice, with CR LF and with LF alone, into two separate states that
  // must then be equal.
  for (const char* ext : {".prj", ".dsp", ".skd", ".blk", ".fmt"}) {
    std::string crlf = Fixture(std::string("small-project") + ext);
    std::string lf;
    for (std::size_t i = 0; i < crlf.size(); ++i) {
      // Drops a CR only when an LF follows it, so a CR standing alone in a text would stay.
      if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
      lf += crlf[i];
    }
    auto a = MakeProjectState();
    auto b = MakeProjectState();
    FileReport ra("a", test::UiTextsOf(LangEnglish));
    FileReport rb("b", test::UiTextsOf(LangEnglish));
    // The program file is not loaded before the page, task and block files in this loop, so the
    // tagged layout it would have given is supplied by hand.
    const FileLayout tagged{true, {}};
    // A std::string makes the comparisons below look at the characters. Comparing the const char*
    // values themselves would compare pointers.
    const std::string e = ext;
    if (e == ".prj") {
      // Applying a program takes the report as well, unlike the other files, because turning the
      // rungs into blocks can find problems of its own.
      ApplyFile(ReadProgramFile(crlf, ra), *a, ra);
      ApplyFile(ReadProgramFile(lf, rb), *b, rb);
      EXPECT_EQ(a->Project.Programs[0].Rungs, b->Project.Programs[0].Rungs);
    } else if (e == ".dsp") {
      ApplyFile(ReadPageFile(crlf, tagged, *a, ra), *a);
      ApplyFile(ReadPageFile(lf, tagged, *b, rb), *b);
      EXPECT_EQ(a->Project.DisplayPages, b->Project.DisplayPages);
    } else if (e == ".skd") {
      ApplyFile(ReadTaskFile(crlf, tagged, *a, ra), *a);
      ApplyFile(ReadTaskFile(lf, tagged, *b, rb), *b);
      EXPECT_EQ(a->Project.Tasks, b->Project.Tasks);
    } else if (e == ".blk") {
      ApplyFile(ReadTextBlockFile(crlf, tagged, *a, ra), *a);
      ApplyFile(ReadTextBlockFile(lf, tagged, *b, rb), *b);
      EXPECT_EQ(a->Project.TextBlocks, b->Project.TextBlocks);
      EXPECT_EQ(b->Project.TextBlocks[0].Text, "Line 1\r\n\r\nLine 3") << "block lines join with CR LF";
    } else {
      ApplyFile(ReadVariableFile(crlf, *a, ra), *a);
      ApplyFile(ReadVariableFile(lf, *b, rb), *b);
      EXPECT_EQ(a->Project.Variables, b->Project.Variables);
    }
    EXPECT_EQ(rb.ProblemCount(), 0) << ext;
  }
}

TEST(ProjectFileReaders, ItemsAndClosingFieldsOfLongTasksSurvive) {
  auto state = MakeProjectState();
  ProjectTables& p = state->Project;
  p.TaskCount = 2;
  // The two counts lie on either side of 64: the first task is padded to 64 item lines, the second
  // runs to 100. The closing fields therefore sit at different distances from the tag.
  p.Tasks[1].ItemCount = 10;
  p.Tasks[2].ItemCount = 100;
  for (int t = 1; t <= 2; ++t) {
    for (int k = 0; k < 100; ++k)
      p.Tasks[static_cast<std::size_t>(t)].Items[static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(k + t);
    p.Tasks[static_cast<std::size_t>(t)].EnableByBit = true;
    p.Tasks[static_cast<std::size_t>(t)].EnableReg = 50;
    p.Tasks[static_cast<std::size_t>(t)].EnableBit = 7;
    p.Tasks[static_cast<std::size_t>(t)].ActionReg = 51;
    p.Tasks[static_cast<std::size_t>(t)].ActionValue = 1234;
    p.Tasks[static_cast<std::size_t>(t)].TrendMax = 5;  // trend settings are not stored
  }
  const std::string bytes = WriteTaskFile(*state);
  auto back = MakeProjectState();
  FileReport report("t", test::UiTextsOf(LangEnglish));
  ApplyFile(ReadTaskFile(bytes, {true, {}}, *back, report), *back);
  EXPECT_EQ(report.ProblemCount(), 0);
  ASSERT_EQ(back->Project.TaskCount, 2);
  for (int t = 1; t <= 2; ++t) {
    const SchedulerTask& task = back->Project.Tasks[static_cast<std::size_t>(t)];
    EXPECT_TRUE(task.EnableByBit);
    EXPECT_EQ(task.EnableReg, 50);
    EXPECT_EQ(task.EnableBit, 7);
    EXPECT_EQ(task.ActionReg, 51);
    EXPECT_EQ(task.ActionValue, 1234);
    EXPECT_EQ(task.TrendMax, 0);
  }
  EXPECT_EQ(back->Project.Tasks[1].ItemCount, 10);
  EXPECT_EQ(back->Project.Tasks[1].Items[63], 64) << "item lines past the count come back as held";
  EXPECT_EQ(back->Project.Tasks[2].Items[99], 101);
  // The bytes can match only if the padding lines, items 10 to 63 of the first task, were kept
  // when reading and not reset to zero.
  EXPECT_EQ(WriteTaskFile(*back), bytes);
}

// The repeat number is the task's own stored value: a file's number comes back and is written
// again as it stands, whatever the task's place (one stored before a move, or with a count).
TEST(ProjectFileReaders, RepeatNumbersAreKeptAsStored) {
  // An empty task whose repeat number (line 26, after the directory's empty line 25) is `number`.
  const auto task = [](int number) {
    // The body is 100 lines: 25 zeros, the empty directory, the number, then 4 + 64 + 5 zeros for
    // the values up to the item count, the items and the closing fields. The space put before the
    // number suits values of zero or more.
    return Lines({"<TASK>"}) + Repeat(" 0 \r\n", 25) + Lines({"", " " + std::to_string(number) + " "}) +
           Repeat(" 0 \r\n", 4 + 64 + 5) + Lines({"</TASK>"});
  };
  // None of the numbers equals its task's place from 1 to 4, so a reader or writer that renumbered
  // the tasks would be noticed.
  const std::string bytes = task(17) + task(5) + task(2) + task(0);
  auto state = MakeProjectState();
  FileReport report("t", test::UiTextsOf(LangEnglish));
  ApplyFile(ReadTaskFile(bytes, {true, {}}, *state, report), *state);
  EXPECT_EQ(report.ProblemCount(), 0);
  ASSERT_EQ(state->Project.TaskCount, 4);
  const int numbers[] = {17, 5, 2, 0};
  for (int t = 1; t <= 4; ++t) {
    EXPECT_EQ(state->Project.Tasks[static_cast<std::size_t>(t)].RepeatNumber, numbers[t - 1]) << "task " << t;
  }
  EXPECT_EQ(WriteTaskFile(*state), bytes);

  // The older layout: the count, then 98 values, the repeat number the 27th.
  const std::string older =
      Lines({" 1 "}) + Repeat(" 0 \r\n", 25) + Lines({"", " 17 "}) + Repeat(" 0 \r\n", 4 + 64 + 3);
  auto opened = MakeProjectState();
  FileReport olderReport("t", test::UiTextsOf(LangEnglish));
  ApplyFile(ReadTaskFile(older, {false, {}}, *opened, olderReport), *opened);
  EXPECT_EQ(olderReport.ProblemCount(), 0);
  ASSERT_EQ(opened->Project.TaskCount, 1);
  EXPECT_EQ(opened->Project.Tasks[1].RepeatNumber, 17);
  // An old record is saved in the tagged form. The two closing lines it never had come out as 0,
  // which is what the helper builds.
  EXPECT_EQ(WriteTaskFile(*opened), task(17));
}

// A register file made for a type with more registers than the one in force (registers 0..40,
// user registers from 30) keeps every record it holds beyond them, and the save writes them
// back; a file of the type's own 41 records reads and writes as ever, and so does a shorter one.
TEST(ProjectFileReaders, RegisterRecordsBeyondTheDeviceTypeInForceAreKept) {
  auto state = MakeProjectState();
  std::string own;
  // Registers 0 to 40 make 41 records, each with a label of its own so that a shift by one record
  // would show.
  for (int n = 0; n < 41; ++n) own += Lines({"r" + std::to_string(n), " 1 "});
  FileReport report("l", test::UiTextsOf(LangEnglish));
  ApplyFile(ReadRegisterFile(own, *state, report), *state);
  const std::string written = WriteRegisterFile(*state);
  // The comparison starts at r30, the first user register, because the records before it are
  // written with the register map's names.
  EXPECT_EQ(written.substr(written.find("r30\r\n")), own.substr(own.find("r30\r\n")))
      << "the user registers as the file holds them";
  EXPECT_EQ(written.find("r29\r\n"), std::string::npos) << "the system registers as the map names them";

  // Two records for registers 41 and 42. The second is empty on purpose: it must be saved as well,
  // so the number of records read counts, not the last one with a label.
  const std::string beyond = Lines({"far", " 7 ", "", " 0 "});
  ApplyFile(ReadRegisterFile(own + beyond, *state, report), *state);
  EXPECT_EQ(state->Device.Registers[41].Label, "far");
  EXPECT_EQ(state->Device.Registers[41].Format, 7);
  EXPECT_EQ(WriteRegisterFile(*state), written + beyond);

  // Reading a file of 41 records after one of 43 brings the save back to 41. Otherwise the two
  // extra records would follow into the next project's file.
  ApplyFile(ReadRegisterFile(own, *state, report), *state);
  EXPECT_EQ(WriteRegisterFile(*state), written) << "a file of the type's count holds what it held";
  // One record is fewer than the type has, yet the save still writes all 41. The file's length can
  // raise the number of records but not lower it below the type's own.
  ApplyFile(ReadRegisterFile(Lines({"", " 0 "}), *state, report), *state);
  EXPECT_EQ(WriteRegisterFile(*state), written) << "a shorter file leaves the rest, 41 records saved";
  EXPECT_EQ(report.ProblemCount(), 0);
}

// A set made for a type with more strings or text blocks than the one in force keeps them all,
// and the save writes them back; the type's own count is still read from a shorter file.
TEST(ProjectFileReaders, EntriesBeyondTheCountsOfTheDeviceTypeInForceAreKept) {
  auto state = MakeProjectState();
  for (int s = 0; s < 3; ++s)
    state->Project.StringTable[static_cast<std::size_t>(s)].Text = "s" + std::to_string(s);
  const std::string four = WriteStringFile(*state) + "extra\r\n";
  // Lowering the type's count to 2 after writing makes both "s2" and "extra" lie beyond it, so the
  // file holds two strings more than the type.
  TestDevice(*state).StringCount = 2;
  FileReport report("s", test::UiTextsOf(LangEnglish));
  ApplyFile(ReadStringFile(four, *state, report), *state);
  EXPECT_EQ(state->Project.StringTable[2].Text, "s2");
  EXPECT_EQ(state->Project.StringTable[3].Text, "extra");
  EXPECT_EQ(WriteStringFile(*state), four) << "every string the file held is saved back";

  TestDevice(*state).StringCount = 3;
  state->Project.StringTable[1].Text = "kept";
  // The file now holds one string for a type with three. Entries 1 and 2 stay as they were, and
  // the save drops back to three lines, without "extra".
  ApplyFile(ReadStringFile("only\r\n", *state, report), *state);
  EXPECT_EQ(state->Project.StringTable[0].Text, "only");
  EXPECT_EQ(state->Project.StringTable[1].Text, "kept") << "a shorter file leaves the rest";
  EXPECT_EQ(WriteStringFile(*state), "only\r\nkept\r\ns2\r\n") << "the type's count at least";

  TestDevice(*state).HasBlockNames = false;
  state->Project.TextBlocks[0].Description = "before";
  // Without block names the description in the file is passed over, but the text of the same block
  // is still taken.
  ApplyFile(ReadTextBlockFile("<TEXT>after\r\nx\r\n</TEXT>\r\n", {true, {}}, *state, report), *state);
  EXPECT_EQ(state->Project.TextBlocks[0].Description, "before")
      << "descriptions of the type's blocks are read only with block names";
  EXPECT_EQ(state->Project.TextBlocks[0].Text, "x");

  ApplyFile(
      ReadTextBlockFile("<TEXT>a\r\n1\r\n</TEXT>\r\n<TEXT>b\r\n2\r\n</TEXT>\r\n<TEXT>c\r\n3\r\n</TEXT>\r\n",
                        {true, {}}, *state, report),
      *state);
  EXPECT_EQ(state->Project.TextBlocks[1].Text, "2");
  EXPECT_EQ(state->Project.TextBlocks[2].Text, "3") << "a block beyond the device type's two";
  EXPECT_EQ(state->Project.TextBlocks[2].Description, "c") << "kept whole for the type it was made for";
  EXPECT_EQ(WriteTextBlockFile(*state).substr(WriteTextBlockFile(*state).find("<TEXT>c")),
            "<TEXT>c\r\n3\r\n</TEXT>\r\n");
  // Keeping entries beyond the type's count is normal and leaves neither a note nor a problem.
  // Only what the table itself cannot hold is mentioned, as the next step shows.
  EXPECT_TRUE(report.Notes().empty());
  EXPECT_EQ(report.ProblemCount(), 0);

  // Past the table's 33 blocks nothing is stored, and the log says so.
  TestDevice(*state).HasBlockNames = true;
  std::string many;
  // Builds 34 blocks, d0 to d33, for a table of 33. The last one kept is d32, and d33 is dropped.
  for (int b = 0; b < kTextBlocks + 1; ++b) many += "<TEXT>d" + std::to_string(b) + "\r\nt\r\n</TEXT>\r\n";
  ApplyFile(ReadTextBlockFile(many, {true, {}}, *state, report), *state);
  EXPECT_EQ(state->Project.TextBlocks[kTextBlocks - 1].Description, "d32");
  EXPECT_EQ(WriteTextBlockFile(*state), many.substr(0, many.find("<TEXT>d33")));
  // The loss is recorded as a note and not as a problem, so it appears in another list than damage
  // does.
  ASSERT_EQ(report.Notes().size(), 1u);
  EXPECT_EQ(report.Notes()[0], "1 text blocks beyond the table's 33 were not read");
}

// ---- Damaged and hostile files

struct DamageCase {
  const char* name;
  // Parses the damaged bytes and applies them, as an open would, so that the case covers what the
  // report says as well as what reaches the state.
  std::function<void(AppState&, FileReport&)> read;
  int line;          // line of the first problem
  const char* what;  // part of its text
  // Checks what could still be used from the file, since damage in one place must not cost the
  // rest.
  std::function<void(const AppState&)> check;
};

std::string FuncRecord(const std::string& funzione = " 3 ", const std::string& tipo = " 132 ") {
  return Lines({"<FUNC>", "d", "", funzione, " 0 ", tipo}) +
         Repeat(Lines({"", " 0 ", " 0 ", " 0 ", " 0 "}), 8) + Lines({" 0 ", " 0 ", " 0 ", "</FUNC>"});
}

// The bytes are copied into the callback, because it runs long after the string passed in is gone.
std::function<void(AppState&, FileReport&)> Prj(std::string bytes) {
  return [bytes](AppState& s, FileReport& r) { ApplyFile(ReadProgramFile(bytes, r), s, r); };
}

// Builds a whole object record of 22 lines, 1 + 6 + 2 + 12 + 1, the figure that the expected line
// of the overflow case rests on.
std::string ObjectRecord() {
  return Lines({"<OBJ>"}) + Repeat(" 1 \r\n", 6) + Lines({"t", ""}) + Repeat(" 1 \r\n", 12) +
         Lines({"</OBJ>"});
}

TEST(ProjectFileReaders, DamagedFiles) {
  const FileLayout tagged{true, {}};
  const std::string head = "1.8\r\n9999\r\n";
  // A bad value is reported on its own line. A missing closing tag is reported where the record
  // began, and a record that ends too soon is reported on the line where the next value was
  // expected.
  const std::vector<DamageCase> cases = {
      {"not a number in a rung", Prj(head + FuncRecord(" x3 ")), 6, "not a number",
       [](const AppState& s) { EXPECT_EQ(s.Project.Programs[0].RungCount, 1); }},
      {"no closing tag at the end", Prj(head + FuncRecord().substr(0, FuncRecord().size() - 9)), 3,
       "has no </FUNC>",
       [](const AppState& s) { EXPECT_EQ(s.Project.Programs[0].Rungs[1].TipoFunz, OpReturn); }},
      {"a record cut short", Prj(head + "<FUNC>\r\ndesc\r\n"), 5, "ends before its last line",
       [](const AppState& s) {
         // The tag and one value were read before the end, and that is enough for the rung to
         // count. Its other fields keep their defaults.
         EXPECT_EQ(s.Project.Programs[0].RungCount, 1);
         EXPECT_EQ(s.Project.Programs[0].Rungs[1].Description, "desc");
       }},
      {"a record missing lines keeps the next one", Prj(head + "<FUNC>\r\ndesc\r\n" + FuncRecord()), 5,
       "ends before its last line",
       [](const AppState& s) {
         EXPECT_EQ(s.Project.Programs[0].RungCount, 2);
         EXPECT_EQ(s.Project.Programs[0].Rungs[2].TipoFunz, OpReturn);
       }},
      {"unknown block codes", Prj(head + FuncRecord(" 3 ", " 999 ")), 3, "name no function block",
       [](const AppState& s) {
         // Codes that name no block are stored as they are and not replaced. The rung is only
         // marked as not valid.
         EXPECT_EQ(s.Project.Programs[0].Rungs[1].TipoFunz, 999);
         EXPECT_FALSE(s.Project.Programs[0].Rungs[1].Valid);
       }},
      {"a Modbus address past a byte",
       Prj(head + Lines({"<FUNC>", "d", "", " 4 ", " 0 ", " 0 ", "300", " 44 ", " 1 ", " 0 ", " 0 "}) +
           Repeat(Lines({"", " 0 ", " 0 ", " 0 ", " 0 "}), 7) + Lines({" 0 ", " 0 ", " 0 ", "</FUNC>"})),
       3, "a value is out of range",
       [](const AppState& s) {
         const Rung& rung = s.Project.Programs[0].Rungs[1];
         EXPECT_EQ(rung.Funzione, ClassReadHolding);
         // 300 does not fit in one byte: 300 = 1 x 256 + 44, which is the 44 and 1 the file holds.
         // The value is reported, but the stored bytes are not worked out again.
         EXPECT_EQ(rung.Params[0], (std::array<std::uint8_t, 4>{44, 1, 0, 0})) << "the file's bytes stay";
       }},
      {"stray lines before a record", Prj(head + "junk\r\nmore\r\n" + FuncRecord()), 3, "expected <FUNC>",
       [](const AppState& s) { EXPECT_EQ(s.Project.Programs[0].RungCount, 1); }},
      {"more rungs than a program holds", Prj(head + Repeat(FuncRecord(), 300)), 3 + 256 * 50,
       "more than 256 rungs", [](const AppState& s) { EXPECT_EQ(s.Project.Programs[0].RungCount, 256); }},
      {"older layout promises more rungs", Prj("1.7\r\nx\r\n 48 \r\n 100000 \r\n"), 4, "only 256",
       [](const AppState& s) { EXPECT_EQ(s.Project.Programs[0].RungCount, 0); }},
      {"older layout with a short record length", Prj("1.7\r\nx\r\n-5 \r\n 0 \r\n"), 3, "negative count",
       [](const AppState& s) { EXPECT_EQ(s.Project.Programs[0].RungCount, 0); }},
      {"register format past the names",
       [](AppState& s, FileReport& r) {
         ApplyFile(ReadRegisterFile(Repeat("l\r\n 0 \r\n", 30) + "x\r\n 200 \r\n", s, r), s);
       },
       62, "outside 0..32",
       [](const AppState& s) {
         EXPECT_EQ(s.Device.Registers[30].Label, "x");
         // Only the format is refused, while the label read just before it is kept. Whatever stays
         // in the field must be a format that exists.
         EXPECT_LT(s.Device.Registers[30].Format, 33);
       }},
      {"too many watched registers",
       [](AppState& s, FileReport& r) {
         ApplyFile(ReadWatchFile(" 500 \r\n" + Repeat(" 30 \r\n", 500), r), s);
       },
       1, "only 100", [](const AppState& s) { EXPECT_EQ(s.Project.WatchList[0], 100); }},
      {"a watched register that does not exist",
       [](AppState& s, FileReport& r) { ApplyFile(ReadWatchFile(" 2 \r\n 5000 \r\n 31 \r\n", r), s); }, 2,
       "does not exist",
       [](const AppState& s) {
         // The register that does not exist is left out and the rest move up, so the count falls
         // to 1 and 31 takes the first place instead of leaving a gap.
         EXPECT_EQ(s.Project.WatchList[0], 1);
         EXPECT_EQ(s.Project.WatchList[1], 31);
       }},
      {"too many tables and points",
       [](AppState& s, FileReport& r) {
         std::string t = " 20 \r\n";
         // Each table promises 40 points and brings 80 values, 40 inputs and 40 outputs. Only 26
         // points are kept, but all 80 values must be read, or the next table's name would be
         // taken from a number.
         for (int i = 0; i < 20; ++i) t += "T" + std::to_string(i) + "\r\n 40 \r\n" + Repeat(" 1\r\n", 80);
         ApplyFile(ReadTableFile(t, s, r), s);
       },
       1, "only 9",
       [](const AppState& s) {
         EXPECT_EQ(s.Project.LinTableCount, 9);
         EXPECT_EQ(s.Project.LinTables[8].Nome, "T8") << "each table read to its end keeps the next aligned";
         EXPECT_EQ(s.Project.LinTables[8].Npunti, 26);
       }},
      {"too many objects and pages",
       [tagged](AppState& s, FileReport& r) {
         ApplyFile(ReadPageFile(Lines({"<PAG>"}) + Repeat(ObjectRecord(), 40) +
                                    Repeat(Lines({"</PAG>", "<PAG>"}), 6) + "</PAG>\r\n",
                                tagged, s, r),
                   s);
       },
       1 + 32 * 22 + 1, "more than 32 objects",
       [](const AppState& s) {
         // Four pages are kept of the seven. Later problems may be in the report too, but the test
         // looks only at the first one.
         EXPECT_EQ(s.Project.DisplayPageCount, 4);
         EXPECT_EQ(s.Project.DisplayPages[0].ObjectCount, 32);
       }},
      {"an object outside a page",
       [tagged](AppState& s, FileReport& r) { ApplyFile(ReadPageFile(ObjectRecord(), tagged, s, r), s); }, 1,
       "outside a page", [](const AppState& s) { EXPECT_EQ(s.Project.DisplayPageCount, 0); }},
      {"a page without its end",
       [tagged](AppState& s, FileReport& r) {
         ApplyFile(ReadPageFile("<PAG>\r\n" + ObjectRecord(), tagged, s, r), s);
       },
       1, "has no </PAG>",
       [](const AppState& s) {
         EXPECT_EQ(s.Project.DisplayPageCount, 1);
         EXPECT_EQ(s.Project.DisplayPages[0].ObjectCount, 1);
       }},
      {"an object cut by the next page",
       [tagged](AppState& s, FileReport& r) {
         ApplyFile(ReadPageFile("<PAG>\r\n<OBJ>\r\n 1 \r\n</PAG>\r\n<PAG>\r\n</PAG>\r\n", tagged, s, r), s);
       },
       4, "ends before its last line", [](const AppState& s) { EXPECT_EQ(s.Project.DisplayPageCount, 2); }},
      {"too many tasks",
       [tagged](AppState& s, FileReport& r) {
         ApplyFile(ReadTaskFile(Repeat(Lines({"<TASK>"}) + Repeat(" 0 \r\n", 100) + Lines({"</TASK>"}), 50),
                                tagged, s, r),
                   s);
       },
       1 + 36 * 102, "more than 36 tasks", [](const AppState& s) { EXPECT_EQ(s.Project.TaskCount, 36); }},
      {"a task without its end",
       [tagged](AppState& s, FileReport& r) {
         ApplyFile(ReadTaskFile("<TASK>\r\n 1 \r\n<TASK>\r\n", tagged, s, r), s);
       },
       1, "has no </TASK>", [](const AppState& s) { EXPECT_EQ(s.Project.TaskCount, 2); }},
      {"more variables than the table",
       [](AppState& s, FileReport& r) {
         // The count says 1000, the file holds 300 records and the table takes 255. In "x.7.y.-1"
         // the parts that are not numbers do not stop the others from being read by their place: 7
         // is the trigger register and -1 sets the swap flag.
         ApplyFile(
             ReadVariableFile(" 1000 \r\n" + Repeat(Lines({" 1 ", " 13 ", "x.7.y.-1", "L\tC"}), 300), s, r),
             s);
       },
       1, "only 255",
       [](const AppState& s) {
         EXPECT_EQ(s.Project.VariableCount, 255);
         EXPECT_EQ(s.Project.Variables[0].TriggerReg, 7);
         EXPECT_EQ(s.Project.Variables[0].Swap, 1);
       }},
      {"a text block without its end",
       [tagged](AppState& s, FileReport& r) {
         ApplyFile(ReadTextBlockFile("<TEXT>a\r\nx\r\n", tagged, s, r), s);
       },
       1, "has no </TEXT>", [](const AppState& s) { EXPECT_EQ(s.Project.TextBlocks[0].Text, "x"); }},
      {"a very long label",
       [](AppState& s, FileReport& r) {
         ApplyFile(
             ReadRegisterFile(Repeat("l\r\n 0 \r\n", 30) + std::string(200000, 'x') + "\r\n 4 \r\n", s, r),
             s);
       },
       61, "was cut",
       [](const AppState& s) {
         EXPECT_EQ(s.Device.Registers[30].Label.size(), kMaxValueLength);
         EXPECT_EQ(s.Device.Registers[30].Format, 4);
       }},
      {"binary bytes", Prj(head + std::string("<FUNC>\r\n\0\xFF\x01\r\r\x81,\x90\r\n", 18) + FuncRecord()), 5,
       "ends before its last line", [](const AppState& s) { EXPECT_LE(s.Project.Programs[0].RungCount, 2); }},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = MakeProjectState();
    // Starting with one rung shows that reading replaces the count: the cases that expect 0 would
    // otherwise find this one.
    state->Project.Programs[0].RungCount = 1;  // a new project's empty rung
    FileReport report("plant.x", test::UiTextsOf(LangEnglish));
    c.read(*state, report);
    // Has to stop the test when nothing was reported, because the next lines use the first
    // problem.
    ASSERT_GT(report.ProblemCount(), 0);
    EXPECT_EQ(report.Problems()[0].file, "plant.x");
    EXPECT_EQ(report.Problems()[0].line, c.line) << report.Problems()[0].what;
    EXPECT_NE(report.Problems()[0].what.find(c.what), std::string::npos) << report.Problems()[0].what;
    c.check(*state);
  }
}

// What encoding a rung finds stands in its turn among what the reader found, in the report and
// among the problems it keeps.
TEST(ProjectFileReaders, EncodingProblemsStandInTheirTurn) {
  const std::string head = "1.8\r\n9999\r\n";
  // 50 lines a record: the first starts at line 3, the stray line after it is line 53.
  const std::string unknown = FuncRecord(" 3 ", " 999 ");
  {
    auto state = MakeProjectState();
    FileReport report("p", test::UiTextsOf(LangEnglish));
    // ReadProgramFile has finished before ApplyFile starts on the same report. A problem found
    // while applying must therefore be placed between those already there, not added at the end.
    ApplyFile(ReadProgramFile(head + unknown + "junk\r\n" + unknown, report), *state, report);
    ASSERT_EQ(report.ProblemCount(), 3);
    const std::vector<std::pair<int, const char*>> expected = {
        {3, "name no function block"}, {53, "expected <FUNC>"}, {54, "name no function block"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(report.Problems()[i].line, expected[i].first) << i;
      EXPECT_NE(report.Problems()[i].what.find(expected[i].second), std::string::npos) << i;
    }
  }
  {
    // 30 records each followed by a stray line: 60 problems, the first 50 kept in file order.
    std::string bytes = head;
    for (int k = 0; k < 30; ++k) bytes += unknown + "junk\r\n";
    auto state = MakeProjectState();
    FileReport report("p", test::UiTextsOf(LangEnglish));
    ApplyFile(ReadProgramFile(bytes, report), *state, report);
    // The count goes on to 60 while only 50 are kept. Two problems a round make number 47 the
    // second of round 23, and 48 and 49 the pair of round 24.
    EXPECT_EQ(report.ProblemCount(), 60);
    ASSERT_EQ(report.Problems().size(), 50u);
    EXPECT_EQ(report.Problems()[47].line, 53 + 51 * 23);
    EXPECT_EQ(report.Problems()[48].line, 3 + 51 * 24);
    EXPECT_EQ(report.Problems()[49].line, 53 + 51 * 24);
  }
}

// ---- Saves of what was cut on open

// A set whose texts are longer than a value the reader keeps: the open cuts them and says so;
// what it then saves reopens without a word, with the same texts, and saves the same bytes.
TEST(ProjectSaves, TextsCutOnOpenSaveWithinTheLimit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  DiskProjectStorage storage;
  const auto run = [&storage](AppState& state, test::RecordingUi& ui) {
    // With the flag cleared there are no unsaved changes to ask about when a project is opened.
    state.Editor.ProjectModified = false;
    return std::make_unique<ProjectLifecycle>(state, ui, storage);
  };
  const auto write = [&folder](const std::string& name, const std::string& bytes) {
    std::ofstream(folder + name, std::ios::binary) << bytes;
  };

  // A new project's set, then the user's long texts in four of its files. 65,536 is the
  // longest value; "\x80" is the euro sign, three bytes in memory.
  auto made = MakeProjectState();
  test::RecordingUi madeUi;
  ASSERT_TRUE(run(*made, madeUi)->SaveProjectAs(folder + "user.prj"));
  // In the file this text is 65,537 bytes. In memory the euro sign starts at byte 65,536 and takes
  // three, so the limit falls inside it.
  const std::string euroAtTheCut = std::string(65535, 'a') + "\x80" + "b";
  // The limit applies to the whole line, not to each part of it. In the second record 65530
  // characters and the TAB leave room for only 5 of the header's 20.
  write("user.fmt", Lines({" 2 ", " 30 ", " 1 ", "%d", std::string(70000, 'L'), " 31 ", " 1 ", "%d",
                           std::string(65530, 'M') + "\t" + std::string(20, 'h')}));
  write("user.str", Lines({euroAtTheCut, std::string(65600, 's'), "short"}));
  write("user.blk", Lines({"<TEXT>" + std::string(70000, 'D'), std::string(70000, 't'), "</TEXT>",
                           "<TEXT>\"x," + std::string(70000, 'E') + "\"", euroAtTheCut, "</TEXT>"}));
  // Thirty short records come first so that the long label lands on register 30. The labels of the
  // registers before it are not taken from the file.
  write("user.lst", Repeat(Lines({"r", " 0 "}), 30) + Lines({euroAtTheCut, " 1 "}));

  auto opened = MakeProjectState();
  test::RecordingUi openedUi;
  auto first = run(*opened, openedUi);
  ASSERT_TRUE(first->OpenProjectFrom(folder + "user.prj"));
  int cuts = 0;
  for (const FileReport& report : first->LastOpenReports()) {
    for (const FileProblem& problem : report.Problems())
      cuts += problem.what == "a line longer than 65536 characters was cut" ? 1 : 0;
  }
  // Nine long lines: two labels in .fmt, two strings in .str, two descriptions and two texts in
  // .blk, and one register label in .lst.
  EXPECT_EQ(cuts, 9);
  const auto& v = opened->Project.Variables;
  EXPECT_EQ(v[0].Label, std::string(65536, 'L'));
  EXPECT_EQ(v[1].Label, std::string(65530, 'M'));
  EXPECT_EQ(v[1].CsvHeader, std::string(5, 'h'));
  // A character the cut would split goes whole.
  EXPECT_EQ(opened->Project.StringTable[0].Text, std::string(65535, 'a'));
  ASSERT_TRUE(first->SaveProjectAs(folder + "saved.prj"));

  auto reopened = MakeProjectState();
  test::RecordingUi reopenedUi;
  auto second = run(*reopened, reopenedUi);
  ASSERT_TRUE(second->OpenProjectFrom(folder + "saved.prj"));
  // A cut text saved even one byte over the limit would be cut again here and bring up a message.
  EXPECT_TRUE(reopenedUi.messages.empty()) << reopenedUi.messages.front();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reopened->Project.Variables[i].Label, v[i].Label) << i;
    EXPECT_EQ(reopened->Project.Variables[i].CsvHeader, v[i].CsvHeader) << i;
  }
  EXPECT_EQ(reopened->Project.StringTable, opened->Project.StringTable);
  EXPECT_EQ(reopened->Project.TextBlocks, opened->Project.TextBlocks);
  EXPECT_EQ(reopened->Device.Registers[30].Label, opened->Device.Registers[30].Label);
  EXPECT_EQ(reopened->Device.Registers[30].Label, std::string(65535, 'a'));
  ASSERT_TRUE(second->SaveProjectAs(folder + "again.prj"));
  // The two saves are compared with each other and not with the user's files, whose texts were
  // longer before the first open.
  for (const char* ext : kProjectExtensions)
    EXPECT_EQ(test::ReadFileBytes(folder + "again" + ext), test::ReadFileBytes(folder + "saved" + ext)) << ext;
}

// Project > Save as beside the user's own files: a file named like a temporary is kept as it
// was, nothing else is left, and a name of the system's longest (255 bytes) saves and reopens.
TEST(ProjectSaves, SaveAsKeepsTheUsersFilesAndTakesTheLongestNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString() + "/";
  // Saving "setA" writes a setA.lst, so this name is one that a temporary file for it could easily
  // take.
  std::ofstream(folder + "setA.lst.tmp", std::ios::binary) << "the user's own";
  DiskProjectStorage storage;
  auto state = MakeProjectState();
  test::RecordingUi ui;
  ProjectLifecycle lifecycle(*state, ui, storage);
  ASSERT_TRUE(lifecycle.NewProject());

  const std::string longBase = std::string(251, 'n');  // with ".prj", 255 bytes
  for (const std::string& base : {std::string("setA"), longBase}) {
    SCOPED_TRACE(base.size());
    // The text differs for each name, "saved as 4" and "saved as 251", so the open that follows
    // shows that the set just saved was read and not the earlier one.
    state->Project.StringTable[0].Text = "saved as " + std::to_string(base.size());
    EXPECT_TRUE(lifecycle.SaveProjectAs(folder + base + ".prj"));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    ASSERT_TRUE(lifecycle.OpenProjectFrom(folder + base + ".prj"));
    EXPECT_EQ(state->Project.StringTable[0].Text, "saved as " + std::to_string(base.size()));
  }
  // The whole folder is listed and compared as a set, so a temporary file left behind fails the
  // test just as a missing project file does.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  std::set<std::string> expected{"setA.lst.tmp"};
  for (const char* ext : kProjectExtensions) {
    expected.insert(std::string("setA") + ext);
    expected.insert(longBase + ext);
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(test::ReadFileBytes(folder + "setA.lst.tmp"), "the user's own");
}

// A text longer than the reader keeps, typed rather than opened, is saved as the reader would
// cut it.
TEST(ProjectSaves, WritersCutAsTheReaderDoes) {
  auto state = MakeProjectState();
  ProjectTables& p = state->Project;
  p.VariableCount = 1;
  // 65534 characters and a three-byte euro sign pass the limit by one byte, so the whole sign
  // goes. Everything after the cut goes too, and the line ends without the TAB that normally
  // follows a label.
  p.Variables[0] = {30, FmtInt, "%d", std::string(65534, 'L') + "\xE2\x82\xAC", 0, 0, 0, 0, "head"};
  p.StringTable[0].Text = std::string(65535, 'a') + "\xE2\x82\xAC";
  // The tag counts towards the line's length: "<TEXT>" takes 6 characters and leaves 65530 for the
  // description, one fewer than given. The text's first line is cut to 65536, and its closing CR
  // LF still gives an empty line.
  p.TextBlocks[0] = {std::string(65540, 'b') + "\r\n", std::string(65531, 'd')};
  EXPECT_EQ(WriteVariableFile(*state), Lines({" 1 ", " 30 ", " 1 ", "%d", std::string(65534, 'L')}));
  // Takes 65535 characters and the CR LF, 65537 in all, so the check also shows that no part of
  // the euro sign is left before the line end.
  EXPECT_EQ(WriteStringFile(*state).substr(0, 65537), std::string(65535, 'a') + "\r\n");
  const std::string block = Lines({"<TEXT>" + std::string(65530, 'd'), std::string(65536, 'b'), "", "</TEXT>"});
  EXPECT_EQ(WriteTextBlockFile(*state).substr(0, block.size()), block);
}

}  // namespace
}  // namespace qvr
