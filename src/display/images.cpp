/*
 * Converts pictures to the display's one-bit layout and keeps them in the project's fixed-size
 * image table. ConvertPicture and StoreImage share one size check, so both apply the same limits.
 * StoreImage finishes its checks before its first write to the table.
 */
#include "display/images.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstddef>

namespace qvr {

namespace {

bool IsBlack(QRgb pixel) {
  // A transparent pixel shows the background, whatever colour it stores.
  return qAlpha(pixel) == 255 && qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
}

// Why the image record cannot hold a bitmap of this size, or nothing.
std::optional<int> SizeFault(long long width, long long height) {
  if (width > kMaxImageSide || height > kMaxImageSide) return kImageTooLarge;
  // Each started group of 8 rows costs one byte per column. With 529 bytes, 100 x 40 needs 100 * 5
  // = 500 and fits; 100 x 41 needs 100 * 6 = 600 and is refused.
  if (width * ((height + 7) / 8) > kImageDataBytes) return kImageTooManyBytes;
  return std::nullopt;
}

}  // namespace

BitmapConversion ConvertPicture(const QImage& picture) {
  BitmapConversion result;
  if (picture.isNull()) {
    result.Error = kImageUnreadable;
    return result;
  }
  if (const std::optional<int> fault = SizeFault(picture.width(), picture.height())) {
    result.Error = fault;
    return result;
  }

  // One fixed format: pixel() of a premultiplied or indexed image would need care per format.
  const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
  const int width = argb.width();
  const int height = argb.height();
  DisplayBitmap& bitmap = result.Bitmap;
  // SizeFault has already limited both sides to 255, so the casts to a byte lose nothing.
  bitmap.Width = static_cast<std::uint8_t>(width);
  bitmap.Height = static_cast<std::uint8_t>(height);
  const int bands = (height + 7) / 8;
  bitmap.Bytes.assign(static_cast<std::size_t>(bands * width), 0);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    // Bytes run left to right within a band of 8 rows, the top row in the lowest bit. For width
    // 20, pixel (3, 10) lies in band 1: byte 20 + 3 = 23, bit 1 << 2 = 4.
    const std::size_t band = static_cast<std::size_t>(y / 8) * static_cast<std::size_t>(width);
    const auto bit = static_cast<std::uint8_t>(1u << (y % 8));
    for (int x = 0; x < width; ++x) {
      if (IsBlack(row[x])) bitmap.Bytes[band + static_cast<std::size_t>(x)] |= bit;
    }
  }
  return result;
}

BitmapConversion ConvertPictureFile(const std::string& path) {
  return ConvertPicture(QImage(QString::fromStdString(path)));
}

ImageStoreResult StoreImage(ProjectTables& project, int selected, const std::string& name,
                            const std::string& path, const DisplayBitmap& bitmap) {
  ImageStoreResult result;
  const int count = std::min<int>(project.ImageCount, kImageSlots);
  // Selection alone doesn't replace: a selected entry with another path stays as it is and the
  // bitmap is appended.
  const bool replace = selected >= 0 && selected < count &&
                       project.Images[static_cast<std::size_t>(selected)].Path == path;
  // A full table still accepts a replacement, since that needs no new slot.
  if (!replace && count >= kImageSlots) {
    result.Error = kImageTableFull;
    return result;
  }
  std::optional<int> fault = SizeFault(bitmap.Width, bitmap.Height);
  // The copy below writes Bytes.size() bytes into the record's fixed array, so the length is
  // checked as well as the sides.
  if (!fault && bitmap.Bytes.size() > static_cast<std::size_t>(kImageDataBytes)) fault = kImageTooManyBytes;
  if (fault) {
    result.Error = fault;
    return result;
  }

  // Entries are contiguous from 0, so the old count is the first free index.
  result.Index = replace ? selected : count;
  ImageRecord& entry = project.Images[static_cast<std::size_t>(result.Index)];
  if (!replace) {
    project.ImageCount = static_cast<std::uint8_t>(count + 1);
    entry.Name = name;
  }
  entry.Path = path;
  entry.Width = bitmap.Width;
  entry.Height = bitmap.Height;
  // Bytes past the new count keep an earlier conversion's: only ByteCount of them are read.
  std::copy(bitmap.Bytes.begin(), bitmap.Bytes.end(), entry.Data.begin());
  entry.ByteCount = static_cast<std::int16_t>(bitmap.Bytes.size());
  return result;
}

std::vector<std::string> ImageNames(const ProjectTables& project) {
  std::vector<std::string> names;
  const int count = std::min<int>(project.ImageCount, kImageSlots);
  for (int i = 0; i < count; ++i) names.push_back(project.Images[static_cast<std::size_t>(i)].Name);
  return names;
}

}  // namespace qvr
