// Export and the EEPROM upload to a file on a full disk, through the program's menus: the old
// file keeps its bytes, the log says the failure once, and a box gives the reason.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/factory_on_simulator.h"
#include "support/factory_program.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/modal_answers.h"
#include "support/return_rung.h"
#include "transfer/eeprom_dialog.h"

namespace qvr::test {
namespace {

// Room for the first bytes of the new file only.
constexpr rlim_t kTransferFullAfterBytes = 16;

// The log's lines from the last one that is `first`.
std::vector<std::string> LogFromLast(Application& program, const std::string& first) {
  const std::vector<std::string> lines = LogLines(program);
  const auto start = std::find(lines.rbegin(), lines.rend(), first);
  if (start == lines.rend()) return {};
  return {start.base() - 1, lines.end()};
}

TEST(ExportOnAFullDisk, KeepsTheOldFileAndGivesTheReason) {
  FactoryProgram factory;
  OneReturnRung(factory.state.Project.Programs[0]);
  QTemporaryDir dir;
  const std::string path = dir.filePath("plant.dzr").toStdString();
  const std::string old = "an earlier export";
  std::ofstream(path, std::ios::binary) << old;

  ModalAnswers answers;
  answers.filePath = QString::fromStdString(path);
  std::optional<FileSizeLimit> full;
  answers.afterFileDialog = [&full] { full.emplace(kTransferFullAfterBytes); };
  factory.MenuItem("mnu_Export")->trigger();
  ASSERT_TRUE(full && full->IsSet()) << "the export's file dialog did not come";
  full.reset();
  answers.afterFileDialog = nullptr;

  EXPECT_EQ(answers.asked,
            (std::vector<std::string>{"file dialog", "Cannot write " + path + ": " + std::strerror(EFBIG)}));
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"plant.dzr"}) << "no temporary is left";
  EXPECT_EQ(LogLines(*factory.program).back(), "Export Failed");

  // With room again the file is replaced whole: the 256-byte header and device addresses
  // 0x0200..0xFFFF, one zero byte past the last zero region.
  answers.asked.clear();
  factory.MenuItem("mnu_Export")->trigger();
  EXPECT_EQ(answers.asked, std::vector<std::string>{"file dialog"});
  const std::string bytes = ReadFileBytes(path);
  EXPECT_EQ(bytes.size(), 65281u);
  EXPECT_EQ(bytes.substr(0, 8), "DEVZR18l");
  EXPECT_EQ(LogLines(*factory.program).back(), "Export Successful");
}

TEST(EepromUploadOnAFullDisk, SaysSuccessOnlyOnceTheFileIsWritten) {
  FactoryOnSimulator rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  ConnectLink(rig.program->link());
  std::vector<std::uint8_t> device(64);
  for (std::size_t a = 0; a < device.size(); ++a) device[a] = static_cast<std::uint8_t>(3 * a + 1);
  rig.sim->WriteMemory(0, device);
  const std::string path = rig.Path("memory.hex");
  const std::string old = " 9\r\n";
  std::ofstream(path, std::ios::binary) << old;

  rig.program->frame().MenuItem("mnu_eeprom")->trigger();
  frm_eeprom* dialog = rig.program->eepromDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->Text1()->setText("0");
  dialog->Text2()->setText("63");  // blocks 0 and 1
  ModalAnswers answers;
  answers.filePath = QString::fromStdString(path);
  std::optional<FileSizeLimit> full;
  answers.afterFileDialog = [&full] { full.emplace(kTransferFullAfterBytes); };
  const long before = rig.sim->RequestCount();
  ButtonCaptioned(*dialog, "Leggi EEprom")->click();
  ASSERT_TRUE(full && full->IsSet()) << "the upload's file dialog did not come";
  full.reset();
  answers.afterFileDialog = nullptr;

  EXPECT_EQ(rig.sim->RequestCount() - before, 2);
  EXPECT_EQ(LogFromLast(*rig.program, "Uploading ..."),
            (std::vector<std::string>{"Uploading ...", "Upload Failed"}));
  EXPECT_EQ(answers.asked,
            (std::vector<std::string>{"file dialog", "Cannot write " + path + ": " + std::strerror(EFBIG)}));
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(FileNames(rig.dir.path()), std::vector<std::string>{"memory.hex"}) << "no temporary is left";

  // With room again: the list of the 64 bytes, each " <decimal>" CR LF, and then the success.
  answers.asked.clear();
  ButtonCaptioned(*dialog, "Leggi EEprom")->click();
  EXPECT_EQ(answers.asked, std::vector<std::string>{"file dialog"});
  std::string list;
  for (std::uint8_t b : device) list += " " + std::to_string(b) + "\r\n";
  EXPECT_EQ(ReadFileBytes(path), list);
  EXPECT_EQ(LogFromLast(*rig.program, "Uploading ..."),
            (std::vector<std::string>{"Uploading ...", "Upload Successful"}));
}

}  // namespace
}  // namespace qvr::test
