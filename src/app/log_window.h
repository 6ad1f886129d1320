#pragma once

#include <QListWidget>
#include <QWidget>

namespace qvr {

// "Log": a growing list of progress and result lines; nothing removes lines while the
// program runs.
class LogWindow : public QWidget {
  Q_OBJECT
 public:
  explicit LogWindow(QWidget* parent = nullptr);

  // "-- " and today's short date and " --"; not selected.
  void LogStart();
  // Two blanks and the text; selected, so the newest entry stays in view.
  void LogWrite(const QString& text);
  void LogClear();

  QListWidget* lines() const { return testo_; }

 private:
  QListWidget* testo_;
};

}  // namespace qvr
