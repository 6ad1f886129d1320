#pragma once

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <cstdint>

#include "app/application.h"
#include "app/principale.h"
#include "app/settings_dialog.h"

namespace qvr::test {

// Settings > Controller as a user fills it in: the channel "Ethernet" to 127.0.0.1 at `port`,
// "Node ID" `node`, the other values as the dialog loads them, then OK. It returns once OK has
// done its work, or at once when OK waits for the link.
inline void ClickSettingsOk(Application& program, std::uint16_t port, int node) {
  program.frame().MenuItem("mnu_controller")->trigger();
  frm_Settings& settings = program.settingsDialog();
  settings.OptChannel(0)->click();
  settings.TxtIp()->setText("127.0.0.1");
  settings.TxtPort()->setText(QString::number(port));
  settings.TxtAddress()->setText(QString::number(node));
  settings.OkButton()->click();
}

}  // namespace qvr::test
