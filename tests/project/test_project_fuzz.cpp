#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "project/project_fixture.h"
#include "project/project_lifecycle.h"
#include "project/project_storage.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

// Replays every reader over mutated copies of a seed corpus (the hand-written fixtures and the
// files of a rich project) for a bounded time: no input may crash a reader or leave a count
// past its table. And damaged program files, opened and saved as a user would, save the same
// bytes when the saved set is opened and saved again.
namespace qvr {
namespace {

namespace fs = std::filesystem;

constexpr auto kTimePerReader = std::chrono::milliseconds(800);
constexpr int kMaxRunsPerReader = 4000;
// Every reader gets at least this many inputs however slow the build (sanitizers, a loaded machine).
constexpr int kMinRunsPerReader = 50;

// xorshift: the same mutations on every run.
class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed ? seed : 1) {}
  std::uint64_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t s_;
};

std::string Mutate(std::string bytes, Random& rnd) {
  // clang-format off
  static constexpr std::string_view kPieces[] = {
      "\r\n",       ",",           "\"",         "\n",          "<FUNC>\r\n",        "</FUNC>\r\n",
      "<PAG>\r\n",  "</PAG>\r\n",  "<OBJ>\r\n",  "</OBJ>\r\n", "<TASK>\r\n",        "</TASK>\r\n",
      "<TEXT>",     "</TEXT>\r\n", "-1 \r\n",     " 255 \r\n",  " 99999999999 \r\n", "1E+400",
      " 1000 \r\n", "\xFF\xFE",     std::string_view("\0", 1)};
  // clang-format on
  const int edits = 1 + static_cast<int>(rnd.Below(4));
  for (int e = 0; e < edits; ++e) {
    const std::size_t at = rnd.Below(bytes.size() + 1);
    switch (rnd.Below(7)) {
      case 0:
        if (!bytes.empty()) bytes[rnd.Below(bytes.size())] = static_cast<char>(rnd.Next());
        break;
      case 1: bytes.insert(at, kPieces[rnd.Below(std::size(kPieces))]); break;  // a structure piece
      case 2: bytes.erase(at, rnd.Below(64)); break;
      case 3: bytes.resize(at); break;
      case 4: {
        const std::size_t from = rnd.Below(bytes.size() + 1);
        const std::string copy = bytes.substr(from, rnd.Below(400));
        bytes.insert(at, copy);
        break;
      }
      case 5:
        bytes.insert(at, std::string(rnd.Below(3) == 0 ? 70000 : 20, static_cast<char>('A' + rnd.Below(26))));
        break;
      default:
        bytes.insert(at, std::to_string(static_cast<std::int64_t>(rnd.Next() % 2000000) - 1000000));
        break;
    }
  }
  return bytes;
}

void ExpectTablesHold(const AppState& s) {
  const ProjectTables& p = s.Project;
  EXPECT_LE(p.Programs[0].RungCount, kMaxRungs);
  EXPECT_GE(p.Programs[0].RungCount, 0);
  EXPECT_LE(s.Editor.CurrentRung, p.Programs[0].RungCount);
  EXPECT_LE(p.DisplayPageCount, kMaxDisplayPages);
  for (const DisplayPage& page : p.DisplayPages) EXPECT_LE(page.ObjectCount, kMaxDisplayObjects);
  EXPECT_LE(p.TaskCount, kMaxTaskCount);
  EXPECT_LE(p.LinTableCount, kLinTableSlots);
  for (const LinTable& t : p.LinTables) EXPECT_LE(t.Npunti, kLinTableMaxPoints);
  EXPECT_LE(p.VariableCount, kMaxVariableCount);
  for (const VariableRecord& v : p.Variables) EXPECT_LT(v.Format, kValueFormatNameCount);
  for (const RegisterRecord& r : s.Device.Registers) EXPECT_LT(r.Format, kValueFormatNameCount);
  EXPECT_GE(p.WatchList[0], 0);
  EXPECT_LE(p.WatchList[0], kMaxWatched);
  for (int k = 1; k <= p.WatchList[0]; ++k) {
    EXPECT_GE(p.WatchList[static_cast<std::size_t>(k)], 0);
    EXPECT_LT(p.WatchList[static_cast<std::size_t>(k)], kRegisterEntries);
  }
}

