#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>

#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/language_aware.h"
#include "registers/register_view_logic.h"
#include "util/empty_hooks.h"

class QPushButton;
class QTableView;

namespace qvr {

class DeferredClose;

// What the register window hands to other windows.
struct RegisterWindowHooks {
  // Opens the register edit dialog on register `indice`; `closed` must run once however the
  // dialog's request ends (OK, Annulla, the close box, a dismiss, a newer request). False when
  // the dialog refused the request.
  std::function<bool(int indice, std::function<void()> closed)> editRegister;
  // Closes the register edit dialog when it is open, as every repaint of the rows does.
  std::function<void()> dismissInputBox;
  // True while the function-block editor is open and its active argument takes a register.
  std::function<bool()> blockDialogOpen;
  // Fills the editor's active argument with register `reg` of value format `format`.
  std::function<void(int reg, int format)> pickRegister;

  // The members the running program needs that are still empty.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"editRegister", static_cast<bool>(editRegister)},
                       {"dismissInputBox", static_cast<bool>(dismissInputBox)},
                       {"blockDialogOpen", static_cast<bool>(blockDialogOpen)},
                       {"pickRegister", static_cast<bool>(pickRegister)}});
  }
};

// One row per register of the device type; every cell is read from the register table when
// the view paints it, so only the rows in sight cost anything.
class RegisterTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  RegisterTableModel(AppState& state, const ModbusLink& link, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Follows the device type's register count.
  void Sync();
  // Rows `first` .. `last` have new values.
  void RowsChanged(int first, int last);
  void HeadersChanged();

 private:
  AppState& state_;
  const ModbusLink& link_;
  int rows_ = 0;
};

// `Registri`, "Registers Table": the register table with live values. It has no timer: the
// "R" button and other windows ask it to read the block of 32 registers in sight. The program
// keeps it: a close only hides it, after the read of "R" when one is in flight.
class Registri : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  // Waits and messages go through the link's Ui.
  Registri(AppState& state, ModbusLink& link, RegisterWindowHooks hooks, QWidget* parent = nullptr);
  const RegisterWindowHooks& Hooks() const { return hooks_; }

  // Caption and the four headings.
  void SetRes() override;
  // The device type changed: as many rows as it has registers, then a repaint.
  void Redraw();
  // `leggi`: reads the block in sight first; a failed read leaves the rows as they were and
  // skips the repaint. Without it: repaints only.
  void AggiornaRegistri_new(bool leggi);
  // Zeroes the 16 registers from the first user register on the device; the table and the
  // rows stay until the caller's refresh.
  void ClearRegistri();
  // The repaint: the rows in sight follow the table, and the register edit dialog closes.
  void VScroll1_Change();
  // "R".
  void Command1_Click();
  // After a connect or a disconnect: the rows show no value of a device since left.
  void FollowLink();

  // Register of the top row, and scrolling to it.
  int ScrollValue() const;
  void SetScrollValue(int reg);
  // Rows that fit: the scroll range leaves these at the end.
  int RowsInSight() const;
  // The block the next read asks for.
  RegisterBlock BlockInSight() const;

  // A click on a row: to the block editor's active argument when it takes a register.
  void RowClicked(int reg);
  // A double click: the register edit dialog, then a repaint when it closes.
  void RowDoubleClicked(int reg);

  QTableView* Table() const { return table_; }
  QPushButton* Command1() const { return command1_; }
  RegisterTableModel* Model() const { return model_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The rows in sight follow the table.
  void PaintRows();

  AppState& state_;
  ModbusLink& link_;
  RegisterWindowHooks hooks_;
  RegisterTableModel* model_;
  QTableView* table_;
  QPushButton* command1_;
  bool reading_ = false;  // the read of "R" in flight
  std::uint64_t paintedConnect_ = 0;
  bool paintedConnected_ = false;
  std::unique_ptr<WindowCommands> commands_;
  DeferredClose* close_;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

// A view colour as Qt paints it.
QColor ToColour(const Rgb& c);

// At most this many rows show: the window grows no taller.
inline constexpr int kRegisterRowsShown = 27;

}  // namespace qvr
