#include "util/atomic_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class AtomicFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  fs::path Path(const std::string& name) const { return fs::path(dir.path().toStdString()) / name; }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path().toStdString())) names.insert(e.path().filename().string());
    return names;
  }
  std::vector<FileContent> Set(const std::string& bytes) const {
    return {{Path("a.prj").string(), bytes + "a"}, {Path("a.lst").string(), bytes + "b"},
            {Path("a.wtc").string(), bytes + "c"}};
  }

  QTemporaryDir dir;
};

TEST_F(AtomicFiles, ReplacesEveryFileAndLeavesNothingElse) {
  std::string error;
  ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error;
  ASSERT_TRUE(WriteFilesAtomically(Set("new\r\n"), error)) << error;
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "new\r\na");
  EXPECT_EQ(test::ReadFileBytes(Path("a.lst")), "new\r\nb");
  EXPECT_EQ(test::ReadFileBytes(Path("a.wtc")), "new\r\nc");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.prj", "a.lst", "a.wtc"}));

  ASSERT_TRUE(WriteFileAtomically(Path("one.dat").string(), "", error)) << error;
  EXPECT_TRUE(fs::exists(Path("one.dat")));
  EXPECT_EQ(fs::file_size(Path("one.dat")), 0u);
}

// What a save killed part way leaves (a temporary, even one made read-only) does not stop the
// next save.
TEST_F(AtomicFiles, TemporaryLeftByAKilledSaveIsReplaced) {
  std::string error;
  ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error;
  WriteBytes(Path("a.lst.tmp"), "half");
  fs::permissions(Path("a.lst.tmp"), fs::perms::owner_read);
  ASSERT_TRUE(WriteFilesAtomically(Set("new"), error)) << error;
  EXPECT_EQ(test::ReadFileBytes(Path("a.lst")), "newb");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.prj", "a.lst", "a.wtc"}));
}

// A folder where a file or its temporary goes: refused with the file's name, the old files
// untouched, no temporary left, and the folder itself kept.
TEST_F(AtomicFiles, FolderInTheWayKeepsTheOldFiles) {
  struct Case {
    const char* folder;
    const char* error;
  };
  const Case cases[] = {
      {"a.lst", "cannot write a.lst: a folder of that name is in the way"},
      {"a.wtc.tmp", "cannot write a.wtc: File exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    for (const auto& name : Names()) fs::remove_all(Path(name));
    std::string error;
    ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error;
    fs::remove_all(Path(c.folder));
    fs::create_directory(Path(c.folder));
    std::set<std::string> before = Names();

    EXPECT_FALSE(WriteFilesAtomically(Set("new"), error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "olda");
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(fs::is_directory(Path(c.folder)));
  }
}

// The new file keeps the permissions the old one had; a file that was not there gets the
// usual ones.
TEST_F(AtomicFiles, ReplacedFileKeepsItsPermissions) {
  std::string error;
  WriteBytes(Path("kept.dat"), "old");
  fs::permissions(Path("kept.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteFileAtomically(Path("kept.dat").string(), "new", error)) << error;
  EXPECT_EQ(fs::status(Path("kept.dat")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteFileAtomically(Path("fresh.dat").string(), "new", error)) << error;
  ::umask(mask);
  EXPECT_EQ(fs::status(Path("fresh.dat")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(AtomicFiles, MissingFolderIsReportedWithTheFileName) {
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(Path("no-such-folder/x.dat").string(), "x", error));
  EXPECT_EQ(error, "cannot write x.dat: No such file or directory");
}

}  // namespace
}  // namespace qvr
