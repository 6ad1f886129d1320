/*
 * Runs new, save, open and close of a project against real files in a temporary folder, then
 * compares the state, the bytes on disk and what the user was asked or told. The fixture holds one
 * state, one recording UI and one lifecycle; Wire binds further lifecycles to other states, so a
 * set saved from one state can be opened into a fresh one as by another run. Those lifecycles
 * share the fixture's storage, dialog names, caption and counters, so a test sets the names and
 * answers before the call that asks for them. The last test replaces the disk with a storage that
 * notes which paths are read, and in what order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "project/project_files.h"
#include "project/project_fixture.h"
#include "project/project_lifecycle.h"
#include "project/project_storage.h"
#include "support/recording_ui.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using test::MakeFullProjectState;
using test::MakeProjectState;
using test::ReadFileBytes;
using test::RecordingUi;

// Binary mode keeps each CR LF as written. The stream closes on return, so the file is complete
// before the next call opens it, and a file already there is replaced.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Takes the base without an extension and keys the result by extension alone, so sets saved under
// different names, such as "plant" and "again", can be compared directly.
std::map<std::string, std::string> ReadSet(const fs::path& base) {
  std::map<std::string, std::string> set;
  for (const char* ext : kProjectExtensions) set[ext] = ReadFileBytes(base.string() + ext);
  return set;
}

class LifecycleTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without a folder to
  // write in.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    state = MakeProjectState();
    Wire(*state, ui, lifecycle);
  }
  // The hooks capture the fixture and not `s` or `u`: whichever lifecycle runs, its caption and
  // window calls land in the same fields. Assigning `l` destroys the lifecycle it held before.
  void Wire(AppState& s, RecordingUi& u, std::unique_ptr<ProjectLifecycle>& l) {
    ProjectWindowHooks hooks;
    // The names are read when the dialog is asked for, not when the hooks are built, so a test can
    // change them between two calls without wiring again.
    hooks.askSaveName = [this] { return saveName; };
    hooks.askOpenName = [this] { return openName; };
    hooks.setCaption = [this](const std::string& base) { caption = base; };
    hooks.showProgram = [this] { ++programShown; };
    hooks.closeWindows = [this] { ++windowsClosed; };
    l = std::make_unique<ProjectLifecycle>(s, u, storage, std::move(hooks));
  }
  fs::path Path(const std::string& name) const { return fs::path(dir.path().toStdString()) / name; }

  // Removes the folder and what is in it when the fixture goes. The lifecycle works on the
  // storage, state and UI, so it is declared after them and destroyed before them; a test's own
  // lifecycles follow the same order.
  QTemporaryDir dir;
  DiskProjectStorage storage;
  std::unique_ptr<AppState> state;
  RecordingUi ui;
  std::unique_ptr<ProjectLifecycle> lifecycle;
  // An empty name stands for a cancelled dialog, which is how both names start.
  std::optional<std::string> saveName;
  std::optional<std::string> openName;
  std::string caption;
  int programShown = 0;
  int windowsClosed = 0;
};

// The set goes from the first state to "plant", into the second state, and out again to "again".
// Comparing the two sets shows a loss in writing or reading that a check of the loaded values
// alone could miss.
TEST_F(LifecycleTest, SavedOpenedAndSavedAgainIsIdenticalByteForByte) {
  auto first = MakeFullProjectState();
  test::FillRichProject(*first, 256);
  const ProgramSlot& program = first->Project.Programs[0];
  // Program rungs count from 1 to RungCount. Rung 0 is the copy buffer and stays out of the loop.
  int encoded = 0;
  for (int n = 1; n <= program.RungCount; ++n)
    encoded += program.Rungs[static_cast<std::size_t>(n)].Valid ? 1 : 0;
  EXPECT_EQ(encoded, 256) << "every rung of the fixture is a block the encoder takes";

  RecordingUi firstUi;
  std::unique_ptr<ProjectLifecycle> saver;
  Wire(*first, firstUi, saver);
  ASSERT_TRUE(saver->SaveProjectAs(Path("plant.prj").string()));
  // Kept in memory as the reference for both the code page checks and the final comparison.
  const auto saved = ReadSet(Path("plant"));

  // Another run of the program: a fresh state opens the set and saves it elsewhere.
  auto second = MakeFullProjectState();
  // A UI of its own, so a message found in it can come from the opening run alone.
  RecordingUi secondUi;
  std::unique_ptr<ProjectLifecycle> opener;
  Wire(*second, secondUi, opener);
  ASSERT_TRUE(opener->OpenProjectFrom(Path("plant.prj").string()));
  // The streamed text is evaluated only when the check fails, and then the list is not empty, so
  // front() has an element to return.
  EXPECT_TRUE(secondUi.messages.empty()) << secondUi.messages.front();
  EXPECT_EQ(second->Project.Programs[0].RungCount, 256);
  for (int n = 1; n <= 256; ++n) {
    const Rung& a = program.Rungs[static_cast<std::size_t>(n)];
    const Rung& b = second->Project.Programs[0].Rungs[static_cast<std::size_t>(n)];
    // Params are the encoded bytes and the row's BlockName is what the program view holds, so the
    // two checks cover both sides of a reopened rung.
    EXPECT_EQ(b.Params, a.Params) << "rung " << n << " encodes to the same bytes";
    EXPECT_EQ(b.Label, a.Label);
    EXPECT_EQ(second->Project.Programs[0].Rows[static_cast<std::size_t>(n)].BlockName,
              program.Rows[static_cast<std::size_t>(n)].BlockName);
  }
  EXPECT_EQ(second->Project.TextBlocks, first->Project.TextBlocks);
  EXPECT_EQ(second->Project.StringTable, first->Project.StringTable);
  EXPECT_EQ(second->Project.DisplayPages[0], first->Project.DisplayPages[0]);
  // The literal is split before the "C" because a hex escape takes as many hex digits as follow:
  // "\xB0C" would be read as one value too large for a char.
  EXPECT_EQ(second->Device.Registers[112].Label, "T112 \xC2\xB0" "C");
  // Texts outside ASCII are one byte each in the files' code page.
  EXPECT_NE(saved.at(".lst").find("\r\nT112 \xB0" "C\r\n"), std::string::npos);
  // 0xC2 is the lead byte of the degree sign in UTF-8. Finding it would mean the label reached the
  // file without conversion.
  EXPECT_EQ(saved.at(".lst").find('\xC2'), std::string::npos);
  EXPECT_NE(saved.at(".str").find("\r\n\"Alarm, high \x80\"\r\n"), std::string::npos);

  ASSERT_TRUE(opener->SaveProjectAs(Path("again.prj").string()));
  const auto again = ReadSet(Path("again"));
  for (const char* ext : kProjectExtensions) {
    // Two empty files would also be equal, so each saved file must first be shown to hold
    // something.
    EXPECT_FALSE(saved.at(ext).empty()) << ext;
    EXPECT_EQ(again.at(ext), saved.at(ext)) << ext;
  }
}

// The block dialog refuses a register typed without a number, but a project that already
// holds one opens, encodes and saves as it always did: "%Rxyz" reads as register 0.
TEST_F(LifecycleTest, AStoredRegisterTextWithoutANumberOpensAsBefore) {
  // The encoder writes into the editor's rung, so a rung has to exist before the form is compiled.
  test::AddRungs(*state, 1);
  BlockForm form;
  ChooseBlock(form, 0, *state);  // Read Input: Dest is row 4, slot 3
  SetRowText(form, 4, "%Rxyz");
  ASSERT_EQ(CompilaComando(form, *state, EditorRung(*state)), EncodeStatus::Encoded);
  // A copy, so the later comparison does not depend on what happens to the first state.
  const Rung written = state->Project.Programs[0].Rungs[1];
  EXPECT_EQ(written.Params[3], (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("old.prj").string()));
  const auto saved = ReadSet(Path("old"));

  auto second = MakeProjectState();
  RecordingUi secondUi;
  std::unique_ptr<ProjectLifecycle> opener;
  Wire(*second, secondUi, opener);
  ASSERT_TRUE(opener->OpenProjectFrom(Path("old.prj").string()));
  EXPECT_TRUE(secondUi.messages.empty()) << secondUi.messages.front();
  ASSERT_EQ(second->Project.Programs[0].RungCount, 1);
  const Rung& opened = second->Project.Programs[0].Rungs[1];
  EXPECT_TRUE(opened.Valid);
  // The text is indexed by form row and the bytes by parameter slot: the same argument is
  // ArgTexts[4] here and Params[3] above. The text must survive as typed, since register 0 alone
  // could not bring "%Rxyz" back.
  EXPECT_EQ(opened.ArgTexts[4], "%Rxyz");
  EXPECT_EQ(opened.Params, written.Params);
  ASSERT_TRUE(opener->SaveProjectAs(Path("again.prj").string()));
  EXPECT_EQ(ReadSet(Path("again")).at(".prj"), saved.at(".prj"));
}

// Fills the tables with leftovers first, because a fresh state would pass most of these checks
// even if NewProject cleared nothing.
TEST_F(LifecycleTest, NewProjectValues) {
  state->Project.Programs[0].ViewFormat = 1;
  // What an earlier project left, on this type and past its counts (shown on a larger type).
  ProjectTables& old = state->Project;
  // The fixture's type has registers 0 to 40, so 35 lies inside it and 2000 beyond. The strings
  // and text blocks below are paired the same way: entry 1 inside, entries 100 and 20 beyond.
  for (const int reg : {35, 2000}) {
    state->Device.Registers[static_cast<std::size_t>(reg)].Label = "old";
    state->Device.Registers[static_cast<std::size_t>(reg)].Format = FmtFloat;
  }
  old.StringTable[1].Text = "old";
  old.StringTable[100].Text = "old";
  old.TextBlocks[1] = {"old", "old"};
  old.TextBlocks[20] = {"old", "old"};
  // Kept counts record how much an opened set held, here as for the largest type: 128 strings, 32
  // text blocks and registers 0 to 2048, which makes 2049 records. Left standing, they would make
  // the next save write the old project's extent.
  old.KeptStringCount = 128;
  old.KeptTextBlockCount = 32;
  old.KeptRegisterRecords = 2049;
  old.LinTables[0].Nome = "old";
  old.LinTableCount = 1;
  old.WatchList[0] = 1;
  old.WatchList[1] = 35;
  // Entry 10 lies past the four variables a new project gets, so refilling those four would not
  // clear it.
  old.Variables[10].Label = "old";
  // Not the project's: images and the copy buffer.
  old.Images[0].Name = "logo";
  old.ImageCount = 1;
  // Rung 0 is outside the program's own range of 1 to RungCount and must outlive the project, so
  // that a rung copied in one project can be pasted in the next.
  old.Programs[0].Rungs[0].Label = "copied";
  ASSERT_TRUE(lifecycle->NewProject());
  const ProgramSlot& slot = state->Project.Programs[0];
  EXPECT_EQ(slot.RungCount, 1);
  EXPECT_EQ(state->Editor.CurrentRung, 1);
  EXPECT_EQ(slot.Rows[1].Comment, "<...>");
  EXPECT_EQ(slot.ViewFormat, 1) << "the row format lives on";
  EXPECT_EQ(state->Project.DisplayPageCount, 1);
  EXPECT_EQ(state->Project.DisplayPages[0].ObjectCount, 0);
  ASSERT_EQ(state->Project.VariableCount, 4);
  // Four variables differ only in their number: Var0 to Var3, all at location 100 with the same
  // formats.
  for (int i = 0; i < 4; ++i) {
    const VariableRecord& v = state->Project.Variables[static_cast<std::size_t>(i)];
    EXPECT_EQ(v.Location, 100);
    EXPECT_EQ(v.Format, FmtUInt);
    EXPECT_EQ(v.OutputFormat, "%+5.0f");
    EXPECT_EQ(v.Label, "Var" + std::to_string(i));
    EXPECT_EQ(v.CsvHeader, v.Label);
  }
  const ProjectTables& p = state->Project;
  for (const int reg : {35, 2000}) {
    EXPECT_EQ(state->Device.Registers[static_cast<std::size_t>(reg)].Label, "") << reg;
    EXPECT_EQ(state->Device.Registers[static_cast<std::size_t>(reg)].Format, FmtUInt) << reg;
  }
  EXPECT_EQ(p.StringTable[1].Text, "");
  EXPECT_EQ(p.StringTable[100].Text, "");
  EXPECT_EQ(p.TextBlocks[1], TextBlock{});
  EXPECT_EQ(p.TextBlocks[20], TextBlock{});
  // One sum checks three counts: with none of them negative, it is 0 only if each is 0.
  EXPECT_EQ(p.KeptStringCount + p.KeptTextBlockCount + p.KeptRegisterRecords, 0);
  EXPECT_EQ(p.LinTableCount, 0);
  EXPECT_EQ(p.LinTables[0], LinTable{});
  EXPECT_EQ(p.WatchList[0], 0);
  EXPECT_EQ(p.Variables[10], VariableRecord{});
  EXPECT_EQ(p.ImageCount, 1);
  EXPECT_EQ(p.Images[0].Name, "logo");
  EXPECT_EQ(p.Programs[0].Rungs[0].Label, "copied");
  // Until a save gives the project a name, caption and base path are the bare word "Project", with
  // no folder.
  EXPECT_EQ(caption, "Project");
  EXPECT_EQ(lifecycle->BasePath(), "Project");
  EXPECT_EQ(programShown, 1);
  EXPECT_TRUE(ui.groups["Puls_FunctionBlock"]);
  EXPECT_TRUE(ui.groups["Puls_Compila"]);
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_TRUE(ui.questions.empty()) << "an unmodified project closes without asking";
}

// One way through the save question: what the user answers, whether the save dialog then yields a
// name, and whether the project ends up closed.
struct CloseCase {
  const char* name;
  std::vector<Answer> answers;
  bool saveChosen;  // the save dialog returns a name
  bool closed;
};

// The cases share one fixture, so each pass starts with a new project and an empty question list.
// The closing outcome decides the rest: a closed project has no rungs and a clear modified flag, a
// kept one has its rung and the flag still set.
TEST_F(LifecycleTest, ClosingAModifiedProject) {
  const std::vector<CloseCase> cases = {
      {"No drops the changes", {Answer::No}, false, true},
      {"Cancel keeps the project", {Answer::Cancel}, false, false},
      {"Yes and a cancelled save dialog keep it", {Answer::Yes}, false, false},
      {"Yes and a save close it", {Answer::Yes}, true, true},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that keeps its project leaves the flag set. Without clearing it, NewProject would ask
    // its own question before the case begins.
    state->Editor.ProjectModified = false;
    ASSERT_TRUE(lifecycle->NewProject());
    state->Project.Programs[0].Rungs[1].Label = "edited";
    state->Editor.ProjectModified = true;
    ui.questions.clear();
    ui.answers.assign(c.answers.begin(), c.answers.end());
    saveName = c.saveChosen ? std::optional<std::string>(Path("closed.prj").string()) : std::nullopt;
    // Taken before the close, which may change the caption the question was titled with.
    const std::string captionBefore = caption;
    EXPECT_EQ(lifecycle->CloseProject(), c.closed);
    // Fatal, because the next line reads the first question.
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Do you want to save your changes?");
    EXPECT_EQ(ui.lastQuestionTitle, captionBefore) << "titled with the main window's caption";
    // NewProject made one rung, so 1 means the project was kept and 0 that it was emptied.
    EXPECT_EQ(state->Project.Programs[0].RungCount, c.closed ? 0 : 1);
    EXPECT_EQ(state->Editor.ProjectModified, !c.closed);
    if (c.closed) {
      EXPECT_EQ(state->Editor.CurrentRung, 0);
      EXPECT_FALSE(ui.groups["Puls_FunctionBlock"]);
      EXPECT_FALSE(ui.groups["Puls_Compila"]);
    }
  }
  // The last case alone gives a name, so this file shows that Yes really saved before closing.
  EXPECT_TRUE(fs::exists(Path("closed.lst")));
}

// Answering Yes and then failing to save must count as a cancel: going on would throw away the
// work the user had just asked to keep.
TEST_F(LifecycleTest, FailedSaveCancelsNewAndOpen) {
  ASSERT_TRUE(lifecycle->NewProject());
  state->Project.Programs[0].Rungs[1].Label = "work";
  state->Editor.ProjectModified = true;
  fs::create_directory(Path("busy.skd"));  // a folder where a file of the set must go
  saveName = Path("busy.prj").string();
  // A name is supplied so that a cancelled open dialog cannot be the reason OpenProject returns
  // false.
  openName = Path("other.prj").string();

  ui.answers = {Answer::Yes};
  EXPECT_FALSE(lifecycle->NewProject());
  // Answers are set afresh for each call, as each call puts the question once more.
  ui.answers = {Answer::Yes};
  EXPECT_FALSE(lifecycle->OpenProject());
  EXPECT_EQ(state->Project.Programs[0].Rungs[1].Label, "work");
  EXPECT_TRUE(state->Editor.ProjectModified);
  // One message for each of the two failed saves.
  EXPECT_EQ(ui.messages.size(), 2u);
}

// Saves a good set, blocks one of its files, and saves changed contents over it. A failure on one
// file must leave the other files as they were, since a mix of old and new files would not form
// one project.
TEST_F(LifecycleTest, FailedSaveKeepsTheOldFilesAndSaysSo) {
  ASSERT_TRUE(lifecycle->NewProject());
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("plant.prj").string()));
  const auto before = ReadSet(Path("plant"));
  // The old .skd has to go first, as a folder cannot be created over an existing file. A file
  // cannot then take the folder's place, even when the tests run as root.
  fs::remove(Path("plant.skd"));
  fs::create_directory(Path("plant.skd"));

  state->Project.Programs[0].Rungs[1].Label = "changed";
  state->Project.StringTable[0].Text = "changed";
  state->Editor.ProjectModified = true;
  lifecycle->SaveProjectAs(Path("elsewhere.prj").string());  // the project now carries another name
  ASSERT_TRUE(fs::exists(Path("elsewhere.prj")));

  EXPECT_FALSE(lifecycle->SaveProjectAs(Path("plant.prj").string()));
  // The save to "elsewhere" went through, so the flag is set by hand for the second attempt: a
  // failed save must not clear it.
  state->Editor.ProjectModified = true;
  EXPECT_FALSE(lifecycle->SaveProjectAs(Path("plant.prj").string()));
  EXPECT_TRUE(state->Editor.ProjectModified);
  // The base path follows successful saves only. Taking the name before writing would leave the
  // project pointing at "plant".
  EXPECT_EQ(lifecycle->BasePath(), Path("elsewhere").string());
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_NE(ui.messages.back().find("not saved"), std::string::npos);
  EXPECT_NE(ui.messages.back().find("plant.skd"), std::string::npos);
  for (const char* ext : kProjectExtensions) {
    // That name is a folder now, so there are no file bytes to compare.
    if (std::string(ext) == ".skd") continue;
    EXPECT_EQ(ReadFileBytes(Path(std::string("plant") + ext)), before.at(ext)) << ext;
  }
  // "plant." with a three-letter extension is 9 characters, as in "plant.prj". A longer name that
  // starts the same way, such as "plant.prj.tmp" with 13, would be a leftover; names that start
  // otherwise, like those of "elsewhere", are passed over.
  for (const auto& entry : fs::directory_iterator(dir.path().toStdString())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.rfind("plant.", 0) != 0 || name.size() == 9) << "no temporary file is left: " << name;
  }
}

// Without write permission on the folder no entry can be created, renamed or removed in it, though
// the files already there may still be writable. The save must be refused even so, and must not
// fall back on overwriting them in place.
TEST_F(LifecycleTest, SaveIntoAReadOnlyFolder) {
  ASSERT_TRUE(lifecycle->NewProject());
  fs::create_directory(Path("ro"));
  const std::string chosen = (Path("ro") / "plant.prj").string();
  ASSERT_TRUE(lifecycle->SaveProjectAs(chosen));
  const auto before = ReadSet(Path("ro") / "plant");
  constexpr auto kReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(Path("ro"), kReadOnly);
  state->Project.Programs[0].Rungs[1].Label = "changed";
  state->Editor.ProjectModified = true;
  if (geteuid() != 0) {
    EXPECT_FALSE(lifecycle->SaveProjectAs(chosen));
    EXPECT_TRUE(state->Editor.ProjectModified);
    EXPECT_FALSE(ui.messages.empty());
  } else {
    // Root writes into any folder: the save runs in a child that has given root up. Its exit
    // code says what it saw: 0 the save was refused, reported and left the project modified.
    // The files themselves stay writable for it: only the folder refuses.
    fs::permissions(dir.path().toStdString(), fs::perms::others_exec, fs::perm_options::add);
    for (const char* ext : kProjectExtensions) {
      fs::permissions(Path("ro") / (std::string("plant") + ext), fs::perms::others_write,
                      fs::perm_options::add);
    }
    // The statement runs in a child process, so its changes to the state and the UI never reach
    // this one, and the exit code has to carry the result: 10 root was not given up, 11 the save
    // succeeded, 12 the modified flag was cleared, 13 nothing was shown. The group is changed
    // before the user, because a process that is no longer root may not change it.
    EXPECT_EXIT(
        {
          constexpr uid_t kNobody = 65534;
          if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(10);
          if (lifecycle->SaveProjectAs(chosen)) _exit(11);
          if (!state->Editor.ProjectModified) _exit(12);
          if (ui.messages.empty()) _exit(13);
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // Write permission comes back before the fixture ends, as the temporary folder can be removed
  // only if its subfolders can be emptied.
  fs::permissions(Path("ro"), fs::perms::owner_all);
  EXPECT_EQ(ReadSet(Path("ro") / "plant"), before);
  for (const auto& entry : fs::directory_iterator(Path("ro")))
    EXPECT_EQ(entry.path().stem().string(), "plant") << "no temporary file is left: " << entry.path();
}

// A new project has a base path already, yet SaveProject still goes through the dialog. A
// cancelled dialog returns false, writes nothing and leaves the project modified.
TEST_F(LifecycleTest, SaveAlwaysAsksForTheName) {
  ASSERT_TRUE(lifecycle->NewProject());
  state->Editor.ProjectModified = true;
  saveName.reset();
  EXPECT_FALSE(lifecycle->SaveProject());
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_TRUE(fs::is_empty(dir.path().toStdString()));

  saveName = Path("named.prj").string();
  EXPECT_TRUE(lifecycle->SaveProject());
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_EQ(caption, Path("named").string());
}

// A name as chosen in a dialog and the base path expected from it.
struct NameCase {
  const char* chosen;
  const char* base;
};

// Only the last extension is dropped, so "my.plant.prj" gives "my.plant", and a dot at the start
// belongs to the name, so ".plant" stays whole.
TEST_F(LifecycleTest, BaseNameIsTheNameWithoutItsExtension) {
  const NameCase cases[] = {
      {"plant.prj", "plant"}, {"plant", "plant"},           {"plant.v2", "plant"},
      {"plant.txt", "plant"}, {"my.plant.prj", "my.plant"}, {".plant", ".plant"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(ProjectBasePath(c.chosen), c.base) << c.chosen;
    // The folder's own dot must not be taken for an extension: cutting "/a.b/plant" at its last
    // dot would give "/a".
    EXPECT_EQ(ProjectBasePath("/a.b/" + std::string(c.chosen)), "/a.b/" + std::string(c.base)) << c.chosen;
  }

  ASSERT_TRUE(lifecycle->NewProject());
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("plant").string()));
  for (const char* ext : kProjectExtensions) EXPECT_TRUE(fs::exists(Path(std::string("plant") + ext))) << ext;
  // Cutting a fixed four characters, the length of ".prj", would turn "plant" into "p".
  EXPECT_FALSE(fs::exists(Path("p.lst")));

  // A name with another extension: the whole set, the program file too, is found again by it.
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("tank.txt").string()));
  // The typed extension never reaches the disk. The program is in "tank.prj", and opening by
  // "tank.txt" finds it because open and save reduce the name in the same way.
  EXPECT_FALSE(fs::exists(Path("tank.txt")));
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("tank.txt").string()));
  EXPECT_EQ(state->Project.Programs[0].RungCount, 1);
  EXPECT_EQ(lifecycle->BasePath(), Path("tank").string());
}

TEST_F(LifecycleTest, MissingFilesLeaveTheirPartEmpty) {
  // The project open before holds something in every part.
  auto rich = MakeProjectState();
  test::FillRichProject(*rich, 3);
  // This destroys the state the fixture's lifecycle was bound to, so Wire must follow before the
  // lifecycle is used again.
  state = std::move(rich);
  Wire(*state, ui, lifecycle);
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("full.prj").string()));

  auto other = MakeProjectState();
  RecordingUi otherUi;
  std::unique_ptr<ProjectLifecycle> writer;
  Wire(*other, otherUi, writer);
  ASSERT_TRUE(writer->NewProject());
  ASSERT_TRUE(writer->SaveProjectAs(Path("only.prj").string()));
  // What stays on disk is the program file alone; the other files of the set are removed.
  for (const char* ext : kProjectExtensions) {
    if (std::string(ext) != ".prj") fs::remove(Path(std::string("only") + ext));
  }

  state->Editor.ProjectModified = false;
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("only.prj").string()));
  const ProjectTables& p = state->Project;
  EXPECT_EQ(p.LinTableCount, 0);
  EXPECT_EQ(p.LinTables[0].Nome, "");
  EXPECT_EQ(p.WatchList[0], 0);
  EXPECT_EQ(p.TextBlocks[1].Text, "");
  EXPECT_EQ(p.TextBlocks[1].Description, "");
  EXPECT_EQ(state->Device.Registers[35].Label, "");
  EXPECT_EQ(p.TaskCount, 0);
  // Empty does not mean zero everywhere: pages and variables fall back to a new project's single
  // page and four variables, while tasks, tables and the watch list have no entries.
  EXPECT_EQ(p.DisplayPageCount, 1);
  EXPECT_EQ(p.VariableCount, 4);
  EXPECT_EQ(p.Variables[0].Label, "Var0");
  EXPECT_EQ(p.StringTable[1].Text, "");
  EXPECT_EQ(p.Programs[0].RungCount, 1);
  // A missing file is an accepted case, so the user is not told of it.
  EXPECT_TRUE(ui.messages.empty());
}

// A set made for the largest type (registers 0..2048, 128 strings, 32 text blocks) opened on a
// smaller one (registers 0..40, 3 strings, 2 blocks) saves every entry it holds; a new project
// afterwards starts without them and saves the type's own counts.
TEST_F(LifecycleTest, WhatASetHoldsBeyondTheTypeStaysUntilNew) {
  auto big = MakeFullProjectState();
  // Each marked entry lies beyond the smaller type's range, so it survives the round trip only if
  // the open keeps what that type cannot address.
  big->Device.Registers[2000].Label = "far";
  big->Project.StringTable[100].Text = "s100";
  big->Project.TextBlocks[20].Text = "b20";
  RecordingUi bigUi;
  std::unique_ptr<ProjectLifecycle> maker;
  Wire(*big, bigUi, maker);
  ASSERT_TRUE(maker->SaveProjectAs(Path("full.prj").string()));

  // Each line ends in CR LF, so counting '\n' gives the number of lines.
  const auto lines = [this](const std::string& name) {
    const std::string bytes = ReadFileBytes(Path(name));
    return std::count(bytes.begin(), bytes.end(), '\n');
  };
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("full.prj").string()));
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("again.prj").string()));
  // Two lines per register, 0 to 2048: 4098 lines, although the open type itself ends at register
  // 40.
  EXPECT_EQ(lines("again.lst"), 2 * 2049);
  EXPECT_NE(ReadFileBytes(Path("again.lst")).find("\r\nfar\r\n"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(Path("again.str")), ReadFileBytes(Path("full.str")));
  EXPECT_EQ(ReadFileBytes(Path("again.blk")), ReadFileBytes(Path("full.blk")));

  ASSERT_TRUE(lifecycle->NewProject());
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("new.prj").string()));
  // Back to the type's own registers 0 to 40: 41 records of two lines, 82 in all.
  EXPECT_EQ(lines("new.lst"), 2 * 41);
  EXPECT_EQ(lines("new.str"), 3);
  EXPECT_EQ(lines("new.blk"), 2 * 3) << "two blocks of an empty text: head, one line, end";
}

TEST_F(LifecycleTest, OpenAfterTheProgramFileAndTheRecompileHook) {
  ASSERT_TRUE(lifecycle->NewProject());
  // NewProject leaves one rung; dropping the count to 0 gives a program file of nothing but its
  // two header lines.
  state->Project.Programs[0].RungCount = 0;
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("empty.prj").string()));
  EXPECT_EQ(ReadFileBytes(Path("empty.prj")), "1.8\r\n9999\r\n");

  std::vector<OpenedParts> hooks;
  // The hook only notes which parts were read, so the test sees both that it ran once per open and
  // what it was told.
  lifecycle->SetRecompileAfterOpen([&](AppState&, Ui&, const OpenedParts& read) { hooks.push_back(read); });
  state->Editor.ProjectModified = false;
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("empty.prj").string()));
  EXPECT_EQ(state->Project.Programs[0].RungCount, 0) << "an empty program opens without rungs";
  EXPECT_EQ(state->Editor.CurrentRung, 0);
  ASSERT_EQ(hooks.size(), 1u);
  EXPECT_TRUE(hooks[0].tables && hooks[0].pages && hooks[0].tasks);
  EXPECT_FALSE(state->Editor.ProjectModified);
  EXPECT_EQ(caption, Path("empty").string());
  EXPECT_TRUE(ui.groups["Puls_FunctionBlock"]) << "opening enables rung editing";

  // The page and task files go, and the second call of the hook must report those two parts as not
  // read, though the open itself succeeds.
  fs::remove(Path("empty.dsp"));
  fs::remove(Path("empty.skd"));
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("empty.prj").string()));
  ASSERT_EQ(hooks.size(), 2u);
  EXPECT_FALSE(hooks[1].pages);
  EXPECT_FALSE(hooks[1].tasks);
}

TEST_F(LifecycleTest, VersionQuestion) {
  ASSERT_TRUE(lifecycle->NewProject());
  // A named table makes the reading order visible: it shows whether the tables were in before the
  // version question was cancelled.
  state->Project.LinTableCount = 1;
  state->Project.LinTables[0].Nome = "T";
  state->Project.LinTables[0].Npunti = 2;
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("v.prj").string()));
  std::string prj = ReadFileBytes(Path("v.prj"));
  // Replaces the three characters "1.8" and keeps the rest, so the version is the one difference.
  WriteBytes(Path("v.prj"), "1.9" + prj.substr(3));

  // Cancelling leaves neither the old project nor the file's: the tables are already loaded and
  // the program is the empty one of a new project.
  ui.answers = {Answer::Cancel};
  EXPECT_FALSE(lifecycle->OpenProjectFrom(Path("v.prj").string()));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0], "Wrong Version, continue?");
  EXPECT_EQ(state->Project.Programs[0].RungCount, 1) << "the new project's empty rung";
  EXPECT_EQ(state->Project.LinTableCount, 1) << "the tables were read before the program file";
  EXPECT_EQ(caption, Path("v").string());
  EXPECT_FALSE(state->Editor.ProjectModified);

  ui.answers = {Answer::Ok};
  EXPECT_TRUE(lifecycle->OpenProjectFrom(Path("v.prj").string()));
  // The list was not cleared, so this counts the cancelled question and the accepted one.
  EXPECT_EQ(ui.questions.size(), 2u);

  ui.questions.clear();
  // An older program without "<FUNC>" tags. Only a version later than the program's own brings up
  // the question.
  WriteBytes(Path("v.prj"), "1.7\r\nx\r\n 48 \r\n 0 \r\n");
  EXPECT_TRUE(lifecycle->OpenProjectFrom(Path("v.prj").string()));
  EXPECT_TRUE(ui.questions.empty()) << "an earlier version is read without asking";
}

// The busy pointer covers the files being written and read, never a question or a message:
// each change notes how many questions and messages the user had seen by then.
TEST_F(LifecycleTest, BusyPointerWhileFilesAreWrittenOrRead) {
  std::vector<std::string> changes;
  // An entry such as "on q1 m0" says the pointer turned busy after one question and no message.
  ui.onBusy = [&](bool on) {
    changes.push_back(std::string(on ? "on" : "off") + " q" + std::to_string(ui.questions.size()) + " m" +
                      std::to_string(ui.messages.size()));
  };
  const auto startOver = [&] {
    changes.clear();
    ui.questions.clear();
    ui.messages.clear();
  };
  // One busy span that begins and ends before the user has seen anything.
  const std::vector<std::string> once = {"on q0 m0", "off q0 m0"};
  ASSERT_TRUE(lifecycle->NewProject());
  startOver();
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("b.prj").string()));
  EXPECT_EQ(changes, once);

  WriteBytes(Path("b.prj"), "1.9" + ReadFileBytes(Path("b.prj")).substr(3));
  startOver();
  ui.answers = {Answer::Ok};
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("b.prj").string()));
  ASSERT_EQ(ui.questions.size(), 1u);
  // The version question splits the open into two spans: the pointer is off while the user
  // decides, and on again for the files still to be read.
  EXPECT_EQ(changes, (std::vector<std::string>{"on q0 m0", "off q0 m0", "on q1 m0", "off q1 m0"}));

  startOver();
  ui.answers = {Answer::Cancel};
  EXPECT_FALSE(lifecycle->OpenProjectFrom(Path("b.prj").string()));
  EXPECT_EQ(ui.questions.size(), 1u);
  // The open stops at the question, so the second span never starts.
  EXPECT_EQ(changes, once) << "a cancelled open ends off";
  EXPECT_FALSE(ui.busy);

  startOver();
  fs::create_directory(Path("busy2.skd"));  // a folder where a file of the set must go
  EXPECT_FALSE(lifecycle->SaveProjectAs(Path("busy2.prj").string()));
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(changes, once) << "off before the failure is shown";
}

// Opening a project must not switch the connection to another device type: the difference goes to
// the log and the device index stays.
TEST_F(LifecycleTest, ADeviceCodeThatDiffersIsLoggedNotApplied) {
  ASSERT_TRUE(lifecycle->NewProject());
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("d.prj").string()));
  std::string prj = ReadFileBytes(Path("d.prj"));
  // "1.8" with its CR LF is 5 characters and the device code "9999" another 4, so substr(9)
  // continues right after the code.
  WriteBytes(Path("d.prj"), "1.8\r\n8C00" + prj.substr(9));
  const int index = state->Link.Connection.DeviceIndex();
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("d.prj").string()));
  EXPECT_EQ(state->Link.Connection.DeviceIndex(), index);
  bool logged = false;
  for (const std::string& line : ui.log) logged = logged || line.find("8C00") != std::string::npos;
  EXPECT_TRUE(logged);

  // The original bytes are put back, so the silence checked below belongs to a matching code and
  // not to an open that never logs.
  ui.log.clear();
  WriteBytes(Path("d.prj"), prj);
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("d.prj").string()));
  EXPECT_TRUE(ui.log.empty()) << "the same device type: nothing to say";
}

TEST_F(LifecycleTest, DamagedFilesAreNamedWithTheirLine) {
  ASSERT_TRUE(lifecycle->NewProject());
  ASSERT_TRUE(lifecycle->SaveProjectAs(Path("bad.prj").string()));
  WriteBytes(Path("bad.dsp"), "<PAG>\r\n<OBJ>\r\n x \r\n");
  WriteBytes(Path("bad.wtc"), " 3 \r\n 30 \r\n");
  ASSERT_TRUE(lifecycle->OpenProjectFrom(Path("bad.prj").string()));
  // Both files are named in a single message, so the user has one box to close.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("bad.dsp, line 3: not a number"), std::string::npos) << ui.messages[0];
  EXPECT_NE(ui.messages[0].find("bad.wtc, line 3: the file ends after 1 of 3"), std::string::npos)
      << ui.messages[0];
  // The count is lowered from the 3 in the file to the 1 entry read, so a loop up to WatchList[0]
  // does not run into entries the file never gave.
  EXPECT_EQ(state->Project.WatchList[0], 1);
  // One report for each of the nine files of a set, undamaged ones included.
  EXPECT_EQ(lifecycle->LastOpenReports().size(), 9u);
}

// The file name is asked for before the question about unsaved changes, so a cancelled dialog ends
// the open with no question put and the project still modified.
TEST_F(LifecycleTest, CancelledOpenDialogChangesNothing) {
  ASSERT_TRUE(lifecycle->NewProject());
  state->Editor.ProjectModified = true;
  openName.reset();
  EXPECT_FALSE(lifecycle->OpenProject());
  EXPECT_TRUE(state->Editor.ProjectModified);
  EXPECT_TRUE(ui.questions.empty());
  EXPECT_EQ(state->Project.Programs[0].RungCount, 1);
}

// Which files an open asks for, in turn; none of them is there.
class RecordingStorage : public ProjectStorage {
 public:
  // Notes the path before answering, and answers Missing without fail, so the list shows the full
  // order of an open that finds nothing.
  ReadResult Read(const std::string& path) override {
    asked.push_back(path);
    return {ReadStatus::Missing, {}, {}};
  }
  bool WriteAll(const std::vector<FileContent>&, WriteFailure&) override { return false; }
  std::vector<std::string> asked;
};

// No fixture and no hooks: the lifecycle must also work with none supplied, and the open succeeds
// even with the program file missing.
TEST(LifecycleOpenOrder, TablesFirstWatchListLast) {
  auto state = MakeProjectState();
  RecordingUi ui;
  RecordingStorage storage;
  ProjectLifecycle lifecycle(*state, ui, storage);
  ASSERT_TRUE(lifecycle.OpenProjectFrom("plant.prj"));
  // The tables in .ptb come before the program in .prj because a Linearization rung names one of
  // them and has to find it when it is read.
  const std::vector<std::string> expected = {"plant.ptb", "plant.prj", "plant.lst", "plant.dsp", "plant.skd",
                                             "plant.fmt", "plant.str", "plant.blk", "plant.wtc"};
  EXPECT_EQ(storage.asked, expected);
}

}  // namespace
}  // namespace qvr
