// A save cut short at a chosen system call: strace kills the saving process, or makes the call
// fail, at the Nth rename or the Nth sync, so every point of the save is hit exactly rather than
// by a race against a timer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "project/project_fixture.h"
#include "project/project_lifecycle.h"

extern char** environ;

namespace qvr {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;

constexpr int kFiles = 9;
const char* const kRenames = "rename,renameat,renameat2";
const char* const kSyncs = "fsync,fdatasync";

struct Outcome {
  bool killed = false;
  int exitCode = -1;
  std::string out;
};

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return false;
}

// Runs `args` with stdout into `outFile`. Leak checking is off in the child: it refuses to run
// under a tracer.
Outcome RunProgram(const std::vector<std::string>& args, const fs::path& outFile) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
  }
  env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  Outcome outcome;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return outcome;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // strace passes on the tracee's death by signal as its own.
  outcome.killed = (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ||
                   (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL);
  if (WIFEXITED(status) && !outcome.killed) outcome.exitCode = WEXITSTATUS(status);
  outcome.out = ReadFileBytes(outFile);
  while (!outcome.out.empty() && outcome.out.back() == '\n') outcome.out.pop_back();
  return outcome;
}

std::string Body(int generation, const char* ext) {
  return "generation " + std::to_string(generation) + "\r\n" + ext + "\r\n" + std::string(4096, 'x');
}

// The save each file came whole from; -1 when it is missing or matches none.
int GenerationOf(const fs::path& path) {
  const std::string bytes = ReadFileBytes(path);
  // A temporary is "<name>.<random>.tmp".
  const std::string ext = path.extension().string() == ".tmp" ? path.stem().stem().extension().string()
                                                               : path.extension().string();
  for (int g = 1; g <= 3; ++g) {
    if (bytes == Body(g, ext.c_str())) return g;
  }
  return -1;
}

class SaveCutShort : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("strace")) GTEST_SKIP() << "strace is not installed";
    ASSERT_TRUE(dir.isValid());
    if (RunProgram({"strace", "-o", "/dev/null", "true"}, Out()).exitCode != 0)
      GTEST_SKIP() << "strace cannot trace here";
  }
  fs::path Folder() const { return fs::path(dir.path().toStdString()) / "set"; }
  fs::path Base() const { return Folder() / "plant"; }
  fs::path Out() const { return fs::path(dir.path().toStdString()) / "out.txt"; }
  fs::path File(int i, const char* suffix = "") const {
    return Base().string() + kProjectExtensions[static_cast<std::size_t>(i)] + suffix;
  }

  void FreshOldSet() {
    fs::remove_all(Folder());
    fs::create_directory(Folder());
    ASSERT_EQ(Save(1, {}).exitCode, 0);
  }
  // Saves generation `g`, under strace with `inject` when it is given.
  Outcome Save(int g, const std::string& inject) {
    std::vector<std::string> args;
    if (!inject.empty()) args = {"strace", "-f", "-o", "/dev/null", "-e", "inject=" + inject};
    args.insert(args.end(), {QVR_SAVE_SET_CHILD, Base().string(), std::to_string(g)});
    return RunProgram(args, Out());
  }
  std::vector<int> Generations() const {
    std::vector<int> g;
    for (int i = 0; i < kFiles; ++i) g.push_back(GenerationOf(File(i)));
    return g;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder())) names.insert(e.path().filename().string());
    return names;
  }
  std::set<std::string> ProjectNames() const {
    std::set<std::string> names;
    for (int i = 0; i < kFiles; ++i) names.insert(File(i).filename().string());
    return names;
  }

  QTemporaryDir dir;
};

// Before the first rename every new file is already whole and synced beside its old one, so a
// kill at any sync leaves the old set whole; the last sync is the folder's, after the renames.
TEST_F(SaveCutShort, KilledAtAnySyncLeavesOneWholeSet) {
  for (int n = 1; n <= kFiles + 1; ++n) {
    SCOPED_TRACE("killed at sync " + std::to_string(n));
    FreshOldSet();
    const Outcome o = Save(2, std::string(kSyncs) + ":signal=KILL:when=" + std::to_string(n));
    EXPECT_TRUE(o.killed || (n > kFiles && o.exitCode == 0));
    const int whole = n <= kFiles ? 1 : 2;
    EXPECT_EQ(Generations(), std::vector<int>(kFiles, whole));
  }
}

// What remains possible: killed at rename n, the files before it are new and the rest old.
// The new set is whole on disk all the same: the files not yet renamed wait as
// "<name>.<random>.tmp", which no open reads. The next save replaces the set and leaves them
// alone: they are files it did not make.
TEST_F(SaveCutShort, KilledAtRenameNLeavesNewFilesBeforeItAndOldFilesFromIt) {
  for (int n = 1; n <= kFiles; ++n) {
    SCOPED_TRACE("killed at rename " + std::to_string(n));
    FreshOldSet();
    const Outcome o = Save(2, std::string(kRenames) + ":signal=KILL:when=" + std::to_string(n));
    EXPECT_TRUE(o.killed);
    std::vector<int> expected;
    for (int i = 0; i < kFiles; ++i) expected.push_back(i < n - 1 ? 2 : 1);
    EXPECT_EQ(Generations(), expected);

    std::set<std::string> waiting;
    for (const std::string& name : Names()) {
      if (ProjectNames().count(name) == 0) waiting.insert(name);
    }
    std::set<std::string> waitingFor;
    for (const std::string& name : waiting) {
      const fs::path temp = Folder() / name;
      EXPECT_EQ(temp.extension(), ".tmp") << name;
      EXPECT_EQ(GenerationOf(temp), 2) << name;
      waitingFor.insert(temp.stem().stem().string());
    }
    std::set<std::string> notRenamed;
    for (int i = n - 1; i < kFiles; ++i) notRenamed.insert(File(i).filename().string());
    EXPECT_EQ(waitingFor, notRenamed);

    const std::set<std::string> before = Names();
    ASSERT_EQ(Save(3, {}).exitCode, 0);
    EXPECT_EQ(Generations(), std::vector<int>(kFiles, 3));
    EXPECT_EQ(Names(), before) << "the next save leaves no temporary of its own and removes none";
  }
}

struct FailCase {
  const char* inject;
  std::vector<int> generations;
  std::string error;
};

// The system's reason, in the desktop's language as the program gives it.
std::string Reason(int error) { return std::strerror(error); }

TEST_F(SaveCutShort, FailedCallRemovesTheTemporariesAndNamesTheFile) {
  const FailCase cases[] = {
      {"fsync,fdatasync:error=EIO:when=1", {1, 1, 1, 1, 1, 1, 1, 1, 1}, "cannot write plant.prj: " + Reason(EIO)},
      {"fsync,fdatasync:error=ENOSPC:when=9",
       {1, 1, 1, 1, 1, 1, 1, 1, 1},
       "cannot write plant.blk: " + Reason(ENOSPC)},
      {"rename,renameat,renameat2:error=EACCES:when=1",
       {1, 1, 1, 1, 1, 1, 1, 1, 1},
       "cannot write plant.prj: " + Reason(EACCES)},
      {"rename,renameat,renameat2:error=EIO:when=4",
       {2, 2, 2, 1, 1, 1, 1, 1, 1},
       "cannot write plant.ptb: " + Reason(EIO) + " (the files before it were already replaced)"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.inject);
    FreshOldSet();
    const Outcome o = Save(2, c.inject);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, c.error);
    EXPECT_EQ(Generations(), c.generations);
    EXPECT_EQ(Names(), ProjectNames()) << "no temporary file is left";
  }
}

}  // namespace
}  // namespace qvr
