#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "config/module3011.h"
#include "util/command_queue.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvr {

class DeferredClose;

// ConfZLV3011: reads, presets, writes and hand-calibrates the 3011 input module's configuration
// area, and calibrates and tests the analog outputs of the device on the link. The boxes are
// copied into a Module3011Form around every command. One command runs at a time: a click made
// while one runs (or while another window's exchange waits) runs after it, with the boxes as
// they were at the click, and the title says that it waits; the blink test lets clicks run in
// its pauses. Closing while a command runs hides the window, stops the blink test and the
// transfer after the exchange in flight, and closes when the command has returned.
// What a Read filled is the module's of that connect: after another connect the boxes that
// still show it are emptied, and a waiting write that would send it is refused.
class ConfZLV3011 : public QWidget {
  Q_OBJECT
 public:
  ConfZLV3011(ModbusLink& link, DeviceModel& device, QWidget* parent = nullptr);
  ~ConfZLV3011() override;

  // `cmd_WriteProg_Click`, `SetDefault_Click` and `ScriviK`, as the buttons run them.
  void cmd_WriteProg_Click(int index);
  void SetDefault_Click(int index);
  void ScriviK(int first, int last);

  // The controls, by their form names.
  QLineEdit* AddSlave() const { return addSlave_; }
  QLabel* Label7() const { return label7_; }
  QLineEdit* txt_Input_offset(int i) const { return offset_[i]; }
  QLineEdit* txt_Input_OffsetCJC() const { return offsetCjc_; }
  QComboBox* cmb_InputType(int i) const { return typeList_[i]; }
  QLineEdit* txt_Input_Type(int i) const { return typeText_[i]; }
  QLineEdit* txt_nCelle() const { return cells_; }
  QLineEdit* txt_nMisure() const { return measures_; }
  QLineEdit* txt_reg(int i) const { return enable_[i]; }
  // chk_Mux<bit>(channel).
  QCheckBox* chk_Mux(int bit, int channel) const { return mux_[bit][channel]; }
  QLineEdit* txt_guadagno(int i) const { return gain_[i]; }
  QLineEdit* txt_Input_Mis(int i) const { return measured_[i]; }
  QLineEdit* txt_Input_K(int i) const { return k_[i]; }
  QPushButton* WriteK(int i) const { return writeK_[i]; }
  // Text1 .. Text7.
  QLineEdit* Text(int n) const { return texts_[n]; }
  // Command1 .. Command11; Command2 is "Read".
  QPushButton* Command(int n) const { return commands_[n]; }
  QPushButton* cmd_WriteProg(int i) const { return writeProg_[i]; }
  QPushButton* SetDefault(int i) const { return presets_[i]; }
  QPushButton* En_9011(int i) const { return enable9011_[i]; }
  // Ends the blink test.
  QPushButton* StopButton() const { return stop_; }

  const Module3011Form& Form() const { return form_; }
  bool Running() const { return running_ || commands3011_->Blinking(); }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  // Boxes to form and back.
  void Pull();
  void Push();
  // The boxes as they are at a click, for the command to carry.
  Module3011Form Clicked();
  void PaintMux(int bit, int channel);
  // Runs `command` now, or after the command or exchange in flight.
  void Click(std::function<void()> command);
  // The same for a write: it holds the link as one sequence, so the module gets the bytes of the
  // configuration it was read with and no other sequence's frames come between.
  void Write(std::function<void()> command);
  void Blink();
  void ReadingChanged(int channel);

  ModbusLink& link_;
  Module3011Form form_;
  std::unique_ptr<Module3011Commands> commands3011_;
  bool running_ = false;
  bool pushing_ = false;
  std::unique_ptr<WindowCommands> queue_;
  DeferredClose* close_;
  Notice<std::uint64_t>::Subscription connects_;

  QLineEdit* addSlave_;
  QLabel* label7_;
  std::array<QLineEdit*, kChannels3011> offset_{};
  QLineEdit* offsetCjc_;
  std::array<QComboBox*, kChannels3011> typeList_{};
  std::array<QLineEdit*, kChannels3011> typeText_{};
  QLineEdit* cells_;
  QLineEdit* measures_;
  std::array<QLineEdit*, kChannels3011> enable_{};
  std::array<std::array<QCheckBox*, kChannels3011>, 8> mux_{};
  std::array<QLineEdit*, kChannels3011> gain_{};
  std::array<QLineEdit*, kChannels3011> measured_{};
  std::array<QLineEdit*, kChannels3011> k_{};
  std::array<QPushButton*, kChannels3011> writeK_{};
  std::array<QLineEdit*, 8> texts_{};
  std::array<QPushButton*, 12> commands_{};
  std::array<QPushButton*, 2> writeProg_{};
  std::array<QPushButton*, 9> presets_{};
  std::array<QPushButton*, 2> enable9011_{};
  QPushButton* stop_;
};

}  // namespace qvr
