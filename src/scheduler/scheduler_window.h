#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "model/app_state.h"
#include "model/language_aware.h"
#include "model/ui.h"
#include "scheduler/task_panel_logic.h"
#include "scheduler/tasks.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qvr {

// What the scheduler asks of other windows, given by the program.
struct SchedulerHooks {
  // Opens the variables editor as a picker; `closed` runs once it closes, however it closes.
  std::function<void(std::function<void()> closed)> pickVariables;
  // The value and bit-pattern input, waited for; nothing when it could not open.
  std::function<std::optional<std::string>(const std::string& text)> editValue;
};

// frm_scheduler: the task list and the selected task's parameter panel. The panel's show and
// store rules and the list operations are domain calls; the window keeps the selection and the
// controls. However it closes, the panel is stored first and the tasks are compiled.
class frm_scheduler : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  frm_scheduler(AppState& state, Ui& ui, SchedulerHooks hooks, QWidget* parent = nullptr);

  // The selected task, 1-based; 0 when none.
  int OggettoAttivo() const { return selected_; }

  // Captions and fixed lists; a shown task stays shown with what its panel holds.
  void SetRes() override;
  // Shows task `ogg` in the panel; 0 hides it.
  void ViewPar(int ogg);
  void DrawScheduler();
  void CompilaOggetti();
  void RefreshVariableChoices();
  void RefreshRecordList();
  void RefreshFormatCombos();

  // Handlers, by their form names.
  void lst_Ogg_Click(int row);
  void cmd_Ogg_Click(int index);  // add, delete, up, down
  // Stores the panel into the selected task; false when a field was refused (and named).
  bool cmd_Set_Click();
  void cmd_OggRecord_Click(int index);  // add, remove, up, down
  void Command1_Click();                // "Set": the action value through the value input
  void Command2_Click();                // "Set Formats"
  void cmb_action_Click();
  void Command4_Click();  // close
  // Closes without storing the panel (the project is closing).
  void Unload();
  // The project's tables changed underneath: Close unloads the window, another project is shown
  // with no task selected, another type brings its own buttons and format lists.
  void FollowProject(ProjectChange change);

  // The controls, by their form names.
  QAbstractButton* opt_Type(TaskButton button) const { return kinds_[static_cast<std::size_t>(button)]; }
  QListWidget* lst_Ogg() const { return tasks_; }
  QPushButton* cmd_Ogg(int index) const { return listButtons_[static_cast<std::size_t>(index)]; }
  QPushButton* Command4() const { return close_; }
  QGroupBox* frame2() const { return panel_; }
  QGroupBox* frm_Abil() const { return enableFrame_; }
  QGroupBox* frm_file() const { return fileFrame_; }
  QGroupBox* frm_var() const { return varFrame_; }
  QGroupBox* frm_csv() const { return csvFrame_; }
  QGroupBox* frm_trend() const { return trendFrame_; }
  QGroupBox* frm_sched() const { return schedFrame_; }
  QLineEdit* txt_ObjType() const { return kindName_; }
  QComboBox* txt_giorno(int row) const { return day_[static_cast<std::size_t>(row)]; }
  QComboBox* txt_mese(int row) const { return month_[static_cast<std::size_t>(row)]; }
  QComboBox* txt_anno(int row) const { return year_[static_cast<std::size_t>(row)]; }
  QLineEdit* txt_ore(int row) const { return hour_[static_cast<std::size_t>(row)]; }
  QLineEdit* txt_min(int row) const { return minute_[static_cast<std::size_t>(row)]; }
  QLineEdit* txt_sec(int row) const { return second_[static_cast<std::size_t>(row)]; }
  QCheckBox* chk_Abil() const { return enable_; }
  QLineEdit* txt_AbilReg() const { return enableReg_; }
  QLineEdit* txt_AbilBit() const { return enableBit_; }
  QCheckBox* chk_interv() const { return timed_; }
  QLineEdit* txt_interv() const { return count_; }
  QComboBox* cmb_interv() const { return unit_; }
  QCheckBox* chk_TrigLatch(int index) const { return index == 0 ? rising_ : falling_; }
  QCheckBox* chk_TrigRes() const { return reset_; }
  QLineEdit* txt_TrigReg() const { return triggerReg_; }
  QLineEdit* txt_TrigBit() const { return triggerBit_; }
  QRadioButton* opt_file(int index) const { return newFile_[static_cast<std::size_t>(index)]; }
  QLineEdit* txt_dir() const { return directory_; }
  QListWidget* lst_OggRecord() const { return choices_; }
  QListWidget* lst_Record() const { return record_; }
  QPushButton* cmd_OggRecord(int index) const { return recordButtons_[static_cast<std::size_t>(index)]; }
  QPushButton* Command2() const { return setFormats_; }
  QComboBox* cmb_header() const { return header_; }
  QComboBox* cmb_record() const { return recordFormat_; }
  QComboBox* cmb_action() const { return action_; }
  QLineEdit* txt_setActionReg() const { return actionReg_; }
  QLineEdit* txt_setActionVal() const { return actionValue_; }
  QPushButton* Command1() const { return setValue_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TaskPanel ReadPanel() const;
  void ShowPanel(const TaskPanel& panel);
  void FillFixedLists();
  void ApplyDeviceType();
  // The variable and format lists after the variables or the type changed; the chosen formats
  // stay where they were.
  void RefreshChoices();
  // A list operation ran: the list, the panel and the modified flag follow.
  void AfterListChange(int select, bool highlight);
  // What every close but the project's does first: the panel stored and the tasks compiled.
  // False when a field was refused: the window stays.
  bool StoreOnClose();

  AppState& state_;
  ProjectTables& project_;
  Ui& ui_;
  SchedulerHooks hooks_;
  int selected_ = 0;
  TaskPanel working_;  // the working list and what no control holds
  bool unloading_ = false;
  std::map<std::string, QLineEdit*> fieldBoxes_;  // refused field name -> its box

  QGroupBox* taskFrame_;
  std::array<QAbstractButton*, 6> kinds_{};
  QButtonGroup* kindGroup_;
  QListWidget* tasks_;
  std::array<QPushButton*, 4> listButtons_{};
  QPushButton* close_;

  QGroupBox* panel_;
  QLineEdit* kindName_;
  QGroupBox* validFrame_;
  std::array<QLabel*, 6> validHeads_{};
  std::array<QComboBox*, 2> day_{};
  std::array<QComboBox*, 2> month_{};
  std::array<QComboBox*, 2> year_{};
  std::array<QLineEdit*, 2> hour_{};
  std::array<QLineEdit*, 2> minute_{};
  std::array<QLineEdit*, 2> second_{};
  QGroupBox* enableFrame_;
  QCheckBox* enable_;
  QLineEdit* enableReg_;
  QLineEdit* enableBit_;

  QGroupBox* recordFrame_;
  QCheckBox* timed_;
  QLineEdit* count_;
  QComboBox* unit_;
  QLabel* triggerHead_;
  QCheckBox* rising_;
  QCheckBox* falling_;
  QCheckBox* reset_;
  QCheckBox* onFlag_;
  QLabel* triggerRegCaption_;
  QLineEdit* triggerReg_;
  QLineEdit* triggerBit_;
  QLineEdit* repeat_;

  QGroupBox* fileFrame_;
  QGroupBox* newFileFrame_;
  std::array<QRadioButton*, 4> newFile_{};
  QLabel* directoryCaption_;
  QLineEdit* directory_;

  QGroupBox* varFrame_;
  QListWidget* choices_;
  QListWidget* record_;
  std::array<QPushButton*, 4> recordButtons_{};
  QPushButton* setFormats_;

  QGroupBox* csvFrame_;
  QComboBox* header_;
  QComboBox* recordFormat_;

  QGroupBox* trendFrame_;
  QLineEdit* trendReg_;
  QLineEdit* trendMax_;
  QLineEdit* trendMin_;
  QLineEdit* trendX_;
  QLineEdit* trendY_;

  QGroupBox* smsFrame_;

  QGroupBox* schedFrame_;
  QComboBox* action_;
  QGroupBox* setActionFrame_;
  QLineEdit* actionReg_;
  QLineEdit* actionValue_;
  QPushButton* setValue_;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

}  // namespace qvr
