// Every tool window that exchanges with a device, closed through its child frame while its
// longest exchange runs against the device simulator: the window hides at once, the exchange
// in flight returns, nothing is sent after it, the work's failure line is in the log, and the
// window goes only then (the register table and the watch window, which the program keeps,
// only hide). Chosen again from its menu while that exchange is still in flight, a window
// comes back open and stays so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/principale.h"
#include "app/startup.h"
#include "config/config_window.h"
#include "config/module3011_window.h"
#include "config/module7010_dialog.h"
#include "factory/bench_fixture.h"
#include "factory/bench_procedures.h"
#include "factory/controller_sim_folder.h"
#include "factory/controller_test_window.h"
#include "factory/factory_settings.h"
#include "factory/io_module_bench_window.h"
#include "factory/mac_window.h"
#include "factory/meter_window.h"
#include "factory/rqac_window.h"
#include "link/link_connection.h"
#include "link/multi_connection_window.h"
#include "link/qt_transports.h"
#include "link/terminal_window.h"
#include "registers/register_window.h"
#include "registers/watch_logic.h"
#include "registers/watch_window.h"
#include "support/factory_program.h"
#include "support/live_ui.h"
#include "support/simulator.h"
#include "support/type_change.h"
#include "support/when_ready.h"
#include "transfer/download_dialog.h"
#include "transfer/eeprom_dialog.h"
#include "util/deferred_close.h"

namespace qvr::test {
namespace {

// Replies come this late, so the request the simulator has counted when the window closes is
// the one still in flight, not one already answered.
constexpr int kReplyDelayMs = 150;
constexpr int kEveryReply = 100000;
// A failure bound only: a window whose close never comes is closed then, and the case fails.
constexpr int kCloseDeadlineMs = 60000;

// The program's own serial ports and sockets, counting the requests they send: what the
// program had sent when a window closed is known exactly, whenever the simulator counts it.
class CountingTransports : public TransportFactory {
 public:
  explicit CountingTransports(long& sent) : sent_(sent) {}
  std::unique_ptr<Transport> MakeSerial(const SerialSettings& settings) override {
    return std::make_unique<Counting>(qt_.MakeSerial(settings), sent_);
  }
  std::unique_ptr<Transport> MakeTcp(const TcpEndpoint& endpoint) override {
    return std::make_unique<Counting>(qt_.MakeTcp(endpoint), sent_);
  }

 private:
  class Counting : public Transport {
   public:
    Counting(std::unique_ptr<Transport> inner, long& sent) : inner_(std::move(inner)), sent_(sent) {}
    bool Open() override { return inner_->Open(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    void Close() override { inner_->Close(); }
    bool Write(std::span<const std::uint8_t> bytes) override {
      ++sent_;  // one write is one request
      return inner_->Write(bytes);
    }
    void ReadArrived(std::vector<std::uint8_t>& out) override { inner_->ReadArrived(out); }
    std::size_t BytesArrived() const override { return inner_->BytesArrived(); }
    std::string ErrorText() const override { return inner_->ErrorText(); }
    void WaitForData(EventWait& wait, SteadyClock::time_point deadline) override {
      inner_->WaitForData(wait, deadline);
    }

   private:
    std::unique_ptr<Transport> inner_;
    long& sent_;
  };

  QtTransportFactory qt_;
  long& sent_;
};

// The program's state, a link to the simulator over TCP, and a frame area for the window.
struct Rig {
  explicit Rig(const std::vector<std::string>& simArgs) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    area.show();
    BuildSwitches factory;
    factory.EditionFactory = true;
    StartUpState(state, factory, {});
    sim = Simulator::StartTcp(simArgs);
    if (!sim) return;
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::make_unique<CountingTransports>(sent));
    link->SetTcpPreSendDelay({});
    ConnectionRecord& c = state.Link.Connection;
    sim->PointAt(c);
    c.NodeAddress = 10;
    c.TimeoutMs = 1000;
    ConnectLink(*link);
  }
  ~Rig() {
    if (link) {
      state.StopFlag = true;
      DisconnectLink(*link);
    }
  }

  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

  AppState state;
  LiveUi ui;
  long sent = 0;  // requests the link has sent
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<ModbusLink> link;
  QTemporaryDir dir;
  std::unique_ptr<HexImage> image = std::make_unique<HexImage>();
  QMdiArea area;
};

// `window` in a child frame of `area`, closed through the frame from whichever event loop
// waits, once `ready` holds; `atClose` runs just before. A deadline bounds the wait for it.
class FrameClose {
 public:
  FrameClose(QMdiArea& area, QWidget* window) : window_(window), frame_(area.addSubWindow(window)) {
    frame_->show();
  }
  ~FrameClose() { delete frame_.data(); }

