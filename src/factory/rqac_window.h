#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "factory/factory_settings.h"
#include "factory/http_upload.h"
#include "factory/rqac_bench.h"
#include "link/modbus_link.h"
#include "util/command_queue.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qvr {

class DeferredClose;

// Where the window finds its peers and images (the factory settings).
struct RqacSettings {
  std::string benchAddress;
  std::string deviceAddress;
  // None when the settings file's value is no port: an upload is then refused, naming the key,
  // the file (`settingsFile`) and the value (`httpPortText`).
  std::optional<std::uint16_t> httpPort = 80;
  std::string httpPortText;
  std::string settingsFile;
  QString factoryImage;
  std::array<QString, 2> firmwareImages;
};

// The bench's settings as the factory settings file gives them.
RqacSettings RqacSettingsFrom(const FactorySettings& store);

// UiText of an upload refused because the file's HTTP port is no port ("%1" the key, "%2" the
// file, "%3" its text).
inline constexpr int kUploadPortNotAPortText = 399;

inline constexpr const char* kBadDeviceAddressText = "Indirizzo del dispositivo non valido: ";
inline constexpr const char* kCommandFailedText = "Comando non riuscito: ";
inline constexpr const char* kOpenPageFailedText = "Impossibile aprire ";

// `frm_coll_RQAC`: the network-device bench. One command runs at a time: a click during an
// exchange waits for it in the program's queue with what it acts on from its click, then runs;
// the title says that it waits. The bench timer skips a tick that finds the link busy. A close
// while something runs hides the window and closes it once that has returned.
class frm_coll_RQAC : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    // Opens the web page (QDesktopServices by default).
    std::function<bool(const QUrl&)> openUrl;
    // Starts `program` with `arguments`, no shell, without waiting; `done` gets an empty text
    // when it ran and ended well, else what went wrong. A QProcess by default.
    std::function<void(const QString& program, const QStringList& arguments,
                       std::function<void(const QString& failure)> done)>
        run;
    // The image "Upgrade Web" uploads; empty: none chosen. A file dialog by default.
    std::function<QString()> chooseWebImage;
    // The upload's socket; a QTcpSocket by default.
    HttpUpload::SocketFactory uploadSocket;
    HttpUpload::BoundarySource boundary;
  };

  frm_coll_RQAC(ModbusLink& link, RegisterTable& registers, RqacSettings settings, Hooks hooks,
                QWidget* parent = nullptr);
  ~frm_coll_RQAC() override;

  void cmd_connetti_Click(int index);
  void Command1_Click();
  void cmd_rele_Click(int index);
  void cmd_puls_Click();
  void lst_device_Click(int row);
  void cmd_Set_Click();
  void cmd_test_Click();
  void cmd_stop_test_Click();
  void cmd_upload_Click(int index);
  void cmd_view_Click();
  void Command2_Click();
  void Timer_Timer();

  RqacBench& Bench() { return *bench_; }
  HttpUpload& Upload() { return *upload_; }
  QTimer* Timer() const { return timer_; }
  QGroupBox* Frame1() const { return frame1_; }
  QGroupBox* Frame5() const { return frame5_; }
  QLineEdit* txt_vers() const { return version_; }
  QCheckBox* chk_error() const { return error_; }
  QRadioButton* opt_misura(int i) const { return misura_[static_cast<std::size_t>(i)]; }
  QPushButton* cmd_puls() const { return puls_; }
  QListWidget* lst_device() const { return devices_; }
  // Lamps 0 "V", 1 "R" filled or hollow; lamp 10's colour.
  bool LampFilled(int i) const { return lampFilled_[static_cast<std::size_t>(i)]; }
  std::uint32_t Rs485Colour() const { return rs485Colour_; }
  std::uint32_t RelayColour(int i) const { return relayColour_[static_cast<std::size_t>(i)]; }

 private:
  void RunCommand(std::function<void()> command, const char* name = nullptr);
  void SetTimer(bool on);
  // Stops the timer and lets the link go that its run held.
  void StopTimer();
  void ShowLamps(const BenchLamps& lamps);
  void SetRs485Colour(std::uint32_t colour);
  std::optional<QString> DeviceAddress();

  ModbusLink& link_;
  RqacSettings settings_;
  Hooks hooks_;
  std::unique_ptr<RqacBench> bench_;
  std::unique_ptr<HttpUpload> upload_;
  bool running_ = false;
  bool testing_ = false;
  std::unique_ptr<WindowCommands> commands_;
  DeferredClose* close_;
  QTimer* timer_;

  std::array<bool, 2> lampFilled_{};
  std::uint32_t rs485Colour_ = 0xFFFFFF;
  std::array<std::uint32_t, 3> relayColour_{0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

  QGroupBox* frame1_;
  QGroupBox* frame5_;
  QListWidget* devices_;
  QLineEdit* version_;
  QCheckBox* error_;
  std::array<QRadioButton*, 2> misura_{};
  QPushButton* puls_;
  std::array<QPushButton*, 3> rele_{};
  std::array<QLabel*, 2> lamps_{};
  QLabel* rs485Lamp_;
};

}  // namespace qvr
