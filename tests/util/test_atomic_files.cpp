#include "util/atomic_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/file_size_limit.h"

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
  WriteFailure error;
  ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error.reason;
  ASSERT_TRUE(WriteFilesAtomically(Set("new\r\n"), error)) << error.reason;
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "new\r\na");
  EXPECT_EQ(test::ReadFileBytes(Path("a.lst")), "new\r\nb");
  EXPECT_EQ(test::ReadFileBytes(Path("a.wtc")), "new\r\nc");
  EXPECT_EQ(Names(), (std::set<std::string>{"a.prj", "a.lst", "a.wtc"}));

  ASSERT_TRUE(WriteFileAtomically(Path("one.dat").string(), "", error)) << error.reason;
  EXPECT_TRUE(fs::exists(Path("one.dat")));
  EXPECT_EQ(fs::file_size(Path("one.dat")), 0u);
}

// Files already there under the names a temporary might take (a user's "a.lst.tmp", one left
// by a save that was killed, a folder) are neither opened nor removed: the save makes new
// temporaries of its own and leaves no other file behind.
TEST_F(AtomicFiles, FilesNamedLikeTemporariesAreLeftAlone) {
  WriteFailure error;
  ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error.reason;
  WriteBytes(Path("a.lst.tmp"), "the user's own");
  fs::permissions(Path("a.lst.tmp"), fs::perms::owner_read);
  WriteBytes(Path("a.prj.Ab12Cd.tmp"), "half");
  fs::create_directory(Path("a.wtc.tmp"));
  const std::set<std::string> before = Names();

  ASSERT_TRUE(WriteFilesAtomically(Set("new"), error)) << error.reason;
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "newa");
  EXPECT_EQ(test::ReadFileBytes(Path("a.lst")), "newb");
  EXPECT_EQ(test::ReadFileBytes(Path("a.wtc")), "newc");
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(test::ReadFileBytes(Path("a.lst.tmp")), "the user's own");
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj.Ab12Cd.tmp")), "half");
  EXPECT_TRUE(fs::is_directory(Path("a.wtc.tmp")));
}

// A save that fails after some temporaries were made removes those and nothing else.
TEST_F(AtomicFiles, FailedSaveRemovesOnlyItsOwnTemporaries) {
  WriteFailure error;
  ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error.reason;
  WriteBytes(Path("a.prj.tmp"), "the user's own");
  const std::set<std::string> before = Names();
  std::vector<FileContent> files = Set("new");
  files.push_back({Path("no-such-folder/a.str").string(), "d"});

  EXPECT_FALSE(WriteFilesAtomically(files, error));
  EXPECT_EQ(error, (WriteFailure{"a.str", std::strerror(ENOENT)}));
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "olda");
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj.tmp")), "the user's own");
}

// Names up to the system's limit of 255 bytes save, whatever characters they hold; a longer
// one is refused before any file of the set is replaced.
TEST_F(AtomicFiles, NamesUpToTheLimitSave) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes in UTF-8
  struct Case {
    std::string leaf;
  };
  const Case cases[] = {
      {std::string(251, 'n') + ".prj"},           // 255 bytes
      {std::string(248, 'n') + ".prj"},           // 252 bytes
      {std::string(250, 'n') + euro + ".lst"},    // 257 bytes: too long
      // 255 bytes; a temporary's name keeps 244 of them, which would end inside the euro sign.
      {std::string(243, 'n') + euro + "nnnnn.lst"},
      {euro + euro + std::string(244, 'n') + ".dsp"},  // 254 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf.size());
    for (const auto& name : Names()) fs::remove_all(Path(name));
    WriteFailure error;
    ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error.reason;
    std::vector<FileContent> files = Set("new");
    files.push_back({Path(c.leaf).string(), "long"});
    const bool fits = c.leaf.size() <= 255;
    EXPECT_EQ(WriteFilesAtomically(files, error), fits) << error.reason;
    if (fits) {
      EXPECT_EQ(test::ReadFileBytes(Path(c.leaf)), "long");
      EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "newa");
      EXPECT_EQ(Names(), (std::set<std::string>{"a.prj", "a.lst", "a.wtc", c.leaf}));
    } else {
      EXPECT_EQ(error, (WriteFailure{c.leaf, std::strerror(ENAMETOOLONG)}));
      EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "olda");
      EXPECT_EQ(Names(), (std::set<std::string>{"a.prj", "a.lst", "a.wtc"}));
    }
  }
}

