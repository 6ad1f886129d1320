#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>

class QPainter;

// Drawing helpers shared by the block dialog, the Program view and the printout.
namespace qvr {

// Window geometry is given in twips; the screen has 15 twips to a pixel.
inline constexpr int kTwipsPerPixel = 15;
constexpr int TwipsToPixels(int twips) { return (twips + 7) / kTwipsPerPixel; }
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

inline QColor RgbColour(std::uint32_t rgb) {
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The picture of a block (60 x 50 pixels at the view's scale): its family colour and name.
// Pictures 0 and 33 do not exist and draw nothing.
void DrawBlockPicture(QPainter& painter, const QRect& rect, int icon, const QString& name,
                      const QColor& colour);

}  // namespace qvr
