#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "config/device_session.h"
#include "config/module7010.h"
#include "link/modbus_link.h"
#include "util/command_queue.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qvr {

class DeferredClose;

// ConfZLV7010 ("Collaudo ZLV7010"): reads, resets and writes the calibration of a 7010 module
// at the node typed in `AddSlave`, and watches its raw inputs. Its texts do not follow the
// language. One command runs at a time: a click while one runs (or while another window's
// exchange waits) runs after it, between two reads of "Start", with the node, the types and the
// value of its click; the title says that it waits. Closing while a command runs hides the
// window, ends the command after the exchange in flight and closes it then.
// What a read filled is the module's of that connect: after another connect the boxes that
// still show it are emptied, and a waiting write that would send it is refused.
class ConfZLV7010 : public QWidget {
  Q_OBJECT
 public:
  ConfZLV7010(ModbusLink& link, QWidget* parent = nullptr);
  ~ConfZLV7010() override;

  // The handlers, by their form names.
  void device_ty_Click();
  void input_ty_Click();
  void Command2_Click();  // "Read"
  void Command3_Click();  // raw read once
  void Command4_Click();  // "Start"
  void Command5_Click();  // "Stop"
  void Command1_Click();  // "CALC k"
  void WriteOffset_Click(int slot);
  void WriteCJC_Click(int j);
  void WriteK_Click(int slot);
  void Set_all_z_Click();
  void Set_all_CJC_Click();
  void Set_all_k_Click();

  // The controls.
  QLineEdit* AddSlave() const { return node_; }
  QComboBox* device_ty() const { return device_; }
  QComboBox* input_ty() const { return input_; }
  QLineEdit* txt_Input_offset(int slot) const { return offsets_[static_cast<std::size_t>(slot)]; }
  QLineEdit* txt_Input_K(int slot) const { return gains_[static_cast<std::size_t>(slot)]; }
  QLineEdit* txt_OffsetCJC(int j) const { return cjc_[static_cast<std::size_t>(j)]; }
  QLineEdit* txt_Input_Type(int ch) const { return types_[static_cast<std::size_t>(ch)]; }
  QLineEdit* txt_Input(int ch) const { return values_[static_cast<std::size_t>(ch)]; }
  QPushButton* WriteOffset(int slot) const { return writeOffset_[static_cast<std::size_t>(slot)]; }
  QPushButton* WriteK(int slot) const { return writeK_[static_cast<std::size_t>(slot)]; }
  QPushButton* WriteCJC(int j) const { return writeCjc_[static_cast<std::size_t>(j)]; }
  QPushButton* Command(int n) const;  // 1..5
  QPushButton* Set_all_z() const { return resetOffsets_; }
  QPushButton* Set_all_CJC() const { return resetCjc_; }
  QPushButton* Set_all_k() const { return resetGains_; }
  QLineEdit* Text(int n) const;  // 1..3
  bool LoopRunning() const { return looping_; }

  // The boxes a read fills: offsets 0..15, CJC offsets 16..21, K 22..37, raw values 38..41.
  static constexpr std::size_t kReadFields = 42;

 private:
  // Runs `action` now, or after the command or exchange in flight.
  void Run(std::function<void()> action);
  void Refuse();
  std::optional<std::uint8_t> Node() const;
  std::optional<std::array<std::uint8_t, 4>> Types() const;
  void ShowValues(const std::array<std::int16_t, 4>& values, std::uint64_t session);
  void SetEditing(bool enabled);
  void ResetColumn(Column7010 column);
  void StartLoop(std::optional<std::uint8_t> node, std::optional<std::array<std::uint8_t, 4>> types);
  // One field's write: the box's value as it was at the click, encoded and given to `send`.
  template <class Encode, class Send>
  void WriteField(QLineEdit* box, std::size_t field, Encode encode, Send send);
  QLineEdit* FieldBox(std::size_t field) const;
  void MarkRead(std::size_t field, std::uint64_t session);
  ReadUnder ReadUnderOf(std::size_t field) const;
  // A new connect: the values read before it go.
  void ForgetDeviceValues(std::uint64_t session);

  ModbusLink& link_;
  bool running_ = false;
  bool looping_ = false;
  // What the raw read loop reads: its click's node and types, then what the boxes show while it runs.
  std::optional<std::uint8_t> loopNode_;
  std::optional<std::array<std::uint8_t, 4>> loopTypes_;
  ReadMarks<kReadFields> marks_;
  Notice<std::uint64_t>::Subscription connects_;
  std::unique_ptr<WindowCommands> queue_;
  DeferredClose* close_;
  QLineEdit* node_;
  QComboBox* device_;
  QComboBox* input_;
  std::array<QLineEdit*, 16> offsets_{};
  std::array<QLineEdit*, 16> gains_{};
  std::array<QPushButton*, 16> writeOffset_{};
  std::array<QPushButton*, 16> writeK_{};
  std::array<QLineEdit*, 6> cjc_{};
  std::array<QPushButton*, 6> writeCjc_{};
  std::array<QLineEdit*, 4> types_{};
  std::array<QLineEdit*, 4> values_{};
  std::array<QPushButton*, 5> commands_{};
  std::array<QLineEdit*, 3> texts_{};
  QPushButton* resetOffsets_;
  QPushButton* resetCjc_;
  QPushButton* resetGains_;
};

}  // namespace qvr
