#pragma once

#include <optional>
#include <string>

#include "display/images.h"
#include "model/project.h"

class QImage;

namespace qvr {

// UiText of ">>" with no picture loaded in this opening of the dialog.
inline constexpr int kImageNothingLoaded = 337;

// What the image dialog holds between "Load from File" and ">>" in one opening: the picture
// converted at load time, so ">>" never converts an empty view.
class ImageImport {
 public:
  // Converts `picture`, read from `path`. An accepted one replaces the loaded picture and
  // returns nothing; a refused one returns the UiText of the message to show and leaves
  // nothing loaded, so that ">>" cannot store the earlier picture under the name meant for
  // this one.
  std::optional<int> Load(const std::string& path, const QImage& picture);

  // ">>" is offered only once a picture was loaded.
  bool CanStore() const { return loaded_; }

  // Stores the loaded picture into `project`'s images (see StoreImage); refused when nothing
  // was loaded.
  ImageStoreResult Store(ProjectTables& project, int selected, const std::string& name) const;

  const std::string& Path() const { return path_; }
  const DisplayBitmap& Bitmap() const { return bitmap_; }

 private:
  bool loaded_ = false;
  std::string path_;
  DisplayBitmap bitmap_;
};

}  // namespace qvr