// A folder where a file goes: refused with the file's name, the old files untouched, no
// temporary left, and the folder itself kept.
TEST_F(AtomicFiles, FolderInTheWayKeepsTheOldFiles) {
  WriteFailure error;
  ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error.reason;
  fs::remove(Path("a.lst"));
  fs::create_directory(Path("a.lst"));
  const std::set<std::string> before = Names();

  EXPECT_FALSE(WriteFilesAtomically(Set("new"), error));
  EXPECT_EQ(error, (WriteFailure{"a.lst", "", true}));
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "olda");
  EXPECT_EQ(Names(), before);
  EXPECT_TRUE(fs::is_directory(Path("a.lst")));
}

// The new file keeps the permissions the old one had; a file that was not there gets the
// usual ones.
TEST_F(AtomicFiles, ReplacedFileKeepsItsPermissions) {
  WriteFailure error;
  WriteBytes(Path("kept.dat"), "old");
  fs::permissions(Path("kept.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteFileAtomically(Path("kept.dat").string(), "new", error)) << error.reason;
  EXPECT_EQ(fs::status(Path("kept.dat")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteFileAtomically(Path("fresh.dat").string(), "new", error)) << error.reason;
  ::umask(mask);
  EXPECT_EQ(fs::status(Path("fresh.dat")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A disk that fills up part way through a file (here a file-size limit: the first bytes are
// stored, the next write fails): the old files stay whole, no temporary is left, and the
// reason is the system's own.
TEST_F(AtomicFiles, AWriteThatFailsPartWayKeepsTheOldFiles) {
  WriteFailure error;
  ASSERT_TRUE(WriteFilesAtomically(Set("old"), error)) << error.reason;
  const std::set<std::string> before = Names();
  std::vector<FileContent> files = Set("new");
  files[1].bytes = std::string(64, 'x');
  WriteFailure one;
  bool setWritten = true;
  bool oneWritten = true;
  {
    test::FileSizeLimit full(16);
    ASSERT_TRUE(full.IsSet());
    setWritten = WriteFilesAtomically(files, error);
    oneWritten = WriteFileAtomically(Path("a.prj").string(), std::string(64, 'y'), one);
  }
  const std::string tooLarge = std::strerror(EFBIG);
  EXPECT_FALSE(setWritten);
  EXPECT_EQ(error, (WriteFailure{"a.lst", tooLarge}));
  EXPECT_FALSE(oneWritten);
  EXPECT_EQ(one, (WriteFailure{"a.prj", tooLarge}));
  EXPECT_EQ(test::ReadFileBytes(Path("a.prj")), "olda");
  EXPECT_EQ(test::ReadFileBytes(Path("a.lst")), "oldb");
  EXPECT_EQ(test::ReadFileBytes(Path("a.wtc")), "oldc");
  EXPECT_EQ(Names(), before);

  // The reason alone for the other refusals too.
  EXPECT_FALSE(WriteFileAtomically(Path("no-such-folder/x.dat").string(), "x", one));
  EXPECT_EQ(one, (WriteFailure{"x.dat", std::strerror(ENOENT)}));
}

// An append goes on the end whole or not at all: one that the disk stops part way is cut off
// again, so the file keeps its lines and the next append starts a line of its own.
TEST_F(AtomicFiles, AppendIsWholeOrNothing) {
  const std::string path = Path("events.csv").string();
  std::string reason;
  EXPECT_TRUE(AppendWhole(path, "a;1\r\n", reason)) << reason;  // made when missing
  EXPECT_TRUE(AppendWhole(path, "b;2\r\n", reason)) << reason;
  bool appended = true;
  {
    test::FileSizeLimit full(14);  // room for 4 of the next 5 bytes
    ASSERT_TRUE(full.IsSet());
    appended = AppendWhole(path, "c;3\r\n", reason);
  }
  EXPECT_FALSE(appended);
  EXPECT_EQ(reason, std::strerror(EFBIG));
  EXPECT_EQ(test::ReadFileBytes(path), "a;1\r\nb;2\r\n");
  EXPECT_TRUE(AppendWhole(path, "d;4\r\n", reason)) << reason;
  EXPECT_EQ(test::ReadFileBytes(path), "a;1\r\nb;2\r\nd;4\r\n");

  EXPECT_FALSE(AppendWhole(Path("no-such-folder/x.csv").string(), "x", reason));
  EXPECT_EQ(reason, std::strerror(ENOENT));
}

TEST_F(AtomicFiles, MissingFolderIsReportedWithTheFileName) {
  WriteFailure error;
  EXPECT_FALSE(WriteFileAtomically(Path("no-such-folder/x.dat").string(), "x", error));
  EXPECT_EQ(error, (WriteFailure{"x.dat", std::strerror(ENOENT)}));
}

}  // namespace
}  // namespace qvr
