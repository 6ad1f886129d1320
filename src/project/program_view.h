#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QIcon>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <functional>

#include "model/app_state.h"
#include "model/language_aware.h"
#include "model/ui.h"
#include "util/empty_hooks.h"

class QLineEdit;
class QTabBar;
class QToolButton;

namespace qvr {

inline constexpr const char* kCloseProjectQuestion = "Close Project?";

// What the Program view asks of the rest of the program.
struct ProgramViewHooks {
  std::function<void(int rung)> modifyRung;             // a double click on a row
  std::function<void(const QPoint& globalPos)> popupMenu;  // the right button on a row
  // The view was closed and OK answered; false keeps the view open (the save question's Cancel).
  std::function<bool()> closeProject;

  // The members the running program needs that are still empty.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"modifyRung", static_cast<bool>(modifyRung)},
                       {"popupMenu", static_cast<bool>(popupMenu)},
                       {"closeProject", static_cast<bool>(closeProject)}});
  }
};

// One list row per rung of the main program; the rows read the state directly.
class ProgramRowModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit ProgramRowModel(AppState& state, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Follows the program's rung count; true when it changed.
  bool Sync();
  // The row format changed: every row has a new height.
  void FormatChanged();

 private:
  AppState& state_;
  int rows_ = 0;
};

// Paints a row from its layout and edits its comment in place.
class ProgramRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ProgramRowDelegate(AppState& state, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

 private:
  AppState& state_;
  QFont numberFont_;  // the rung number's font, the same on every row
};

class Program;

// The list of rows: clicks are told apart by the part of the row they hit.
class ProgramListView : public QListView {
  Q_OBJECT
 public:
  ProgramListView(Program& view, AppState& state);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  Program& view_;
  AppState& state_;
};

// The Program view `Program`: the main program as rows of function blocks, in full rows with
// the argument grid or in compact one-line rows.
class Program : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  Program(AppState& state, Ui& ui, ProgramViewHooks hooks, QWidget* parent = nullptr);
  const ProgramViewHooks& Hooks() const { return hooks_; }

  void SetRes() override;
  // The size the window opens with, as a child window of the frame.
  QSize sizeHint() const override;
  // The rungs or their rows changed: follow the rung count and repaint.
  void Sync();
  // Scrolls so that rung `firstRung` + 1 comes first (0: from the top).
  void LayoutProgramView(int firstRung);
  // Switches between full and compact rows; the selected rung becomes the first row shown.
  void SwitchFormat();
  // Scrolls rung `rung` into sight as the first row when it is not wholly shown.
  void ShowRung(int rung);
  // Closes without the question (the project is being closed anyway).
  void CloseWithoutAsking();

  int FirstShownRung() const;  // rung of the top row, 0 with no rows
  ProgramListView* List() const { return list_; }
  // Where rung `rung`'s row is, in the list's viewport; empty when it is not laid out.
  QRect RowRect(int rung) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class ProgramListView;
  void RowPressed(int rung, const QPoint& local, Qt::MouseButton button, const QPoint& global);
  void RowDoubleClicked(int rung, const QPoint& local);
  void UpdateFormatButton();

  AppState& state_;
  Ui& ui_;
  ProgramViewHooks hooks_;
  ProgramRowModel* model_;
  ProgramRowDelegate* delegate_;
  ProgramListView* list_;
  QTabBar* tabs_;
  QLineEdit* note_;
  QToolButton* format_;
  std::array<QIcon, 2> formatIcons_;  // by ViewFormat: full, compact
  bool closing_ = false;
};

}  // namespace qvr
