#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "model/app_state.h"
#include "model/language_aware.h"
#include "model/ui.h"
#include "registers/variables_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace qvr {

// frm_variabili: the editor of the project's variables, strings and text blocks. Every edit
// goes straight into the tables; there is nothing to cancel. Not modal: opened from the menu
// nothing waits for it; opened as the scheduler's variable picker, the picker's callback runs
// once when the window closes, however it closes.
class frm_variabili : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  frm_variabili(AppState& state, Ui& ui, QWidget* parent = nullptr);
  ~frm_variabili() override;

  // Captions of the current language, the edition buttons and the page of the selected tab.
  void SetRes() override;

  // Picker mode: `closed` runs once when the window closes (OK, the close box, Unload, or its
  // destruction); the caller rereads the variable table then, and must not delete the window
  // from inside it. A picker still pending is ended first.
  void BeginPicker(std::function<void()> closed);
  bool PickerPending() const { return static_cast<bool>(pickerClosed_); }

  // The presets behind "Set System Var" and "Set RQ Var". A button is shown only when its
  // edition offers it and a handler is set; the editor rebuilds the list after the handler.
  void SetPresetHandlers(std::function<void()> systemVar, std::function<void()> rqVar);

  // "OK": marks the project modified, ends the picker and closes the window.
  void Ok();
  // Closes the window without marking anything (the project is closing).
  void Unload();
  // The tables changed from outside (another device type): rebuilds the lists and the pages.
  // The forms keep what they hold, and each list its row where it still holds it.
  void Refresh();

  // The edit panel's store button, and the variables page's buttons.
  void StoreVariable();
  void AddVariable();
  void RemoveVariable();
  void MoveUp();
  void MoveDown();
  // Selects variable row `row` and shows it (-1: no row).
  void SelectVariable(int row);
  // The strings page and the text page.
  void SelectString(int row);
  void StoreString();
  void SelectBlock(int row);
  void StoreBlock();

  const VariableForm& Form() const { return form_; }

  // The controls, by their form names.
  QTabWidget* TabStrip1() const { return tabStrip_; }
  QTreeWidget* List1() const { return list1_; }
  QTreeWidget* LstStrings() const { return lstStrings_; }
  QTreeWidget* LstBlock() const { return lstBlock_; }
  QComboBox* CmbType() const { return cmbType_; }
  QComboBox* CmbOutFormat() const { return cmbOutFormat_; }
  // txt_WebReg: 0 ID, 1 register, 3 alternate location, 4 trigger register, 5 mask.
  QLineEdit* TxtWebReg(int i) const { return txtWebReg_[static_cast<std::size_t>(i)]; }
  QLineEdit* TxtLabel() const { return txtLabel_; }
  QLineEdit* TxtNomeCampo() const { return txtNomeCampo_; }
  QLineEdit* TxtStringa() const { return txtStringa_; }
  QLineEdit* TxtBlockDesc() const { return txtBlockDesc_; }
  QPlainTextEdit* TxtBlock() const { return txtBlock_; }
  QSpinBox* TxtScroll(int i) const { return txtScroll_[static_cast<std::size_t>(i)]; }
  QCheckBox* ChkSwap() const { return chkSwap_; }
  QCheckBox* ChkSign() const { return chkSign_; }
  QCheckBox* ChkAltern() const { return chkAltern_; }
  QGroupBox* FrmFormat() const { return frmFormat_; }
  QWidget* FrmAlt() const { return frmAlt_; }
  QLabel* RegisterCaption() const { return lblRegister_; }
  QLabel* AlternateCaption() const { return lblAlternate_; }
  QLabel* TypeCaption() const { return lblType_; }
  QLabel* IdCaption() const { return lblId_; }
  // What each tab page shows; the strings and text pages stay empty except on the USB models.
  QWidget* VariablesPage() const { return pageVariables_; }
  QWidget* StringsPage() const { return pageStrings_; }
  QWidget* TextPage() const { return pageText_; }
  QPushButton* CmdSysVar() const { return cmdSysVar_; }
  QPushButton* Command1() const { return command1_; }
  QPushButton* CmdOk() const { return cmdOk_; }
  QPushButton* CmdAdd() const { return cmdAdd_; }
  QPushButton* CmdRemove() const { return cmdRemove_; }
  QPushButton* CmdUp() const { return cmdUp_; }
  QPushButton* CmdDown() const { return cmdDown_; }
  QPushButton* CmdStoreVariable() const { return cmdStoreVariable_; }
  QPushButton* CmdSetString() const { return cmdSetString_; }
  QPushButton* CmdStoreBlock() const { return cmdStoreBlock_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildVariablesPage();
  void BuildStringsPage();
  void BuildTextPage();
  void ShowPage();
  void UpdateEditionButtons();
  void RefreshVariableList();
  void RefreshStringList();
  void RefreshBlockList(int select);
  void ApplyListChange(const ListChange& change);
  int SelectedRow(const QTreeWidget* list) const;
  // Selects `row` of `list` without showing its record (nothing when the list has no such row).
  void MarkRow(QTreeWidget* list, int row);
  void FollowProject(ProjectChange change);
  // Another project: the lists afresh, no variable or string chosen, the forms emptied.
  void ShowNewProject();
  // Type choice: fields and captions of the chosen type.
  void TypeChosen();
  void ApplyLayout();
  void AlternToggled();
  std::array<QWidget*, 6> AlternateFields() const;  // alternate location, trigger, mask, captions
  void LimitBlockText();
  void ShowForm();
  void ReadForm();
  void EndPicker();

  AppState& state_;
  Ui& ui_;
  VariableForm form_;
  std::function<void()> pickerClosed_;
  std::function<void()> systemVar_;
  std::function<void()> rqVar_;
  bool filling_ = false;  // controls are being written from the form

  QPushButton* cmdSysVar_;
  QPushButton* command1_;
  QPushButton* cmdOk_;
  QTabWidget* tabStrip_;
  QWidget* pageVariables_ = nullptr;
  QWidget* pageStrings_ = nullptr;
  QWidget* pageText_ = nullptr;

  QTreeWidget* list1_ = nullptr;
  QPushButton* cmdAdd_ = nullptr;
  QPushButton* cmdRemove_ = nullptr;
  QPushButton* cmdUp_ = nullptr;
  QPushButton* cmdDown_ = nullptr;
  QPushButton* cmdStoreVariable_ = nullptr;
  std::array<QLineEdit*, 6> txtWebReg_{};  // 2 is not used
  QLabel* lblId_ = nullptr;
  QLabel* lblType_ = nullptr;
  QLabel* lblRegister_ = nullptr;
  QLabel* lblLabel_ = nullptr;
  QLabel* lblAlternate_ = nullptr;
  QLabel* lblTrigger_ = nullptr;
  QLabel* lblMask_ = nullptr;
  QComboBox* cmbType_ = nullptr;
  QLineEdit* txtLabel_ = nullptr;
  QLineEdit* txtNomeCampo_ = nullptr;
  QCheckBox* chkSwap_ = nullptr;
  QGroupBox* frmFormat_ = nullptr;
  QCheckBox* chkSign_ = nullptr;
  std::array<QSpinBox*, 2> txtScroll_{};
  QComboBox* cmbOutFormat_ = nullptr;
  QWidget* frmAlt_ = nullptr;
  QCheckBox* chkAltern_ = nullptr;

  QTreeWidget* lstStrings_ = nullptr;
  QLineEdit* txtStringa_ = nullptr;
  QPushButton* cmdSetString_ = nullptr;

  QTreeWidget* lstBlock_ = nullptr;
  QLabel* lblBlockDesc_ = nullptr;
  QLineEdit* txtBlockDesc_ = nullptr;
  QPlainTextEdit* txtBlock_ = nullptr;
  QPushButton* cmdStoreBlock_ = nullptr;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

}  // namespace qvr
