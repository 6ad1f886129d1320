#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "model/language_aware.h"
#include "model/language_texts.h"
#include "model/project.h"
#include "model/ui.h"
#include "tables/tables_logic.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace qvr {

// Input_Tab: edits the linearisation tables and, for the block dialog, picks one. ">>" stores
// the fields as a table, OK stores and closes; a refused store keeps the window open with the
// input. A new window is a new opening: list, rows and count 8 afresh, then table TabAttiva.
class Input_Tab : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  // The chosen file, or "" when the user cancelled.
  using FilePicker = std::function<std::string(QWidget* parent, bool save)>;

  Input_Tab(ProjectTables& project, bool& projectModified, TablesSession& session, const LanguageTexts& texts,
            Ui& ui, QWidget* parent = nullptr);

  // Replaces the file dialogs (tests give a path).
  void SetFilePicker(FilePicker picker) { pickFile_ = std::move(picker); }
  // Heard once, when the window next closes however it closes.
  void SetOnClosed(std::function<void()> closed) { onClosed_ = std::move(closed); }

  void SetRes() override;
  // The opening: list, rows, count 8, then the table TabAttiva names.
  void Form_Load();
  // The window's events.
  void ListaTab_Click();
  void txt_Npunti_Change();
  void VScroll1_Change();
  // ">>"; false when the check or the store refused (its message shown).
  bool cmd_Insert_Click();
  // 1 OK, 0 Annulla.
  void cmd_ok_Click(int index);
  void cmd_Save_Click();
  void cmd_Load_Click();

  // The controls, by their form names.
  QListWidget* ListaTab() const { return list_; }
  QComboBox* txt_NomeTab() const { return name_; }
  QLineEdit* txt_Npunti() const { return count_; }
  QLineEdit* txt_TabA(int row) const { return rows_[static_cast<std::size_t>(row)].input; }
  QLineEdit* txt_TabB(int row) const { return rows_[static_cast<std::size_t>(row)].output; }
  QWidget* pTab(int row) const { return rows_[static_cast<std::size_t>(row)].box; }
  QScrollBar* VScroll1() const { return scroll_; }
  QPushButton* cmd_Insert() const { return insert_; }
  QPushButton* cmd_Load() const { return load_; }
  QPushButton* cmd_Save() const { return save_; }
  QPushButton* cmd_ok(int index) const { return index == 1 ? ok_ : cancel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Row {
    QWidget* box = nullptr;
    QLabel* number = nullptr;
    QLineEdit* input = nullptr;
    QLineEdit* output = nullptr;
  };
  TableFields Fields() const;
  void ShowFields(const TableFields& fields);
  void FillList(int selected);
  void LayOutRows(int points, int scroll);

  ProjectTables& project_;
  bool& projectModified_;
  TablesSession& session_;
  const LanguageTexts& texts_;
  Ui& ui_;
  FilePicker pickFile_;
  std::function<void()> onClosed_;
  bool filling_ = false;
  int points_ = kTableRowsShown;  // the last count the rows were laid out for

  QGroupBox* listFrame_;
  QListWidget* list_;
  QGroupBox* tableFrame_;
  QLabel* nameCaption_;
  QComboBox* name_;
  QLabel* countCaption_;
  QLineEdit* count_;
  QPushButton* insert_;
  QPushButton* load_;
  QPushButton* save_;
  QGroupBox* pointFrame_;
  std::array<Row, kTableRows> rows_{};
  QScrollBar* scroll_;
  QPushButton* ok_;
  QPushButton* cancel_;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

}  // namespace qvr