// Seeds of one file kind: the fixtures with its extension and the rich project's file.
std::vector<std::string> Seeds(const std::string& extension, const std::string& rich) {
  std::vector<std::string> seeds{rich};
  for (const auto& entry : fs::directory_iterator(QVR_PROJECT_TEST_DATA)) {
    if (entry.path().extension() == extension) seeds.push_back(test::ReadFileBytes(entry.path()));
  }
  return seeds;
}

TEST(ProjectFileFuzz, MutatedFilesNeverBreakTheReaders) {
  auto rich = test::MakeProjectState();
  test::FillRichProject(*rich, 40);

  auto state = test::MakeProjectState();
  for (const ProjectFileFormat& file : kProjectFiles) {
    SCOPED_TRACE(file.extension);
    const std::vector<std::string> seeds = Seeds(file.extension, file.write(*rich));
    Random rnd(0x5EED0000u + static_cast<std::uint64_t>(file.extension[1]));
    const auto end = std::chrono::steady_clock::now() + kTimePerReader;
    int runs = 0;
    for (; runs < kMinRunsPerReader || (runs < kMaxRunsPerReader && std::chrono::steady_clock::now() < end);
         ++runs) {
      const std::string input = Mutate(seeds[rnd.Below(seeds.size())], rnd);
      FileReport report("f", test::UiTextsOf(LangEnglish));
      // A file that follows the program file's layout is taken in the tagged one, then the older.
      ProgramFileInfo program;
      program.layout = FileLayout{true, {}};
      file.read(input, program, *state, report);
      if (file.followsLayout) {
        program.layout = FileLayout{false, 50};
        file.read(input, program, *state, report);
      }
      ExpectTablesHold(*state);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "input of " << input.size() << " bytes, run " << runs;
        return;
      }
    }
    ::testing::Test::RecordProperty(std::string("runs") + file.extension, runs);
  }
}

// The lines of a file, each without its CR LF.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A program file with one rung damaged as the field lines of a record get damaged: a field
// line cut out or doubled (the fields after it shift), an empty or a foreign line put in, a
// run of lines cut out, a value cut short, two fields swapped, a field holding another's value.
std::string DamageARung(const std::string& bytes, Random& rnd) {
  std::vector<std::string> lines = SplitCrLf(bytes);
  std::vector<std::size_t> heads;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "<FUNC>") heads.push_back(i);
  }
  // Older files have no tags: any line after the head of the file.
  const std::size_t start = heads.empty() ? 4 : heads[rnd.Below(heads.size())] + 1;
  if (start >= lines.size()) return bytes;
  const int edits = 1 + static_cast<int>(rnd.Below(3));
  for (int e = 0; e < edits && start < lines.size(); ++e) {
    const std::size_t span = std::min<std::size_t>(49, lines.size() - start);
    const std::size_t at = start + rnd.Below(span);
    const std::size_t other = start + rnd.Below(span);
    const auto pos = [&lines](std::size_t i) { return lines.begin() + static_cast<std::ptrdiff_t>(i); };
    switch (rnd.Below(8)) {
      case 0: lines.erase(pos(at)); break;
      case 1: lines.insert(pos(at), lines[at]); break;
      case 2: lines.insert(pos(at), ""); break;
      case 3: lines.erase(pos(at), pos(std::min(lines.size(), at + 2 + rnd.Below(6)))); break;
      case 4: lines[at].resize(rnd.Below(lines[at].size() + 1)); break;
      case 5: std::swap(lines[at], lines[other]); break;
      case 6: lines[at] = lines[other]; break;
      default: {
        static const std::string kForeign[] = {" 30 ", "-1 ", " 255 ", " 256 ", "x", "%R30", "\"a,b\"", " 1E+3 "};
        lines.insert(pos(at), kForeign[rnd.Below(std::size(kForeign))]);
        break;
      }
    }
  }
  return JoinCrLf(lines);
}

