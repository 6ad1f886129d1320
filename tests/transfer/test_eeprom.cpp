// EEPROM image transfers, the byte list and the memory dialog's logic against a controller in
// memory, node 10 over RTU: the frames on the wire, the files written and read, the refusals
// that send nothing, the retry, the guard against a nested transfer, and the field rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "debug/debug_fixture.h"
#include "support/bytes.h"
#include "transfer/eeprom_fields.h"
#include "transfer/eeprom_transfer.h"
#include "transfer/hex_list.h"

namespace qvr::test {
namespace {

// The separators of a desktop whose decimal separator is a point, and of one where it is a comma.
const NumberSeparators kPointDesktop{'.', ","};
// Mirrors the pair above. Text holding the other desktop's separator is refused rather than
// guessed at, so "2.580" gives zero bytes here, just as "1,5" does with the point.
const NumberSeparators kCommaDesktop{',', "."};

using Strings = std::vector<std::string>;

// Compares whole lines, so a result of 0 says only that no line has exactly this text.
int Count(const Strings& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

// Wires a link to an in-memory controller through a transport that records request frames. A test
// calls a transfer on `link`, then looks at `frames`, the controller's memory, the log and the
// messages. The link is declared after the controller and the frame list its transport works on,
// so it is destroyed before them; keep that order.
class EepromFixture : public ::testing::Test {
 protected:
  EepromFixture() {
    auto t = std::make_unique<RtuSlaveTransport>(controller, frames);
    // The raw pointer has to be taken before the move, which leaves `t` empty. The transport then
    // belongs to the link's side, and `device` only serves to script silent replies and reset the
    // request counter.
    device = t.get();
    link = SerialLinkTo(state, ui, std::move(t));
    ConnectLink(*link);
    // A constructor cannot use the ASSERT macros, because they return from the function, so a
    // failed connection is recorded here and the test body still runs.
    EXPECT_TRUE(state.Link.Connection.Connected);
    // Tests compare the log as a complete list, so lines left by connecting must not come first.
    ui.log.clear();
    EXPECT_TRUE(dir.isValid());
  }

  std::string Path(const char* leaf) const { return QDir(dir.path()).filePath(leaf).toStdString(); }
  // Returns void because ASSERT_TRUE needs that; a failure leaves this helper but not the calling
  // test. The file is opened without text translation, so "\r\n" and lone "\n" reach the disk as
  // given.
  void WriteText(const std::string& path, const std::string& text) const {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  // A missing file gives the marker "(missing)" instead of an empty string, so a test expecting ""
  // also proves that the file exists.
  std::string ReadText(const std::string& path) const {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "(missing)";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
  }
  // Stands in for the file dialog. The path is captured by value, so the choice stays valid after
  // the caller's string is gone; an empty path plays a cancelled dialog.
  static FileChoice Choose(const std::string& path) {
    return [path] { return path; };
  }
  // Copies the bytes out, so a result taken before a later FillMemory keeps the old contents. The
  // range must lie within the controller's 65536 bytes, as nothing is checked here.
  Bytes Memory(int address, int count) const {
    const auto m = controller.Memory();
    return Bytes(m.begin() + address, m.begin() + address + count);
  }
  // `value` receives the absolute address, not the offset from `address`; a caller with a short
  // table has to subtract the start itself.
  void FillMemory(int address, int count, const std::function<std::uint8_t(int)>& value) {
    auto m = controller.Memory();
    for (int k = 0; k < count; ++k) m[static_cast<std::size_t>(address + k)] = value(address + k);
  }

  AppState state;
  RecordingUi ui;
  DeviceSlave controller;
  // Requests in the order sent, CRC included. Some tests count them without clearing first, so
  // connecting must leave none here.
  std::vector<Bytes> frames;
  RtuSlaveTransport* device = nullptr;
  std::unique_ptr<ModbusLink> link;
  // The desktop's 65536-byte copy: uploads fill it, and downloads without a file send from it.
  HexImage image;
  QTemporaryDir dir;
};

// Frames worked by hand: node 0A, function 14, the sub-function, the address high byte first
// (24 bits for the flash read), the count, the data, and the CRC low byte first.
TEST_F(EepromFixture, FramesOnTheWire) {
  Bytes block0(32);
  std::iota(block0.begin(), block0.end(), 0);
  struct Case {
    const char* name;
    // Held as a callable so that the loop can clear `frames` just before the action runs.
    std::function<bool()> run;
    Bytes frame;
  };
  // Addresses are block number times 32: block 2 is 64 (00 40) and block 16 is 512 (02 00), each
  // with count 0x20. Data goes low byte first, so 258 = 0x0102 travels as 02 01, although the
  // address before it has its high byte first.
  const Case cases[] = {
      {"read block 2", [&] { return UploadEepromImage(*link, image, {2, 3}, {}, HexFileForm::List); },
       {0x0A, 0x14, 0x02, 0x00, 0x00, 0x40, 0x20, 0xFB, 0xCC}},
      {"write block 0",
       [&] {
         std::copy(block0.begin(), block0.end(), image.bytes.begin());
         return DownloadEepromImage(*link, image, {0, 1});
       },
       Join({{0x0A, 0x14, 0x04, 0x00, 0x00, 0x00, 0x20}, block0, {0x8E, 0x1D}})},
      {"clear block 16", [&] { return ClearEepromRange(*link, image, {16, 17}); },
       Join({{0x0A, 0x14, 0x04, 0x00, 0x02, 0x00, 0x20}, Bytes(32, 0xFF), {0xBE, 0xBA}})},
      {"Leggi at 0x0013", [&] { return ReadMemoryValue(*link, 0x0013, false).has_value(); },
       {0x0A, 0x14, 0x02, 0x00, 0x00, 0x13, 0x04, 0xC7, 0x27}},
      {"Scrivi Byte 44 at 256", [&] { return WriteMemoryValue(*link, 256, {44, 0, 0, 0}, 1); },
       {0x0A, 0x14, 0x04, 0x00, 0x01, 0x00, 0x01, 0x2C, 0x94, 0x40}},
      {"Scrivi Int 258 at 256",
       [&] {
         // CheckWriteFields fills `bytes` from the fields, and the && keeps the write from running
         // if it refuses them. The frame therefore covers the path from typed text to wire.
         FieldBytes bytes{};
         std::string error;
         return CheckWriteFields(MemoryFormat::Int, "258", {"2", "1", "0", "0"}, kPointDesktop, bytes, error,
                                 UiTextsOf(LangEnglish)) &&
                WriteMemoryValue(*link, 256, bytes, 2);
       },
       {0x0A, 0x14, 0x04, 0x00, 0x01, 0x00, 0x02, 0x02, 0x01, 0x6D, 0xCF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames.clear();
    EXPECT_TRUE(c.run());
    // Must stop this test on a wrong count, since the next line would otherwise index an empty
    // list.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], c.frame);
  }
  // The flash read: only the frame matters here (the controller in memory has 16-bit memory).
  frames.clear();
  ReadMemoryValue(*link, 0x012345, true);
  // Only requires that something was sent; how many frames this read takes is not pinned.
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0], (Bytes{0x0A, 0x14, 0x05, 0x01, 0x23, 0x45, 0x04, 0xBD, 0x71}));
}

TEST_F(EepromFixture, UploadedRangeWrittenBackRestoresTheMemory) {
  // Multiplying by the odd number 13 runs through all 256 byte values before repeating, and one
  // block further on the pattern is shifted by 160. A block stored in a neighbour's place would
  // therefore show.
  FillMemory(0, 65536, [](int a) { return static_cast<std::uint8_t>(a * 13 + 5); });
  const Bytes before = Memory(64, 128);
  const std::string file = Path("blocks2to5.hex");
  ASSERT_TRUE(UploadEepromImage(*link, image, {2, 6}, Choose(file), HexFileForm::List));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Uploading ...", "Upload Successful"}));
  const std::string text = ReadText(file);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 128);
  // rfind with position 0 is a "starts with" test. Address 64 holds 64 * 13 + 5 = 837, which is 69
  // as a byte, so the file begins with " 69" and a line end.
  EXPECT_EQ(text.rfind(" " + std::to_string(before[0]) + "\r\n", 0), 0u);

  FillMemory(0, 65536, [](int) { return 0; });
  // The upload left the right bytes in the image. Overwriting them, and clearing the controller,
  // means that only the file can supply what the comparison below expects.
  std::fill(image.bytes.begin(), image.bytes.end(), 0x55);
  ui.log.clear();
  ASSERT_TRUE(DownloadEepromImage(*link, image, {2, 6}, Choose(file)));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Downloading ...", "Download Successful"}));
  EXPECT_EQ(Memory(64, 128), before);
  // Nothing below or above the range was written.
  EXPECT_EQ(Memory(0, 64), Bytes(64, 0));
  EXPECT_EQ(Memory(192, 32), Bytes(32, 0));
}

TEST_F(EepromFixture, WholeImageFileGoesToItsOwnAddresses) {
  // 65536 values from address 0; blocks 16..19 take addresses 512..639 of it.
  std::string list;
  // Mixes commas and line ends, as the reader takes both as separators. The count decides the
  // placement: the range needs 4 * 32 = 128 values, and 65536 is not that but is at least 20 * 32
  // = 640, so the list counts as an image from address 0.
  for (int a = 0; a < 65536; ++a) list += std::to_string((a * 7) % 256) + (a % 3 == 0 ? "," : "\r\n");
  const std::string file = Path("whole.hex");
  WriteText(file, list);
  ASSERT_TRUE(DownloadEepromImage(*link, image, {16, 20}, Choose(file)));
  ASSERT_EQ(frames.size(), 4u);
  // ASSERT rather than EXPECT, so a misplaced block reports its first wrong address instead of up
  // to 128 failures.
  for (int a = 512; a < 640; ++a) ASSERT_EQ(controller.Memory()[static_cast<std::size_t>(a)], (a * 7) % 256) << a;
  EXPECT_EQ(Memory(480, 32), Bytes(32, 0));
}

TEST_F(EepromFixture, BadFilesAreRefusedNamingFileAndLineWithNothingSent) {
  struct Case {
    const char* name;
    std::string text;
    BlockRange range;
    // Only the part after the file's path; the path is put in front when the message is compared.
    std::string message;
  };
  // Exactly the 64 values two blocks need, so in the cases built on it the added item alone causes
  // the refusal. In "abc" the bad word is value 66, which shows that text beyond the needed count
  // is checked too.
  const std::string full = [] {
    std::string s;
    for (int k = 0; k < 64; ++k) s += " 1\r\n";
    return s;
  }();
  // In the second case each " 1\r\n" is four characters, so 4 * 40 of them make 40 values. Range
  // {2, 4} accepts exactly 64 values, placed from address 64, or at least 4 * 32 = 128, placed
  // from address 0; 40 is neither.
  const Case cases[] = {
      {"short", " 1\r\n 2\r\n 3\r\n", {0, 2}, ", line 3: 3 values; 64 are needed"},
      {"neither the range nor an image", full.substr(0, 4 * 40), {2, 4},
       ", line 40: 40 values; 64 (from address 64) or at least 128 (from address 0) are needed"},
      {"300", " 1\r\n 300\r\n" + full, {0, 2}, ", line 2: \"300\" is not a byte value (0..255)"},
      {"abc", full + " 1\r\n abc\r\n", {0, 2}, ", line 66: \"abc\" is not a byte value (0..255)"},
      {"negative", "-1," + full, {0, 2}, ", line 1: \"-1\" is not a byte value (0..255)"},
      {"fraction", full + "2.5", {0, 2}, ", line 65: \"2.5\" is not a byte value (0..255)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path(("bad" + std::to_string(n++) + ".hex").c_str());
    WriteText(file, c.text);
    // A marker that occurs in none of the files. Finding all 65536 copies afterwards proves the
    // list is checked as a whole before its first value is placed.
    std::fill(image.bytes.begin(), image.bytes.end(), 0x77);
    ui.messages.clear();
    ui.log.clear();
    frames.clear();
    EXPECT_FALSE(DownloadEepromImage(*link, image, c.range, Choose(file)));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], file + c.message);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(ui.log.empty());
    EXPECT_EQ(std::count(image.bytes.begin(), image.bytes.end(), 0x77), 65536) << "image left as it was";
  }

  ui.messages.clear();
  const std::string missing = Path("missing.hex");
  EXPECT_FALSE(DownloadEepromImage(*link, image, {0, 2}, Choose(missing)));
  ASSERT_EQ(ui.messages.size(), 1u);
  // Only the start is compared, which leaves the wording of the reason after it open.
  EXPECT_EQ(ui.messages[0].rfind(missing + ": cannot be read", 0), 0u) << ui.messages[0];
  EXPECT_TRUE(frames.empty());

  // A cancelled open dialog: nothing logged, nothing sent.
  ui.messages.clear();
  // Cancelling returns false just as a failure does; a caller can tell them apart only by the
  // absence of a message and log line.
  EXPECT_FALSE(DownloadEepromImage(*link, image, {0, 2}, Choose("")));
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.log.empty());
  EXPECT_TRUE(frames.empty());
}

TEST_F(EepromFixture, RangesBeyondTheMemoryAreRefusedBeforeAnyFrame) {
  // The end is exclusive and 65536 / 32 = 2048 blocks exist, so 2049 is one too many. The others
  // are an end before the start and a negative start. Equal ends are not an error but an empty
  // range.
  for (BlockRange r : {BlockRange{0, 2049}, BlockRange{5, 4}, BlockRange{-1, 2}}) {
    ui.messages.clear();
    EXPECT_FALSE(DownloadEepromImage(*link, image, r));
    EXPECT_FALSE(UploadEepromImage(*link, image, r, {}, HexFileForm::List));
    EXPECT_FALSE(ClearEepromRange(*link, image, r));
    EXPECT_EQ(ui.messages.size(), 3u);
  }
  EXPECT_TRUE(frames.empty());
}

TEST_F(EepromFixture, FailedBlockIsSentOnceMore) {
  // Values 1 to 96, none of them zero, so a written byte cannot be mistaken for cleared memory.
  for (int k = 0; k < 96; ++k) image.bytes[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + 1);

  // Numbers are requests counted from 1: request 1 is block 0, request 2 is lost, request 3
  // repeats block 1 and request 4 is block 2. That makes four frames, with the second and third
  // identical.
  device->silent = {2};  // block 1's first try
  EXPECT_TRUE(DownloadEepromImage(*link, image, {0, 3}));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1], frames[2]);
  EXPECT_EQ(ui.log.back(), "Download Successful");
  EXPECT_EQ(Memory(0, 96), Bytes(image.bytes.begin(), image.bytes.begin() + 96));

  // Block 1 fails twice: block 0 is written, block 2 never sent.
  std::fill(controller.Memory().begin(), controller.Memory().end(), 0);
  frames.clear();
  ui.log.clear();
  // `silent` is matched against this running count, so it has to restart for 2 and 3 to mean the
  // two tries of block 1.
  device->requests = 0;
  device->silent = {2, 3};
  EXPECT_FALSE(DownloadEepromImage(*link, image, {0, 3}));
  // Block 0 once and block 1 twice; the second failure ends the transfer.
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_EQ(ui.log.back(), "Download Failed");
  EXPECT_EQ(Count(ui.log, "Download Successful"), 0);
  EXPECT_EQ(Memory(0, 32), Bytes(image.bytes.begin(), image.bytes.begin() + 32));
  EXPECT_EQ(Memory(32, 64), Bytes(64, 0));

  // The upload has no retry: a failed block ends it and no file is written.
  frames.clear();
  ui.log.clear();
  device->requests = 0;
  device->silent = {2};
  const std::string file = Path("never.hex");
  EXPECT_FALSE(UploadEepromImage(*link, image, {0, 3}, Choose(file), HexFileForm::List));
  // Block 0 and the unanswered request for block 1. The file is written only after the whole range
  // has been read, so none exists after this.
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_EQ(ui.log.back(), "Upload Failed");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
}

