#pragma once

#include <QPoint>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "model/app_state.h"
#include "model/ui.h"
#include "util/empty_hooks.h"

class QWidget;

namespace qvr {

class comandi;
class Program;

// What the program editor needs from the main window and the other tool windows.
struct ProgramEditorHooks {
  // Puts a tool window into the frame (Principale::AddChild); without it windows float.
  std::function<void(QWidget* child)> addChild;
  // Pops up the rung menu (Principale::RungPopupMenu) at a screen position.
  std::function<void(const QPoint& globalPos)> rungPopupMenu;
  // Runs before the block dialog opens on a rung (the undo button goes off).
  std::function<void()> beforeModify;
  // A double click on a row chose rung `rung` for Modify: it waits while the link is engaged, as
  // the menu's Modify does, then opens the dialog on that rung. Without it the dialog opens now.
  std::function<void(int rung)> modifyChosenRung;
  // The Program view was closed and the question answered OK; false keeps the view open.
  std::function<bool()> closeProject;
  // After a rung was encoded (the register table repaints from memory).
  std::function<void()> repaintRegisters;
  // The bit-pattern editor and the table chooser behind the dialog's Set buttons. Without a
  // chooser the dialog offers the row's own list of tables.
  std::function<std::optional<std::string>(const std::string& text)> editBitPattern;
  std::function<std::optional<int>(int position)> chooseTable;

  // The members the running program needs that are still empty; the chooser is optional.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"addChild", static_cast<bool>(addChild)},
                       {"rungPopupMenu", static_cast<bool>(rungPopupMenu)},
                       {"beforeModify", static_cast<bool>(beforeModify)},
                       {"modifyChosenRung", static_cast<bool>(modifyChosenRung)},
                       {"closeProject", static_cast<bool>(closeProject)},
                       {"repaintRegisters", static_cast<bool>(repaintRegisters)},
                       {"editBitPattern", static_cast<bool>(editBitPattern)}});
  }
};

// Opens and keeps the Program view and the block dialog, and wires them to each other.
class ProgramEditor {
 public:
  ProgramEditor(AppState& state, Ui& ui, ProgramEditorHooks hooks);
  ~ProgramEditor();
  ProgramEditor(const ProgramEditor&) = delete;
  ProgramEditor& operator=(const ProgramEditor&) = delete;
  const ProgramEditorHooks& Hooks() const { return hooks_; }

  // View > Program: creates the view when needed, shows it and scrolls the selected rung first.
  Program* OpenProgramView();
  // The view, or null when it is not open.
  Program* View() const;
  // The block dialog `comandi`, created (not shown) on first use.
  comandi* Dialog();
  // Opens the block dialog on rung `rung` (double click, "rung_mod", Modify); nothing for a
  // number that names no rung of the program.
  void ModifyRung(int rung);
  // The rungs or their rows changed (rung commands, project load, the debugger's marks).
  void RowsChanged();
  // Closes the view without its question (the project is being closed).
  void CloseView();
  // Captions of the open windows in the current language.
  void SetRes();

 private:
  AppState& state_;
  Ui& ui_;
  ProgramEditorHooks hooks_;
  QPointer<Program> view_;
  QPointer<comandi> dialog_;
};

}  // namespace qvr
