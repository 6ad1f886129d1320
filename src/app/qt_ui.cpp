#include "app/qt_ui.h"

#include <QCoreApplication>
#include <QMessageBox>

#include "app/log_window.h"
#include "app/principale.h"

namespace qvr {

void QtUi::LogStart() { frame_.Log()->LogStart(); }

void QtUi::LogWrite(const std::string& text) { frame_.Log()->LogWrite(QString::fromStdString(text)); }

void QtUi::ShowMessage(const std::string& text) {
  QMessageBox::information(&frame_, QCoreApplication::applicationName(), QString::fromStdString(text));
}

}  // namespace qvr
