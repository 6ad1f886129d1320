// "Test Random" of the program's Modbus terminal (Tools > Modbus) against the device simulator
// over TCP, on a disk that takes no more of the event log (a file-size limit): the lost line is
// said in the Log window, in the user's language, whole in the narrow window, and the cycle goes
// on to its next write to the device.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "app/principale.h"
#include "app/startup.h"
#include "link/link_connection.h"
#include "link/terminal_window.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/log_rows.h"
#include "support/simulator.h"
#include "support/when_ready.h"

namespace qvr {
namespace {

class TestRandomOnAFullDisk : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(TestRandomOnAFullDisk, TheLogSaysTheLostLineAndTheCycleGoesOn) {
  const bool italian = GetParam() == LangItalian;
  QGuiApplication::setQuitOnLastWindowClosed(false);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path folder = dir.path().toStdString();
  // The start-up type: the connect asks no type question.
  auto sim = test::Simulator::StartTcp({"--type", "8C00"});
  ASSERT_NE(sim, nullptr);

  AppState state;
  SetStartValues(state, BuildSwitches{});
  Application program(state, [folder](Ui&, AppDataFolderProblem&) { return folder; });
  program.frame().show();
  program.link().SetTcpPreSendDelay({});
  SetLanguage(state, program.frame(), GetParam());
  sim->PointAt(state.Link.Connection);
  program.frame().Toolbar1_ButtonClick("connect");
  ASSERT_TRUE(state.Link.Connection.Connected);

  program.frame().MenuItem("mnu_dialoga")->trigger();
  auto* terminal = program.frame().findChild<frm_dialoga*>();
  ASSERT_NE(terminal, nullptr);
  Log* log = program.frame().LogForm();
  const int before = log->LineCount();
  const long requests = sim->RequestCount();

  // Once the simulator has the bit, Stop: the cycle still logs its line, its pauses are cut
  // short, and it still clears the bit.
  std::uint16_t written = 0;
  test::WhenReady when(5);
  when([&] { return sim->RequestCount() > requests; },
       [&] {
         written = sim->Holding(26);
         terminal->CmdStop()->click();
       });
  {
    test::FileSizeLimit full(8);  // room for a part of a line only
    ASSERT_TRUE(full.IsSet());
    terminal->Command3()->click();
  }
  when.Clear();

  const QStringList rows = test::LogRows(*log).mid(before);
  const std::string all = rows.join("\n").toStdString();
  ASSERT_GE(rows.size(), 2) << all;
  EXPECT_TRUE(rows[0].startsWith("-- ")) << all;
  int taken = 0;
  const QString said = test::WrappedEntry(rows, 1, &taken);
  EXPECT_EQ(1 + taken, rows.size()) << all;
  // A path may be broken inside a word: compared without the blanks the rows add.
  const std::string file = (folder / "log_eventi.csv").string();
  const QString expected = QString::fromStdString(
      (italian ? "Test Random: evento non registrato in " : "Test Random: event not logged in ") + file +
      ": " + std::strerror(EFBIG));
  EXPECT_EQ(QString(said).remove(' '), QString(expected).remove(' ')) << all;
  EXPECT_TRUE(
      said.startsWith(italian ? "Test Random: evento non registrato in" : "Test Random: event not logged in"))
      << all;
  EXPECT_EQ(test::RowsWiderThanTheList(*log), QStringList{}) << all;

  // The bit was written and cleared: node 128, register 26.
  EXPECT_TRUE(written != 0 && (written & (written - 1)) == 0 && written <= 128) << written;
  EXPECT_EQ(sim->RequestCount(), requests + 2);
  EXPECT_EQ(sim->LastRequest(), (std::vector<std::uint8_t>{128, 6, 0, 26, 0, 0}));
  EXPECT_EQ(sim->Holding(26), 0);
  // Nothing of the line is left in the file for the next one to run on from.
  EXPECT_EQ(test::ReadFileBytes(folder / "log_eventi.csv"), "");
  EXPECT_FALSE(terminal->Running());

  state.StopFlag = true;
  program.frame().Toolbar1_ButtonClick("disconnect");
}

INSTANTIATE_TEST_SUITE_P(, TestRandomOnAFullDisk, ::testing::Values(LangEnglish, LangItalian),
                         [](const auto& p) {
                           return std::string(p.param == LangItalian ? "italian" : "english");
                         });

}  // namespace
}  // namespace qvr