  void When(std::function<bool()> ready, std::function<void()> atClose = {}) {
    const auto close = [this, atClose] {
      if (atClose) atClose();
      closed_ = true;
      frame_->close();
      hiddenAtOnce_ = window_ && frame_ && frame_->isHidden();
    };
    when_(std::move(ready), close);
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, [this, close] {
      if (closed_ || !frame_) return;
      ADD_FAILURE() << "the close never came";
      close();
    });
    deadline_.start(kCloseDeadlineMs);
  }
  // Once the work has returned.
  bool Closed() {
    deadline_.stop();
    when_.Clear();
    return closed_;
  }
  bool HiddenAtOnce() const { return hiddenAtOnce_; }
  // Whether the window and its frame are gone, the deferred deletes done.
  bool Gone() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !window_ && !frame_;
  }
  bool FrameHidden() const { return frame_ && frame_->isHidden(); }

 private:
  QPointer<QWidget> window_;
  QPointer<QMdiSubWindow> frame_;
  WhenReady when_{5};
  QTimer deadline_;
  bool closed_ = false;
  bool hiddenAtOnce_ = false;
};

struct CloseCase {
  const char* name = "";
  std::vector<std::string> simArgs;  // none: one controller
  int node = 0;                      // the node whose requests count; 0 on a simulator of one node
  long closeAt = 0;                  // the close comes once this many came and one is in flight
  std::function<QWidget*(Rig&)> open;
  std::function<void(QWidget&, Rig&)> start;  // the longest exchange; returns once it has
  std::string failureLine;                    // the work's own; empty when it has none
  bool kept = false;                          // the program keeps the window: a close hides it
  // Requests sent before the close that may reach the simulator after it: a window that does
  // not wait for its replies.
  long sentUnanswered = 0;
  std::function<void(Rig&)> after;  // what else the stopped work must have left
};

template <class Window>
Window& As(QWidget& w) {
  return static_cast<Window&>(w);
}

// A list of `count` byte values for "Scrivi EEprom".
std::string HexList(const std::string& path, int count) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return {};
  for (int i = 0; i < count; ++i) file.write((" " + std::to_string(i % 251) + "\r\n").c_str());
  return path;
}

