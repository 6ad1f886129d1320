#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/display.h"
#include "model/project.h"

class QImage;

namespace qvr {

// A picture converted to the display's one-bit layout (see ImageRecord::Data).
struct DisplayBitmap {
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
  std::vector<std::uint8_t> Bytes;  // Width x ceil(Height / 8)
};

// A conversion either gives a bitmap or says why the picture was refused.
struct BitmapConversion {
  DisplayBitmap Bitmap;
  std::optional<int> Error;  // the UiText of why, none on success
  bool Ok() const { return !Error; }
};

// The widest and tallest picture an image record holds: width and height are bytes.
inline constexpr int kMaxImageSide = 255;

// UiTexts of a refused picture or store, which the image dialog shows: a file no picture could
// be read from, a side past 255 pixels, more bytes than a record holds, a full list.
inline constexpr int kImageUnreadable = 333;
inline constexpr int kImageTooLarge = 334;
inline constexpr int kImageTooManyBytes = 335;
inline constexpr int kImageTableFull = 336;

// Width and height are the picture's own pixel size; a pixel is lit only when it is opaque
// and exactly black. Refused are only pictures the image record cannot hold: a side past 255
// pixels or more than 529 bytes. One larger than the screen is kept whole.
BitmapConversion ConvertPicture(const QImage& picture);

// Loads the file with the platform's picture loader, then converts it.
BitmapConversion ConvertPictureFile(const std::string& path);

// Where a store put the bitmap, or why it did not.
struct ImageStoreResult {
  int Index = -1;
  std::optional<int> Error;  // the UiText of why, none on success
  bool Ok() const { return !Error; }
};

// The image dialog's ">>": the entry `selected` (-1 for none) is replaced when its path is
// `path`, keeping its name; otherwise the bitmap is appended under `name`. A refused store
// leaves the table unchanged.
ImageStoreResult StoreImage(ProjectTables& project, int selected, const std::string& name,
                            const std::string& path, const DisplayBitmap& bitmap);

// The names of the entries in use, in table order: the dialog's list.
std::vector<std::string> ImageNames(const ProjectTables& project);

}  // namespace qvr
