/*
 * Turns a display page into pixels on a QPainter. Paint fills the panel, then draws the objects,
 * the grid and the selection border, so later layers cover earlier ones. LayoutObject decides each
 * object's box and kind of content in twips, and TwipsToPixels brings that box to whole screen
 * pixels. Fonts are measured once in the constructor, while built-in pictures and picture files
 * are loaded on first use and kept in mutable caches that the const paint methods fill.
 */
#include "display/preview_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace qvr {
namespace {

constexpr double kPixelsPerTwip = 1.0 / kTwipsPerScreenPixel;

}  // namespace

// Left and right edges are rounded separately and the width is their difference, so boxes that
// share an edge in twips share it in pixels. At 15 twips to a pixel, X 20 and Width 20 give edges
// 1 and 3, so a width of 2, where rounding the width alone would give 1.
QRect TwipsToPixels(const TwipRect& r) {
  const auto pixel = [](double twips) { return static_cast<int>(std::lround(twips * kPixelsPerTwip)); };
  const int left = pixel(r.X);
  const int top = pixel(r.Y);
  return {left, top, pixel(r.X + r.Width) - left, pixel(r.Y + r.Height) - top};
}

QSize PreviewPixelSize() { return TwipsToPixels({0, 0, kPreviewWidthTwips, kPreviewHeightTwips}).size(); }

QImage BuiltInPictureImage(int id) {
  const MonoBitmap bitmap = BuiltInPicture(id);
  if (bitmap.Width == 0) return {};
  QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height; ++y) {
    // Format_RGB32 holds one 32-bit value per pixel, which is what lets a scan line be written as
    // an array of QRgb.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < bitmap.Width; ++x) line[x] = bitmap.At(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  }
  return image;
}

PreviewPainter::PreviewPainter() {
  const std::array<int, 3> heights{8, 16, 32};
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    TextFont& f = fonts_[i];
    f.Font = QFont("Monospace");
    f.Font.setStyleHint(QFont::TypeWriter);
    f.Font.setFixedPitch(true);
    // setPixelSize takes whole pixels, so this size is only near the target; PaintText scales the
    // glyphs to the exact cell.
    f.Font.setPixelSize(heights[i] * kTwipsPerDotY / kTwipsPerScreenPixel);
    const QFontMetricsF metrics(f.Font);
    // Capitals stand from the top of the cell; descenders take the rest, as on the controller.
    f.Ascent = metrics.capHeight();
    f.Height = metrics.capHeight() + metrics.descent();
    f.Advance = metrics.horizontalAdvance(QLatin1Char('M'));
  }
}

// Any height other than 8 or 16 gets the 32-dot font.
const PreviewPainter::TextFont& PreviewPainter::FontFor(int text_height) const {
  return fonts_[text_height == 8 ? 0 : text_height == 16 ? 1 : 2];
}

const QImage& PreviewPainter::BuiltIn(int id) const {
  auto it = built_in_.find(id);
  if (it == built_in_.end()) it = built_in_.insert(id, BuiltInPictureImage(id));
  return *it;
}

// A file that fails to load is cached as a null image too, so it is not tried again until
// ForgetFiles. The reference points into the hash and should be used before the next insertion.
const QImage& PreviewPainter::File(const std::string& path) const {
  const QString name = QString::fromStdString(path);
  auto it = files_.find(name);
  if (it == files_.end()) it = files_.insert(name, name.isEmpty() ? QImage() : QImage(name));
  return *it;
}

