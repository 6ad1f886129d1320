#pragma once

// The page preview drawn into any QPainter: the widget, a test's QImage and the benchmark all
// paint through here.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

#include "display/preview_layout.h"

class QPainter;

namespace qvr {

inline QColor PreviewBackground() { return {255, 176, 0}; }  // amber, as the display lights
inline QColor PreviewBoxColour() { return Qt::white; }
inline QColor PreviewInk() { return Qt::black; }
inline QColor PreviewSelectionColour() { return {0, 0, 255}; }

// Panel size in screen pixels at the designer's scale.
inline constexpr double kPreviewWidthPixels = static_cast<double>(kPreviewWidthTwips) / kTwipsPerScreenPixel;
inline constexpr double kPreviewHeightPixels = static_cast<double>(kPreviewHeightTwips) / kTwipsPerScreenPixel;

// The panel, 5412 x 1440 twips, in screen pixels.
QSize PreviewPixelSize();

// A rectangle in twips as whole screen pixels, each edge rounded to the nearest pixel.
QRect TwipsToPixels(const TwipRect& r);

// One of the program's own pictures at its own size, black on white; null for an unknown id.
QImage BuiltInPictureImage(int id);

struct PreviewState {
  bool Boxes = true;  // false after "Remove All": only the empty panel
  bool Grid = false;
  int Selected = 0;   // object with a border, 0 none
};

class PreviewPainter {
 public:
  PreviewPainter();

  // The panel and objects 1..ObjectCount in drawing order, from the painter's origin at 15
  // twips to a pixel.
  void Paint(QPainter& painter, const DisplayPage& page, const PreviewState& state) const;

  // Image files are read again on the next paint (a redraw shows a changed file).
  void ForgetFiles() { files_.clear(); }

 private:
  void PaintObject(QPainter& painter, const DisplayObject& object) const;
  void PaintText(QPainter& painter, const ObjectBox& box) const;
  void PaintFrame(QPainter& painter, const ObjectBox& box) const;
  const QImage& BuiltIn(int id) const;
  const QImage& File(const std::string& path) const;

  struct TextFont {
    QFont Font;
    double Ascent = 0;
    double Height = 0;
    double Advance = 0;
  };
  const TextFont& FontFor(int text_height) const;

  std::array<TextFont, 3> fonts_;  // 8, 16, 32 display pixels
  mutable QHash<int, QImage> built_in_;
  mutable QHash<QString, QImage> files_;
};

}  // namespace qvr
