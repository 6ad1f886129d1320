// EEPROM transfers against the device simulator, over Modbus TCP on 127.0.0.1 and over Modbus
// RTU on a pseudo-terminal pair: a range saved and written back, a block dropped once and
// twice, and a bad file refused with no frame on the wire.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "support/live_fixture.h"
#include "transfer/eeprom_transfer.h"

namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs each case once per link kind. The temporary folder lives as long as the fixture and takes
// its files with it at the end.
class EepromLive : public ConnectedSimulatorLive {
 protected:
  EepromLive() : ConnectedSimulatorLive(10) {}

  void SetUp() override {
    ConnectedSimulatorLive::SetUp();
    // A fatal failure or skip in the base set-up only returns from that function, so this one has
    // to stop by itself before it uses the connection.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(dir.isValid());
    ui.log.clear();
  }

  std::string Path(const char* leaf) const { return QDir(dir.path()).filePath(leaf).toStdString(); }
  // Stands in for the file dialog. The path is captured by value, so the returned function stays
  // valid after the argument is gone.
  static FileChoice Choose(const std::string& path) {
    return [path] { return path; };
  }

  HexImage image;
  QTemporaryDir dir;
};

TEST_P(EepromLive, RangeSavedAndWrittenBackRestoresTheMemory) {
  Bytes start(128);
  // 11 is odd, so the 128 values differ modulo 256 (k = 23 gives 254, k = 24 gives 9) and a
  // shifted or swapped block shows up.
  for (std::size_t k = 0; k < start.size(); ++k) start[k] = static_cast<std::uint8_t>(k * 11 + 1);
  sim->WriteMemory(64, start);
  const std::string file = Path("blocks2to5.hex");
  // The range excludes its end: blocks 2 to 5 of 32 bytes are addresses 64..191.
  ASSERT_TRUE(UploadEepromImage(*link, image, {2, 6}, Choose(file), HexFileForm::List));

  // Device and image are both cleared, so the old bytes can come back only through the file.
  sim->WriteMemory(64, Bytes(128, 0));
  std::fill(image.bytes.begin(), image.bytes.end(), 0);
  ASSERT_TRUE(DownloadEepromImage(*link, image, {2, 6}, Choose(file)));
  EXPECT_EQ(sim->ReadMemory(64, 128), start);
  EXPECT_EQ(sim->ReadMemory(32, 32), Bytes(32, 0));
}

TEST_P(EepromLive, BlockDroppedOnceIsSentAgainTwiceEndsTheDownload) {
  for (std::size_t a = 0; a < 256; ++a) image.bytes[a] = static_cast<std::uint8_t>(a ^ 0x5A);
  sim->SetFault(SimFault::NoReply, 1);
  ASSERT_TRUE(DownloadEepromImage(*link, image, {2, 4}));
  EXPECT_EQ(ui.log.back(), "Download Successful");
  EXPECT_EQ(sim->ReadMemory(64, 64), Bytes(image.bytes.begin() + 64, image.bytes.begin() + 128));

  // Block 5 fails twice: block 4 is written, block 6 never sent.
  sim->WriteMemory(128, Bytes(96, 0));
  EepromProgress progress;
  int written = 0;
  // The fault is set at the first progress report, after block 4 has gone out, so both lost
  // replies fall on block 5.
  progress.downloadPercent = [&](int) {
    if (++written == 1) sim->SetFault(SimFault::NoReply, 2);
  };
  ui.log.clear();
  EXPECT_FALSE(DownloadEepromImage(*link, image, {4, 7}, {}, progress));
  EXPECT_EQ(ui.log.back(), "Download Failed");
  EXPECT_EQ(sim->ReadMemory(128, 32), Bytes(image.bytes.begin() + 128, image.bytes.begin() + 160));
  EXPECT_EQ(sim->ReadMemory(160, 64), Bytes(64, 0));
}

TEST_P(EepromLive, BadFilesSendNothing) {
  const std::string shortFile = Path("short.hex");
  const std::string bad = Path("bad.hex");
  for (const auto& [path, text] : {std::pair{shortFile, std::string(" 1\r\n 2\r\n")},
                                   std::pair{bad, std::string(64 * 5, ' ') + " 300\r\n abc"}}) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  // Counted here because connecting may already have sent requests.
  const long before = sim->RequestCount();
  EXPECT_FALSE(DownloadEepromImage(*link, image, {0, 2}, Choose(shortFile)));
  EXPECT_FALSE(DownloadEepromImage(*link, image, {0, 2}, Choose(bad)));
  ASSERT_EQ(ui.messages.size(), 2u);
  // Blocks 0 and 1 need 2 x 32 = 64 values.
  EXPECT_EQ(ui.messages[0], shortFile + ", line 2: 2 values; 64 are needed");
  // The first wrong value is the one reported; "abc" on the next line is not mentioned.
  EXPECT_EQ(ui.messages[1], bad + ", line 1: \"300\" is not a byte value (0..255)");
  EXPECT_EQ(sim->RequestCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Links, EepromLive, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
