#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/input_box_logic.h"
#include "link/modbus_link.h"
#include "model/app_state.h"
#include "model/language_aware.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvr {

class DeferredClose;

// Input_Box: edits one register (value by its type, bit buttons, label and type; OK writes
// it to the device) or one number text (value input, with the bits as a pattern editor).
// Not modal: the caller gets its answer through the callback of its request, which runs once
// whenever the request ends: OK, Annulla, Enter, the close box, Dismiss(), or a newer request
// that replaces it. One window serves every request: closing hides it, and each request
// starts afresh, so a request never lands on a window about to be destroyed.
class Input_Box : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  Input_Box(AppState& state, ModbusLink& link, QWidget* parent = nullptr);
  ~Input_Box() override;

  // Register edit of register `indice` (0..2048). `closed` runs when the request ends. A
  // request that is open is ended first, as by Dismiss(). Refused (false, nothing changes)
  // while an OK is writing or for a register outside the table.
  bool EditRegister(int indice, std::function<void()> closed = {});
  // Value input of `text`; `done` receives the edited text on OK and `text` itself otherwise.
  // Refused like EditRegister.
  bool EditValue(const std::string& text, std::function<void(const std::string&)> done);

  // cmd_ok(1): register edit writes (when connected) and stores label and type; value input
  // hands back the text. Marks the project modified and closes.
  void Ok();
  // cmd_ok(0) "Annulla": closes; the project is marked modified all the same.
  void Cancel();
  // Closes without a button, as the register window does when it repaints its rows.
  void Dismiss();

  // True while a request is open.
  bool IsActive() const { return active_; }
  const InputBoxModel& model() const { return model_; }

  void SetRes() override;

  // The controls, by their form names.
  QLabel* Label1(int i) const { return label1_[static_cast<std::size_t>(i)]; }
  QLineEdit* Testo(int i) const { return testo_[static_cast<std::size_t>(i)]; }
  QComboBox* Combo1() const { return combo1_; }
  QPushButton* BitButton(int i) const { return bits_[static_cast<std::size_t>(i)]; }
  QWidget* BitPanel(int i) const { return pBits_[static_cast<std::size_t>(i)]; }
  QPushButton* OkButton() const { return cmdOk_; }
  QPushButton* CancelButton() const { return cmdCancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  enum class Ending { Ok, Cancel, Dismiss };

  // Ends any open request (the window stays); false while an OK is writing.
  bool EndOpenRequest();
  // Opens the request `model` describes; its callbacks are in place.
  void Begin(InputBoxModel model);
  // Ends the open request; returns whether the window should close (no newer request was
  // started by the callback).
  bool End(Ending how);
  void CloseFrame();
  void ShowModel();
  void FillTypeCombo();
  void ShowBit(int i);

  AppState& state_;
  ModbusLink& link_;
  InputBoxModel model_;
  bool active_ = false;
  bool writing_ = false;
  bool okRunning_ = false;  // an OK from the queue in flight
  std::unique_ptr<WindowCommands> queue_;
  DeferredClose* close_ = nullptr;
  bool closingFrame_ = false;
  int generation_ = 0;
  std::function<void()> closedCallback_;
  std::function<void(const std::string&)> valueCallback_;
  std::string valueIn_;
  Notice<std::uint64_t>::Subscription connects_;

  std::array<QLabel*, 4> label1_{};
  std::array<QLineEdit*, 2> testo_{};
  QComboBox* combo1_;
  std::array<QPushButton*, 32> bits_{};
  std::array<QWidget*, 2> pBits_{};
  QPushButton* cmdOk_;
  QPushButton* cmdCancel_;
};

// Background of a bit button showing "1" and "0".
inline constexpr const char* kBitSetColour = "#ff0000";
inline constexpr const char* kBitClearColour = "#ffffff";

}  // namespace qvr
