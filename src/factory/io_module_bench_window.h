#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "factory/io_module_bench.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace qvr {

// What the bench needs for the life of the program: its settings, instruments (their ports stay
// open once opened), logic and step procedures.
struct BenchSession {
  BenchSession(ModbusLink& link, DeviceModel& device, const LanguageTexts& texts,
               const std::filesystem::path& appDataFolder, ApplyDeviceType applyDeviceType);
  FactorySettings Settings;
  std::unique_ptr<InstrumentTransportFactory> Ports;
  BenchInstruments Instruments;
  std::unique_ptr<BenchStepRunner> Steps;
  IoModuleBench Bench;
};

class WindowCommands;
class DeferredClose;

// The I/O-module bench window: model list, the 18 step rows, START, STOP and the elapsed time.
// A close during a run or a step started from it hides it, stops the bench as STOP does (the
// module image download ends after the block in flight) and closes it once the run has returned.
// START and "-->" clicked while the link is busy wait in the program's queue with the model and
// ticks of their click; the title says so, and STOP withdraws them.
class coll3011 : public QWidget {
  Q_OBJECT
 public:
  explicit coll3011(IoModuleBench& bench, QWidget* parent = nullptr);
  ~coll3011() override;

  void lst_device_Click(int modelIndex);
  void cmd_coll_Click(int index);
  void cmd_start_Click();
  void cmd_stop_Click();
  // START waits in the program's queue for the link.
  bool StartWaits() const;

  // The controls, by their form names.
  QListWidget* lst_device() const { return list_; }
  QCheckBox* chk_coll(int i) const { return rows_[static_cast<std::size_t>(i)].check; }
  QPushButton* cmd_coll(int i) const { return rows_[static_cast<std::size_t>(i)].run; }
  QFrame* pic_coll_cella(int i) const { return rows_[static_cast<std::size_t>(i)].cell; }
  // A result cell of row i; null when the row has none of that kind.
  QLabel* ResultCell(int i, BenchCell kind) const {
    return rows_[static_cast<std::size_t>(i)].cells[static_cast<std::size_t>(kind)];
  }
  QWidget* frm_3011() const { return frame3011_; }
  QProgressBar* ProgressBar1() const { return progress_; }
  QLabel* Label1() const { return elapsed_; }
  QLabel* Label5() const { return model_; }
  QPushButton* cmd_start() const { return start_; }
  QPushButton* cmd_stop() const { return stop_; }

  static QColor FromBgr(std::uint32_t bgr);

 private:
  struct RowControls {
    QCheckBox* check = nullptr;
    QPushButton* run = nullptr;
    QFrame* cell = nullptr;
    std::array<QLabel*, kBenchCellKinds> cells{};
  };
  void Refresh();
  // START or a step: both move the link to the module, so they wait for another window's
  // exchange, sequence or loop (which they end) and run once it is over.
  void RunMovingLink(std::function<void()> run, const char* name);

  IoModuleBench& bench_;
  QListWidget* list_;
  QLabel* model_;
  QWidget* frame3011_;
  QProgressBar* progress_ = nullptr;
  QLabel* elapsed_;
  QPushButton* start_;
  QPushButton* stop_;
  std::array<RowControls, kBenchRows> rows_;
  bool refreshing_ = false;
  int runs_ = 0;  // runs and steps started from this window that have not returned
  bool commandRunning_ = false;
  std::unique_ptr<WindowCommands> commands_;
  DeferredClose* close_;
};

}  // namespace qvr