TEST_F(EepromFixture, DownloadPausesBeforeEveryBlockOnly) {
  ui.waits = 0;
  ASSERT_TRUE(DownloadEepromImage(*link, image, {0, 4}));
  // The reply waits end at once in memory; what is left are the four block pauses.
  EXPECT_GE(ui.waits, 4);
  // The upload below covers the same four blocks, so its reply waits should match and the
  // difference is the pauses. Comparing the two avoids fixing how many waits a reply takes.
  const int downloadWaits = ui.waits;
  ui.waits = 0;
  ASSERT_TRUE(UploadEepromImage(*link, image, {0, 4}, {}, HexFileForm::List));
  EXPECT_LE(ui.waits, downloadWaits - 4);
}

TEST_F(EepromFixture, NestedTransferIsRefusedWithALogLineAndNoFrame) {
  // Starts as true, so the false expected at the end also proves that the hook ran.
  bool nestedResult = true;
  int nestedCalls = 0;
  HexImage other;
  ui.onWait = [&] {
    // The hook fires on each wait of the outer download, but the nested calls are wanted once. The
    // counter goes up before they start, so a wait inside one of them could not enter this again.
    if (nestedCalls++ > 0) return;
    // As the production test would, while the dialog's download pauses.
    nestedResult = DownloadEepromImage(*link, other, {100, 102}) ||
                   UploadEepromImage(*link, other, {100, 102}, {}, HexFileForm::List) ||
                   ClearEepromRange(*link, other, {100, 102});
  };
  EXPECT_TRUE(DownloadEepromImage(*link, image, {0, 3}));
  // The hook holds references to locals of this test while `ui` belongs to the fixture and
  // outlives them, so it is removed before they go.
  ui.onWait = nullptr;
  EXPECT_FALSE(nestedResult);
  // The calls are joined by ||, so the second and third run only if the ones before returned
  // false; three lines mean that each was refused.
  EXPECT_EQ(Count(ui.log, "Transfer refused: another transfer is running"), 3);
  ASSERT_EQ(frames.size(), 3u);
  // Byte 4 is the high byte of the address. Blocks 0..2 start at 0, 32 and 64, giving 0x00, while
  // block 100 starts at 3200 = 0x0C80 and would give 0x0C.
  for (const Bytes& f : frames) EXPECT_EQ(f[4], 0x00) << "only blocks 0..2 of the outer download";
  EXPECT_EQ(std::count(other.bytes.begin(), other.bytes.end(), 0xFF), 0);
  // Once it has ended, the next transfer runs.
  EXPECT_FALSE(EepromTransferRunning(*link));
  EXPECT_TRUE(DownloadEepromImage(*link, other, {100, 101}));
}