// clang-format off
const std::vector<CloseCase>& Cases() {
  static const std::vector<CloseCase> cases = {
      {.name = "MemoryLeggiEEprom", .closeAt = 5,
       .open = [](Rig& r) {
         auto* w = new frm_eeprom(*r.link, *r.image);
         w->SetSaveFilePicker([&r](QWidget*) { return r.Path("read.hex"); });
         return w;
       },
       .start = [](QWidget& w, Rig&) { As<frm_eeprom>(w).Command3_Click(); },
       .failureLine = "Upload Failed",
       // No file: the save dialog is not asked for.
       .after = [](Rig& r) { EXPECT_FALSE(QFile::exists(QString::fromStdString(r.Path("read.hex")))); }},
      {.name = "MemoryScriviEEprom", .closeAt = 5,
       .open = [](Rig& r) {
         auto* w = new frm_eeprom(*r.link, *r.image);
         w->SetOpenFilePicker([&r](QWidget*) { return HexList(r.Path("write.hex"), 2032 * 32); });
         return w;
       },
       .start = [](QWidget& w, Rig&) { As<frm_eeprom>(w).Command5_Click(); },
       .failureLine = "Download Failed"},
      {.name = "MemoryClearEEprom", .closeAt = 5,
       .open = [](Rig& r) { return new frm_eeprom(*r.link, *r.image); },
       .start = [](QWidget& w, Rig&) { As<frm_eeprom>(w).Command2_Click(); },
       .failureLine = "Download Failed"},
      // Three reads a pass: the close comes in the second read of the second pass.
      {.name = "ConfigRepeatRead", .closeAt = 5,
       .open = [](Rig& r) {
         auto* w = new frm_Config2(r.state, *r.link);
         w->Indirizzo()->setText("10");
         return w;
       },
       .start = [](QWidget& w, Rig&) { As<frm_Config2>(w).cmd_start_Click(); }},
      {.name = "Module3011Read", .simArgs = {"--nodes", "io3011"}, .node = 247, .closeAt = 2,
       .open = [](Rig& r) { return new ConfZLV3011(*r.link, r.state.Device); },
       .start = [](QWidget& w, Rig&) { As<ConfZLV3011>(w).Command(2)->click(); }},
      {.name = "Module3011Blink", .simArgs = {"--nodes", "io3011"}, .node = 1, .closeAt = 3,
       .open = [](Rig& r) { return new ConfZLV3011(*r.link, r.state.Device); },
       .start = [](QWidget& w, Rig&) { As<ConfZLV3011>(w).Command(11)->click(); }},
      {.name = "Module7010Read", .simArgs = {"--nodes", "io7010"}, .node = 247, .closeAt = 3,
       .open = [](Rig& r) { return new ConfZLV7010(*r.link); },
       .start = [](QWidget& w, Rig&) { As<ConfZLV7010>(w).Command2_Click(); }},
      {.name = "Module7010Start", .simArgs = {"--nodes", "io7010"}, .node = 247, .closeAt = 3,
       .open = [](Rig& r) {
         auto* w = new ConfZLV7010(*r.link);
         w->device_ty()->setCurrentIndex(1);
         w->device_ty_Click();
         return w;
       },
       .start = [](QWidget& w, Rig&) { As<ConfZLV7010>(w).Command4_Click(); }},
      // Six blocks an update: the close comes in the second block of the second update.
      {.name = "MeterStart", .simArgs = {"--nodes", "factory"}, .node = 5, .closeAt = 8,
       .open = [](Rig& r) { return new frm_MTR700(*r.link, MeterSettings{}); },
       .start = [](QWidget& w, Rig&) { As<frm_MTR700>(w).cmd_start_Click(); }},
      {.name = "NetworkDeviceBenchRs485", .closeAt = 4,
       .open = [](Rig& r) {
         RqacSettings s;
         s.benchAddress = "127.0.0.1";
         s.deviceAddress = "127.0.0.1";
         frm_coll_RQAC::Hooks hooks;
         hooks.openUrl = [](const QUrl&) { return true; };
         hooks.run = [](const QString&, const QStringList&, std::function<void(const QString&)> done) {
           done({});
         };
         return new frm_coll_RQAC(*r.link, r.state.Device.Registers, std::move(s), std::move(hooks));
       },
       .start = [](QWidget& w, Rig&) { As<frm_coll_RQAC>(w).cmd_test_Click(); }},
      {.name = "MacRead", .closeAt = 1,
       .open = [](Rig& r) {
         for (int i = 0; i < 3; ++i) r.sim->SetInput(14 + i, static_cast<std::uint16_t>(0x0A0B + 0x1111 * i));
         // The read added a MAC: the save question on closing is answered "No".
         r.ui.defaultAnswer = Answer::No;
         return new frm_LettMAC(*r.link, MacSettings{});
       },
       .start = [](QWidget& w, Rig&) { As<frm_LettMAC>(w).Command1_Click(); }},
      {.name = "TerminalLoop", .closeAt = 3,
       .open = [](Rig& r) { return new frm_dialoga(*r.link, r.state.Device.Registers, r.dir.path().toStdString(), r.state.Texts); },
       .start = [](QWidget& w, Rig&) { As<frm_dialoga>(w).Loop(); }},
      {.name = "MultiConnectionStart", .closeAt = 10,
       .open = [](Rig& r) {
         auto* w = new MultiSock(r.ui, r.state.Texts);
         w->TxtHost()->setText("127.0.0.1");
         w->TxtPort()->setText(QString::number(r.sim->Port()));
         return w;
       },
       .start = [](QWidget& w, Rig&) { As<MultiSock>(w).Start(); },
       .sentUnanswered = kMultiSockConnections},
      // Three blocks a pass: the close comes in the first block of the second pass.
      {.name = "WatchContinuous", .closeAt = 4,
       .open = [](Rig& r) {
         for (int reg : {1, 40, 80}) AddWatched(r.state, reg);
         auto* w = new frm_watch(r.state, *r.link);
         w->chk_cont()->setChecked(true);
         return w;
       },
       .start = [](QWidget& w, Rig&) { As<frm_watch>(w).cmd_Read_Click(); },
       .kept = true},
      {.name = "RegistersRead", .closeAt = 1,
       .open = [](Rig& r) { return new Registri(r.state, *r.link, RegisterWindowHooks{}); },
       .start = [](QWidget& w, Rig&) { As<Registri>(w).Command1_Click(); },
       .kept = true},
  };
  return cases;
}
// clang-format on

class CloseDuringExchange : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringExchange, HidesAtOnceAndGoesAfterTheExchangeInFlight) {
  const CloseCase& c = GetParam();
  Rig rig(c.simArgs);
  ASSERT_TRUE(rig.sim);
  ASSERT_TRUE(rig.state.Link.Connection.Connected);
  QPointer<QWidget> window = c.open(rig);
  FrameClose frame(rig.area, window);
  if (c.node != 0) rig.sim->SelectNode(c.node);
  rig.sim->SetFault(SimFault::Slow, kReplyDelayMs, kEveryReply);
  const long before = rig.sim->RequestCount();
  const long sentBefore = rig.sent;
  // MultiSock has sockets of its own: the program's link is not in its exchanges.
  const bool ownSockets = c.sentUnanswered > 0;
  long atClose = -1;
  long sentAtClose = -1;
  std::size_t logAtClose = 0;
  frame.When(
      [&] { return (ownSockets || rig.link->IsBusy()) && rig.sim->RequestCount() >= before + c.closeAt; },
      [&] {
        atClose = rig.sim->RequestCount();
        sentAtClose = rig.sent;
        logAtClose = rig.ui.log.size();
      });

