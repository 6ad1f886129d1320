#include "app/log_window.h"

#include <QDate>
#include <QLocale>
#include <QVBoxLayout>

namespace qvr {

LogWindow::LogWindow(QWidget* parent) : QWidget(parent), testo_(new QListWidget(this)) {
  setObjectName("Log");
  setWindowTitle("Log");
  testo_->setObjectName("Testo");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(testo_);
}

void LogWindow::LogStart() {
  const QString date = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
  testo_->addItem("-- " + date + " --");
}

void LogWindow::LogWrite(const QString& text) {
  testo_->addItem("  " + text);
  testo_->setCurrentRow(testo_->count() - 1);
  testo_->scrollToBottom();
}

void LogWindow::LogClear() { testo_->clear(); }

}  // namespace qvr
