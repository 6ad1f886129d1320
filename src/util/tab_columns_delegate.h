#pragma once

#include <QFont>
#include <QStyledItemDelegate>
#include <vector>

class QAbstractItemView;

namespace qvr {

// Draws rows whose fields are parted by TAB characters in columns lined up over the whole
// list, each as wide as its widest field. A run of TABs parts two fields like one TAB: rows
// written for the tab stops of another font would not line up at a list's fixed tab stops.
class TabColumnsDelegate : public QStyledItemDelegate {
 public:
  // Draws the rows of `view`, measured again whenever they change.
  explicit TabColumnsDelegate(QAbstractItemView& view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // As wide as all the columns, so the list scrolls to the last one.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // Where each column starts, from the left of the text, for the rows of `index`'s model; the
  // last entry is where the last column ends.
  const std::vector<int>& ColumnStarts(const QModelIndex& index, const QStyleOptionViewItem& option) const;

  // Measured once per change of the rows: a list repaints often, a meter's rows change once a pass.
  mutable std::vector<int> starts_;
  mutable bool measured_ = false;
  mutable QFont measuredFont_;
};

}  // namespace qvr