// The files of saved sets, in memory.
class MemoryStorage : public ProjectStorage {
 public:
  ReadResult Read(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end()) return {};
    return {ReadStatus::Ok, it->second, {}};
  }
  bool WriteAll(const std::vector<FileContent>& set, WriteFailure&) override {
    for (const FileContent& f : set) files[f.path] = f.bytes;
    return true;
  }
  std::map<std::string, std::string> files;
};

// The test controller type with every optional argument feature: pointer arguments, the
// enable flag, block operands.
std::unique_ptr<AppState> MakeFeatureState() {
  auto state = test::MakeProjectState();
  DeviceType& d = test::TestDevice(*state);
  d.HasPointerArgs = true;
  d.HasEnableFlag = true;
  d.HasBlockOperands = true;
  return state;
}

// Opens `base`.prj in a new run of the program and saves it as `saveAs`.prj.
void OpenAndSave(MemoryStorage& storage, const std::string& base, const std::string& saveAs) {
  auto state = MakeFeatureState();
  test::RecordingUi ui;
  ui.defaultAnswer = Answer::Ok;  // a newer version is opened all the same
  state->Editor.ProjectModified = false;
  ProjectLifecycle lifecycle(*state, ui, storage);
  ASSERT_TRUE(lifecycle.OpenProjectFrom(base + ".prj"));
  ASSERT_TRUE(lifecycle.SaveProjectAs(saveAs + ".prj"));
}

