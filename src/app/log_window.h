#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QWidget>

class QTableView;
class QAbstractItemView;

namespace qvr {

// The lines of the log, held once; the view asks only for the rows it paints, so a long
// session stays fast.
class LogLines : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  void Append(const QString& line);
  void Clear();
  const QString& Line(int row) const { return lines_.at(row); }

 private:
  QStringList lines_;
};

// "Log": a growing list of progress and result lines; nothing removes lines while the
// program runs.
class Log : public QWidget {
  Q_OBJECT
 public:
  // The window keeps this width; the user changes only its height.
  static constexpr int kWidthTwips = 3490;
  static constexpr int kStartHeightTwips = 3000;

  explicit Log(QWidget* parent = nullptr);

  // "-- " and today's short date and " --"; the selection does not move.
  void LogStart();
  // Two blanks and the text; selected, so the newest entry is in view.
  void LogWrite(const QString& text);
  // The same for a text to be read whole: where the window is too narrow for it, it goes on in
  // the lines below, each further indented, broken between words where it can be.
  void LogWriteWrapped(const QString& text);
  void LogClear();

  int LineCount() const { return lines_->rowCount(); }
  QString Line(int row) const { return lines_->Line(row); }
  // The selected row, -1 when none.
  int SelectedRow() const { return selectedRow_; }
  QAbstractItemView* Testo() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Widens the column when `line` is the widest so far.
  void Measure(const QString& line);
  // Appends an entry's lines and selects the last one.
  void AppendEntry(const QStringList& lines);
  // The text margins of a cell, as the item delegate draws them.
  int CellMargin() const;
  void FitColumn();
  void ScheduleShowSelected();
  void ShowSelected();

  LogLines* lines_;
  QTableView* testo_;
  int selectedRow_ = -1;
  int widestLine_ = 0;
  bool showPending_ = false;
};

}  // namespace qvr
