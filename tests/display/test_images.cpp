/*
 * The tests turn small drawn pictures into the display's byte layout and check the result byte by
 * byte, then store ready-made bitmaps in the project's image table and check which entry changed.
 * Conversion and storage are exercised apart: the storage tests build their bitmaps directly, so a
 * conversion error cannot disturb them. Expected values come from the layout rule that pixel (x,
 * y) sits in byte (y / 8) * width + x, at bit y % 8. Both halves also check refusals, which must
 * return an error code and leave no partial result behind.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/images.h"

// Conversion of pictures to the display's one-bit layout (bands of 8 rows, one byte per column,
// bit 0 the band's top row, 1 = exactly black) and the image list that the image dialog fills.
namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<std::pair<int, int>>;

// QImage's constructor leaves the pixels uninitialised, so the fill is what makes the background
// defined. White converts to 0 bits, which lets a test count only the pixels it sets afterwards.
QImage WhitePicture(int width, int height, QImage::Format format = QImage::Format_RGB32) {
  QImage picture(width, height, format);
  picture.fill(Qt::white);
  return picture;
}

// Coordinates are (column, row) and must lie inside the picture: QImage::setPixel only warns about
// a position outside it and changes nothing, so a mistyped case would show up as a missing bit.
QImage Picture(int width, int height, const Pixels& black) {
  QImage picture = WhitePicture(width, height);
  for (const auto& [x, y] : black) picture.setPixel(x, y, qRgb(0, 0, 0));
  return picture;
}

// The index must be below size, as the subscript is unchecked. For a picture it is band * width +
// column.
Bytes ZerosWith(std::size_t size, std::size_t index, std::uint8_t value) {
  Bytes bytes(size, 0);
  bytes[index] = value;
  return bytes;
}

struct ConversionCase {
  const char* name;
  QImage picture;
  int width;
  int height;
  Bytes expected;
};

// Two bands are needed as soon as the height passes 8. The 4 x 12 case gives 4 * 2 = 8 bytes, and
// rows 8..11 become bits 0..3 of byte 4, hence 0x0F. In the 10 x 10 case, pixel (9, 9) lands in
// byte 1 * 10 + 9 = 19 at bit 9 % 8 = 1, hence 0x02.
TEST(ConvertPicture, GivesTheDisplayLayoutOfThePicturesOwnPixelSize) {
  const std::vector<ConversionCase> cases = {
      {"8 x 8 diagonal: one bit per column, rising", Picture(8, 8, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}), 8, 8,
       {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
      {"4 x 12 column 0 black: second band holds rows 8..11 only",
       Picture(4, 12, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {0, 10}, {0, 11}}), 4, 12,
       {0xFF, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00}},
      {"10 x 10 black at (0, 0)", Picture(10, 10, {{0, 0}}), 10, 10, ZerosWith(20, 0, 0x01)},
      {"10 x 10 black at (6, 7): last row of the first band", Picture(10, 10, {{6, 7}}), 10, 10, ZerosWith(20, 6, 0x80)},
      {"10 x 10 black at (3, 8): byte 10 + 3", Picture(10, 10, {{3, 8}}), 10, 10, ZerosWith(20, 13, 0x01)},
      {"10 x 10 black at (9, 9): last byte, bit 1", Picture(10, 10, {{9, 9}}), 10, 10, ZerosWith(20, 19, 0x02)},
      {"3 x 1 middle pixel black", Picture(3, 1, {{1, 0}}), 3, 1, {0x00, 0x01, 0x00}},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BitmapConversion result = ConvertPicture(c.picture);
    // An assertion rather than an expectation, because the bitmap fields mean something only after
    // a successful conversion. Error is optional, so the message needs a fallback value.
    ASSERT_TRUE(result.Ok()) << result.Error.value_or(0);
    EXPECT_EQ(result.Bitmap.Width, c.width);
    EXPECT_EQ(result.Bitmap.Height, c.height);
    EXPECT_EQ(result.Bitmap.Bytes, c.expected);
  }
}

// Each picture is 2 x 1 and only its left pixel takes the tested colour. The right one stays
// white, so the second byte must be 0 and the first is 0x01 or 0x00. Alpha counts as well as
// colour: black that is not fully opaque stays unlit.
TEST(ConvertPicture, ALitPixelIsOnlyOpaqueExactBlack) {
  struct Case {
    const char* name;
    QImage::Format format;
    QRgb colour;
    std::uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"black", QImage::Format_RGB32, qRgb(0, 0, 0), 0x01},
      {"dark grey", QImage::Format_RGB32, qRgb(1, 1, 1), 0x00},
      {"near black in one channel", QImage::Format_RGB32, qRgb(0, 0, 1), 0x00},
      {"pure red", QImage::Format_RGB32, qRgb(255, 0, 0), 0x00},
      {"opaque black, premultiplied", QImage::Format_ARGB32_Premultiplied, qRgba(0, 0, 0, 255), 0x01},
      {"transparent black shows the background", QImage::Format_ARGB32, qRgba(0, 0, 0, 0), 0x00},
      {"half transparent black", QImage::Format_ARGB32, qRgba(0, 0, 0, 128), 0x00},
      {"black in a 16-bit picture", QImage::Format_RGB16, qRgb(0, 0, 0), 0x01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture = WhitePicture(2, 1, c.format);
    picture.setPixel(0, 0, c.colour);
    const BitmapConversion result = ConvertPicture(picture);
    ASSERT_TRUE(result.Ok()) << result.Error.value_or(0);
    EXPECT_EQ(result.Bitmap.Bytes, (Bytes{c.expected, 0x00}));
  }
}

// In this format a pixel value is an index into the colour table, so fill(0) paints white and
// setPixel(8, 1, 1) paints black. Column 8 is the first pixel of the source row's second packed
// byte; row 1 makes it bit 1 of result byte 8, hence 0x02.
TEST(ConvertPicture, AOneBitPictureConvertsByItsColours) {
  QImage picture(9, 2, QImage::Format_Mono);
  picture.setColor(0, qRgb(255, 255, 255));
  picture.setColor(1, qRgb(0, 0, 0));
  picture.fill(0);
  picture.setPixel(8, 1, 1);
  const BitmapConversion result = ConvertPicture(picture);
  ASSERT_TRUE(result.Ok()) << result.Error.value_or(0);
  EXPECT_EQ(result.Bitmap.Bytes, ZerosWith(9, 8, 0x02));
}

// 132 columns times 32 / 8 = 4 bands gives 528 bytes, and with 8 black rows in each band every
// byte is 0xFF.
TEST(ConvertPicture, AFullScreenTakes528Bytes) {
  QImage picture = WhitePicture(132, 32);
  picture.fill(Qt::black);
  const BitmapConversion result = ConvertPicture(picture);
  ASSERT_TRUE(result.Ok()) << result.Error.value_or(0);
  EXPECT_EQ(result.Bitmap.Width, 132);
  EXPECT_EQ(result.Bitmap.Height, 32);
  EXPECT_EQ(result.Bitmap.Bytes, Bytes(528, 0xFF));
}

// A picture larger than the screen is kept whole as long as the record holds it: 255 pixels a
// side and 529 bytes.
TEST(ConvertPicture, LargerThanTheScreenButInsideTheRecord) {
  struct Case {
    int width;
    int height;
    std::size_t bytes;  // width x bands
  };
  // 23 x 184 needs 23 bands and so meets the limit of 529 bytes exactly. 1 x 255 needs 32 bands,
  // the last of which holds only the 7 rows 248..254.
  for (const Case& c : {Case{200, 8, 200}, Case{20, 40, 100}, Case{255, 16, 510}, Case{23, 184, 529}, Case{1, 255, 32}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // Black only at the bottom right: the last byte's bit of the last row of its band.
    const BitmapConversion result = ConvertPicture(Picture(c.width, c.height, {{c.width - 1, c.height - 1}}));
    ASSERT_TRUE(result.Ok()) << result.Error.value_or(0);
    EXPECT_EQ(result.Bitmap.Width, c.width);
    EXPECT_EQ(result.Bitmap.Height, c.height);
    // The lit row's bit is its distance from the top of its band: for height 255 the last row is
    // 254, and 254 % 8 = 6 gives 0x40.
    EXPECT_EQ(result.Bitmap.Bytes, ZerosWith(c.bytes, c.bytes - 1, static_cast<std::uint8_t>(1u << ((c.height - 1) % 8))));
  }
}

// 256 x 1 would need only 256 bytes, so it is the side limit that refuses it. 300 x 300 breaks
// both limits and must report the side limit, which fixes the precedence of the two errors. A null
// QImage has its own error code.
TEST(ConvertPicture, RefusesWhatTheRecordCannotHold) {
  const std::vector<std::pair<QImage, int>> cases = {
      {WhitePicture(256, 1), kImageTooLarge},
      {WhitePicture(1, 256), kImageTooLarge},
      {WhitePicture(300, 300), kImageTooLarge},
      {WhitePicture(133, 32), kImageTooManyBytes},  // 133 x 4 = 532
      {WhitePicture(67, 64), kImageTooManyBytes},   // 67 x 8 = 536
      {WhitePicture(132, 33), kImageTooManyBytes},  // 132 x 5 = 660
      {QImage(), kImageUnreadable},
  };
  for (const auto& [picture, message] : cases) {
    SCOPED_TRACE(std::to_string(picture.width()) + " x " + std::to_string(picture.height()));
    const BitmapConversion result = ConvertPicture(picture);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Error, message);
    // A refused picture must hand back no bytes, not a truncated bitmap.
    EXPECT_TRUE(result.Bitmap.Bytes.empty());
  }
}

TEST(ConvertPictureFile, ReadsABitmapFileAndRefusesAnUnreadableOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString bmp = dir.filePath("diagonal.bmp");
  ASSERT_TRUE(Picture(3, 9, {{0, 0}, {1, 1}, {2, 8}}).save(bmp, "BMP"));
  const BitmapConversion read = ConvertPictureFile(bmp.toStdString());
  ASSERT_TRUE(read.Ok()) << read.Error.value_or(0);
  EXPECT_EQ(read.Bitmap.Width, 3);
  EXPECT_EQ(read.Bitmap.Height, 9);
  // Height 9 opens a second band, so pixel (2, 8) falls in byte 3 + 2 = 5 at bit 0.
  EXPECT_EQ(read.Bitmap.Bytes, (Bytes{0x01, 0x02, 0x00, 0x00, 0x00, 0x01}));

  const QString garbage = dir.filePath("garbage.bmp");
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The text begins with BM, the signature of a bitmap file, so the signature alone must not be
  // enough for acceptance.
  file.write("BM not really a bitmap");
  // Closing flushes the buffered text to disk before the converter opens the same path.
  file.close();
  // A damaged file and a missing one must give the same error code.
  for (const QString& path : {garbage, dir.filePath("missing.bmp")}) {
    SCOPED_TRACE(path.toStdString());
    const BitmapConversion result = ConvertPictureFile(path.toStdString());
    EXPECT_EQ(result.Error, kImageUnreadable);
  }
}

// A table with `count` entries named "img<i>" from "/pics/<i>.bmp", each byte equal to its
// entry number. On the heap: the project's tables are large.
std::unique_ptr<ProjectTables> TableOf(int count) {
  // The count must not exceed the number of image slots, since the loop indexes the array
  // directly.
  auto tables = std::make_unique<ProjectTables>();
  ProjectTables& project = *tables;
  for (int i = 0; i < count; ++i) {
    ImageRecord& entry = project.Images[static_cast<std::size_t>(i)];
    entry.Name = "img" + std::to_string(i);
    entry.Path = "/pics/" + std::to_string(i) + ".bmp";
    entry.Width = 8;
    entry.Height = 8;
    // Entry i is filled with 0xA0 + i, so entry 2 holds 0xA2 throughout. The fill covers the whole
    // array, not just the 8 bytes counted below, so that a test can tell leftover bytes from newly
    // written ones.
    entry.Data.fill(static_cast<std::uint8_t>(0xA0 + i));
    entry.ByteCount = 8;
    // A different address per entry makes an unwanted change to this field visible.
    entry.DeviceAddress = static_cast<std::int16_t>(5000 + i);
  }
  project.ImageCount = static_cast<std::uint8_t>(count);
  return tables;
}

// Rounds the height up to whole bands: 4 x 12 gives 4 * ((12 + 7) / 8) = 8 bytes. No size limit is
// applied, so a test can also build a bitmap that the record cannot hold.
DisplayBitmap Bitmap(std::uint8_t width, std::uint8_t height, std::uint8_t fill) {
  return {width, height, Bytes(static_cast<std::size_t>(width * ((height + 7) / 8)), fill)};
}

// Replacement happens only when the selected entry is in use and its own path equals the given
// one. A match with some other entry does not count: with entry 1 selected, the path of entry 2 is
// appended as a duplicate. On replacement the typed name is ignored and the old one kept.
TEST(StoreImage, AppendsOrReplacesByTheSelectedEntrysPath) {
  struct Case {
    const char* name;
    int selected;
    std::string path;
    int index;  // entry written
    int count;  // entries afterwards
    std::string storedName;
  };
  const std::vector<Case> cases = {
      {"entry 2 selected, its own file again: replaced, keeps its name", 2, "/pics/2.bmp", 2, 3, "img2"},
      {"entry 1 selected, another entry's file: appended", 1, "/pics/2.bmp", 3, 4, "typed"},
      {"nothing selected, an entry's own file: appended", -1, "/pics/0.bmp", 3, 4, "typed"},
      {"entry 0 selected, a new file: appended", 0, "/pics/new.bmp", 3, 4, "typed"},
      {"path compared case-sensitively", 2, "/pics/2.BMP", 3, 4, "typed"},
      {"selection past the entries in use: appended", 5, "/pics/2.bmp", 3, 4, "typed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables = TableOf(3);
    ProjectTables& project = *tables;
    // A full copy taken before the call, needed for the comparison of the untouched entries below.
    const auto before = project.Images;
    const ImageStoreResult result = StoreImage(project, c.selected, "typed", c.path, Bitmap(4, 12, 0x5A));
    ASSERT_TRUE(result.Ok()) << result.Error.value_or(0);
    EXPECT_EQ(result.Index, c.index);
    EXPECT_EQ(project.ImageCount, c.count);
    const ImageRecord& entry = project.Images[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(entry.Name, c.storedName);
    EXPECT_EQ(entry.Path, c.path);
    EXPECT_EQ(entry.Width, 4);
    EXPECT_EQ(entry.Height, 12);
    EXPECT_EQ(entry.ByteCount, 8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(entry.Data[static_cast<std::size_t>(k)], 0x5A) << "byte " << k;
    // The compiler alone writes device addresses.
    EXPECT_EQ(entry.DeviceAddress, before[static_cast<std::size_t>(c.index)].DeviceAddress);
    // Runs over all the slots, including those not in use, to catch a write outside the chosen
    // entry.
    for (int i = 0; i < kImageSlots; ++i) {
      if (i == c.index) continue;
      EXPECT_EQ(project.Images[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]) << "entry " << i;
    }
  }
}

// A 2 x 8 bitmap has 2 bytes, so only Data[0] and Data[1] change. Index 2 and the last index, 528,
// still show entry 0's fill of 0xA0. Readers must therefore go by ByteCount and not by the array's
// contents.
TEST(StoreImage, AReplacedEntryKeepsTheBytesPastItsNewCount) {
  const auto tables = TableOf(1);
  ProjectTables& project = *tables;
  ASSERT_TRUE(StoreImage(project, 0, "", "/pics/0.bmp", Bitmap(2, 8, 0x11)).Ok());
  const ImageRecord& entry = project.Images[0];
  EXPECT_EQ(entry.ByteCount, 2);
  EXPECT_EQ(entry.Data[1], 0x11);
  EXPECT_EQ(entry.Data[2], 0xA0);
  EXPECT_EQ(entry.Data[528], 0xA0);
}

// Nine entries fill the list. None of the three selections owns the new path, so each call would
// have to append and is refused. Replacing entry 8 through its own path needs no free slot and
// still works.
TEST(StoreImage, ATenthImageIsRefusedAndTheListStaysAsItWas) {
  const auto tables = TableOf(9);
  ProjectTables& project = *tables;
  const auto images = project.Images;
  for (int selected : {-1, 0, 8}) {
    SCOPED_TRACE(selected);
    const ImageStoreResult result = StoreImage(project, selected, "tenth", "/pics/tenth.bmp", Bitmap(8, 8, 0xFF));
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Error, kImageTableFull);
    EXPECT_EQ(project.ImageCount, 9);
    EXPECT_EQ(project.Images, images);
  }
  // A full list still takes a new version of one of its own files.
  const ImageStoreResult replaced = StoreImage(project, 8, "", "/pics/8.bmp", Bitmap(8, 8, 0xFF));
  ASSERT_TRUE(replaced.Ok()) << replaced.Error.value_or(0);
  EXPECT_EQ(replaced.Index, 8);
  EXPECT_EQ(project.ImageCount, 9);
}

// Storing checks the byte count itself and does not rely on the conversion having done so: 133 * 4
// = 532 is over 529. A bitmap wider than the 132-column screen is accepted, because 200 * 1 bytes
// fit.
TEST(StoreImage, RefusesOnlyABitmapTheRecordCannotHold) {
  const auto tables = TableOf(2);
  ProjectTables& project = *tables;
  const auto images = project.Images;
  EXPECT_EQ(StoreImage(project, -1, "big", "/pics/b.bmp", Bitmap(133, 32, 0)).Error, kImageTooManyBytes);
  EXPECT_EQ(project.ImageCount, 2);
  EXPECT_EQ(project.Images, images);

  const ImageStoreResult wide = StoreImage(project, -1, "wide", "/pics/w.bmp", Bitmap(200, 8, 0x81));
  ASSERT_TRUE(wide.Ok()) << wide.Error.value_or(0);
  const ImageRecord& entry = project.Images[static_cast<std::size_t>(wide.Index)];
  EXPECT_EQ(entry.Width, 200);
  EXPECT_EQ(entry.Height, 8);
  EXPECT_EQ(entry.ByteCount, 200);
  EXPECT_EQ(entry.Data[199], 0x81);
}

// Slots past ImageCount must not appear, not even as empty names, and an appended image comes
// last.
TEST(ImageNames, ListsTheEntriesInUseInTableOrder) {
  EXPECT_TRUE(ImageNames(*TableOf(0)).empty());
  const auto tables = TableOf(2);
  ProjectTables& project = *tables;
  ASSERT_TRUE(StoreImage(project, -1, "logo", "/pics/logo.bmp", Bitmap(8, 8, 0)).Ok());
  EXPECT_EQ(ImageNames(project), (std::vector<std::string>{"img0", "img1", "logo"}));
}

}  // namespace
}  // namespace qvr::test