TEST_F(EepromFixture, FilesAsTheUploadWritesThem) {
  // The zero after "AB" checks that the raw form is not cut off at a NUL byte.
  FillMemory(64, 3, [](int a) { return Bytes{65, 66, 0}[static_cast<std::size_t>(a - 64)]; });
  const std::string list = Path("list.hex");
  const std::string raw = Path("raw.hex");
  ASSERT_TRUE(UploadEepromImage(*link, image, {2, 3}, Choose(list), HexFileForm::List));
  ASSERT_TRUE(UploadEepromImage(*link, image, {2, 3}, Choose(raw), HexFileForm::Raw));
  std::string expectedList = " 65\r\n 66\r\n 0\r\n";
  for (int k = 3; k < 32; ++k) expectedList += " 0\r\n";
  EXPECT_EQ(ReadText(list), expectedList);
  // The explicit lengths matter: built from the bare literal, the string would stop at its first
  // NUL. The raw form has one line end after the whole range, where the list has one per value.
  EXPECT_EQ(ReadText(raw), std::string("AB\0", 3) + std::string(29, '\0') + "\r\n");

  // An empty range still writes its file.
  frames.clear();
  ASSERT_TRUE(UploadEepromImage(*link, image, {7, 7}, Choose(list), HexFileForm::List));
  ASSERT_TRUE(UploadEepromImage(*link, image, {7, 7}, Choose(raw), HexFileForm::Raw));
  // The earlier upload left 32 lines under this name, so an empty text means the file was
  // replaced, not left alone.
  EXPECT_EQ(ReadText(list), "");
  EXPECT_EQ(ReadText(raw), "\r\n");
  EXPECT_TRUE(frames.empty());
  ui.log.clear();
  EXPECT_TRUE(DownloadEepromImage(*link, image, {7, 7}));
  EXPECT_EQ(ui.log.back(), "Download Successful");

  // A file that cannot be saved: "Upload Failed" alone, and a message with the reason.
  ui.log.clear();
  ui.messages.clear();
  // The parent folders do not exist, hence ENOENT. The block itself is read without trouble, so
  // the success line must wait until the file has been saved.
  const std::string missing = Path("no/such/folder.hex");
  EXPECT_FALSE(UploadEepromImage(*link, image, {2, 3}, Choose(missing), HexFileForm::List));
  EXPECT_EQ(Count(ui.log, "Upload Successful"), 0);
  EXPECT_EQ(Count(ui.log, "Upload Failed"), 1);
  EXPECT_EQ(ui.messages, Strings{"Cannot write " + missing + ": " + std::strerror(ENOENT)});
}

