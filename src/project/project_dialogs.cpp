/*
 * Shows a modal file dialog for saving or opening a project and returns the chosen path as a
 * standard string. Both public functions go through one helper and differ only in the mode they
 * pass; an accepted dialog with an empty selection counts as cancelled.
 */
#include "project/project_dialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace qvr {
namespace {

std::optional<std::string> AskProjectName(QWidget* parent, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  // Saving has to accept a name that does not exist yet; opening takes existing files only.
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(QStringList{"(*.prj)", "(*.*)"});
  dialog.setDefaultSuffix("prj");
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return files.front().toStdString();
}

}  // namespace

std::optional<std::string> AskProjectSaveName(QWidget* parent) {
  return AskProjectName(parent, QFileDialog::AcceptSave);
}

std::optional<std::string> AskProjectOpenName(QWidget* parent) {
  return AskProjectName(parent, QFileDialog::AcceptOpen);
}

}  // namespace qvr
