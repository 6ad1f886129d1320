#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "link/modbus_link.h"
#include "transfer/eeprom_fields.h"
#include "transfer/eeprom_transfer.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace qvr {

class DeferredClose;

// frm_eeprom, "Memory": one value of device memory read or written by hand, and a range of it
// copied to a file, written back from one, or cleared. Fixed captions (no language switch).
// The transfers run with window events going, each holding the link as one sequence: meanwhile
// every command button is disabled, the frame's commands that could move the link wait, and a
// close hides the window, ends the transfer after the block in flight and closes it then.
class frm_eeprom : public QWidget {
  Q_OBJECT
 public:
  // Returns the chosen file, or "" when the user cancelled.
  using FilePicker = std::function<std::string(QWidget* parent)>;

  frm_eeprom(ModbusLink& link, HexImage& image, QWidget* parent = nullptr);

  // Replace the open and save dialogs (tests give a path).
  void SetOpenFilePicker(FilePicker picker) { pickOpen_ = std::move(picker); }
  void SetSaveFilePicker(FilePicker picker) { pickSave_ = std::move(picker); }

  void Command1_Click();  // "Leggi"
  void Command4_Click();  // "Scrivi"
  void Command3_Click();  // "Leggi EEprom"
  void Command5_Click();  // "Scrivi EEprom"
  void Command2_Click();  // "Clear EEprom"

  bool Running() const { return running_; }
  MemoryFormat Format() const;
  bool Flash() const;

  QRadioButton* Option3(int index) const { return memory_[static_cast<std::size_t>(index)]; }
  QRadioButton* Option2(int index) const { return format_[static_cast<std::size_t>(index)]; }
  QRadioButton* Option1(int index) const { return fileForm_[static_cast<std::size_t>(index)]; }
  QLineEdit* txt_start() const { return start_; }
  QLineEdit* txt_valore() const { return value_; }
  // txt_valoreA .. txt_valoreD: byte 0 .. byte 3.
  QLineEdit* txt_valoreByte(int index) const { return bytes_[static_cast<std::size_t>(index)]; }
  QLineEdit* Text1() const { return from_; }
  QLineEdit* Text2() const { return to_; }
  QPushButton* Command(int number) const;
  QProgressBar* ProgressBar1() const { return bar_; }
  // Says when the last "Leggi" failed.
  QLabel* lbl_status() const { return status_; }

 private:
  void Option2_Click();
  void txt_valore_Change();
  void RefreshValueFromBytes();
  void ShowValue(const FieldBytes& bytes);
  void SetRunning(bool running);
  // After a transfer: one that succeeded fills the bar.
  void ShowEnd(bool succeeded);
  // After a command: a close that came meanwhile happens now.
  void Done();
  void UpdateButtons();
  bool FileRange(BlockRange& blocks);
  // A transfer of the blocks chosen at the click, as one sequence, once the link is free.
  void RunTransfer(std::function<void()> transfer);
  EepromProgress Progress();

  ModbusLink& link_;
  HexImage& image_;
  FilePicker pickOpen_;
  FilePicker pickSave_;
  bool running_ = false;
  std::unique_ptr<WindowCommands> queue_;
  DeferredClose* close_;
  // True while an edit of a byte field is to recompute the decimal field.
  bool bytesDriveValue_ = true;
  std::array<QRadioButton*, 2> memory_{};
  std::array<QRadioButton*, 4> format_{};
  std::array<QRadioButton*, 2> fileForm_{};
  QLineEdit* start_;
  QLineEdit* value_;
  std::array<QLineEdit*, 4> bytes_{};
  QLineEdit* from_;
  QLineEdit* to_;
  std::array<QPushButton*, 5> commands_{};
  QProgressBar* bar_;
  QLabel* status_;
};

}  // namespace qvr
