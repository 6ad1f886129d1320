/*
 * Drives the export from the application's menu and checks the save dialog behind it. The fixture
 * fills a state for the chosen edition, builds the application on that state and shows its frame.
 * The menu case replaces the file question with a function, so no dialog opens, and then reads the
 * written file. The dialog case opens the real dialog and inspects it from a timer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/application.h"
#include "app/principale.h"
#include "app/startup.h"
#include "blocks/catalogue.h"
#include "transfer/export_dialog.h"
#include "support/return_rung.h"

// The "Export" menu item of the factory edition, its save dialog answered by the test.
namespace qvr {
namespace {

struct ExportMenu : ::testing::Test {
  void Start(bool factory) {
    // Without this, closing the frame of one case could quit the application that later cases
    // still use.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    BuildSwitches switches;
    switches.EditionFactory = factory;
    state = std::make_unique<AppState>();
    SetStartValues(*state, switches);
    program = std::make_unique<Application>(*state, Application::SettingsFolder{});
    program->frame().show();
  }

  // Declared before the application built on it, so it is destroyed after it.
  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
};

TEST_F(ExportMenu, TheFactoryEditionExportsThroughTheMenu) {
  Start(true);
  QAction* item = program->frame().MenuItem("mnu_Export");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Export");
  EXPECT_TRUE(item->isVisible());

  // The export stops without a file when the program is empty.
  test::OneReturnRung(state->Project.Programs[0]);

  QTemporaryDir dir;
  const QString path = dir.filePath("plant.dzr");
  int asked = 0;
  program->SetExportFileChooser([&] {
    ++asked;
    return path.toStdString();
  });
  item->trigger();
  EXPECT_EQ(asked, 1);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // 256 header bytes, 65024 for addresses 0x0200..0xFFFF and one extra zero byte.
  EXPECT_EQ(bytes.size(), 65281);
  EXPECT_EQ(bytes.left(8), QByteArray("DEVZR18l"));
  EXPECT_EQ(bytes.at(256), 1);  // one instruction record
}

TEST_F(ExportMenu, OtherEditionsDoNotShowIt) {
  Start(false);
  // The item exists in other editions too; it is only hidden.
  QAction* item = program->frame().MenuItem("mnu_Export");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isVisible());
}

struct DialogCase {
  bool brandB;
  const char* suffix;
  QStringList filters;
};

// The save dialog as the user meets it; cancelled, it gives no name.
TEST(ExportDialog, OffersTheEditionsExtensionAndAsksBeforeReplacing) {
  for (const DialogCase& c : {DialogCase{false, "dzr", {"(*.dzr)", "(*.*)"}},
                              DialogCase{true, "dkq", {"(*.dkq)", "(*.*)"}}}) {
    BuildSwitches switches;
    switches.EditionBrandB = c.brandB;
    bool seen = false;
    // The question below blocks in the dialog's own event loop, so the check is queued first and
    // runs inside that loop. It must end with reject(), or the call would not return.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(dialog->defaultSuffix(), c.suffix);
      EXPECT_EQ(dialog->nameFilters(), c.filters);
      EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
      dialog->reject();
    });
    EXPECT_EQ(AskExportFileName(nullptr, switches), "");
    // An assertion in the timer function leaves only that function; this flag shows that the
    // dialog was really found.
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace qvr