TEST(ProjectFileFuzz, DamagedRungsSaveWhatTheyReopenAs) {
  constexpr int kVariants = 300;
  auto rich = MakeFeatureState();
  // A rung of every block the encoder rebuilds.
  test::FillRichProject(*rich, static_cast<int>(test::StorableBlockCodes().size()));
  MemoryStorage storage;
  for (const FileContent& f : ProjectFileSet(*rich, "rich")) storage.files[f.path] = f.bytes;
  const std::vector<std::string> seeds = Seeds(".prj", storage.files.at("rich.prj"));

  Random rnd(0x5EED0042u);
  for (int run = 0; run < kVariants; ++run) {
    // The rich set's other files, so that table and register names the rungs use are there.
    for (const char* ext : kProjectExtensions)
      storage.files["damaged" + std::string(ext)] = storage.files.at("rich" + std::string(ext));
    const std::string damaged = DamageARung(seeds[rnd.Below(seeds.size())], rnd);
    storage.files["damaged.prj"] = damaged;

    OpenAndSave(storage, "damaged", "first");
    OpenAndSave(storage, "first", "second");
    for (const char* ext : kProjectExtensions) {
      const std::string& first = storage.files.at("first" + std::string(ext));
      const std::string& second = storage.files.at("second" + std::string(ext));
      if (first == second) continue;
      const std::vector<std::string> a = SplitCrLf(first);
      const std::vector<std::string> b = SplitCrLf(second);
      std::size_t line = 0;
      while (line < a.size() && line < b.size() && a[line] == b[line]) ++line;
      ADD_FAILURE() << "run " << run << ", " << ext << " line " << line + 1 << ": saved \""
                    << (line < a.size() ? a[line] : "") << "\", saved again \"" << (line < b.size() ? b[line] : "")
                    << "\"\ndamaged file:\n" << damaged;
      return;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// A Bit Set rung whose sub-operation line says 12: its bytes do not fit the block that names.
// Opened as that block, the rung came back from its own save with other bytes. The open
// says so and keeps the rung as the file has it, so every save writes the file's rung.
TEST(ProjectFileFuzz, ChangedSubOperationIsReportedAndKept) {
  const std::string damaged =
      test::ReadFileBytes(std::string(QVR_PROJECT_TEST_DATA) + "/changed-suboperation.prj");
  MemoryStorage storage;
  storage.files["damaged.prj"] = damaged;

  auto state = MakeFeatureState();
  test::RecordingUi ui;
  ProjectLifecycle lifecycle(*state, ui, storage);
  ASSERT_TRUE(lifecycle.OpenProjectFrom("damaged.prj"));
  std::string shown;
  for (const std::string& m : ui.messages) shown += m + "\n";
  EXPECT_NE(shown.find("line 3"), std::string::npos) << shown;
  EXPECT_NE(shown.find("rung 1"), std::string::npos) << shown;
  EXPECT_NE(shown.find("sub-operation 12"), std::string::npos) << shown;
  const Rung& rung = state->Project.Programs[0].Rungs[1];
  EXPECT_EQ(rung.Sottofunzione, 12);
  EXPECT_EQ(rung.Params[4], (std::array<std::uint8_t, 4>{255, 255, 0, 0}));
  EXPECT_FALSE(rung.Valid) << "a rung the open could not settle is not compiled";
  ASSERT_TRUE(lifecycle.SaveProjectAs("first.prj"));
  EXPECT_EQ(storage.files.at("first.prj"), damaged);

  OpenAndSave(storage, "first", "second");
  EXPECT_EQ(storage.files.at("second.prj"), damaged);
}

// A rung whose class, opcode or sub-operation line holds another value names another block
// of its family, another family or none; the set saved after the open must be the set saved
// after opening that save. Every storable block's rung, alone in its file, the sub-operation
// given every one its opcode has in the catalogue, class and opcode their neighbours, and
// each line a value no block uses.
TEST(ProjectFileFuzz, RungsWithChangedBlockCodesSaveWhatTheyReopenAs) {
  auto rich = MakeFeatureState();
  test::FillRichProject(*rich, static_cast<int>(test::StorableBlockCodes().size()));
  std::map<std::string, std::string> richFiles;
  for (const FileContent& f : ProjectFileSet(*rich, "rich")) richFiles[f.path] = f.bytes;
  const std::vector<std::string> lines = SplitCrLf(richFiles.at("rich.prj"));

  int variants = 0;
  int failures = 0;
  for (int n = 1; n <= rich->Project.Programs[0].RungCount && failures < 5; ++n) {
    const Rung& rung = rich->Project.Programs[0].Rungs[static_cast<std::size_t>(n)];
    // Record lines after "<FUNC>": 3 the class, 4 the sub-operation, 5 the opcode.
    std::map<std::size_t, std::set<int>> values{{3, {rung.Funzione - 1, rung.Funzione + 1, 9}},
                                                {4, {99}},
                                                {5, {rung.TipoFunz - 1, rung.TipoFunz + 1, 250}}};
    for (int code = 0; code < kBlockCodes; ++code) {
      const BlockCatalogueEntry e = FbCatalogue(code);
      if (e.Funzione == rung.Funzione && e.TipoFunz == rung.TipoFunz) values[4].insert(e.Sottofunzione);
    }
    // The two header lines and this rung's record.
    const auto head = lines.begin() + 2 + 50 * (n - 1);
    std::vector<std::string> one(lines.begin(), lines.begin() + 2);
    one.insert(one.end(), head, head + 50);
    ASSERT_EQ(one[2], "<FUNC>");
    for (const auto& [field, choices] : values) {
      for (int v : choices) {
        std::vector<std::string> changed = one;
        std::string& line = changed[2 + field];
        if (line == " " + std::to_string(v) + " ") continue;
        line = " " + std::to_string(v) + " ";
        MemoryStorage storage;
        // The tables, so that a Linearization rung finds the one it names.
        storage.files["damaged.ptb"] = richFiles.at("rich.ptb");
        storage.files["damaged.prj"] = JoinCrLf(changed);
        ++variants;
        OpenAndSave(storage, "damaged", "first");
        OpenAndSave(storage, "first", "second");
        const std::vector<std::string> a = SplitCrLf(storage.files.at("first.prj"));
        const std::vector<std::string> b = SplitCrLf(storage.files.at("second.prj"));
        if (a == b) continue;
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        ADD_FAILURE() << "record line " << field + 1 << " := " << v << ", file line " << at + 1
                      << ": saved \"" << (at < a.size() ? a[at] : "") << "\", saved again \""
                      << (at < b.size() ? b[at] : "") << "\"\ndamaged file:\n"
                      << JoinCrLf(changed);
        ++failures;
      }
    }
  }
  ::testing::Test::RecordProperty("variants", variants);
}

}  // namespace
}  // namespace qvr
