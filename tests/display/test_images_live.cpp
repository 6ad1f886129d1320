#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "display/designer_logic.h"
#include "display/images.h"
#include "display/pages.h"
#include "support/live_fixture.h"
#include "transfer/download.h"

// Two pictures converted and stored as the image dialog does, compiled into the top of the
// program area, downloaded to the device simulator and read back by the verify.
namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class ImagesLive : public ConnectedSimulatorLive {
 protected:
  ImagesLive() : ConnectedSimulatorLive(1) {}
};

QImage WhitePicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::white);
  return picture;
}

TEST_P(ImagesLive, BitmapsReachTheTopOfTheProgramAreaAndVerify) {
  DeviceType& device = state.Device.DeviceTypes[kRowUsb32];
  device.HasDisplay = true;
  ASSERT_EQ(device.ProgramMaxSize, 5634);
  ASSERT_EQ(device.ProgramBase, 512);

  // One rung that writes a register to a slave: a program to carry the bitmaps.
  ProgramSlot& main = state.Project.Programs[0];
  main.RungCount = 1;
  Rung& write = main.Rungs[1];
  write.Funzione = ClassWriteSingle;
  write.Params[0] = {5, 0, 0, 0};
  write.Params[1] = {0x20, 0x01, 0, 0};
  write.Valid = true;

  // 8 x 8 diagonal: 8 bytes. 10 x 10 black at (3, 8) and (0, 0): 20 bytes.
  QImage diagonal = WhitePicture(8, 8);
  for (int i = 0; i < 8; ++i) diagonal.setPixel(i, i, qRgb(0, 0, 0));
  QImage corner = WhitePicture(10, 10);
  corner.setPixel(0, 0, qRgb(0, 0, 0));
  corner.setPixel(3, 8, qRgb(0, 0, 0));
  const BitmapConversion first = ConvertPicture(diagonal);
  const BitmapConversion second = ConvertPicture(corner);
  ASSERT_TRUE(first.Ok() && second.Ok());
  ASSERT_TRUE(StoreImage(state.Project, -1, "diagonal", "/pics/diagonal.bmp", first.Bitmap).Ok());
  ASSERT_TRUE(StoreImage(state.Project, 0, "corner", "/pics/corner.bmp", second.Bitmap).Ok());
  ASSERT_EQ(state.Project.ImageCount, 2);

  DownloadChoices choices;
  choices.variables = false;
  choices.verify = true;
  DownloadHooks hooks;
  hooks.framePauseSeconds = 0.01;
  hooks.runDelaySeconds = 0.1;
  ASSERT_EQ(RunDownloadSequence(*link, state, choices, hooks), DownloadStep::Done) << ::testing::PrintToString(ui.log);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Verified ! -> OK"), 1);

  // The first bitmap highest: 5634 - 8 and 5634 - 8 - 20, at program base 512 in the device.
  EXPECT_EQ(state.Project.Images[0].DeviceAddress, 5626);
  EXPECT_EQ(state.Project.Images[1].DeviceAddress, 5606);
  EXPECT_EQ(sim->ReadMemory(6138, 8), (Bytes{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}));
  Bytes cornerBytes(20, 0);
  cornerBytes[0] = 0x01;
  cornerBytes[13] = 0x01;
  EXPECT_EQ(sim->ReadMemory(6118, 20), cornerBytes);
  // Nothing between the program's data and the lower bitmap.
  EXPECT_EQ(sim->ReadMemory(6118 - 16, 16), Bytes(16, 0));
}

