#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <optional>

#include "project/print_qt.h"
#include "support/print_dialog_watch.h"

namespace qvr {
namespace {

// Text of a PDF page by page (pdftotext ends every page with a form feed), or nothing when
// pdftotext failed.
std::optional<QStringList> PdfPages(const QString& pdf) {
  QProcess p;
  p.start(QStandardPaths::findExecutable("pdftotext"), {"-layout", pdf, "-"});
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    return std::nullopt;
  }
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split('\f');
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

struct PrintPdf : ::testing::Test {
  void SetUp() override {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_TRUE(dir.isValid());
    state = std::make_unique<AppState>();
    DeviceType& type = state->Device.DeviceTypes[0];
    type.Name = "ZLV9000";
    type.RegisterCount = 8;
    type.ParamRegStart = 6;
    state->Texts.FbNames[11] = "Goto";
    state->Texts.ValueFormatNames[1] = "Int";
    RegisterRecord& speed = state->Device.Registers[2];
    speed = {.Name = "%R2", .Label = "Speed", .Class = RegUser, .Format = 1};
    RegisterRecord& gain = state->Device.Registers[7];
    gain = {.Name = "%R7", .Label = "Gain", .Class = RegParameter, .Format = 1};
  }

  // `count` Goto rungs labelled L1, L2, ... with the comment "step n" and one argument.
  void Program(int count) {
    ProgramSlot& main = state->Project.Programs[0];
    main.RungCount = static_cast<std::int16_t>(count);
    for (int r = 1; r <= count; ++r) {
      Rung& rung = main.Rungs[static_cast<std::size_t>(r)];
      rung.Funzione = 3;
      rung.TipoFunz = 130;
      rung.Label = "L" + std::to_string(r);
      rung.Description = "step " + std::to_string(r);
      ProgramViewRow& row = main.Rows[static_cast<std::size_t>(r)];
      row.CaptionVisible[0] = true;
      row.ArgCaptions[0] = "Label";
      row.ArgValues[0] = "L1";
    }
  }

  QString Pdf() const { return dir.filePath("project.pdf"); }

  QTemporaryDir dir;
  std::unique_ptr<AppState> state;
};

TEST_F(PrintPdf, ASmallProgramFillsOnePage) {
  Program(3);
  ASSERT_TRUE(PrintProjectToPdf(*state, Pdf(), "Plant/Line1"));
  const auto pages = PdfPages(Pdf());
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 1);
  const QString& page = pages->front();
  for (const char* text : {"DevZR", "Page 1", "Plant/Line1", "Controller: ZLV9000", "MAIN program", "1[L1",
                           "] step 1", "3[L3", "Goto", "Registers", "Register", "Type", "%R2", "Speed",
                           "%R7(*)", "Gain", "Int"}) {
    EXPECT_TRUE(page.contains(text)) << text;
  }
  // The header line: the family name at the left, the page number further right.
  const QString header = page.split('\n').front();
  EXPECT_LT(header.indexOf("DevZR"), header.indexOf("Page 1"));
}

// Eighteen rungs of six 8 pt lines and the register table make 114 lines, about one and a
// half A4 pages: two pages for any line height from about 130 to 250 twips.
TEST_F(PrintPdf, ALongerProgramTakesTwoPagesWithAHeaderEach) {
  Program(18);
  ASSERT_TRUE(PrintProjectToPdf(*state, Pdf(), "Plant"));
  const auto pages = PdfPages(Pdf());
  ASSERT_TRUE(pages);
  ASSERT_EQ(pages->size(), 2);
  for (int p = 0; p < 2; ++p) {
    const QString header = (*pages)[p].split('\n').front();
    EXPECT_TRUE(header.contains("DevZR")) << header.toStdString();
    EXPECT_TRUE(header.contains(QString("Page %1").arg(p + 1))) << header.toStdString();
  }
  EXPECT_TRUE((*pages)[0].contains("Plant"));
  EXPECT_FALSE((*pages)[1].contains("Controller: "));
  EXPECT_TRUE((*pages)[1].contains("18[L18"));
  EXPECT_TRUE((*pages)[1].contains("Registers"));
}

// Cancel in the printer dialog prints nothing and says nothing.
TEST_F(PrintPdf, CancelInThePrinterDialog) {
  Program(1);
  test::PrintDialogCanceller printDialog;
  EXPECT_FALSE(PrintProject(*state, nullptr, "Plant"));
  EXPECT_TRUE(printDialog.Seen());
  EXPECT_EQ(state->Project.Programs[0].Rungs[1].Label, "L1");
}

}  // namespace
}  // namespace qvr
