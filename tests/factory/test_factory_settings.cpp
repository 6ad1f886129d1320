/*
 * Checks how the factory settings turn a key into text: the value in factorySettings.ini if the
 * file holds one, otherwise a built-in default. Most tests make a temporary folder, put a file
 * there by hand or through Set, and then build a FactorySettings on that folder to read it back.
 * The file has to be written before the object that reads it is built. The last test covers the
 * next stage, where ReadSettingsPort turns such text into a TCP port or into nothing.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "factory/factory_settings.h"

namespace qvr {
namespace {

// The folder is deleted when dir is destroyed, so each test declares dir before the settings that
// use it.
std::filesystem::path Folder(const QTemporaryDir& dir) { return dir.path().toStdString(); }

// The settings file as a user writes it by hand.
void WriteByHand(const QTemporaryDir& dir, const char* text) {
  // The stream is a temporary, so the text is flushed and the file closed by the end of this
  // statement, before a test reads it.
  std::ofstream(Folder(dir) / "factorySettings.ini") << text;
}

TEST(FactorySettings, AMissingFileGivesTheDefaults) {
  QTemporaryDir dir;
  const FactorySettings settings(Folder(dir));
  const struct {
    std::string_view key;
    const char* value;
  } cases[] = {
      {kSwitchPortKey, "/dev/ttyS4"},       {kSwitchSettingsKey, "9600,n,8,1"},
      {kMultimeterPortKey, "/dev/ttyS2"},   {kMultimeterSettingsKey, "9600,n,8,1"},
      {kSupplyPortKey, "/dev/ttyS3"},       {kSupplySettingsKey, "2400,n,8,1"},
      {kCalibratorSettingsKey, "9600,n,8,1"}, {kModuleLinkPortKey, "/dev/ttyS6"},
  };
  for (const auto& c : cases) EXPECT_EQ(settings.Value(c.key), c.value) << c.key;
  // Looking values up must not create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(settings.FilePath()));
  EXPECT_EQ(settings.FilePath().filename(), "factorySettings.ini");
}

TEST(FactorySettings, NoTwoInstrumentsOrModuleLinksShareADefaultPort) {
  const FactorySettings settings({});
  const std::string_view ports[] = {kSwitchPortKey, kMultimeterPortKey, kSupplyPortKey, kCalibratorPortKey,
                                    kModuleLinkPortKey, kModuleLink5028PortKey};
  for (std::size_t i = 0; i < std::size(ports); ++i) {
    // Starting at i + 1 compares each pair once, 15 pairs for the six keys, and never a key with
    // itself.
    for (std::size_t j = i + 1; j < std::size(ports); ++j) {
      EXPECT_NE(settings.Value(ports[i]), settings.Value(ports[j])) << ports[i] << " " << ports[j];
    }
  }
}

TEST(FactorySettings, ASetKeyWinsAndTheOthersKeepTheirDefaults) {
  QTemporaryDir dir;
  {
    FactorySettings settings(Folder(dir));
    ASSERT_TRUE(settings.Set(kMultimeterPortKey, "/dev/ttyUSB1"));
  }
  // A second object on the same folder shows that Set reached the disk and not just the first
  // object's memory.
  const FactorySettings again(Folder(dir));
  EXPECT_EQ(again.Value(kMultimeterPortKey), "/dev/ttyUSB1");
  EXPECT_EQ(again.Value(kSupplyPortKey), "/dev/ttyS3");
  EXPECT_EQ(again.Value("No/SuchKey"), "");
}

TEST(FactorySettings, AKeyWrittenByHandInTheFileIsRead) {
  QTemporaryDir dir;
  WriteByHand(dir, "[Bench]\nSupplySettings=\"4800,n,8,2\"\n");
  const FactorySettings settings(Folder(dir));
  EXPECT_EQ(settings.Value(kSupplySettingsKey), "4800,n,8,2");
  EXPECT_EQ(settings.Value(kSupplyPortKey), "/dev/ttyS3");
}

// The line settings as the README writes them, without quotes: commas and all, the text is the
// one the file holds.
TEST(FactorySettings, AValueWithCommasWrittenWithoutQuotesIsReadWhole) {
  QTemporaryDir dir;
  // Unquoted commas matter because INI readers such as QSettings take them as list separators.
  // Value returns the text unchecked, so even 1,502 comes back as written.
  WriteByHand(dir, "[Bench]\nSupplySettings=4800,n,8,2\n[ControllerTest]\nUnitTcpPort=1,502\n");
  const FactorySettings settings(Folder(dir));
  EXPECT_EQ(settings.Value(kSupplySettingsKey), "4800,n,8,2");
  EXPECT_EQ(settings.Value(kControllerTestTcpPortKey), "1,502");
}

// A port edited by hand in the file: the whole value is a number from 1 to 65535, or it is no
// port at all; nothing of it is guessed.
TEST(FactorySettings, APortIsTheWholeValueOrNone) {
  // Blanks around the number and one leading plus are accepted. 65536 and 99999 would wrap to 0
  // and 34463 if cut to 16 bits, and the twenty-digit value exceeds even 64 bits, so the range
  // must be checked before narrowing. 15O2 contains a letter O.
  const struct {
    const char* text;
    std::optional<std::uint16_t> port;
  } cases[] = {{"1502", 1502},        {" 1502\t", 1502},     {"+1502", 1502},  {"1", 1},
               {"65535", 65535},      {"x1502", std::nullopt}, {"15O2", std::nullopt},
               {"1502x", std::nullopt}, {"99999", std::nullopt}, {"65536", std::nullopt},
               {"0", std::nullopt},   {"-1", std::nullopt},   {"", std::nullopt},
               {" ", std::nullopt},   {"1502.", std::nullopt}, {"1e3", std::nullopt},
               {"1 502", std::nullopt}, {"+-1", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ReadSettingsPort(c.text), c.port) << '"' << c.text << '"';
  // An absent key is the default port.
  EXPECT_EQ(ReadSettingsPort(FactorySettings({}).Value(kControllerTestTcpPortKey)), 502);
}

}  // namespace
}  // namespace qvr