  c.start(*window, rig);
  ASSERT_TRUE(frame.Closed());
  EXPECT_TRUE(frame.HiddenAtOnce());
  if (c.kept) {
    EXPECT_FALSE(frame.Gone());
    EXPECT_TRUE(window && frame.FrameHidden());
  } else {
    EXPECT_TRUE(frame.Gone());
  }
  // Every request the link sent has been answered by now, so the simulator has counted it.
  const long after = rig.sim->RequestCount();
  if (ownSockets) {
    EXPECT_LE(after, atClose + c.sentUnanswered);
  } else {
    EXPECT_EQ(rig.sent, sentAtClose);
    EXPECT_EQ(after - before, sentAtClose - sentBefore);
  }
  const std::vector<std::string> late(rig.ui.log.begin() + static_cast<std::ptrdiff_t>(logAtClose),
                                      rig.ui.log.end());
  if (!c.failureLine.empty()) {
    EXPECT_NE(std::find(late.begin(), late.end(), c.failureLine), late.end())
        << ::testing::PrintToString(late);
  }
  EXPECT_TRUE(rig.ui.messages.empty()) << ::testing::PrintToString(rig.ui.messages);
  if (c.after) c.after(rig);
}

INSTANTIATE_TEST_SUITE_P(Windows, CloseDuringExchange, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CloseCase>& param) { return param.param.name; });

// The download dialog refuses a close while its sequence runs: it stays, the download runs to
// its end, and the dialog closes itself after it.
TEST(CloseDuringExchangeDownload, TheDownloadDialogRefusesTheCloseAndFinishes) {
  Rig rig({});
  ASSERT_TRUE(rig.sim);
  DownloadHooks hooks;
  hooks.compile = [](AppState& s, Ui&) {
    for (int k = 0; k < 320; ++k)
      s.Compiler.ControllerImage[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
    s.Compiler.CompileErrorCount = 0;
    return std::int32_t{320};
  };
  hooks.framePauseSeconds = 0;
  auto* dialog = new frm_Download(*rig.link, rig.state, hooks);
  dialog->chk_var()->setChecked(false);
  dialog->closeDelaySeconds = 0;
  FrameClose frame(rig.area, dialog);
  rig.sim->SetFault(SimFault::Slow, kReplyDelayMs, kEveryReply);
  frame.When([&] { return rig.link->IsBusy() && rig.sim->RequestCount() >= 5; });
  dialog->Download();
  ASSERT_TRUE(frame.Closed());
  EXPECT_FALSE(frame.HiddenAtOnce());
  EXPECT_NE(std::find(rig.ui.log.begin(), rig.ui.log.end(), "Download Successful"), rig.ui.log.end());
  EXPECT_TRUE(frame.Gone());
}

// A window that refuses the put-off close when it comes (the MAC list's save question answered
// "Cancel") is shown again.
TEST(CloseDuringExchangeRefused, TheMacListComesBackWhenItsSaveQuestionIsCancelled) {
  Rig rig({});
  ASSERT_TRUE(rig.sim);
  rig.ui.defaultAnswer = Answer::Cancel;
  auto* window = new frm_LettMAC(*rig.link, MacSettings{});
  FrameClose frame(rig.area, window);
  rig.sim->SetFault(SimFault::Slow, kReplyDelayMs, kEveryReply);
  frame.When([&] { return rig.link->IsBusy(); });
  window->Command1_Click();
  ASSERT_TRUE(frame.Closed());
  EXPECT_TRUE(frame.HiddenAtOnce());
  EXPECT_FALSE(frame.Gone());
  EXPECT_FALSE(frame.FrameHidden());
  EXPECT_EQ(rig.ui.questions.size(), 1u);
  EXPECT_EQ(window->List().Rows().size(), 1u);
}

// The program keeps the register table and the watch window: closed, they only hide, and the
// menu shows the same windows again.
TEST(CloseDuringExchangeKeptWindows, TheRegisterTableAndTheWatchWindowComeBackFromTheMenu) {
  QGuiApplication::setQuitOnLastWindowClosed(false);
  FactoryProgram f;
  Application& program = *f.program;
  f.MenuItem("mnu_Watch")->trigger();
  for (QWidget* w : {static_cast<QWidget*>(&program.registers()), static_cast<QWidget*>(&program.watch())}) {
    QPointer<QWidget> window = w;
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window);
    EXPECT_TRUE(frame->isHidden());
  }
  f.MenuItem("mnu_Registri")->trigger();
  f.MenuItem("mnu_Watch")->trigger();
  EXPECT_TRUE(program.registers().isVisible());
  EXPECT_TRUE(program.watch().isVisible());
}

