#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "display/designer_logic.h"
#include "display/pages.h"
#include "model/language_aware.h"
#include "model/language_texts.h"
#include "model/project.h"
#include "model/ui.h"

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

class PagePreview;
class PictureIdSelector;

// frm_display: the page designer. Every handler is a call into the designer logic; the window
// keeps only the selection and the panel's controls. Closing it, however, rebuilds the page
// programs.
class frm_display : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  frm_display(ProjectTables& project, bool& projectModified, const LanguageTexts& texts, Ui& ui,
              QWidget* parent = nullptr);

  const DesignerSelection& Selection() const { return selection_; }

  // Captions and visibility from the language texts (also after a language change).
  void SetRes() override;
  // The panel for object `ogg` of page `pag`; object 0 hides it.
  void ViewPar(int pag, int ogg);

  // Handlers, by their form names.
  void lst_page_Click(int row);
  void cmd_page_Click(int index);  // add, delete, up, down
  void opt_Type_Click(ObjectButton button);
  void cmd_Ogg_Click(int index);  // add, delete, "Send to Back", "Bring to Front", "Redraw"
  void SelectObject(int number);  // a click on a box or on the object list
  void cmd_Set_Click();
  void Command2_Click(int index);  // the keypad
  void Command1_Click();           // "Griglia"
  void Command6_Click();           // "Redraw"
  void Command7_Click();           // "Remove All"
  void Command4_Click();           // close

  // The controls, by their form names.
  QListWidget* lst_page() const { return pages_; }
  QListWidget* lst_Ogg() const { return objects_; }
  QGroupBox* Frame2() const { return panel_; }
  PagePreview* Picture1() const { return preview_; }
  QLineEdit* txt_PosX() const { return posX_; }
  QLineEdit* txt_PosY() const { return posY_; }
  QLineEdit* txt_reg() const { return register_; }
  QLineEdit* txt_bit() const { return bit_; }
  QLineEdit* txt_max() const { return max_; }
  QLineEdit* txt_min() const { return min_; }
  QLineEdit* txt_format(int index) const { return texts_[static_cast<std::size_t>(index)]; }
  QComboBox* cmb_Type() const { return sizeList_; }
  QCheckBox* chk_altern() const { return altText_; }
  QPushButton* cmd_Set() const { return store_; }
  QPushButton* Command4() const { return close_; }
  QLineEdit* Text1() const { return pointer_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void DrawPage();
  void RefreshPageList();
  void ShowPanel(const ParameterPanel& panel);
  ParameterPanel ReadPanel() const;
  void chk_altern_Click();
  QLineEdit* FieldBox(PanelField field) const;
  DisplayPage& ActivePage();

  ProjectTables& project_;
  bool& projectModified_;
  const LanguageTexts& languageTexts_;
  Ui& ui_;
  DesignerSelection selection_;
  ParameterPanel shown_;  // the panel as last shown, for the fields no control holds
  std::optional<ObjectButton> newKind_;  // none until a kind button is chosen

  QGroupBox* pagesFrame_;
  QGroupBox* objectsFrame_;
  QListWidget* pages_;
  QListWidget* objects_;
  std::array<QPushButton*, 4> pageButtons_{};
  std::array<QRadioButton*, 9> kindButtons_{};
  QButtonGroup* kindGroup_;
  std::array<QPushButton*, 5> objectButtons_{};
  PagePreview* preview_;

  QGroupBox* panel_;
  QLineEdit* kindName_;
  QLabel* posCaption_;
  QLineEdit* posX_;
  QLineEdit* posY_;
  QRadioButton* horizontal_;
  QRadioButton* vertical_;
  QLabel* reverseCaption_;
  QCheckBox* negated_;
  QGroupBox* registerGroup_;
  QLabel* registerCaption_;
  QLineEdit* register_;
  QLabel* registerTypeCaption_;
  QComboBox* registerType_;
  QLabel* bitCaption_;
  QLineEdit* bit_;
  QGroupBox* typeGroup_;
  QLabel* sizeListCaption_;
  QComboBox* sizeList_;
  QGroupBox* sizeGroup_;
  QLabel* widthCaption_;
  QLineEdit* width_;
  QLabel* heightCaption_;
  QLineEdit* height_;
  QLabel* lineWidthCaption_;
  QLineEdit* lineWidth_;
  QLabel* maxCaption_;
  QLineEdit* max_;
  QLabel* minCaption_;
  QLineEdit* min_;
  QGroupBox* textGroup_;
  QLabel* labelCaption_;
  std::array<QLineEdit*, 2> texts_{};
  QLabel* altCaption_;
  QCheckBox* altText_;
  QGroupBox* pictureGroup_;
  std::array<PictureIdSelector*, 2> pictureIds_{};
  QGroupBox* imageGroup_;
  QComboBox* imageChoice_;
  QPushButton* store_;

  std::array<QPushButton*, 8> keypad_{};
  QPushButton* close_;
  QPushButton* grid_;
  QPushButton* redraw_;
  QPushButton* removeAll_;
  QLineEdit* pointer_;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

}  // namespace qvr
