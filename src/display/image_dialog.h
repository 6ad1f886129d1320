#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "display/image_import.h"
#include "model/language_texts.h"
#include "model/project.h"
#include "model/ui.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace qvr {

// Input_Img: imports a picture file into the display images. Each ">>" changes the image list
// at once; OK and Annulla only close. Its captions do not follow the language; its messages
// are worded with `texts`, which outlive it. A new window is a new opening: nothing is loaded
// in it yet.
class Input_Img : public QWidget {
  Q_OBJECT
 public:
  // Returns the chosen file, or "" when the user cancelled.
  using FilePicker = std::function<std::string(QWidget* parent)>;

  Input_Img(ProjectTables& project, const LanguageTexts& texts, Ui& ui, QWidget* parent = nullptr);

  // Replaces the open dialog (tests give a path).
  void SetFilePicker(FilePicker picker) { pickFile_ = std::move(picker); }

  // "Load from File", ">>", and OK / Annulla.
  void cmd_Load_Click();
  void cmd_Insert_Click();
  void cmd_ok_Click();

  // The controls, by their form names.
  QListWidget* ListaImg() const { return list_; }
  QComboBox* txt_NomeImg() const { return name_; }
  QLineEdit* txt_DimX() const { return width_; }
  QLineEdit* txt_DimY() const { return height_; }
  QPushButton* cmd_Load() const { return load_; }
  QPushButton* cmd_Insert() const { return insert_; }
  QLabel* Picture2() const { return view_; }
  QPushButton* cmd_ok(int index) const { return index == 1 ? ok_ : cancel_; }

 private:
  void FillList();

  ProjectTables& project_;
  const LanguageTexts& texts_;
  Ui& ui_;
  ImageImport import_;
  FilePicker pickFile_;
  QListWidget* list_;
  QComboBox* name_;
  QLineEdit* width_;
  QLineEdit* height_;
  QPushButton* load_;
  QPushButton* insert_;
  QLabel* view_;
  QScrollArea* viewArea_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace qvr
