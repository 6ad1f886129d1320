/*
 * Runs a modal save dialog whose filter and default suffix come from the build switches, and
 * returns the first selected path, or an empty string when there is none.
 */
#include "transfer/export_dialog.h"

#include <QFileDialog>

#include "transfer/export_image.h"

namespace qvr {

std::string AskExportFileName(QWidget* parent, const BuildSwitches& switches) {
  // mid(1) drops the dot: ".dkq" becomes "dkq", as "*.%1" brings its own.
  const QString extension = QString::fromStdString(ExportExtension(switches)).mid(1);
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setDefaultSuffix(extension);
  dialog.setNameFilters({QStringLiteral("(*.%1)").arg(extension), QStringLiteral("(*.*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace qvr
