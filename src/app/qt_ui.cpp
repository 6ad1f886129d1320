/*
 * Carries requests made through the abstract Ui to the frame and to Qt's message boxes, turning
 * UTF-8 std::string into QString on the way. Log calls ask the frame for its log window each time,
 * which loads the window when it is not there. Both kinds of box, plain message and question, end
 * in ExecMessageBox, which widens the box and then blocks until it is answered. The frame is held
 * by reference, so it must outlive this object.
 */
#include "app/qt_ui.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "app/log_window.h"
#include "app/principale.h"

namespace qvr {
namespace {

// Messages part their lines with a carriage return; a Qt label would draw it as a blank.
QString BoxText(const std::string& text) {
  QString s = QString::fromStdString(text);
  // The pair goes first: replacing lone returns first would turn "a\r\nb" into two line breaks.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QString BoxTitle(const std::string& title) {
  return title.empty() ? QCoreApplication::applicationName() : QString::fromStdString(title);
}

}  // namespace

int ExecMessageBox(QMessageBox& box) {
  // Titles are drawn in a bold face; beside them sit the window's icon and its three buttons.
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int decoration = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  // With a title bar 30 pixels high, a title 400 pixels wide asks for 400 + 4 * 30 = 520.
  int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + decoration;
  if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width() * 3 / 4);
  // The box sizes itself from its layout when shown: a spacer across it keeps it this wide.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // The spacer has no height and takes a new last row across every column, so it widens the box
    // without moving its contents. The grid owns it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  return box.exec();
}

void QtUi::LogStart() { frame_.LogForm()->LogStart(); }

void QtUi::LogWrite(const std::string& text) { frame_.LogForm()->LogWrite(QString::fromStdString(text)); }

void QtUi::LogWriteWrapped(const std::string& text) {
  frame_.LogForm()->LogWriteWrapped(QString::fromStdString(text));
}

void QtUi::ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) {
  QMessageBox box(&frame_);
  box.setWindowTitle(BoxTitle(title));
  box.setText(BoxText(text));
  switch (icon) {
    case MessageIcon::None: break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Critical: box.setIcon(QMessageBox::Critical); break;
  }
  ExecMessageBox(box);
}

Answer QtUi::Ask(const std::string& text, Buttons buttons, const std::string& title) {
  QMessageBox::StandardButtons set;
  switch (buttons) {
    case Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
  }
  QMessageBox box(QMessageBox::Question, BoxTitle(title), BoxText(text), set, &frame_);
  // Escape or the window's close button counts as Cancel where that button exists, and as No in a
  // Yes/No box.
  switch (ExecMessageBox(box)) {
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

// Qt stacks override cursors: each true needs its own false, and nested calls keep the wait cursor
// until the outermost one ends.
void QtUi::SetBusy(bool busy) {
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace qvr
