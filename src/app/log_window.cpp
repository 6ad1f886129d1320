#include "app/log_window.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace qvr {
namespace {

constexpr const char* kEntryIndent = "  ";
constexpr const char* kContinuationIndent = "    ";

// `text` after `first`, broken into lines that `fits`, the later ones after `next`: between
// words where a word ends in time, else inside the word; every line takes at least one
// character, so a window narrower than one character still gets the whole text.
QStringList WrapToFit(const QString& text, const QString& first, const QString& next,
                      const std::function<bool(const QString&)>& fits) {
  QStringList lines;
  QString indent = first;
  qsizetype pos = 0;
  while (true) {
    const QString rest = text.mid(pos);
    if (rest.isEmpty() || fits(indent + rest)) {
      lines << indent + rest;
      return lines;
    }
    qsizetype room = 0;
    while (room < rest.size() && fits(indent + rest.left(room + 1))) ++room;
    qsizetype end = std::max<qsizetype>(room, 1);
    if (room < rest.size() && rest[room] != ' ') {
      const qsizetype space = rest.lastIndexOf(' ', room - 1);
      if (space > 0 && !rest.left(space).trimmed().isEmpty()) end = space;
    }
    QString piece = rest.left(end);
    while (piece.size() > 1 && piece.endsWith(' ')) piece.chop(1);
    lines << indent + piece;
    pos += end;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) return lines;
    indent = next;
  }
}

}  // namespace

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

int Log::CellMargin() const {
  return 2 * (testo_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, testo_) + 1) + 2;
}

void Log::FitColumn() {
  const int width = std::max(testo_->viewport()->width(), widestLine_ + CellMargin());
  if (testo_->columnWidth(0) != width) testo_->setColumnWidth(0, width);
}

void Log::LogStart() {
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  const QString line = "-- " + date + " --";
  lines_->Append(line);
  Measure(line);
}

void Log::LogWrite(const QString& text) {
  const QString line = kEntryIndent + text;
  lines_->Append(line);
  Measure(line);
  selectedRow_ = lines_->rowCount() - 1;
  ScheduleShowSelected();
}

void Log::LogWriteWrapped(const QString& text) {
  // The room a line has once the list scrolls down as well, so that a later line does not
  // push it under the vertical scroll bar.
  const QScrollBar* down = testo_->verticalScrollBar();
  const int bar =
      down->isVisibleTo(testo_) ? 0 : testo_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, down);
  const int room = testo_->viewport()->width() - bar - CellMargin();
  const QFontMetrics metrics = testo_->fontMetrics();
  AppendEntry(WrapToFit(text, kEntryIndent, kContinuationIndent, [&metrics, room](const QString& line) {
    return metrics.horizontalAdvance(line) <= room;
  }));
}

void Log::AppendEntry(const QStringList& lines) {
  for (const QString& line : lines) {
    lines_->Append(line);
    Measure(line);
  }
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