// A folder that takes no new file, holding a writable file of the chosen name: the upload
// fails with the reason and leaves the old file whole. Written in place instead, a kill part
// way would leave it torn.
TEST_F(EepromFixture, UploadWhereNoTemporaryFileCanBeMadeFailsAndKeepsTheOldFile) {
  const QString folder = QDir(dir.path()).filePath("locked");
  ASSERT_TRUE(QDir().mkdir(folder));
  const std::string path = QDir(folder).filePath("old.hex").toStdString();
  WriteText(path, " 1\r\n 2\r\n");
  // QTemporaryDir makes its folder for the owner alone. Execute permission for others lets the
  // switched user below pass through to "locked"; without it the refusal would come from the wrong
  // folder.
  ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0711), 0);
  // With the file itself writable by everyone, a write in place would succeed; only making a new
  // file beside it is refused.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0555), 0);
  // Root passes every permission check: this thread works on files as another user meanwhile.
  const bool root = ::geteuid() == 0;
  // Changes the user for file access of this thread only. The effective user stays root, which is
  // what allows the switch back below.
  if (root) ::setfsuid(65534);
  const std::string probe = QDir(folder).filePath("probe").toStdString();
  // Tries whether the folder really refuses a new file, since some systems let one through despite
  // the mode. O_EXCL makes sure that success means a newly made file.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  // The result is kept and checked later: an ASSERT between the two setfsuid calls could leave the
  // test with the user switched and the folder locked.
  bool uploaded = false;
  if (fd < 0) uploaded = UploadEepromImage(*link, image, {2, 3}, Choose(path), HexFileForm::List);
  // Undone before anything that can end the test, followed by the folder's mode, so the temporary
  // directory can be removed.
  if (root) ::setfsuid(0);
  ::chmod(folder.toLocal8Bit().constData(), 0755);
  if (fd >= 0) {
    ::close(fd);
    GTEST_SKIP() << "the folder still takes new files here";
  }
  EXPECT_FALSE(uploaded);
  EXPECT_EQ(ReadText(path), " 1\r\n 2\r\n");
  EXPECT_EQ(ui.log.back(), "Upload Failed");
  EXPECT_EQ(ui.messages, Strings{"Cannot write " + path + ": " + std::strerror(EACCES)});
  // Also shows that no temporary file was left beside the old one.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"old.hex"});
}

