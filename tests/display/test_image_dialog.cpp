#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegion>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/shown_frame_fixture.h"
#include "app/startup.h"
#include "display/image_dialog.h"
#include "display/image_import.h"
#include "support/message_box_watch.h"
#include "support/recording_ui.h"
#include "support/ui_texts.h"

// The image dialog over the image list, and the Tools menu item that opens it.
namespace qvr::test {
namespace {

// Picture files written on demand, the picture's top-left pixel black.
struct PictureFiles {
  std::string Write(const char* name, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path, "BMP"));
    return path.toStdString();
  }
  // White, with black top-left and bottom-right corners.
  std::string WriteCorners(const char* name, int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(width - 1, height - 1, qRgb(0, 0, 0));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path, "BMP"));
    return path.toStdString();
  }
  std::string Garbage(const char* name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    return path.toStdString();
  }
  QTemporaryDir dir;
};

struct ImageDialogFixture : ::testing::Test {
  // A dialog opening now, with the file chooser answering `chosen`.
  std::unique_ptr<Input_Img> Open() {
    auto dialog = std::make_unique<Input_Img>(*project, test::UiTextsOf(LangEnglish), ui);
    dialog->SetFilePicker([this](QWidget*) { return chosen; });
    return dialog;
  }
  void AddEntries(int count) {
    for (int i = 0; i < count; ++i) {
      DisplayBitmap bitmap{1, 1, {0}};
      ASSERT_TRUE(StoreImage(*project, -1, "old" + std::to_string(i), "old" + std::to_string(i), bitmap).Ok());
    }
  }
  static std::vector<std::string> Listed(const Input_Img& dialog) {
    std::vector<std::string> names;
    for (int i = 0; i < dialog.ListaImg()->count(); ++i) names.push_back(dialog.ListaImg()->item(i)->text().toStdString());
    return names;
  }

  std::unique_ptr<ProjectTables> project = std::make_unique<ProjectTables>();
  RecordingUi ui;
  PictureFiles files;
  std::string chosen;
};

