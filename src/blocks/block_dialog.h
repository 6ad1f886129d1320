#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "blocks/block_form.h"
#include "blocks/encoder.h"
#include "model/app_state.h"
#include "model/language_aware.h"
#include "model/ui.h"
#include "util/empty_hooks.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace qvr {

// What the dialog asks of other windows.
struct BlockDialogHooks {
  // The bit-pattern editor on a "K_Long" row: the edited number's text, nothing on Cancel.
  std::function<std::optional<std::string>(const std::string& text)> editBitPattern;
  // The linearisation-table editor as a chooser: the chosen table position, nothing on Cancel.
  std::function<std::optional<int>(int position)> chooseTable;
  // After an OK that encoded rung `rung`: repaint the register table and the rung's row.
  std::function<void(int rung)> rungEncoded;

  // The members the running program needs that are still empty; the chooser is optional.
  std::vector<std::string> Missing() const {
    return EmptyHooks({{"editBitPattern", static_cast<bool>(editBitPattern)},
                       {"rungEncoded", static_cast<bool>(rungEncoded)}});
  }
};

// The function-block dialog `comandi`: the block palette on the left, the argument rows on
// the right. It shows a BlockForm and runs the encoder on OK; it is not modal.
class comandi : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  comandi(AppState& state, Ui& ui, BlockDialogHooks hooks, QWidget* parent = nullptr);
  const BlockDialogHooks& Hooks() const { return hooks_; }

  // Captions in the current language.
  void SetRes() override;
  // True between loading and a successful OK or a close: register clicks may fill a row.
  bool Loaded() const { return loaded_; }
  // Sets the dialog up for rung `rung` of the current program (which becomes the current rung)
  // and shows it without waiting.
  void EditRung(int rung);
  // A block button was chosen.
  void ChooseBlock(int code);
  // A register-table click: fills the active row when it takes a register.
  bool PickRegister(int registerNumber, std::uint8_t format);
  // OK: encodes into the current rung; on success the dialog closes.
  bool Ok();
  // Closes the dialog (and the frame's sub-window that carries it).
  void Unload();

  const BlockForm& Form() const { return form_; }
  // Puts the form back into the controls (after the program changed it).
  void Apply();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildPalette();
  void BuildArguments();
  void LayOutTab(int tab);
  void ApplyRow(int i);
  void SetClicked(int i);
  bool SetAnswered(int i) const;

  AppState& state_;
  Ui& ui_;
  BlockDialogHooks hooks_;
  BlockForm form_;
  bool loaded_ = false;
  bool applying_ = false;

  QGroupBox* palette_ = nullptr;
  // Pixels the palette grew beyond its designed width to show every tab.
  int paletteWidening_ = 0;
  QTabBar* tabs_ = nullptr;
  QButtonGroup* group_ = nullptr;
  std::vector<QPushButton*> buttons_;
  QGroupBox* arguments_ = nullptr;
  QLabel* blockName_ = nullptr;
  QLabel* labelCaption_ = nullptr;
  QLineEdit* label_ = nullptr;
  QLabel* delayCaption_ = nullptr;
  QLineEdit* delay_ = nullptr;
  std::array<QLabel*, kArgumentRows> captions_{};
  std::array<QComboBox*, kArgumentRows> values_{};
  std::array<QPushButton*, kArgumentRows> sets_{};
  std::array<QComboBox*, kArgumentRows> types_{};
  QGroupBox* trigger_ = nullptr;
  QCheckBox* triggerOn_ = nullptr;
  QLineEdit* triggerReg_ = nullptr;
  QLineEdit* triggerMask_ = nullptr;
  QPushButton* ok_ = nullptr;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

}  // namespace qvr
