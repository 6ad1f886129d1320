/*
 * Paints a block's picture with QPainter: a rounded body in the given colour, rails out to both
 * edges and the name wrapped inside, with the painter's state put back afterwards.
 */
#include "blocks/block_widgets.h"

#include <QPainter>

namespace qvr {

void DrawBlockPicture(QPainter& painter, const QRect& rect, int icon, const QString& name,
                      const QColor& colour) {
  if (icon <= 0 || icon == 33) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The margin of 3 on each side is what gives the rails their length.
  const QRect body = rect.adjusted(3, 3, -3, -3);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(colour);
  painter.drawRoundedRect(body, 4, 4);
  // The ladder rails the block sits between.
  const int mid = body.center().y();
  painter.drawLine(rect.left(), mid, body.left(), mid);
  painter.drawLine(body.right(), mid, rect.right(), mid);
  QFont font = painter.font();
  font.setPointSizeF(6.5);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(body.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, name);
  painter.restore();
}

}  // namespace qvr
