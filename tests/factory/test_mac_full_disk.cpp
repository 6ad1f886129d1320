// The MAC list's files on a full disk, through the program's MAC window against the simulator:
// "Save File" and "Crea Report" that cannot write keep the old file whole, say why, and leave
// the list changed, so closing still asks.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "factory/mac_list.h"
#include "factory/mac_window.h"
#include "support/factory_on_simulator.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/modal_answers.h"

namespace qvr::test {
namespace {

// Far below what the list and the report take: their writes fail part way.
constexpr rlim_t kMacFullAfterBytes = 16;

TEST(MacListOnAFullDisk, SaveAndReportKeepTheOldFilesSayWhyAndTheListStaysChanged) {
  FactoryOnSimulator rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  const std::string list = rig.Path("macs.csv");
  const std::string report = rig.Path("report.txt");
  const std::string oldList = "1\t00-04-A3-00-00-01\tABC/09\tZuzod\r\n";
  const std::string oldReport = "an earlier report\r\n";
  std::ofstream(list, std::ios::binary) << oldList;
  std::ofstream(report, std::ios::binary) << oldReport;
  ConnectLink(rig.program->link());
  // The chip holds 0A-0B-1B-1C-2C-2D in input registers 14..16.
  rig.sim->SetInput(14, 0x0A0B);
  rig.sim->SetInput(15, 0x1B1C);
  rig.sim->SetInput(16, 0x2C2D);

  rig.program->frame().MenuItem("mnu_mac")->trigger();
  QPointer<frm_LettMAC> window = rig.program->frame().findChild<frm_LettMAC*>();
  ASSERT_TRUE(window);
  ModalAnswers answers;
  answers.filePath = QString::fromStdString(list);
  ButtonCaptioned(*window, "Load File")->click();
  ASSERT_EQ(window->List().Records().size(), 1u);
  ButtonCaptioned(*window, "Carica MAC da 25AA02E48")->click();
  ASSERT_EQ(window->List().Records().size(), 2u);
  EXPECT_EQ(answers.asked, std::vector<std::string>{"file dialog"});

  const std::string tooLarge = std::strerror(EFBIG);
  {
    // The list's name is known: "Save File" writes at once.
    answers.asked.clear();
    FileSizeLimit full(kMacFullAfterBytes);
    ASSERT_TRUE(full.IsSet());
    ButtonCaptioned(*window, "Save File")->click();
  }
  EXPECT_EQ(answers.asked, std::vector<std::string>{kMacSaveFailedText + list + ": " + tooLarge});
  EXPECT_EQ(ReadFileBytes(list), oldList);

  // The report replaces an earlier one; the disk is full once its name is chosen.
  answers.asked.clear();
  answers.filePath = QString::fromStdString(report);
  std::optional<FileSizeLimit> full;
  answers.afterFileDialog = [&full] { full.emplace(kMacFullAfterBytes); };
  window->opt_report(2)->setChecked(true);  // "Anno": both records are of year 09
  ButtonCaptioned(*window, "Crea Report")->click();
  ASSERT_TRUE(full && full->IsSet()) << "the report's file dialog did not come";
  full.reset();
  answers.afterFileDialog = nullptr;
  EXPECT_EQ(answers.asked,
            (std::vector<std::string>{"file dialog", kMacReportFailedText + report + ": " + tooLarge}));
  EXPECT_EQ(ReadFileBytes(report), oldReport);
  EXPECT_EQ(FileNames(rig.dir.path()), (std::vector<std::string>{"macs.csv", "report.txt"}))
      << "no temporary is left";

  // The failed save left the list changed: closing the window asks, and Cancel keeps it.
  answers.asked.clear();
  answers.byText[kMacCloseText] = QMessageBox::Cancel;
  QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  ASSERT_TRUE(sub);
  sub->close();
  EXPECT_EQ(answers.asked, std::vector<std::string>{kMacCloseText});
  ASSERT_TRUE(window && sub && window->isVisible());
  EXPECT_EQ(window->List().Records().size(), 2u);

  // With room again the same click saves both records, and the window closes without a question.
  answers.asked.clear();
  ButtonCaptioned(*window, "Save File")->click();
  EXPECT_EQ(ReadFileBytes(list), oldList + "2\t0A-0B-1B-1C-2C-2D\t/09\t\r\n");
  sub->close();
  EXPECT_TRUE(answers.asked.empty());
  EXPECT_TRUE(!window || !window->isVisible());
}

}  // namespace
}  // namespace qvr::test