// The controller test closed during its longest exchange, the EEPROM download of step 6 over
// TCP (after an "Init" over a pseudo-terminal): the download ends at the block in flight with
// "Download Failed", and the window goes then.
TEST(CloseDuringExchangeControllerTest, TheDownloadEndsAtTheBlockInFlight) {
  if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  auto sim = Simulator::StartRtu({"--tcp", "0", "--nodes", "ctltest"});
  ASSERT_TRUE(sim);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::filesystem::path folder = dir.path().toStdString();
  PrepareSimulatedBenchFolder(folder, *sim);
  QGuiApplication::setQuitOnLastWindowClosed(false);
  AppState state;
  StartUpState(state, BuildSwitches{}, {});
  state.Link.SerialTimeoutSec = 1;
  LiveUi ui;
  long sent = 0;
  ModbusLink link(state.Link, state.StopFlag, ui, state.Texts, std::make_unique<CountingTransports>(sent));
  link.SetTcpPreSendDelay({});
  QMdiArea area;
  area.show();
  auto* window = new frm_collaudo(link, state.Device, state.Texts, folder, ChangesTypeOf(state));
  window->chk_controlli(0)->setChecked(true);
  for (int s : {5, 6}) window->chk_collaudo(s)->setChecked(true);
  FrameClose frame(area, window);
  sim->SelectNode(10);
  sim->SetFault(SimFault::Slow, kReplyDelayMs, kEveryReply);
  long sentAtClose = -1;
  frame.When([&] { return window->Test().BlocksWritten() >= 5 && link.IsBusy(); },
             [&] { sentAtClose = sent; });
  window->cmd_start_Click();
  ASSERT_TRUE(frame.Closed());
  EXPECT_TRUE(frame.HiddenAtOnce());
  EXPECT_TRUE(frame.Gone());
  EXPECT_EQ(sent, sentAtClose);
  // The unit under test saw every request the run sent, the last one in flight at the close.
  EXPECT_EQ(sim->RequestCount(), sentAtClose);
  EXPECT_EQ(ui.log.back(), "Download Failed");
  state.StopFlag = true;
  DisconnectLink(link);
}

// The I/O-module bench closed during the module image download of its "Eprom" row: no block
// after the one in flight is written, and the window goes once the run has returned. The row's
// own restore and the bench's STOP (calibration mode off, release mode, supply off) still run.
class CloseDuringExchangeBench : public BenchOnSimulators {};

TEST_F(CloseDuringExchangeBench, TheImageDownloadEndsAtTheBlockInFlight) {
  if (IsSkipped()) return;
  BenchProcedures procedures;
  procedures.ImageFolder = dir.path().toStdString();
  {
    QFile file(dir.filePath(QString::fromUtf8(kModuleImageFiles[0].data())));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (std::size_t i = 0; i < kModuleImageValues; ++i)
      file.write((std::to_string(i % 250 + 1) + "\r\n").c_str());
  }
  IoModuleBench run(*link, state.Device, state.Texts, *settings, *instruments, procedures,
                    ChangesTypeOf(state));
  run.ChooseModel(0);
  for (int r = 0; r < kBenchRows; ++r) run.SetTicked(r, r == 0);
  QMdiArea area;
  area.show();
  auto* window = new coll3011(run);
  FrameClose frame(area, window);
  module->SetFault(SimFault::Slow, kReplyDelayMs, kEveryReply);
  int inFlight = -1;  // the address of the block in flight at the close
  frame.When([&] { return procedures.Progress > 0 && link->IsBusy(); },
             [&] {
               const auto& tx = link->Buffers().ModbusTxBuffer;
               inFlight = tx[4] << 8 | tx[5];
             });
  window->cmd_start_Click();
  ASSERT_TRUE(frame.Closed());
  EXPECT_TRUE(frame.HiddenAtOnce());
  EXPECT_TRUE(frame.Gone());
  EXPECT_FALSE(run.Running());
  EXPECT_NE(module->ReadMemory(inFlight, 32), std::vector<std::uint8_t>(32, 0));
  EXPECT_EQ(module->ReadMemory(inFlight + 32, 32), std::vector<std::uint8_t>(32, 0));
  EXPECT_EQ(module->Holding(17), 0);  // calibration mode off
}

// Reopened from the menu in flight: the program's own menus, each window closed during an
// exchange the simulator answers late and chosen again before that answer comes.
struct ProgramRig;

