/*
 * Draws the TAB-parted rows of a view as aligned columns: the style paints the item without its
 * text, then each field is drawn in a cell of its own. Painting and size hints both take the
 * column positions from ColumnStarts, which measures all rows together and keeps the result until
 * the model signals a change or the font differs.
 */
#include "util/tab_columns_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace qvr {
namespace {

// Pixels between two columns; the last column has none after it.
constexpr int kColumnGap = 16;

// Empty parts are dropped, so an empty field cannot hold its column: "a", two TABs and "b" are two
// fields.
QStringList Fields(const QString& text) { return text.split(QLatin1Char('\t'), Qt::SkipEmptyParts); }

// The same inset Qt's common style leaves beside an item's text.
int TextMargin(const QStyleOptionViewItem& option) {
  const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

}  // namespace

TabColumnsDelegate::TabColumnsDelegate(QAbstractItemView& view) : QStyledItemDelegate(&view) {
  // The model is taken once, here: the view must already have it, and one set later would not be
  // watched.
  QAbstractItemModel* model = view.model();
  const auto changed = [this] { measured_ = false; };
  connect(model, &QAbstractItemModel::dataChanged, this, changed);
  connect(model, &QAbstractItemModel::rowsInserted, this, changed);
  connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
  connect(model, &QAbstractItemModel::modelReset, this, changed);
  connect(model, &QAbstractItemModel::layoutChanged, this, changed);
}

// A row with fewer fields than others fills the last columns: its value stays under the values.
const std::vector<int>& TabColumnsDelegate::ColumnStarts(const QModelIndex& index,
                                                         const QStyleOptionViewItem& option) const {
  // A font change comes with no model signal, so the font is compared as well; otherwise the
  // widths of the old font would stay.
  if (measured_ && measuredFont_ == option.font) return starts_;
  const QAbstractItemModel* model = index.model();
  std::vector<QStringList> rows;
  std::size_t columns = 0;
  for (int row = 0; row < model->rowCount(index.parent()); ++row) {
    rows.push_back(Fields(model->index(row, index.column(), index.parent()).data().toString()));
    columns = std::max(columns, static_cast<std::size_t>(rows.back().size()));
  }
  std::vector<int> widths(columns, 0);
  for (const QStringList& fields : rows) {
    // With three columns, a row of two fields starts at column 1 and leaves column 0 empty.
    const std::size_t first = columns - static_cast<std::size_t>(fields.size());
    for (qsizetype k = 0; k < fields.size(); ++k) {
      int& width = widths[first + static_cast<std::size_t>(k)];
      width = std::max(width, option.fontMetrics.horizontalAdvance(fields[k]));
    }
  }
  starts_.assign(1, 0);
  // Widths 30 and 50 give starts 0, 46 and 96. Without rows only the 0 remains, so the last entry
  // can be read in either case.
  for (std::size_t k = 0; k < columns; ++k) starts_.push_back(starts_.back() + widths[k] + (k + 1 < columns ? kColumnGap : 0));
  measured_ = true;
  measuredFont_ = option.font;
  return starts_;
}

void TabColumnsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QStringList fields = Fields(opt.text);
  // With the text gone the style still draws background, selection and focus, but not the raw row
  // beneath the columns.
  opt.text.clear();
  const QWidget* widget = opt.widget;
  const QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  // Measured with `opt`, not `option`: initStyleOption may have put the item's own font in it.
  const std::vector<int>& starts = ColumnStarts(index, opt);
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                          : QPalette::Inactive;
  const QPalette::ColorRole role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
  painter->save();
  painter->setFont(opt.font);
  painter->setPen(opt.palette.color(group, role));
  const std::size_t columns = starts.size() - 1;
  // The fields come from this item and the columns from the kept measure; the smaller count keeps
  // `starts[column + 1]` within the vector.
  const std::size_t count = std::min(columns, static_cast<std::size_t>(fields.size()));
  const std::size_t first = columns - count;
  for (qsizetype k = 0; k < static_cast<qsizetype>(count); ++k) {
    const std::size_t column = first + static_cast<std::size_t>(k);
    const QRect cell(text.left() + TextMargin(opt) + starts[column], text.top(), starts[column + 1] - starts[column],
                     text.height());
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fields[k]);
  }
  painter->restore();
}

QSize TabColumnsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The height stays the base class's; its width is replaced, being that of the unsplit text. The
  // margin counts on both sides.
  size.setWidth(ColumnStarts(index, opt).back() + 2 * TextMargin(opt));
  return size;
}

}  // namespace qvr
