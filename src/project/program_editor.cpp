/*
 * Creates the Program view and the block dialog on first request and carries events between them:
 * a double click in the view goes to the owner's hook or to ModifyRung, and a rung encoded in the
 * dialog comes back through RowsChanged. Both windows are held by QPointer, which turns null once
 * Qt deletes them, so the next request builds a new one.
 */
#include "project/program_editor.h"

#include <QMdiSubWindow>

#include "blocks/block_dialog.h"
#include "project/program_view.h"

namespace qvr {
namespace {

void Show(QWidget* w) {
  // Inside the frame the sub-window carries the window state.
  QWidget* window = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
  window->show();
  window->raise();
  w->show();
}

}  // namespace

ProgramEditor::ProgramEditor(AppState& state, Ui& ui, ProgramEditorHooks hooks)
    : state_(state), ui_(ui), hooks_(std::move(hooks)) {}

ProgramEditor::~ProgramEditor() {
  // Windows that float belong to nobody else.
  if (view_ && !view_->parentWidget()) delete view_.data();
  if (dialog_ && !dialog_->parentWidget()) delete dialog_.data();
}

Program* ProgramEditor::OpenProgramView() {
  if (!view_) {
    ProgramViewHooks hooks;
    hooks.modifyRung = [this](int rung) {
      if (hooks_.modifyChosenRung) {
        hooks_.modifyChosenRung(rung);
      } else {
        ModifyRung(rung);
      }
    };
    hooks.popupMenu = hooks_.rungPopupMenu;
    hooks.closeProject = hooks_.closeProject;
    view_ = new Program(state_, ui_, std::move(hooks));
    if (hooks_.addChild) hooks_.addChild(view_);
  }
  view_->Sync();
  Show(view_);
  // The scroll position counts from 0: CurrentRung 5 passes 4, so rung 5 comes first.
  view_->LayoutProgramView(state_.Editor.CurrentRung - 1);
  return view_;
}

Program* ProgramEditor::View() const { return view_; }

comandi* ProgramEditor::Dialog() {
  if (!dialog_) {
    BlockDialogHooks hooks;
    hooks.editBitPattern = hooks_.editBitPattern;
    hooks.chooseTable = hooks_.chooseTable;
    hooks.rungEncoded = [this](int) {
      if (hooks_.repaintRegisters) hooks_.repaintRegisters();
      RowsChanged();
    };
    dialog_ = new comandi(state_, ui_, std::move(hooks));
    if (hooks_.addChild) hooks_.addChild(dialog_);
    // ModifyRung shows the dialog later, once EditRung has loaded the rung.
    dialog_->hide();
    if (QWidget* sub = qobject_cast<QMdiSubWindow*>(dialog_->parentWidget())) {
      sub->setAttribute(Qt::WA_DeleteOnClose, false);  // closing unloads, the window stays
      sub->hide();
    }
  }
  return dialog_;
}

void ProgramEditor::ModifyRung(int rung) {
  const ProgramSlot& slot = state_.Project.Programs[0];
  // Entry 0 is the copy buffer, so it is refused here although the row operations accept it.
  if (rung < 1 || rung > slot.RungCount) return;
  if (hooks_.beforeModify) hooks_.beforeModify();
  comandi* dialog = Dialog();
  dialog->EditRung(rung);
  Show(dialog);
  RowsChanged();
}

void ProgramEditor::RowsChanged() {
  if (view_) view_->Sync();
}

void ProgramEditor::CloseView() {
  if (!view_) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(view_->parentWidget())) {
    // The view's own close comes first, with its question switched off; closing the sub-window
    // alone could still raise it.
    view_->CloseWithoutAsking();
    sub->close();
  } else {
    view_->CloseWithoutAsking();
    delete view_.data();
  }
}

void ProgramEditor::SetRes() {
  if (view_) view_->SetRes();
  if (dialog_) dialog_->SetRes();
}

}  // namespace qvr
