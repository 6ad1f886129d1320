#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "factory/mac_list.h"
#include "link/modbus_link.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qvr {

class WindowCommands;
class DeferredClose;

// `frm_LettMAC`, the factory MAC-address list over `MacList`. File names come through the
// hooks (the common dialogs by default). A chip read clicked while the link awaits a reply or an
// exchange sequence holds it waits, then runs with the boxes as they were at the click. A close
// during the chip read hides the window and happens once the read has returned (with the save
// question of a modified list); a read still waiting is dropped.
class frm_LettMAC : public QWidget {
  Q_OBJECT
 public:
  frm_LettMAC(ModbusLink& link, const MacSettings& settings, MacFileHooks hooks = {}, QWidget* parent = nullptr);
  ~frm_LettMAC() override;

  void Command1_Click();
  void Command2_Click();
  void cmd_loadFile_Click();
  void cmd_SaveFile_Click();
  void cmd_report_Click();

  const MacList& List() const { return list_; }
  QListWidget* lstMAC() const { return rows_; }
  QLineEdit* txt_pfc() const { return pfc_; }
  QLineEdit* txt_anno() const { return year_; }
  QLineEdit* txt_cliente() const { return customer_; }
  QRadioButton* opt_report(int i) const { return options_[static_cast<std::size_t>(i)]; }
  QPushButton* Command1() const { return read_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillMacList();
  MacEntry Entry() const;
  void ReadMac(const MacEntry& entry);

  ModbusLink& link_;
  MacSettings settings_;
  MacList list_;
  bool reading_ = false;
  std::unique_ptr<WindowCommands> commands_;
  DeferredClose* close_;
  QListWidget* rows_;
  QLineEdit* pfc_;
  QLineEdit* year_;
  QLineEdit* customer_;
  std::array<QRadioButton*, 3> options_{};
  QPushButton* read_;
};

}  // namespace qvr
