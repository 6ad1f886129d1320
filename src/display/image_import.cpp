/*
 * Keeps the last accepted picture, already converted, together with its path, so that a later
 * store needs neither the file nor the QImage.
 */
#include "display/image_import.h"

#include <QImage>

namespace qvr {

std::optional<int> ImageImport::Load(const std::string& path, const QImage& picture) {
  BitmapConversion conversion = ConvertPicture(picture);
  if (!conversion.Ok()) {
    *this = ImageImport{};
    return conversion.Error;
  }
  loaded_ = true;
  path_ = path;
  bitmap_ = std::move(conversion.Bitmap);
  return std::nullopt;
}

ImageStoreResult ImageImport::Store(ProjectTables& project, int selected, const std::string& name) const {
  if (!loaded_) {
    ImageStoreResult refused;
    refused.Error = kImageNothingLoaded;
    return refused;
  }
  // The path goes along because StoreImage compares it to choose between replacing and appending.
  return StoreImage(project, selected, name, path_, bitmap_);
}

}  // namespace qvr
