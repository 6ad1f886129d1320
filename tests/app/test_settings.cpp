/*
 * Checks the settings file from both ends: one AppState is saved and a second one, still at its
 * start values, is loaded from the result, so what comes back can only come from the file. Text
 * passed straight to ParseSettings covers damaged input, where a line that cannot be used leaves
 * its start value in place. Other cases make a save fail and look at what is left on disk. The
 * last two ask for the application's data folder, with Qt's locations redirected before the folder
 * is requested.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "app/app_data_folder.h"
#include "app/settings.h"
#include "app/startup.h"
#include "support/file_bytes.h"
#include "support/recording_ui.h"
#include "support/user_data_home.h"
#include "support/ui_texts.h"

namespace qvr {
namespace {

std::unique_ptr<AppState> FreshState() {
  auto state = std::make_unique<AppState>();
  SetStartValues(*state, BuildSwitches{});
  test::LoadUiTexts(*state, LangEnglish);
  return state;
}

// Binary mode keeps CR LF exactly as given. The stream closes on return, so the bytes are on disk
// before the code under test opens the file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(SettingsFile, WritesTenCrLfLinesAndReadsThemBack) {
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString();
  auto state = FreshState();
  ConnectionRecord& c = state->Link.Connection;
  state->Language = LangItalian;
  SetStartUpDeviceType(*state, 9);  // "9550"
  c.LinkType = LinkSerial;
  c.NodeAddress = 247;
  c.IpAddress = "10.0.0.7";
  c.Port = 3;
  c.TimeoutMs = 1500;
  c.Baud = "19200";
  c.TwoStopBits = true;
  c.Modem = false;
  std::string error;
  ASSERT_TRUE(SaveSettings(*state, folder, error)) << error;

  // Line order is language, type code, link type, node, address, port, time-out, baud, two stop
  // bits, modem. The device type is stored as its code, not its row: row 9 is written as 9550 and
  // must be found again by that code.
  EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat"),
            "0\r\n9550\r\n1\r\n247\r\n10.0.0.7\r\n3\r\n1500\r\n19200\r\n1\r\n0\r\n");
  // The empty braces become a default directory_iterator, which is the end iterator, so this
  // counts the folder's entries.
  const auto names = std::distance(std::filesystem::directory_iterator(folder), {});
  EXPECT_EQ(names, 1) << "no temporary file is left";

  auto loaded = FreshState();
  ASSERT_TRUE(LoadSettings(*loaded, folder));
  const ConnectionRecord& l = loaded->Link.Connection;
  EXPECT_EQ(loaded->Language, LangItalian);
  EXPECT_EQ(l.DeviceIndex(), 9);
  EXPECT_EQ(l.LinkType, LinkSerial);
  EXPECT_EQ(l.NodeAddress, 247);
  EXPECT_EQ(l.IpAddress, "10.0.0.7");
  EXPECT_EQ(l.Port, 3);
  EXPECT_EQ(l.TimeoutMs, 1500);
  EXPECT_EQ(l.Baud, "19200");
  EXPECT_TRUE(l.TwoStopBits);
  EXPECT_FALSE(l.Modem);
}

TEST(SettingsFile, MissingFileLeavesTheDefaults) {
  QTemporaryDir dir;
  auto state = FreshState();
  EXPECT_FALSE(LoadSettings(*state, dir.path().toStdString()));
  EXPECT_EQ(state->Link.Connection.IpAddress, "192.168.1.100");
  EXPECT_EQ(state->Link.Connection.DeviceIndex(), 48);
}

TEST(SettingsFile, FailedSaveKeepsThePreviousFile) {
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString();
  WriteFile(folder / "devSettings.dat", "1\r\n");
  // A file named like a temporary is not the save's to remove.
  WriteFile(folder / "devSettings.dat.tmp", "the user's own");
  auto state = FreshState();
  // Root writes anywhere: a file-size limit of a few bytes makes the write itself fail, in a
  // child so that the limit ends with it.
  const auto saveWithSmallFiles = [&] {
    // The default action of SIGXFSZ would kill the child. With it ignored, the write past the
    // limit fails with EFBIG and SaveSettings gets to report it.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both four bytes. The first two lines alone, such as "1" and "8C00"
    // with their line ends, need nine, so the save cannot fit.
    const rlimit small{4, 4};
    // Distinct exit codes tell the parent which step went wrong: 10 the limit was not set, 11 the
    // save succeeded, 12 the error text differs. _exit skips the exit handlers and buffer flushing
    // inherited from the parent.
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(10);
    std::string error;
    if (SaveSettings(*state, folder, error)) _exit(11);
    if (error != std::string("cannot write devSettings.dat: ") + std::strerror(EFBIG)) _exit(12);
    _exit(0);
  };
  // The child has its own copy of memory but shares the disk, so the folder can be inspected from
  // here afterwards.
  EXPECT_EXIT(saveWithSmallFiles(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat"), "1\r\n");
  EXPECT_EQ(test::ReadFileBytes(folder / "devSettings.dat.tmp"), "the user's own");
  const auto names = std::distance(std::filesystem::directory_iterator(folder), {});
  EXPECT_EQ(names, 2) << "no temporary file is left";

  std::string error;
  // Saving does not create a missing folder; it fails with the system's reason behind the same
  // prefix.
  EXPECT_FALSE(SaveSettings(*state, folder / "no-such-folder", error));
  EXPECT_EQ(error, std::string("cannot write devSettings.dat: ") + std::strerror(ENOENT));
}

// Each damaged file, and what the start values become: a bad line keeps its value, the lines
// around it still count.
TEST(SettingsFile, DamagedFilesNeverLoadValuesOutsideTheirRange) {
  // The member defaults mirror the start values, so a case lists only the leading fields that
  // change: {LangItalian, 9} still expects port 502 and time-out 1000.
  struct Expect {
    std::uint8_t language = LangEnglish;
    std::uint8_t deviceIndex = 48;
    std::uint8_t linkType = LinkEthernet;
    std::uint8_t node = 10;
    std::string ip = "192.168.1.100";
    std::uint16_t port = 502;
    std::int32_t timeout = 1000;
    std::string baud;
    bool twoStop = false;
    bool modem = false;
  };
  struct Case {
    const char* name;
    std::string bytes;
    Expect expect;
  };
  const std::string longLine(100000, '7');
  std::string binary = "1\r\n8C00\r\n\x01\x02\xFF\r\n";
  // The explicit length 3 keeps the NUL bytes; built from the literal alone, the string would end
  // at the first one.
  binary += std::string("\0\0\0", 3) + "\r\n";
  // Numbers must be refused, not cut to the field's width: 256 would become node 0, and 70000
  // would become port 4464. A time-out of 40000 would fit its 32-bit field and is still refused.
  // Address text is not checked for form, so "host" is taken, but the 100000-character line is
  // not. For flags, "-3" counts as true and "yes" as false.
  const Case cases[] = {
      {"empty file", "", {}},
      {"LF only, blanks around numbers",
       " 0 \n9550\n 1\n 5 \n1.2.3.4\n 7 \n 900 \n9600\n 1 \n1\n",
       {LangItalian, 9, LinkSerial, 5, "1.2.3.4", 7, 900, "9600", true, true}},
      {"too few lines", "0\r\n9550\r\n", {LangItalian, 9}},
      {"language out of range", "7\r\n", {}},
      {"unknown and lower-case codes", "1\r\nZZZZ\r\n", {}},
      {"lower-case code", "1\r\n8c00\r\n0\r\n", {}},
      {"link type 2", "1\r\n8C00\r\n2\r\n", {}},
      {"node 256, negative port, timeout 0",
       "1\r\n8C00\r\n0\r\n256\r\nhost\r\n-5\r\n0\r\n", {LangEnglish, 48, 0, 10, "host"}},
      {"port 70000 and timeout 40000",
       "1\r\n8C00\r\n0\r\n1\r\nh\r\n70000\r\n40000\r\n", {LangEnglish, 48, 0, 1, "h"}},
      {"numbers with trailing garbage",
       "1x\r\n8C00\r\n1 1\r\n12abc\r\n", {}},
      {"flags that are not numbers read false",
       "1\r\n8C00\r\n0\r\n10\r\nip\r\n502\r\n1000\r\n9600\r\nyes\r\n-3\r\n",
       {LangEnglish, 48, 0, 10, "ip", 502, 1000, "9600", false, true}},
      {"very long lines", longLine + "\r\n" + longLine + "\r\n0\r\n" + longLine + "\r\n" + longLine,
       {LangEnglish, 48, 0, 10, "192.168.1.100"}},
      {"binary bytes", binary, {LangEnglish, 48, 0, 10, "192.168.1.100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each case, so that a value accepted in one cannot pass for a kept default in
    // the next.
    auto state = FreshState();
    ParseSettings(*state, c.bytes);
    const ConnectionRecord& l = state->Link.Connection;
    EXPECT_EQ(state->Language, c.expect.language);
    EXPECT_EQ(l.DeviceIndex(), c.expect.deviceIndex);
    EXPECT_EQ(l.LinkType, c.expect.linkType);
    EXPECT_EQ(l.NodeAddress, c.expect.node);
    EXPECT_EQ(l.IpAddress, c.expect.ip);
    EXPECT_EQ(l.Port, c.expect.port);
    EXPECT_EQ(l.TimeoutMs, c.expect.timeout);
    EXPECT_EQ(l.Baud, c.expect.baud);
    EXPECT_EQ(l.TwoStopBits, c.expect.twoStop);
    EXPECT_EQ(l.Modem, c.expect.modem);
  }
}

TEST(SettingsFile, SerialDeviceNameTakesThePortLine) {
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString();
  auto state = FreshState();
  state->Link.Connection.LinkType = LinkSerial;
  state->Link.Connection.SerialPortName = "/dev/ttyUSB0";
  std::string error;
  ASSERT_TRUE(SaveSettings(*state, folder, error)) << error;
  // The line ends on both sides prove that the name fills a whole line.
  EXPECT_NE(test::ReadFileBytes(folder / "devSettings.dat").find("\r\n/dev/ttyUSB0\r\n"), std::string::npos);

  auto loaded = FreshState();
  ASSERT_TRUE(LoadSettings(*loaded, folder));
  EXPECT_EQ(loaded->Link.Connection.SerialPortName, "/dev/ttyUSB0");
  EXPECT_EQ(loaded->Link.Connection.Port, 502);  // the number keeps its value

  // On an Ethernet link a name on the port line is damage: the port keeps its value.
  auto tcp = FreshState();
  // The third line, 0 for Ethernet, decides how the sixth is read: the same kind of name is
  // accepted above, where the link is serial.
  ParseSettings(*tcp, "1\r\n8C00\r\n0\r\n10\r\nip\r\n/dev/ttyS0\r\n");
  EXPECT_EQ(tcp->Link.Connection.SerialPortName, "");
  EXPECT_EQ(tcp->Link.Connection.Port, 502);
}

TEST(SettingsFile, TextsAreKeptInTheEightBitCodePage) {
  auto state = FreshState();
  // In the file é is the single byte E9; in memory it is UTF-8, the two bytes C3 A9. Parsing and
  // formatting must convert in opposite directions.
  ParseSettings(*state, "1\r\n8C00\r\n0\r\n10\r\ncaf\xE9\r\n");
  EXPECT_EQ(state->Link.Connection.IpAddress, "café");
  EXPECT_NE(FormatSettings(*state).find("caf\xE9\r\n"), std::string::npos);
}

TEST(SettingsFolder, IsCreatedUnderTheUsersDataFolder) {
  // Test mode moves Qt's standard locations away from the user's real ones. It holds for the whole
  // process, hence the reset at the end.
  QStandardPaths::setTestModeEnabled(true);
  test::RecordingUi ui;
  const auto folder = GetAppDataFolder(&ui);
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(ui.messages.empty());
  QStandardPaths::setTestModeEnabled(false);
}

// A loop of links where the folder goes: the system cannot look at it, so it cannot be had, and
// the start says why instead of ending.
TEST(SettingsFolder, ALoopOfLinksInItsPlaceIsAFolderThatCannotBeHad) {
  const test::UserDataHome dataHome;
  ASSERT_TRUE(dataHome.dir.isValid());
  const std::filesystem::path folder =
      QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
  // rfind from position 0 is a starts-with test. It must pass before anything is created, or the
  // link could land in the user's real data folder.
  ASSERT_EQ(folder.string().rfind(dataHome.dir.path().toStdString(), 0), 0u);
  // Only the parents are made; the last name has to stay free for the link.
  std::filesystem::create_directories(folder.parent_path());
  // A relative target is resolved from the link's own directory, so the bare file name leads back
  // to the link.
  std::filesystem::create_symlink(folder.filename(), folder);  // a link to itself

  test::RecordingUi ui;
  AppDataFolderProblem why;
  // Starts non-empty, so an empty path afterwards must have come from the call.
  std::filesystem::path got{"unset"};
  // The std::filesystem queries that take no error_code throw on such a loop, so the call has to
  // turn the failure into a reason.
  EXPECT_NO_THROW(got = GetAppDataFolder(&ui, &why));
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(why.kind, AppDataFolderProblem::Kind::CannotCreate);
  EXPECT_EQ(why.folder, folder.string());
  EXPECT_EQ(why.reason, std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
  EXPECT_TRUE(ui.messages.empty());  // the caller tells the user
}

}  // namespace
}  // namespace qvr