// The whole road of a designed display: two pages of a label, a number, a picture, a bar and an
// imported bitmap, the designer closed, then a download with verify. The device holds each page
// program where the slot table says and the bitmap where its record says.
TEST_P(ImagesLive, DesignedPagesAndBitmapReachTheDevice) {
  DeviceType& device = state.Device.DeviceTypes[kRowUsb32];
  device.HasDisplay = true;
  ProjectTables& project = state.Project;
  ProgramSlot& main = project.Programs[0];
  main.RungCount = 1;
  Rung& write = main.Rungs[1];
  write.Funzione = ClassWriteSingle;
  write.Params[0] = {5, 0, 0, 0};
  write.Params[1] = {0x20, 0x01, 0, 0};
  write.Valid = true;

  project.DisplayPageCount = 0;
  DesignerSelection selection;
  ASSERT_TRUE(AddPage(project, selection));
  DisplayObject label = NewObject(ObjectButton::Label);
  label.Texts[0] = "Temp";
  ASSERT_TRUE(AppendObject(project, selection, label));
  DisplayObject number = NewObject(ObjectButton::Number);
  number.X = 40;
  number.Register = 300;
  ASSERT_TRUE(AppendObject(project, selection, number));
  ASSERT_TRUE(AddPage(project, selection));
  DisplayObject picture = NewObject(ObjectButton::Picture);
  picture.Register = 26;
  ASSERT_TRUE(AppendObject(project, selection, picture));
  DisplayObject bar = NewObject(ObjectButton::ProgressBar);
  bar.Max = 100;
  ASSERT_TRUE(AppendObject(project, selection, bar));

  QImage diagonal = WhitePicture(8, 8);
  for (int i = 0; i < 8; ++i) diagonal.setPixel(i, i, qRgb(0, 0, 0));
  const BitmapConversion converted = ConvertPicture(diagonal);
  ASSERT_TRUE(converted.Ok());
  ASSERT_TRUE(StoreImage(project, -1, "diagonal", "/pics/diagonal.bmp", converted.Bitmap).Ok());
  ASSERT_TRUE(AppendObject(project, selection, NewObject(ObjectButton::Image)));

  state.Editor.ProjectModified = false;
  CloseDesigner(project, state.Editor.ProjectModified);
  EXPECT_TRUE(state.Editor.ProjectModified);
  ASSERT_EQ(project.Programs[1].RungCount, 3);  // two objects and the return
  ASSERT_EQ(project.Programs[2].RungCount, 4);

  DownloadChoices choices;
  choices.variables = false;
  choices.verify = true;
  DownloadHooks hooks;
  hooks.framePauseSeconds = 0.01;
  hooks.runDelaySeconds = 0.1;
  ASSERT_EQ(RunDownloadSequence(*link, state, choices, hooks), DownloadStep::Done) << ::testing::PrintToString(ui.log);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Verified ! -> OK"), 1);

  // Program base 512. Records of 10 bytes from offset 4: record 1 the main rung, records 2..4
  // page 1 (label, number, return), records 5..8 page 2. A class-3 record holds its running
  // block number in byte 1 and its data offset from byte 3, low byte first.
  const Bytes records = sim->ReadMemory(512 + 4, 80);
  const auto dataOf = [&records](int record, int block) {
    const std::size_t r = static_cast<std::size_t>(record - 1) * 10;
    EXPECT_EQ(records[r], 0x03) << record;
    EXPECT_EQ(records[r + 1], block) << record;
    return records[r + 3] | (records[r + 4] << 8);
  };
  // The label's text from operand P8, data byte 10.
  const int labelAt = dataOf(2, 1);
  EXPECT_EQ(labelAt, 4 + 8 * 10);  // data right after the eight records
  const Bytes labelData = sim->ReadMemory(512 + labelAt, 15);
  EXPECT_EQ(Bytes(labelData.begin() + 10, labelData.end()), (Bytes{'T', 'e', 'm', 'p', 0}));
  // Page 2's picture after page 1's blocks of 34 + 34 + 2 bytes; register 26 at P16, data
  // byte 18.
  const int pictureAt = dataOf(5, 4);
  EXPECT_EQ(pictureAt, labelAt + 70);
  const Bytes pictureData = sim->ReadMemory(512 + pictureAt, 20);
  EXPECT_EQ(pictureData[18], 26);
  EXPECT_EQ(pictureData[19], 0);
  // The bitmap at the top of the 5634-byte area.
  EXPECT_EQ(project.Images[0].DeviceAddress, 5626);
  EXPECT_EQ(sim->ReadMemory(6138, 8), (Bytes{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}));
}

INSTANTIATE_TEST_SUITE_P(Links, ImagesLive, ::testing::Values(Over::Tcp, Over::Rtu), OverName);

}  // namespace
}  // namespace qvr::test
