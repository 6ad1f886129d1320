#pragma once

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QScrollBar>
#include <QString>
#include <QStringList>

#include "app/log_window.h"

namespace qvr::test {

// The log window's rows as it shows them.
inline QStringList LogRows(const Log& log) {
  QStringList rows;
  for (int i = 0; i < log.LineCount(); ++i) rows << log.Line(i);
  return rows;
}

// The text of the entry that starts at row `at`, its continuation rows (four blanks in) joined
// back with one blank each; `taken`, when given, receives how many rows it spans. For an entry
// whose next own entry does not itself start with four blanks.
inline QString WrappedEntry(const QStringList& rows, int at, int* taken = nullptr) {
  if (at < 0 || at >= rows.size()) return {};
  QString text = rows[at].mid(2);
  int next = at + 1;
  for (; next < rows.size() && rows[next].startsWith("    ") && rows[next].size() > 4 && rows[next][4] != ' ';
       ++next) {
    text += " " + rows[next].mid(4);
  }
  if (taken) *taken = next - at;
  return text;
}

// The rows of the log wider than its list shows without scrolling across, once the list
// scrolls down as well (by its font's metrics).
inline QStringList RowsWiderThanTheList(const Log& log) {
  const QAbstractItemView& list = *log.Testo();
  const QScrollBar* down = list.verticalScrollBar();
  const int bar =
      down->isVisibleTo(&list) ? 0 : list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, down);
  const int room = list.viewport()->width() - bar;
  QStringList wide;
  for (const QString& row : LogRows(log)) {
    if (list.fontMetrics().horizontalAdvance(row) > room) wide << row;
  }
  return wide;
}

}  // namespace qvr::test