TEST_F(ImageDialogFixture, StoreIsOfferedOnlyAfterALoadInThisOpening) {
  AddEntries(2);
  auto dialog = Open();
  EXPECT_EQ(Listed(*dialog), (std::vector<std::string>{"old0", "old1"}));
  EXPECT_EQ(dialog->ListaImg()->currentRow(), 0);
  EXPECT_FALSE(dialog->cmd_Insert()->isEnabled());

  chosen = "";  // the user cancels the file choice
  dialog->cmd_Load_Click();
  EXPECT_FALSE(dialog->cmd_Insert()->isEnabled());

  chosen = files.Write("logo.bmp", 20, 10);
  dialog->cmd_Load_Click();
  EXPECT_TRUE(dialog->cmd_Insert()->isEnabled());
  EXPECT_EQ(dialog->txt_DimX()->text(), "20");
  EXPECT_EQ(dialog->txt_DimY()->text(), "10");
  ASSERT_FALSE(dialog->Picture2()->pixmap().isNull());
  EXPECT_EQ(dialog->Picture2()->pixmap().size(), QSize(20, 10));

  // The next opening starts with nothing loaded, whatever the last one loaded.
  dialog = Open();
  EXPECT_FALSE(dialog->cmd_Insert()->isEnabled());
  EXPECT_TRUE(dialog->Picture2()->pixmap().isNull());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ImageDialogFixture, StoringAppendsUnderTheNameOrReplacesTheSelectedEntrysOwnFile) {
  AddEntries(1);
  auto dialog = Open();
  chosen = files.Write("logo.bmp", 20, 10);
  dialog->cmd_Load_Click();
  // Editing the size boxes after the load changes nothing that is stored.
  dialog->txt_DimX()->setText("99");
  dialog->txt_NomeImg()->setEditText("Logo");
  dialog->cmd_Insert_Click();

  ASSERT_EQ(project->ImageCount, 2);
  const ImageRecord& logo = project->Images[1];
  EXPECT_EQ(logo.Name, "Logo");
  EXPECT_EQ(logo.Path, chosen);
  EXPECT_EQ(logo.Width, 20);
  EXPECT_EQ(logo.Height, 10);
  ASSERT_EQ(logo.ByteCount, 40);  // 2 bands x 20 columns
  EXPECT_EQ(logo.Data[0], 0x01);
  EXPECT_EQ(logo.Data[1], 0x00);
  EXPECT_EQ(Listed(*dialog), (std::vector<std::string>{"old0", "Logo"}));
  EXPECT_EQ(dialog->txt_NomeImg()->count(), 0);  // the name field never collects entries

  // The new entry selected and its own file loaded again: replaced in place, name kept.
  chosen = files.Write("logo.bmp", 8, 8);
  dialog->ListaImg()->setCurrentRow(1);
  dialog->cmd_Load_Click();
  dialog->txt_NomeImg()->setEditText("Ignored");
  dialog->cmd_Insert_Click();
  ASSERT_EQ(project->ImageCount, 2);
  EXPECT_EQ(project->Images[1].Name, "Logo");
  EXPECT_EQ(project->Images[1].ByteCount, 8);
  EXPECT_EQ(Listed(*dialog), (std::vector<std::string>{"old0", "Logo"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ImageDialogFixture, RefusalsGiveTheirMessageAndLeaveTheList) {
  struct Refusal {
    const char* name;
    int entriesBefore;
    bool loadFirst;  // a good picture loaded before the refused step
    std::string file;
    bool refusedAtLoad;
    const char* message;
  };
  const std::vector<Refusal> cases = {
      {"wider than a byte", 1, false, files.Write("wide.bmp", 256, 8), true,
       "The picture is wider or taller than 255 pixels."},
      {"more bytes than the record", 1, false, files.Write("big.bmp", 133, 32), true,
       "The picture takes more than 529 bytes."},
      {"not a picture", 1, false, files.Garbage("broken.bmp"), true, "The picture file cannot be read."},
      {"refused after a good load", 1, true, files.Write("big2.bmp", 200, 40), true,
       "The picture takes more than 529 bytes."},
      {"a tenth image", 9, false, files.Write("tenth.bmp", 8, 8), false,
       "The image list is full: it holds nine images."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    project = std::make_unique<ProjectTables>();
    ui.messages.clear();
    AddEntries(c.entriesBefore);
    const ProjectTables before = *project;
    auto dialog = Open();
    if (c.loadFirst) {
      chosen = files.Write("good.bmp", 8, 8);
      dialog->cmd_Load_Click();
    }
    chosen = c.file;
    dialog->cmd_Load_Click();
    // A refused picture leaves nothing loaded, not even what was loaded before it.
    EXPECT_EQ(dialog->cmd_Insert()->isEnabled(), !c.refusedAtLoad);
    if (!c.refusedAtLoad) dialog->cmd_Insert_Click();

    EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
    EXPECT_EQ(project->ImageCount, before.ImageCount);
    for (int i = 0; i < kImageSlots; ++i) {
      EXPECT_EQ(project->Images[i].Path, before.Images[i].Path) << i;
      EXPECT_EQ(project->Images[i].ByteCount, before.Images[i].ByteCount) << i;
    }
    EXPECT_EQ(dialog->ListaImg()->count(), c.entriesBefore);
  }
}

TEST_F(ImageDialogFixture, OkAndAnnullaCloseAndKeepWhatWasStored) {
  for (const int index : {1, 0}) {
    SCOPED_TRACE(index);
    auto dialog = Open();
    dialog->show();
    // Another file each time: the first entry, selected at opening, would be replaced.
    chosen = files.Write(index == 1 ? "mark1.bmp" : "mark0.bmp", 4, 4);
    dialog->cmd_Load_Click();
    const int count = project->ImageCount;
    dialog->cmd_Insert_Click();
    dialog->cmd_ok(index)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(project->ImageCount, count + 1);
  }
}

TEST(ImageImport, StoreBeforeAnyLoadIsRefused) {
  auto project = std::make_unique<ProjectTables>();
  const ImageImport import;
  EXPECT_FALSE(import.CanStore());
  const ImageStoreResult stored = import.Store(*project, -1, "empty");
  EXPECT_EQ(stored.Error, kImageNothingLoaded);
  EXPECT_EQ(project->ImageCount, 0);
}

// The Tools menu item, through the program's own wiring.
struct ImagesMenuFixture : ShownProgramFixture {};

TEST_F(ImagesMenuFixture, ToolsImagesOpensTheDialogInsideTheFrame) {
  QAction* item = program->frame().MenuItem("mnu_images");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Images");
  EXPECT_TRUE(program->frame().MenuItem("mnu_tools")->menu()->actions().contains(item));

  EXPECT_EQ(program->imageDialog(), nullptr);
  item->trigger();
  Input_Img* dialog = program->imageDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(dialog->parentWidget()), nullptr);

  // Chosen again while open: the same window comes to the front.
  item->trigger();
  EXPECT_EQ(program->imageDialog(), dialog);

  // Closed, it opens afresh next time.
  dialog->cmd_ok(0)->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(program->imageDialog(), nullptr);
  item->trigger();
  ASSERT_NE(program->imageDialog(), nullptr);
  EXPECT_TRUE(program->imageDialog()->isVisible());
}

// Through Tools > Images: a picture loaded, then one too big for an image, refused with its
// message. ">>" then stores nothing, neither under the name typed for the refused picture nor
// the picture loaded before it; the view no longer shows that one.
TEST_F(ImagesMenuFixture, AfterARefusedPictureNothingIsStored) {
  PictureFiles files;
  MessageBoxWatch boxes{QMessageBox::Ok, QMessageBox::Cancel};
  program->frame().MenuItem("mnu_images")->trigger();
  Input_Img* dialog = program->imageDialog();
  ASSERT_NE(dialog, nullptr);
  std::string chosen;
  dialog->SetFilePicker([&chosen](QWidget*) { return chosen; });

  struct Refused {
    const char* name;
    std::string file;
    const char* message;
  };
  const Refused cases[] = {
      {"wider than a byte", files.Write("wide.bmp", 256, 8), "The picture is wider or taller than 255 pixels."},
      {"more bytes than the record", files.Write("big.bmp", 133, 32), "The picture takes more than 529 bytes."},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    chosen = files.Write("logo.bmp", 20, 10);
    dialog->cmd_Load()->click();
    ASSERT_TRUE(dialog->cmd_Insert()->isEnabled());
    const int count = state->Project.ImageCount;

    chosen = c.file;
    dialog->cmd_Load()->click();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{c.message}));
    dialog->txt_NomeImg()->setEditText("Big");
    dialog->cmd_Insert()->click();
    EXPECT_EQ(state->Project.ImageCount, count);
    EXPECT_EQ(dialog->ListaImg()->count(), count);
    EXPECT_TRUE(dialog->Picture2()->pixmap().isNull());

    // A good picture loaded again is stored as ever.
    chosen = files.Write("logo.bmp", 20, 10);
    dialog->cmd_Load()->click();
    dialog->txt_NomeImg()->setEditText("Logo");
    dialog->ListaImg()->setCurrentRow(-1);
    dialog->cmd_Insert()->click();
    ASSERT_EQ(state->Project.ImageCount, count + 1);
    EXPECT_EQ(state->Project.Images[static_cast<std::size_t>(count)].Name, "Logo");
    EXPECT_EQ(state->Project.Images[static_cast<std::size_t>(count)].ByteCount, 40);
    EXPECT_EQ(boxes.Texts().size(), 1u);
  }
}

// The view shows a loaded picture whole, up to the widest and the tallest an image holds: its
// bottom-right corner is drawn on the screen, inside the program's window.
TEST_F(ImagesMenuFixture, TheViewShowsTheWholePicture) {
  PictureFiles files;
  program->frame().MenuItem("mnu_images")->trigger();
  Input_Img* dialog = program->imageDialog();
  ASSERT_NE(dialog, nullptr);
  std::string chosen;
  dialog->SetFilePicker([&chosen](QWidget*) { return chosen; });
  const QSize sizes[] = {{200, 8}, {255, 16}, {132, 32}, {16, 255}, {8, 8}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    chosen = files.WriteCorners("picture.bmp", size.width(), size.height());
    dialog->cmd_Load_Click();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog->txt_DimX()->text(), QString::number(size.width()));
    const QLabel* view = dialog->Picture2();
    ASSERT_EQ(view->pixmap().size(), size);
    const QRect picture(view->contentsRect().topLeft(), size);
    EXPECT_TRUE(QRegion(picture).subtracted(view->visibleRegion()).isEmpty());
    QWidget& window = program->frame();
    const QImage shown = window.grab().toImage();
    for (const QPoint corner : {picture.topLeft(), picture.bottomRight()}) {
      const QPoint at = view->mapTo(&window, corner);
      ASSERT_TRUE(shown.rect().contains(at));
      EXPECT_EQ(shown.pixel(at), qRgb(0, 0, 0)) << at.x() << ", " << at.y();
    }
  }
}

}  // namespace
}  // namespace qvr::test