TEST(HexByteList, TextsAndReader) {
  const Bytes bytes{65, 66, 0};
  EXPECT_EQ(HexByteListText(bytes), " 65\r\n 66\r\n 0\r\n");
  // The length is given because the literal contains a NUL byte.
  EXPECT_EQ(RawFileText(bytes), std::string("\x41\x42\x00\x0D\x0A", 5));
  EXPECT_EQ(HexByteListText({}), "");
  EXPECT_EQ(RawFileText({}), "\r\n");

  struct Case {
    const char* text;
    // Each entry is a value and the line it stood on, which error messages need.
    std::vector<HexValue> values;
  };
  const Case cases[] = {
      {"1,2 3", {{1, 1}, {2, 1}, {3, 1}}},
      {" 65\r\n 66\r\n 0\r\n", {{65, 1}, {66, 2}, {0, 3}}},
      {"7\n\n8\r9 ,\t,10", {{7, 1}, {8, 3}, {9, 4}, {10, 4}}},
      {"", {}},
      {"007 255", {{7, 1}, {255, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HexList list;
    std::string error;
    ASSERT_TRUE(ReadHexByteList(c.text, "f.hex", list, error, UiTextsOf(LangEnglish))) << error;
    EXPECT_EQ(list.values, c.values);
  }
  // Signs, letters, hexadecimal and numbers too long for an integer are refused, not cut short or
  // wrapped. Leading zeros, as in "007" above, are fine.
  for (const char* bad : {"256", "1 +2", "1,x", "99999999999999999999", "0x10"}) {
    HexList list;
    std::string error;
    EXPECT_FALSE(ReadHexByteList(bad, "f.hex", list, error, UiTextsOf(LangEnglish))) << bad;
    EXPECT_EQ(error.rfind("f.hex, line 1: ", 0), 0u) << error;
  }
}

TEST(HexDownloadProgress, RoundsHalvesToEven) {
  // The block index starts at 0, so block b gives (b + 1) * 100 / 8: 12.5 goes down to 12, 37.5 up
  // to 38, 62.5 down to 62 and 87.5 up to 88.
  const int expected[] = {12, 25, 38, 50, 62, 75, 88, 100};
  for (int b = 0; b < 8; ++b) EXPECT_EQ(HexDownloadProgress(b, 8), expected[b]) << b;
  EXPECT_EQ(HexDownloadProgress(16, 2032), 1);   // 0.84
  EXPECT_EQ(HexDownloadProgress(2031, 2032), 100);
  EXPECT_EQ(HexDownloadProgress(0, 200), 0);     // 0.5: to the even 0
  EXPECT_EQ(HexDownloadProgress(2, 200), 2);     // 1.5: to the even 2
}

TEST_F(EepromFixture, ProgressReportsEachBlock) {
  std::vector<int> percents;
  std::vector<double> bars;
  const EepromProgress progress{[&](double v) { bars.push_back(v); }, [&](int p) { percents.push_back(p); }};
  ASSERT_TRUE(DownloadEepromImage(*link, image, {4, 8}, {}, progress));
  // The percentage is measured against the end of the range, not its length: block 4 of {4, 8}
  // gives 5 * 100 / 8 = 62.5, hence 62 at the first block.
  EXPECT_EQ(percents, (std::vector<int>{62, 75, 88, 100}));
  // The bar counts within the range and is set before each block is counted as done: 0/4, 1/4,
  // 2/4, 3/4. It therefore does not reach 100 through this callback.
  EXPECT_EQ(bars, (std::vector<double>{0, 25, 50, 75}));
}

TEST_F(EepromFixture, RangeRules) {
  // ASCII and Binary alike: the blocks that hold the addresses asked for.
  EXPECT_EQ(BlocksOfAddresses(0, 600), (BlockRange{0, 19}));
  // The last address is inclusive and the end block exclusive: 48 / 32 and 50 / 32 are both 1, so
  // the one block 1 is {1, 2}.
  EXPECT_EQ(BlocksOfAddresses(48, 50), (BlockRange{1, 2}));
  EXPECT_EQ(BlocksOfAddresses(0, 65000), (BlockRange{0, 2032}));
  EXPECT_EQ(BlocksOfAddresses(65535, 65535), (BlockRange{2047, 2048}));

  const std::string file = Path("range.hex");
  ASSERT_TRUE(UploadEepromImage(*link, image, BlocksOfAddresses(0, 600), Choose(file), HexFileForm::List));
  const std::string text = ReadText(file);
  // Whole blocks are saved: 19 * 32 = 608 values, so addresses 601..607 come along although 600
  // was the last one asked for.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 608);

  // Clear from 0 to 600: blocks 16..18 only; 0..511 keep what the device holds.
  FillMemory(0, 65536, [](int) { return 0x11; });
  frames.clear();
  ui.log.clear();
  ASSERT_TRUE(ClearEepromRange(*link, image, BlocksOfAddresses(0, 600)));
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0][4], 0x02);  // address 512
  EXPECT_EQ(Memory(0, 512), Bytes(512, 0x11));
  EXPECT_EQ(Memory(512, 96), Bytes(96, 0xFF));
  EXPECT_EQ(Memory(608, 32), Bytes(32, 0x11));
  EXPECT_EQ(ui.log, (Strings{"-- start --", "Downloading ...", "Addresses 0..511 kept", "Download Successful"}));

  // Clear up to 65535: the last block stops at 65525.
  frames.clear();
  ui.log.clear();
  ASSERT_TRUE(ClearEepromRange(*link, image, BlocksOfAddresses(65400, 65535)));
  // 65400 lies in block 2043, which starts at 65376; from there to 65525 are 150 bytes.
  EXPECT_EQ(Memory(65376, 150), Bytes(150, 0xFF));
  EXPECT_EQ(Memory(65526, 10), Bytes(10, 0x11));
  // Byte 6 is the count. The last block starts at 2047 * 32 = 65504, and 65504..65525 are 22 bytes
  // instead of 32.
  EXPECT_EQ(frames.back()[6], 22);
  EXPECT_EQ(Count(ui.log, "Addresses 65526..65535 kept"), 1);
  EXPECT_EQ(Count(ui.log, "Addresses 0..511 kept"), 0);

  // A clear wholly below block 16 sends nothing.
  frames.clear();
  ASSERT_TRUE(ClearEepromRange(*link, image, {0, 10}));
  EXPECT_TRUE(frames.empty());
  // The start moves up towards block 16 but not beyond the range's own end, which leaves the empty
  // {10, 10}. Of the flags only the first is set, as only low addresses were kept.
  EXPECT_EQ(PlanClear({0, 10}), (ClearPlan{{10, 10}, true, false}));
}

TEST(PlaceListValues, ARangeFileOrAWholeImage) {
  HexList list;
  for (int k = 0; k < 64; ++k) list.values.push_back({static_cast<std::uint8_t>(k + 1), k + 1});
  // Set by hand because no reader filled this list.
  list.lastLine = 64;
  HexImage image;
  std::string error;
  // Exactly the range's bytes: saved from block 2, back at address 64.
  ASSERT_TRUE(PlaceListValues(list, {2, 4}, "f", image, error, UiTextsOf(LangEnglish)));
  // 64 values are exactly the two blocks of {2, 4}, so they start at 2 * 32 = 64 and end at 127.
  EXPECT_EQ(image.bytes[64], 1);
  EXPECT_EQ(image.bytes[127], 64);
  EXPECT_EQ(image.bytes[0], 0);
  // At least 32 x end: an image from address 0.
  image = {};
  ASSERT_TRUE(PlaceListValues(list, {1, 2}, "f", image, error, UiTextsOf(LangEnglish)));
  // {1, 2} needs 32 values, and 64 is not that but equals 32 * 2, so the list counts as an image.
  // All 64 values are placed from address 0, including those outside the range.
  EXPECT_EQ(image.bytes[0], 1);
  EXPECT_EQ(image.bytes[63], 64);
  EXPECT_EQ(image.bytes[64], 0);
}

TEST(MemoryFields, DecimalAndBytesKeptInStep) {
  struct Case {
    MemoryFormat format;
    const char* decimal;
    FieldBytes bytes;
  };
  // Bytes are low first: 16909060 is 0x01020304 and gives 4, 3, 2, 1. Byte wraps, so 300 gives 300
  // - 256 = 44 and -1 gives 255. Long takes no negative numbers, so -1 gives zeros, the same as
  // text that is not a number.
  const Case cases[] = {
      {MemoryFormat::Int, "258", {2, 1, 0, 0}},
      {MemoryFormat::Int, "-1", {255, 255, 0, 0}},
      {MemoryFormat::Int, "70000", {0x70, 0, 0, 0}},
      {MemoryFormat::Long, "4294967295", {255, 255, 255, 255}},
      {MemoryFormat::Long, "-1", {0, 0, 0, 0}},
      {MemoryFormat::Long, "4294967296", {0, 0, 0, 0}},
      {MemoryFormat::Long, "16909060", {4, 3, 2, 1}},
      {MemoryFormat::Byte, "300", {44, 0, 0, 0}},
      {MemoryFormat::Byte, "-1", {255, 0, 0, 0}},
      {MemoryFormat::Byte, "abc", {0, 0, 0, 0}},
      {MemoryFormat::Int, "", {0, 0, 0, 0}},
      // The desktop's conversion, rounded halves to even: 2.5 is 2, 1e2 is 100, 258.5 is 258.
      {MemoryFormat::Byte, "2.5", {2, 0, 0, 0}},
      {MemoryFormat::Byte, "+1e2", {100, 0, 0, 0}},
      {MemoryFormat::Int, "258.5", {2, 1, 0, 0}},
      {MemoryFormat::Int, "1,5", {0, 0, 0, 0}},  // 1.5 or fifteen: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimal);
    EXPECT_EQ(BytesOfDecimal(c.format, c.decimal, kPointDesktop), c.bytes);
  }
  EXPECT_EQ(BytesOfDecimal(MemoryFormat::Int, "258,5", kCommaDesktop), (FieldBytes{2, 1, 0, 0}));
  EXPECT_EQ(BytesOfDecimal(MemoryFormat::Int, "2.580", kCommaDesktop), (FieldBytes{0, 0, 0, 0}));
  // Byte fields to decimal: Int with B = 3 gives 770; a field of 256 counts as 0.
  EXPECT_EQ(DecimalOfBytes(MemoryFormat::Int, {2, 3, 0, 0}), "770");
  EXPECT_EQ(DecimalOfBytes(MemoryFormat::Long, {255, 255, 255, 255}), "4294967295");
  // Only the bytes the format uses count; the three nines are ignored.
  EXPECT_EQ(DecimalOfBytes(MemoryFormat::Byte, {7, 9, 9, 9}), "7");
  EXPECT_EQ(ByteFieldValue("256", kPointDesktop), 0);
  EXPECT_EQ(ByteFieldValue("x", kPointDesktop), 0);
  // Leading blanks and a trailing decimal separator are accepted, the latter only as the desktop
  // in use writes it.
  EXPECT_EQ(ByteFieldValue(" 12", kPointDesktop), 12);
  EXPECT_EQ(ByteFieldValue("12.", kPointDesktop), 12);
  EXPECT_EQ(ByteFieldValue("12,", kCommaDesktop), 12);
}

TEST(MemoryFields, ScriviRefusesWhatTheFormatCannotCarry) {
  struct Case {
    MemoryFormat format;
    const char* decimal;
    std::array<std::string, 4> fields;
    const char* error;  // "" = accepted
  };
  // The decimal text and the byte fields are checked separately: 300 is refused although its field
  // 44 is valid, and L = 256 is refused although the decimal 0 is. Byte and Int accept the signed
  // and the unsigned range together, hence -128..255.
  const Case cases[] = {
      {MemoryFormat::Byte, "300", {"44", "0", "0", "0"}, "Valore decimale: 300 (-128..255)"},
      {MemoryFormat::Byte, "-128", {"128", "0", "0", "0"}, ""},
      {MemoryFormat::Byte, "0", {"256", "0", "0", "0"}, "L: 256 (0..255)"},
      {MemoryFormat::Int, "70000", {"112", "0", "0", "0"}, "Valore decimale: 70000 (-32768..65535)"},
      {MemoryFormat::Int, "1", {"1", "x", "0", "0"}, "H: x (0..255)"},
      {MemoryFormat::Int, "65535", {"255", "255", "999", "0"}, ""},  // C is not written for Int
      {MemoryFormat::Long, "-1", {"0", "0", "0", "0"}, "Valore decimale: -1 (0..4294967295)"},
      {MemoryFormat::Long, "0", {"0", "0", "0", "256"}, "Byte 3: 256 (0..255)"},
      {MemoryFormat::Long, "abc", {"0", "0", "0", "0"}, "Valore decimale: abc (0..4294967295)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decimal);
    FieldBytes bytes{};
    std::string error;
    // Acceptance has to go with an empty expected error; the next check then makes sure that an
    // accepted input leaves no message.
    EXPECT_EQ(CheckWriteFields(c.format, c.decimal, c.fields, kPointDesktop, bytes, error, UiTextsOf(LangEnglish)),
              std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST(MemoryFields, AddressesAndRangesNameTheField) {
  std::uint32_t address = 0;
  std::string error;
  EXPECT_TRUE(ParseMemoryAddress("65535", false, kPointDesktop, address, error));
  EXPECT_FALSE(ParseMemoryAddress("65536", false, kPointDesktop, address, error));
  EXPECT_EQ(error, "Registro: 65536 (0..65535)");
  // The second argument selects the 24-bit flash range, where 74565 = 0x012345 fits and 16777215
  // is the last address.
  EXPECT_TRUE(ParseMemoryAddress("74565", true, kPointDesktop, address, error));
  EXPECT_EQ(address, 0x012345u);
  EXPECT_FALSE(ParseMemoryAddress("16777216", true, kPointDesktop, address, error));
  EXPECT_EQ(error, "Registro: 16777216 (0..16777215)");
  EXPECT_FALSE(ParseMemoryAddress("1a", false, kPointDesktop, address, error));
  EXPECT_TRUE(ParseMemoryAddress("1e3", false, kPointDesktop, address, error));
  EXPECT_EQ(address, 1000u);
  EXPECT_TRUE(ParseMemoryAddress("1000,", false, kCommaDesktop, address, error));
  EXPECT_EQ(address, 1000u);

  struct Case {
    const char* from;
    const char* to;
    const char* error;
  };
  // The message repeats the field's text as typed, so an empty field leaves nothing between the
  // colon and the range. In the last case both addresses are valid and only their order is wrong.
  const Case cases[] = {
      {"x", "10", "da: x (0..65535)"},
      {"0", "65536", "a: 65536 (0..65535)"},
      {"0", "", "a:  (0..65535)"},
      {"100", "50", "a: 50 (below da 100)"},
  };
  for (const Case& c : cases) {
    BlockRange blocks;
    EXPECT_FALSE(ParseAddressRange(c.from, c.to, kPointDesktop, blocks, error, UiTextsOf(LangEnglish)));
    EXPECT_EQ(error, c.error);
  }
  BlockRange blocks;
  ASSERT_TRUE(ParseAddressRange("0", "65000", kPointDesktop, blocks, error, UiTextsOf(LangEnglish)));
  // Address 65000 lies in block 2031, since 2031 * 32 = 64992, so the exclusive end is 2032.
  EXPECT_EQ(blocks, (BlockRange{0, 2032}));
}

}  // namespace
}  // namespace qvr::test
