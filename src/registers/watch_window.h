#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <array>
#include <memory>

#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/language_aware.h"
#include "registers/watch_logic.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTreeView;

namespace qvr {

class DeferredClose;

// The rows of the watch list: row k shows watched register k + 1, read from the register
// table when the view paints it; a value only when it was read from the device in force.
// Sync() follows the list after each refresh.
class WatchListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  WatchListModel(AppState& state, const ModbusLink& link, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The rows follow the list and the values the table; "connected" is taken now.
  void Sync();
  // The rows are painted again as they stand.
  void Repaint();

 private:
  AppState& state_;
  const ModbusLink& link_;
  int rows_ = 0;
  bool connected_ = false;
};

// `frm_watch`, "Watch": follows a list of registers chosen by number or from a chooser, read
// once per refresh or continuously every 0.2 s while "cont." is ticked. The program keeps it:
// a close only hides it, after the read in flight when one runs.
class frm_watch : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  // Waits and messages go through the link's Ui.
  frm_watch(AppState& state, ModbusLink& link, QWidget* parent = nullptr);

  // Caption, button pictures, the register chooser and the list's columns.
  void SetRes() override;
  // What opening the window does: SetRes, then one refresh.
  void Form_Load();
  // Reads the watched blocks (when connected) and rebuilds the rows.
  WatchRead RefreshWatch();
  // After the link may have moved (the frame's status followed a connect): the rows paint
  // again, so that none keeps showing a value of the device before.
  void FollowLink();
  // 0: adds the register the chooser names; 1: removes the selected row.
  void cmd_Reg_Click(int index);
  // "Refresh": once, or with "cont." ticked until it is cleared, a read fails or the link
  // closes (the box is then cleared); toolbar clicks run in its pauses and leave it running.
  void cmd_Read_Click();
  bool LoopRunning() const { return looping_; }

  QComboBox* cmb_reg() const { return cmbReg_; }
  QPushButton* cmd_Reg(int index) const { return cmdReg_[static_cast<std::size_t>(index)]; }
  QPushButton* cmd_Read() const { return cmdRead_; }
  QCheckBox* chk_cont() const { return chkCont_; }
  QTreeView* RegView() const { return regView_; }
  WatchListModel* Model() const { return model_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // 1-based row of the selection, 0 with none.
  int SelectedRow() const;

  AppState& state_;
  ModbusLink& link_;
  WatchListModel* model_;
  QComboBox* cmbReg_;
  std::array<QPushButton*, 2> cmdReg_{};
  QPushButton* cmdRead_;
  QCheckBox* chkCont_;
  QTreeView* regView_;
  // A single read waits in the queue, then runs; the continuous read ends on its tick or a move.
  void ReadWhenFree();
  void ReadContinuously();

  bool looping_ = false;
  bool commandRunning_ = false;  // a command of the window in flight, but for the loop's pauses
  std::unique_ptr<WindowCommands> commands_;
  int reads_ = 0;  // refreshes in flight
  std::uint64_t paintedConnect_ = 0;  // the link's connect count at the rows' last repaint
  DeferredClose* close_;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

}  // namespace qvr
