#include "app/qt_ui.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include "app/log_window.h"
#include "app/principale.h"

namespace qvr {
namespace {

// Messages part their lines with a carriage return; a Qt label would draw it as a blank.
QString BoxText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

}  // namespace

void QtUi::LogStart() { frame_.LogForm()->LogStart(); }

void QtUi::LogWrite(const std::string& text) { frame_.LogForm()->LogWrite(QString::fromStdString(text)); }

void QtUi::ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) {
  QMessageBox box(&frame_);
  box.setWindowTitle(title.empty() ? QCoreApplication::applicationName() : QString::fromStdString(title));
  box.setText(BoxText(text));
  switch (icon) {
    case MessageIcon::None: break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
  }
  box.exec();
}

Answer QtUi::Ask(const std::string& text, Buttons buttons, const std::string& title) {
  QMessageBox::StandardButtons set;
  switch (buttons) {
    case Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  const auto answer = QMessageBox::question(
      &frame_, title.empty() ? QCoreApplication::applicationName() : QString::fromStdString(title),
      BoxText(text), set);
  switch (answer) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

void QtUi::SetStatusPanel(int panel, const std::string& text) {
  frame_.SetStatusPanel(panel, QString::fromStdString(text));
}

void QtUi::AggiornaStato() { frame_.AggiornaStato(); }

void QtUi::AbilitaPulsanti(const std::string& group, bool enabled) { frame_.AbilitaPulsanti(group, enabled); }

void QtUi::SetBusy(bool busy) {
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace qvr