struct ReopenCase {
  const char* name = "";
  const char* menu = "";
  bool (*kind)(const QWidget*) = nullptr;  // the window the menu opens
  bool socat = false;                      // needs pseudo-terminals
  // Starts the simulators and writes the settings folder, before the program starts.
  std::function<bool(ProgramRig&)> setUp;
  bool connect = true;  // the program's link goes to `sim` over TCP
  int node = 0;         // as in CloseCase
  long closeAt = 0;
  bool ownSockets = false;
  // Instead of closeAt: when the close comes.
  std::function<bool(QWidget&, ProgramRig&)> ready;
  std::function<void(QWidget&, ProgramRig&)> prepare;  // on the window the menu opened
  std::function<void(QWidget&)> start;                 // returns once the work has
  bool kept = false;                                   // the program keeps one window of the kind
  std::function<void(QWidget&, ProgramRig&)> usable;   // more the window left open must do
};

// The program itself, its settings folder a temporary one, with the simulators the window under
// test talks to. Message boxes are answered "No" where that is offered (else dismissed).
struct ProgramRig {
  explicit ProgramRig(const ReopenCase& c) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (!dir.isValid() || !c.setUp(*this)) return;
    program = StartFactoryProgram(state, Folder());
    state.Link.SerialTimeoutSec = 1;
    QObject::connect(&answer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      boxes.push_back(box->text().toStdString());
      box->done((box->standardButtons() & QMessageBox::No) ? QMessageBox::No : QMessageBox::Cancel);
    });
    answer.start(5);
    if (!c.connect) return;
    ConnectionRecord& link = state.Link.Connection;
    sim->PointAt(link);
    link.NodeAddress = 10;
    link.TimeoutMs = 1000;
    ConnectLink(program->link());
  }
  ~ProgramRig() {
    if (program) {
      state.StopFlag = true;
      DisconnectLink(program->link());
    }
  }

  std::filesystem::path Folder() const { return dir.path().toStdString(); }
  // The shown windows of a kind, and every one still there.
  std::vector<QWidget*> Windows(bool (*kind)(const QWidget*), bool shownOnly) const {
    std::vector<QWidget*> found;
    for (QMdiSubWindow* frame : program->frame().mdiArea()->subWindowList()) {
      if (kind(frame->widget()) && (!shownOnly || !frame->isHidden())) found.push_back(frame->widget());
    }
    return found;
  }

  QTemporaryDir dir;
  std::vector<std::unique_ptr<InstrumentSim>> instruments;
  std::unique_ptr<Simulator> sim;  // the device whose replies come late
  AppState state;
  std::unique_ptr<Application> program;
  std::vector<std::string> boxes;  // what the message boxes said
  QTimer answer;
};

void PrintTo(const ReopenCase& c, std::ostream* out) { *out << c.name; }

// Whether the window's close is put off, waiting for its work.
bool CloseWaitsFor(const QWidget& window) {
  for (const QObject* child : window.children()) {
    if (const auto* close = dynamic_cast<const DeferredClose*>(child)) return close->Closing();
  }
  return false;
}

template <class Window>
bool Is(const QWidget* w) {
  return dynamic_cast<const Window*>(w) != nullptr;
}

std::function<bool(ProgramRig&)> TcpDevice(std::vector<std::string> args = {}) {
  return [args](ProgramRig& r) {
    r.sim = Simulator::StartTcp(args);
    return r.sim != nullptr;
  };
}

// The I/O-module bench's instruments and its module under test (node 1 over RTU), named in the
// factory settings.
bool BenchDevices(ProgramRig& r) {
  FactorySettings settings(r.Folder());
  const std::pair<std::string_view, const char*> ports[] = {
      {kSwitchPortKey, "switch"}, {kMultimeterPortKey, "multimeter"}, {kSupplyPortKey, "supply"},
      {kCalibratorPortKey, "calibrator"}};
  for (const auto& [key, kind] : ports) {
    r.instruments.push_back(InstrumentSim::Start(kind));
    if (!r.instruments.back()) return false;
    settings.Set(key, r.instruments.back()->Device());
  }
  r.sim = Simulator::StartRtu({"--node", "1", "--type", "9550"});
  return r.sim && settings.Set(kModuleLinkPortKey, r.sim->MasterDevice());
}