void PreviewPainter::Paint(QPainter& painter, const DisplayPage& page, const PreviewState& state) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.fillRect(TwipsToPixels({0, 0, kPreviewWidthTwips, kPreviewHeightTwips}), PreviewBackground());
  if (state.Boxes) {
    // Objects are numbered from 1, and the count is capped so that a page claiming more than the
    // maximum is not read past it.
    const int count = std::min<int>(page.ObjectCount, kMaxDisplayObjects);
    for (int n = 1; n <= count; ++n) PaintObject(painter, page.Objects[static_cast<std::size_t>(n)]);
  }
  if (state.Grid) {
    // A pen of width 0 is cosmetic: it stays one pixel wide whatever the painter's scale.
    painter.setPen(QPen(PreviewInk(), 0));
    for (const int x : GridColumns()) {
      const double px = x * kTwipsPerDotX * kPixelsPerTwip;
      painter.drawLine(QPointF(px, 0), QPointF(px, kPreviewHeightPixels));
    }
    for (const int y : GridRows()) {
      const double py = y * kTwipsPerDotY * kPixelsPerTwip;
      painter.drawLine(QPointF(0, py), QPointF(kPreviewWidthPixels, py));
    }
  }
  if (state.Boxes && state.Selected >= 1 && state.Selected <= std::min<int>(page.ObjectCount, kMaxDisplayObjects)) {
    const QRect r = TwipsToPixels(LayoutObject(page.Objects[static_cast<std::size_t>(state.Selected)]).Box);
    painter.setPen(QPen(PreviewSelectionColour(), 0));
    painter.setBrush(Qt::NoBrush);
    // drawRect's right and bottom lines fall one pixel past the rectangle. For a box on pixels 5
    // to 14 the lines land on 4 and 15, so the border surrounds the object without covering it.
    painter.drawRect(r.adjusted(-1, -1, 0, 0));
  }
  painter.restore();
}

void PreviewPainter::PaintObject(QPainter& painter, const DisplayObject& object) const {
  const ObjectBox box = LayoutObject(object);
  const QRect area = TwipsToPixels(box.Box);
  if (area.isEmpty()) return;
  switch (box.Content) {
    case PreviewContent::Text:
    case PreviewContent::VerticalText:
      painter.fillRect(area, PreviewBoxColour());
      PaintText(painter, box);
      break;
    case PreviewContent::ImageFile: {
      const QImage& image = File(object.Texts[0]);
      if (image.isNull()) {
        PaintFrame(painter, box);
      } else {
        painter.drawImage(area, image);
      }
      break;
    }
    case PreviewContent::BuiltIn: painter.drawImage(area, BuiltIn(box.BuiltInId)); break;
    case PreviewContent::RectangleFrame:
      painter.fillRect(area, PreviewBoxColour());
      for (const TwipRect& band : RectangleBands(object)) {
        // Bands are relative to the box, and the corner is added before rounding so that they meet
        // the box's own pixel edges.
        painter.fillRect(TwipsToPixels({box.Box.X + band.X, box.Box.Y + band.Y, band.Width, band.Height}),
                         PreviewInk());
      }
      break;
    case PreviewContent::None: break;
  }
}

void PreviewPainter::PaintText(QPainter& painter, const ObjectBox& box) const {
  if (box.Text.empty()) return;
  const TextFont& font = FontFor(box.TextHeight);
  const double cell_width = box.CellWidth * kTwipsPerDotX * kPixelsPerTwip;
  const double cell_height = box.TextHeight * kTwipsPerDotY * kPixelsPerTwip;
  const QRect area = TwipsToPixels(box.Box);
  // The glyphs start one display row below the box's top, at the object's own row.
  const double top = area.top() + kTwipsPerDotY * kPixelsPerTwip;
  const QString text = QString::fromStdString(box.Text);
  painter.save();
  painter.setClipRect(area);
  painter.setFont(font.Font);
  painter.setPen(PreviewInk());
  const double sx = cell_width / font.Advance;
  const double sy = cell_height / font.Height;
  if (box.Content == PreviewContent::Text) {
    painter.translate(area.left(), top);
    // Translating before scaling keeps the offset in screen pixels; the other order would stretch
    // the position as well.
    painter.scale(sx, sy);
    painter.drawText(QPointF(0, font.Ascent), text);
  } else {
    const double step = kVerticalTextStepTwips * kPixelsPerTwip;
    for (qsizetype i = 0; i < text.size(); ++i) {
      // Each character gets its own saved state, otherwise the translations and scales would add
      // up down the column.
      painter.save();
      painter.translate(area.left(), top + static_cast<double>(i) * step);
      painter.scale(sx, sy);
      painter.drawText(QPointF(0, font.Ascent), QString(text[i]));
      painter.restore();
    }
  }
  painter.restore();
}

// A picture file that cannot be read: an empty box with a frame, so the object stays visible.
void PreviewPainter::PaintFrame(QPainter& painter, const ObjectBox& box) const {
  const QRect area = TwipsToPixels(box.Box);
  painter.fillRect(area, PreviewBoxColour());
  painter.setPen(QPen(PreviewInk(), 0));
  painter.setBrush(Qt::NoBrush);
  // One pixel less each way keeps the right and bottom lines inside the area.
  painter.drawRect(area.adjusted(0, 0, -1, -1));
}

}  // namespace qvr
