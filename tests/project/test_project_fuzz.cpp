#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "project/project_fixture.h"
#include "project/project_lifecycle.h"

// Replays every reader over mutated copies of a seed corpus (the hand-written fixtures and the
// files of a rich project) for a bounded time: no input may crash a reader or leave a count
// past its table.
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
      FileReport report("f");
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

}  // namespace
}  // namespace qvr