// clang-format off
const std::vector<ReopenCase>& ReopenCases() {
  static const std::vector<ReopenCase> cases = {
      {.name = "Memory", .menu = "mnu_eeprom", .kind = &Is<frm_eeprom>, .setUp = TcpDevice(), .closeAt = 5,
       .start = [](QWidget& w) { As<frm_eeprom>(w).Command2_Click(); },
       .usable = [](QWidget& w, ProgramRig&) { EXPECT_TRUE(As<frm_eeprom>(w).Command(2)->isEnabled()); }},
      {.name = "Config", .menu = "mnu_config2", .kind = &Is<frm_Config2>, .setUp = TcpDevice(), .closeAt = 5,
       .prepare = [](QWidget& w, ProgramRig&) { As<frm_Config2>(w).Indirizzo()->setText("10"); },
       .start = [](QWidget& w) { As<frm_Config2>(w).cmd_start_Click(); }},
      {.name = "Module3011", .menu = "mnu_config_3011", .kind = &Is<ConfZLV3011>,
       .setUp = TcpDevice({"--nodes", "io3011"}), .node = 247, .closeAt = 2,
       .start = [](QWidget& w) { As<ConfZLV3011>(w).Command(2)->click(); },
       .usable = [](QWidget& w, ProgramRig&) { EXPECT_TRUE(As<ConfZLV3011>(w).Command(2)->isEnabled()); }},
      {.name = "Module7010", .menu = "mnu_coll_7010", .kind = &Is<ConfZLV7010>,
       .setUp = TcpDevice({"--nodes", "io7010"}), .node = 247, .closeAt = 3,
       .start = [](QWidget& w) { As<ConfZLV7010>(w).Command2_Click(); }},
      {.name = "Meter", .menu = "mnu_collMTR700", .kind = &Is<frm_MTR700>,
       .setUp = TcpDevice({"--nodes", "factory"}), .node = 5, .closeAt = 8,
       .start = [](QWidget& w) { As<frm_MTR700>(w).cmd_start_Click(); }},
      {.name = "NetworkDeviceBench", .menu = "mnu_coll_RQAC", .kind = &Is<frm_coll_RQAC>,
       .setUp = [](ProgramRig& r) {
         FactorySettings settings(r.Folder());
         settings.Set(kRqacBenchAddressKey, "127.0.0.1");
         settings.Set(kRqacDeviceAddressKey, "127.0.0.1");
         return TcpDevice()(r);
       },
       .closeAt = 4,
       .start = [](QWidget& w) { As<frm_coll_RQAC>(w).cmd_test_Click(); }},
      {.name = "Mac", .menu = "mnu_mac", .kind = &Is<frm_LettMAC>, .setUp = TcpDevice(), .closeAt = 1,
       .prepare = [](QWidget&, ProgramRig& r) {
         for (int i = 0; i < 3; ++i) r.sim->SetInput(14 + i, static_cast<std::uint16_t>(0x0A0B + 0x1111 * i));
       },
       .start = [](QWidget& w) { As<frm_LettMAC>(w).Command1_Click(); },
       // The closed list's own close asked about its unsaved MAC.
       .usable = [](QWidget&, ProgramRig& r) { EXPECT_EQ(r.boxes.size(), 1u); }},
      {.name = "Terminal", .menu = "mnu_dialoga", .kind = &Is<frm_dialoga>, .setUp = TcpDevice(), .closeAt = 3,
       .start = [](QWidget& w) { As<frm_dialoga>(w).Loop(); }},
      {.name = "MultiConnection", .menu = "mnu_MultiSock", .kind = &Is<MultiSock>, .setUp = TcpDevice(),
       .closeAt = 10, .ownSockets = true,
       .prepare = [](QWidget& w, ProgramRig& r) {
         As<MultiSock>(w).TxtHost()->setText("127.0.0.1");
         As<MultiSock>(w).TxtPort()->setText(QString::number(r.sim->Port()));
       },
       .start = [](QWidget& w) { As<MultiSock>(w).Start(); }},
      // No row ticked: the run is the bench's own exchanges with the module.
      {.name = "IoModuleBench", .menu = "mnu_coll_3011", .kind = &Is<coll3011>, .socat = true,
       .setUp = BenchDevices, .connect = false,
       .ready = [](QWidget&, ProgramRig& r) { return r.program->link().IsBusy() && r.sim->RequestCount() >= 1; },
       .prepare = [](QWidget& w, ProgramRig&) {
         As<coll3011>(w).lst_device_Click(0);
         for (int row = 0; row < kBenchRows; ++row) As<coll3011>(w).chk_coll(row)->setChecked(false);
       },
       .start = [](QWidget& w) { As<coll3011>(w).cmd_start_Click(); },
       // It follows the bench still, once the window before it has gone.
       .usable = [](QWidget& w, ProgramRig&) {
         auto& bench = As<coll3011>(w);
         EXPECT_TRUE(bench.cmd_start()->isEnabled());
         const std::string before = bench.Label5()->text().toStdString();
         bench.lst_device_Click(1);
         EXPECT_NE(bench.Label5()->text().toStdString(), before);
       }},
      {.name = "ControllerTest", .menu = "mnu_coll", .kind = &Is<frm_collaudo>, .socat = true,
       .setUp = [](ProgramRig& r) {
         r.sim = Simulator::StartRtu({"--tcp", "0", "--nodes", "ctltest"});
         if (r.sim) PrepareSimulatedBenchFolder(r.Folder(), *r.sim);
         return r.sim != nullptr;
       },
       .connect = false, .node = 10,
       .ready = [](QWidget& w, ProgramRig& r) {
         return As<frm_collaudo>(w).Test().BlocksWritten() >= 5 && r.program->link().IsBusy();
       },
       .prepare = [](QWidget& w, ProgramRig&) {
         As<frm_collaudo>(w).chk_controlli(0)->setChecked(true);
         for (int step : {5, 6}) As<frm_collaudo>(w).chk_collaudo(step)->setChecked(true);
       },
       .start = [](QWidget& w) { As<frm_collaudo>(w).cmd_start_Click(); },
       .usable = [](QWidget& w, ProgramRig&) { EXPECT_TRUE(As<frm_collaudo>(w).cmd_start()->isEnabled()); }},
      // Three blocks a pass: the close comes in the first block of the second pass.
      {.name = "Watch", .menu = "mnu_Watch", .kind = &Is<frm_watch>, .setUp = TcpDevice(), .closeAt = 4,
       .prepare = [](QWidget& w, ProgramRig& r) {
         for (int reg : {1, 40, 80}) AddWatched(r.state, reg);
         As<frm_watch>(w).chk_cont()->setChecked(true);
       },
       .start = [](QWidget& w) { As<frm_watch>(w).cmd_Read_Click(); },
       .kept = true},
      {.name = "Registers", .menu = "mnu_Registri", .kind = &Is<Registri>, .setUp = TcpDevice(), .closeAt = 1,
       .start = [](QWidget& w) { As<Registri>(w).Command1_Click(); },
       .kept = true},
  };
  return cases;
}
// clang-format on

