#include "app/log_window.h"

#include <QDate>
#include <QHeaderView>
#include <QTableView>
#include <QLocale>
#include <QVBoxLayout>

namespace qvr {

int LogLines::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LogLines::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= lines_.size()) return {};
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

LogWindow::LogWindow(QWidget* parent)
    : QWidget(parent), lines_(new LogLines(this)), testo_(new QTableView(this)) {
  setObjectName("Log");
  setWindowTitle("Log");
  testo_->setObjectName("Testo");
  testo_->setModel(lines_);
  // A plain list: one stretched column, no headers or grid. A table lays out nothing per row
  // (rows share one fixed height), so appending stays as cheap with 100000 lines as with 10;
  // a list view walks every row on each append.
  testo_->horizontalHeader()->hide();
  testo_->horizontalHeader()->setStretchLastSection(true);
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

QAbstractItemView* LogWindow::Testo() const { return testo_; }

void LogWindow::LogStart() {
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  lines_->Append("-- " + date + " --");
}

void LogWindow::LogWrite(const QString& text) {
  lines_->Append("  " + text);
  selectedRow_ = lines_->rowCount() - 1;
  ScheduleShowSelected();
}

void LogWindow::LogClear() {
  lines_->Clear();
  selectedRow_ = -1;
}

// Placing the selection and scrolling to it is a repaint: a burst of lines is shown once, when
// the events run again, instead of once per line.
void LogWindow::ScheduleShowSelected() {
  if (showPending_) return;
  showPending_ = true;
  QMetaObject::invokeMethod(this, &LogWindow::ShowSelected, Qt::QueuedConnection);
}

void LogWindow::ShowSelected() {
  if (selectedRow_ >= 0 && selectedRow_ < lines_->rowCount()) {
    const QModelIndex row = lines_->index(selectedRow_);
    testo_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    testo_->scrollTo(row);
  }
  showPending_ = false;
}

}  // namespace qvr
