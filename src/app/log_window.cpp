#include "app/log_window.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QLocale>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace qvr {

int LogLines::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LogLines::data(const QModelIndex& index, int role) const {
  // The tooltip shows the whole line where the narrow window cuts it.
  if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() || index.row() >= lines_.size()) {
    return {};
  }
  return lines_.at(index.row());
}

void LogLines::Append(const QString& line) {
  const int row = static_cast<int>(lines_.size());
  beginInsertRows({}, row, row);
  lines_.append(line);
  endInsertRows();
}

void LogLines::Clear() {
  beginResetModel();
  lines_.clear();
  endResetModel();
}

Log::Log(QWidget* parent)
    : QWidget(parent), lines_(new LogLines(this)), testo_(new QTableView(this)) {
  setObjectName("Log");
  setWindowTitle("Log");
  testo_->setObjectName("Testo");
  testo_->setModel(lines_);
  // A plain list: one column, no headers or grid. A table lays out nothing per row (rows share
  // one fixed height), so appending stays as cheap with 100000 lines as with 10; a list view
  // walks every row on each append. The column is as wide as the widest line, at least the
  // window's width, so a long line is read by scrolling across.
  testo_->horizontalHeader()->hide();
  testo_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  testo_->viewport()->installEventFilter(this);
  QHeaderView* rows = testo_->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(testo_->fontMetrics().height() + 2);
  testo_->setShowGrid(false);
  testo_->setWordWrap(false);
  testo_->setTextElideMode(Qt::ElideNone);
  testo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  testo_->setSelectionMode(QAbstractItemView::SingleSelection);
  testo_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Selecting a row must not scroll by itself: only LogWrite brings its line into view.
  testo_->setAutoScroll(false);
  connect(testo_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!showPending_) selectedRow_ = current.isValid() ? current.row() : -1;
          });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(testo_);
}

QAbstractItemView* Log::Testo() const { return testo_; }

bool Log::eventFilter(QObject* watched, QEvent* event) {
  if (watched == testo_->viewport() && event->type() == QEvent::Resize) FitColumn();
  return QWidget::eventFilter(watched, event);
}

void Log::Measure(const QString& line) {
  const int width = testo_->fontMetrics().horizontalAdvance(line);
  if (width <= widestLine_) return;
  widestLine_ = width;
  FitColumn();
}

void Log::FitColumn() {
  // The text margins of a cell, as the item delegate draws them.
  const int margin = 2 * (testo_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, testo_) + 1) + 2;
  const int width = std::max(testo_->viewport()->width(), widestLine_ + margin);
  if (testo_->columnWidth(0) != width) testo_->setColumnWidth(0, width);
}

void Log::LogStart() {
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  const QString line = "-- " + date + " --";
  lines_->Append(line);
  Measure(line);
}

void Log::LogWrite(const QString& text) {
  const QString line = "  " + text;
  lines_->Append(line);
  Measure(line);
  selectedRow_ = lines_->rowCount() - 1;
  ScheduleShowSelected();
}

void Log::LogClear() {
  lines_->Clear();
  selectedRow_ = -1;
  widestLine_ = 0;
  FitColumn();
}

// Placing the selection and scrolling to it is a repaint: a burst of lines is shown once, when
// the events run again, instead of once per line.
void Log::ScheduleShowSelected() {
  if (showPending_) return;
  showPending_ = true;
  QMetaObject::invokeMethod(this, &Log::ShowSelected, Qt::QueuedConnection);
}

void Log::ShowSelected() {
  if (selectedRow_ >= 0 && selectedRow_ < lines_->rowCount()) {
    const QModelIndex row = lines_->index(selectedRow_);
    testo_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    testo_->scrollTo(row);
  }
  showPending_ = false;
}

}  // namespace qvr
