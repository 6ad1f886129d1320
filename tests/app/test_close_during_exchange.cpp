// Every tool window that exchanges with a device, closed through its child frame while its
// longest exchange runs against the device simulator: the window hides at once, the exchange
// in flight returns, nothing is sent after it, the work's failure line is in the log, and the
// window goes only then (the register table and the watch window, which the program keeps,
// only hide).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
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
#include "support/when_ready.h"
#include "transfer/download_dialog.h"
#include "transfer/eeprom_dialog.h"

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
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, std::make_unique<CountingTransports>(sent));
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
       .open = [](Rig& r) { return new frm_dialoga(*r.link, r.state.Device.Registers, r.dir.path().toStdString()); },
       .start = [](QWidget& w, Rig&) { As<frm_dialoga>(w).Loop(); }},
      {.name = "MultiConnectionStart", .closeAt = 10,
       .open = [](Rig& r) {
         auto* w = new MultiSock(r.ui);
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
  ModbusLink link(state.Link, state.StopFlag, ui, std::make_unique<CountingTransports>(sent));
  link.SetTcpPreSendDelay({});
  QMdiArea area;
  area.show();
  auto* window = new frm_collaudo(link, state.Device, state.Texts, folder);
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
  IoModuleBench run(*link, state.Device, state.Texts, *settings, *instruments, procedures);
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

}  // namespace
}  // namespace qvr::test