class ReopenDuringExchange : public ::testing::TestWithParam<ReopenCase> {};

TEST_P(ReopenDuringExchange, TheWindowTheMenuShowsStaysOpen) {
  const ReopenCase& c = GetParam();
  if (c.socat && !Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
  ProgramRig rig(c);
  ASSERT_TRUE(rig.program) << "the simulators did not start";
  QAction* menu = rig.program->frame().MenuItem(c.menu);
  ASSERT_NE(menu, nullptr);
  menu->trigger();
  const std::vector<QWidget*> opened = rig.Windows(c.kind, true);
  ASSERT_EQ(opened.size(), 1u);
  QPointer<QWidget> closed = opened.front();
  if (c.prepare) c.prepare(*closed, rig);
  if (c.node != 0) rig.sim->SelectNode(c.node);
  rig.sim->SetFault(SimFault::Slow, kReplyDelayMs, kEveryReply);
  const long before = rig.sim->RequestCount();

  bool acted = false;
  bool hiddenAtOnce = false;
  bool reopenedInFlight = false;
  QPointer<QWidget> reopened;
  const auto closeAndReopen = [&] {
    acted = true;
    auto* frame = qobject_cast<QMdiSubWindow*>(closed->parentWidget());
    frame->close();
    hiddenAtOnce = closed && frame->isHidden();
    menu->trigger();
    // The menu's window was opened before the reply to the exchange in flight came.
    reopenedInFlight = c.ownSockets || rig.program->link().IsBusy();
    const std::vector<QWidget*> shown = rig.Windows(c.kind, true);
    EXPECT_EQ(shown.size(), 1u);
    if (!shown.empty()) reopened = shown.front();
  };
  WhenReady when(5);
  when(
      [&] {
        if (!closed) return false;
        if (c.ready) return c.ready(*closed, rig);
        return (c.ownSockets || rig.program->link().IsBusy()) && rig.sim->RequestCount() >= before + c.closeAt;
      },
      closeAndReopen);
  // A failure bound only, as in FrameClose.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    if (acted || !closed) return;
    ADD_FAILURE() << "the close never came";
    closeAndReopen();
  });
  deadline.start(kCloseDeadlineMs);

  c.start(*closed);
  deadline.stop();
  when.Clear();
  ASSERT_TRUE(acted);
  EXPECT_TRUE(hiddenAtOnce);
  EXPECT_TRUE(reopenedInFlight);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_TRUE(reopened) << "the reopened window went with the close";
  auto* frame = qobject_cast<QMdiSubWindow*>(reopened->parentWidget());
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isHidden());
  EXPECT_TRUE(reopened->isVisible());
  EXPECT_FALSE(CloseWaitsFor(*reopened));
  if (c.kept) {
    EXPECT_EQ(reopened, closed);
  } else {
    EXPECT_FALSE(closed) << "the closed window did not go";
  }
  EXPECT_EQ(rig.Windows(c.kind, false).size(), 1u);
  if (c.usable) c.usable(*reopened, rig);
}

INSTANTIATE_TEST_SUITE_P(Windows, ReopenDuringExchange, ::testing::ValuesIn(ReopenCases()),
                         [](const ::testing::TestParamInfo<ReopenCase>& param) { return param.param.name; });

}  // namespace
}  // namespace qvr::test
