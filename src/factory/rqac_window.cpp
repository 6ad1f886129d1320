/*
 * Builds the bench window and turns its clicks into commands on the shared link. Clicks that move
 * the link or write at once go through commands_, which runs them when no other sequence holds the
 * link; the relay, push-button and voltage controls only change outputs that the next write sends.
 * running_, testing_ and the upload tell DeferredClose that work is in flight, and Finish
 * completes a close that was put off meanwhile. Callbacks that could come after the window is gone
 * hold a QPointer and test it before they touch members.
 */
#include "factory/rqac_window.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "util/command_queue.h"
#include "util/deferred_close.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

// Names in the program's queue of the commands that a click of the same button finds waiting,
// or that another button withdraws.
constexpr const char* kStartCommand = "START";
constexpr const char* kConnectBenchCommand = "Connetti banco";
constexpr const char* kTestCommand = "Test RS485";

// A Windows colour value (red in the low byte) as a style-sheet colour.
QString StyleColour(std::uint32_t bgr) {
  // The low byte is printed first and each part is padded to two digits: 0x0000FF becomes #ff0000,
  // 0x00FFFF becomes #ffff00.
  return QString("#%1%2%3")
      .arg(bgr & 0xFF, 2, 16, QChar('0'))
      .arg((bgr >> 8) & 0xFF, 2, 16, QChar('0'))
      .arg((bgr >> 16) & 0xFF, 2, 16, QChar('0'));
}

QString LampStyle(bool filled, const char* colour) {
  return QString("border: 1px solid black; border-radius: 8px; background: %1;").arg(filled ? colour : "transparent");
}

// Starts a program without waiting for it and calls `done` once: with an empty text on success,
// else with the reason. The process object belongs to `owner` and is deleted after the report.
void RunProcess(QObject* owner, const QString& program, const QStringList& arguments,
                std::function<void(const QString&)> done) {
  auto* process = new QProcess(owner);
  QObject::connect(process, &QProcess::errorOccurred, process, [process, done](QProcess::ProcessError e) {
    // A crash also arrives here, but QProcess follows it with finished, which reports it. Only a
    // failed start has no finished signal, so only that one is reported from this handler.
    if (e != QProcess::FailedToStart) return;
    done(process->errorString());
    // Deletion is put off because the process is still emitting the signal that runs this handler.
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::finished, process,
                   [process, done](int code, QProcess::ExitStatus status) {
                     QString failure;
                     if (status != QProcess::NormalExit || code != 0) {
                       failure = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                       // An empty text means success to the caller, so a program that ends with
                       // code 1 and writes no error gives "exit code 1".
                       if (failure.isEmpty()) failure = QString("exit code %1").arg(code);
                     }
                     done(failure);
                     process->deleteLater();
                   });
  // Both handlers are connected first, since a failed start may be reported before start returns.
  process->start(program, arguments);
}

}  // namespace

frm_coll_RQAC::frm_coll_RQAC(ModbusLink& link, RegisterTable& registers, RqacSettings settings, Hooks hooks,
                             QWidget* parent)
    : QWidget(parent), link_(link), settings_(std::move(settings)), hooks_(std::move(hooks)),
      timer_(new QTimer(this)) {
  setWindowTitle("Form1");
  // A hook the caller left empty gets the real desktop action; one that was given stays in force.
  if (!hooks_.openUrl) hooks_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  if (!hooks_.run) {
    hooks_.run = [this](const QString& program, const QStringList& arguments,
                        std::function<void(const QString&)> done) {
      RunProcess(this, program, arguments, std::move(done));
    };
  }
  if (!hooks_.chooseWebImage) {
    hooks_.chooseWebImage = [this] {
      return QFileDialog::getOpenFileName(this, "Upgrade Web", QString(), "Immagine web (*.bin);;Tutti i file (*.*)");
    };
  }

  // The callback reads close_ when it runs, so no command may run before close_ is set below. The
  // order cannot be turned round, because DeferredClose is given commands_.
  commands_ = std::make_unique<WindowCommands>(
      link_.Commands(), this, running_, [this] { close_->Finish(); }, "Network device test");
  ShowWaitingInTitle(*this, link_.Commands(), QString::fromStdString(link_.Texts().UiText[kWaitingForLinkText]));
  // The exchange or upload in flight still returns here; the timer and the RS-485 test end.
  close_ = new DeferredClose(
      *this, &link_.StopFlag(), [this] { return running_ || testing_ || upload_->Running(); },
      [this] {
        // StopTimer uses bench_, and the busy test above uses upload_; both are created further
        // down, so a close must not be handled before then.
        StopTimer();
        bench_->StopRs485();
      },
      commands_.get());
  RqacBench::Hooks benchHooks;
  benchHooks.setTimer = [this](bool on) { SetTimer(on); };
  QPointer<frm_coll_RQAC> self(this);
  benchHooks.between = commands_->LoopBetween();
  benchHooks.closed = close_->ClosingTest();
  // The test loop calls this between window events, so a window already gone gets no colour, and
  // errorTicked below then counts as not ticked.
  benchHooks.rs485Lamp = [self](std::uint32_t colour) {
    if (self) self->SetRs485Colour(colour);
  };
  benchHooks.errorTicked = [self] { return self && self->error_->isChecked(); };
  bench_ = std::make_unique<RqacBench>(link_, registers, settings_.benchAddress, settings_.deviceAddress, std::move(benchHooks));
  upload_ = std::make_unique<HttpUpload>(link_.GetUi(), hooks_.uploadSocket, hooks_.boundary);

  // The 1 s pause in Relay spans about two of these ticks, which send the old relay off; a longer
  // interval here needs a longer pause there.
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, [this] { Timer_Timer(); });

  auto* start = new QPushButton("START");
  auto* connectBench = new QPushButton("Connetti banco");
  auto* disconnectBench = new QPushButton("Discconnetti banco");
  connect(start, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(connectBench, &QPushButton::clicked, this, [this] { cmd_connetti_Click(0); });
  connect(disconnectBench, &QPushButton::clicked, this, [this] { cmd_connetti_Click(1); });

  // "Firmware"
  auto* frame2 = new QGroupBox("Firmware");
  auto* arp = new QPushButton("arp -d");
  connect(arp, &QPushButton::clicked, this, [this] { Command2_Click(); });
  devices_ = new QListWidget;
  devices_->setObjectName("lst_device");
  // The row number is the variant: row 2 picks node 128 from kRqacVariantNodes, and rows 0 and 1
  // also pick the firmware image. A change of order or a new entry must be made in those places
  // too.
  devices_->addItems({"RQ-AC (255)", "RQ-AC Plus (255)", "RQ-AC Lite (128)"});
  // itemClicked also comes for the row already chosen, so a click on it connects to the device
  // again.
  connect(devices_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { lst_device_Click(devices_->row(item)); });
  frame5_ = new QGroupBox;
  frame5_->setEnabled(false);
  static constexpr const char* kUploadCaptions[] = {"Upload Factory", "Upgrade Firmware", "Upgrade Web"};
  auto* frame5Layout = new QGridLayout(frame5_);
  // The index decides the image in cmd_upload_Click: 0 factory, 1 firmware, 2 a web image chosen
  // by the user.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(kUploadCaptions[i]);
    connect(b, &QPushButton::clicked, this, [this, i] { cmd_upload_Click(i); });
    frame5Layout->addWidget(b, i, 0);
  }
  auto* view = new QPushButton("View Web Site");
  connect(view, &QPushButton::clicked, this, [this] { cmd_view_Click(); });
  frame5Layout->addWidget(view, 3, 0);
  version_ = new QLineEdit("0");
  auto* set = new QPushButton("Set");
  connect(set, &QPushButton::clicked, this, [this] { cmd_Set_Click(); });
  frame5Layout->addWidget(new QLabel("Version"), 0, 1);
  frame5Layout->addWidget(version_, 1, 1);
  frame5Layout->addWidget(set, 2, 1);
  auto* frame2Layout = new QVBoxLayout(frame2);
  frame2Layout->addWidget(arp);
  frame2Layout->addWidget(new QLabel("Modello"));
  frame2Layout->addWidget(devices_);
  frame2Layout->addWidget(frame5_);

  // "Hardware"
  frame1_ = new QGroupBox("Hardware");
  // Stays off until a bench connect succeeds; a failed connect or the disconnect button turns it
  // off again.
  frame1_->setEnabled(false);
  error_ = new QCheckBox("Error");
  auto* test = new QPushButton("Test RS485");
  auto* stopTest = new QPushButton("stop");
  connect(test, &QPushButton::clicked, this, [this] { cmd_test_Click(); });
  connect(stopTest, &QPushButton::clicked, this, [this] { cmd_stop_test_Click(); });
  auto* misura = new QGroupBox("Misura");
  misura_[0] = new QRadioButton("5V");
  misura_[1] = new QRadioButton("3V");
  misura_[0]->setChecked(true);
  // Only "3V" needs a handler: the two buttons exclude each other within one parent, so choosing
  // "5V" unchecks this one and clears threeVolt.
  connect(misura_[1], &QRadioButton::toggled, this, [this](bool on) { bench_->outputs.threeVolt = on; });
  auto* misuraLayout = new QVBoxLayout(misura);
  misuraLayout->addWidget(misura_[0]);
  misuraLayout->addWidget(misura_[1]);
  auto* sup = new QGroupBox("Sup.");
  puls_ = new QPushButton("P");
  puls_->setCheckable(true);
  connect(puls_, &QPushButton::clicked, this, [this] { cmd_puls_Click(); });
  auto* supLayout = new QGridLayout(sup);
  supLayout->addWidget(puls_, 0, 0, 1, 2);
  static constexpr const char* kLampCaptions[] = {"V", "R"};
  for (std::size_t i = 0; i < lamps_.size(); ++i) {
    lamps_[i] = new QLabel;
    // 16 by 16 pixels with the 8 pixel radius of the style draws a circle.
    lamps_[i]->setFixedSize(16, 16);
    supLayout->addWidget(lamps_[i], 1, static_cast<int>(i));
    supLayout->addWidget(new QLabel(kLampCaptions[i]), 2, static_cast<int>(i));
  }
  // Called after the loop because it styles both labels, which must exist by then.
  ShowLamps({});
  static constexpr const char* kReleCaptions[] = {"DC", "AC", "OFF"};
  auto* releLayout = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    rele_[static_cast<std::size_t>(i)] = new QPushButton(kReleCaptions[i]);
    connect(rele_[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { cmd_rele_Click(i); });
    releLayout->addWidget(rele_[static_cast<std::size_t>(i)]);
  }
  rs485Lamp_ = new QLabel;
  rs485Lamp_->setFixedSize(16, 16);
  SetRs485Colour(0xFFFFFF);
  auto* frame1Layout = new QGridLayout(frame1_);
  frame1Layout->addWidget(error_, 0, 0);
  frame1Layout->addWidget(test, 1, 0);
  frame1Layout->addWidget(stopTest, 2, 0);
  frame1Layout->addWidget(rs485Lamp_, 3, 0);
  frame1Layout->addWidget(misura, 0, 1, 3, 1);
  frame1Layout->addWidget(sup, 0, 2, 3, 1);
  frame1Layout->addLayout(releLayout, 4, 0, 1, 3);

  auto* top = new QHBoxLayout;
  top->addWidget(start);
  top->addWidget(connectBench);
  top->addWidget(disconnectBench);
  top->addStretch();
  auto* frames = new QHBoxLayout;
  frames->addWidget(frame2);
  frames->addWidget(frame1_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(frames, 1);
}

frm_coll_RQAC::~frm_coll_RQAC() = default;

// The bench's connects re-point the link and its writes set the bench: each is one sequence,
// run once no other holds the link.
void frm_coll_RQAC::RunCommand(std::function<void()> command, const char* name) {
  commands_->Run(std::move(command), name ? name : "");
}

void frm_coll_RQAC::SetTimer(bool on) {
  // A connect that ends while the window closes still asks for the timer; the request is turned
  // into a stop, so no new run begins.
  if (on && !close_->Closing()) {
    // Comes before the timer starts, so the first tick finds end_ at Running and the StopFlag
    // cleared. Without it, Tick would skip every turn after a run that had ended.
    bench_->TimerStarted();
    timer_->start();
  } else {
    StopTimer();
  }
}

// Both halves belong together: with the timer stopped but no TimerStopped, the bench would keep
// its hold on the link with no tick left to end it.
void frm_coll_RQAC::StopTimer() {
  timer_->stop();
  bench_->TimerStopped();
}

void frm_coll_RQAC::ShowLamps(const BenchLamps& lamps) {
  lampFilled_ = {lamps.v, lamps.r};
  lamps_[0]->setStyleSheet(LampStyle(lamps.v, "#00ff00"));
  lamps_[1]->setStyleSheet(LampStyle(lamps.r, "#ff0000"));
}

void frm_coll_RQAC::SetRs485Colour(std::uint32_t colour) {
  rs485Colour_ = colour;
  rs485Lamp_->setStyleSheet(QString("border: 1px solid black; border-radius: 8px; background: %1;").arg(StyleColour(colour)));
}

void frm_coll_RQAC::Timer_Timer() {
  if (close_->Closing()) return;
  // Tick waits for replies, and the window may be gone when it returns; self is tested before a
  // member is touched.
  QPointer<frm_coll_RQAC> self(this);
  // A tick may arrive while a command is running. The earlier value is put back instead of false,
  // and Finish is then left to that command, so the window does not close under it.
  const bool wasRunning = running_;
  running_ = true;
  const auto lamps = bench_->Tick();
  if (!self) return;
  running_ = wasRunning;
  if (lamps) ShowLamps(*lamps);
  // The bench released its hold when the run ended, so only the Qt timer is left to stop. A run
  // ended between two ticks is noticed here at the next one.
  if (bench_->LastEnd() != BenchTimerEnd::Running) timer_->stop();
  if (!running_) close_->Finish();
}

void frm_coll_RQAC::cmd_connetti_Click(int index) {
  if (index == 1) {
    // The bench's connect that waits would start the timer again after this click.
    commands_->Withdraw(kConnectBenchCommand);
    StopTimer();
    frame1_->setEnabled(false);
    return;
  }
  // One waiting connect is enough, so further clicks add nothing to the queue.
  if (commands_->Waits(kConnectBenchCommand)) return;
  commands_->RunMovingLink(AsSequence(link_, [this] {
                             const bool connected = bench_->ConnectBenchClick();
                             frame1_->setEnabled(connected);
                           }),
                           kConnectBenchCommand);
}

void frm_coll_RQAC::Command1_Click() {
  // AC on at the click, in order with the relay buttons, which act at once: a relay clicked
  // while the write waits has the last word, and the write sends the outputs in force.
  bench_->SwitchAcOn();
  if (commands_->Waits(kStartCommand)) return;
  RunCommand(AsSequence(link_, [this] { bench_->WriteBenchOutputs(); }), kStartCommand);
}

void frm_coll_RQAC::cmd_rele_Click(int index) {
  // The marks are cleared before the switch and the new one is set after it, so during the pause
  // of "DC" and "AC" no button is red.
  relayColour_ = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  for (QPushButton* b : rele_) b->setStyleSheet({});
  // The pause lets the timer write the old relay off before the new one goes on.
  bench_->Relay(index);
  relayColour_[static_cast<std::size_t>(index)] = kColourRed;
  rele_[static_cast<std::size_t>(index)]->setStyleSheet(QString("background: %1;").arg(StyleColour(kColourRed)));
}

void frm_coll_RQAC::cmd_puls_Click() {
  // The button is checkable: it stays pressed until the next click, and the ticks send its state.
  bench_->outputs.buttonPressed = puls_->isChecked();
}

void frm_coll_RQAC::lst_device_Click(int row) {
  commands_->RunMovingLink(AsSequence(link_, [this, row] {
    // The variant changes when the command runs, together with the connect that reads it. While
    // the click waits, the earlier choice stays in force, for the uploads as well.
    bench_->variant = row;
    bench_->ConnectEut();
    // This does not depend on the result of the connect: the uploads and the web page reach the
    // device over HTTP, not over this link.
    frame5_->setEnabled(true);
  }));
}

void frm_coll_RQAC::cmd_Set_Click() {
  // The text is taken at the click, so edits made while the command waits do not change what is
  // sent. Latin-1 gives one byte for each character, and SetVersion sends the first.
  const QByteArray text = version_->text().toLatin1();
  commands_->RunMovingLink(AsSequence(link_, [this, text] {
    // The view points into the captured copy, which lives as long as the command does.
    bench_->SetVersion(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  }));
}

void frm_coll_RQAC::cmd_test_Click() {
  // Clicks are handled between passes of a running test, so without testing_ a second click could
  // start a test inside the first.
  if (testing_ || commands_->Waits(kTestCommand)) return;
  // Not wrapped in AsSequence as the other link commands are: the test runs until it is stopped,
  // and a sequence would hold the link from the others all that time.
  commands_->RunMovingLink(
      [this] {
        // The loop runs other clicks between its passes; the window stays until the test is
        // over, connects included.
        running_ = false;
        testing_ = true;
        bench_->TestRs485();
        testing_ = false;
      },
      kTestCommand);
}

void frm_coll_RQAC::cmd_stop_test_Click() {
  // A test that waits never starts: nothing moves the link for it.
  commands_->Withdraw(kTestCommand);
  // Only clears a flag: the pass in flight is finished, then the lamp gets its end colour and the
  // link goes back to the bench.
  bench_->StopRs485();
}

// The upload, the web page and arp take the address from here, so a settings text that is not four
// numbers from 0 to 255 is refused with a message before it reaches a URL or a command line.
std::optional<QString> frm_coll_RQAC::DeviceAddress() {
  const auto address = ValidIpv4(settings_.deviceAddress);
  if (!address) {
    link_.GetUi().ShowMessage(kBadDeviceAddressText + settings_.deviceAddress, MessageIcon::Exclamation);
    return std::nullopt;
  }
  return QString::fromStdString(*address);
}

RqacSettings RqacSettingsFrom(const FactorySettings& store) {
  RqacSettings settings;
  settings.benchAddress = store.Value(kRqacBenchAddressKey);
  settings.deviceAddress = store.Value(kRqacDeviceAddressKey);
  // Kept as text beside the parsed port, so the message in cmd_upload_Click can quote the value as
  // it stands in the file.
  settings.httpPortText = store.Value(kRqacHttpPortKey);
  settings.settingsFile = store.FilePath().string();
  // Read whole, as the other ports of the file: a value that is no port is never guessed.
  settings.httpPort = ReadSettingsPort(settings.httpPortText);
  settings.factoryImage = QString::fromStdString(store.Value(kRqacFactoryImageKey));
  // Indexed by variant, 0 and 1; variant 2 has no entry, so cmd_upload_Click tests the variant
  // before it indexes.
  settings.firmwareImages = {QString::fromStdString(store.Value(kRqacFirmware0ImageKey)),
                             QString::fromStdString(store.Value(kRqacFirmware1ImageKey))};
  return settings;
}

void frm_coll_RQAC::cmd_upload_Click(int index) {
  if (upload_->Running()) return;
  const auto host = DeviceAddress();
  if (!host) return;
  // The port is judged at the upload and not when the settings are read, so the rest of the window
  // works without a valid one.
  if (!settings_.httpPort) {
    const std::string problem = FillIn(link_.Texts().UiText[kUploadPortNotAPortText],
                                       {std::string(kRqacHttpPortKey), settings_.settingsFile, settings_.httpPortText});
    Ui& ui = link_.GetUi();
    ui.LogStart();
    ui.LogWrite(problem);
    ui.ShowMessage(problem, MessageIcon::Exclamation);
    return;
  }
  QString file;
  // No choice counts as -1, which picks neither a factory nor a firmware image; the web image does
  // not depend on the model.
  const int variant = bench_->variant.value_or(-1);
  if (index == 2) {
    file = hooks_.chooseWebImage();
    // An empty name means the dialog was cancelled, and nothing is sent.
    if (file.isEmpty()) return;
  } else if (variant == 0 || variant == 1) {
    // Variants 0 and 1 share the factory image, while firmware goes by variant: "Upgrade Firmware"
    // with row 1 takes firmwareImages[1].
    file = index == 0 ? settings_.factoryImage : settings_.firmwareImages[static_cast<std::size_t>(variant)];
  }
  QPointer<frm_coll_RQAC> self(this);
  upload_->Upload(*host, *settings_.httpPort, file);
  // A close asked for during the upload was put off while Running() was true, so it is completed
  // here if the window still exists.
  if (self) close_->Finish();
}

void frm_coll_RQAC::cmd_view_Click() {
  const auto host = DeviceAddress();
  if (!host) return;
  // The URL names no port, so the browser uses 80; the port from the settings goes to the uploads
  // alone.
  const QUrl url("http://" + *host);
  if (!hooks_.openUrl(url)) {
    link_.GetUi().ShowMessage(kOpenPageFailedText + url.toString().toStdString(), MessageIcon::Exclamation);
  }
}

void frm_coll_RQAC::Command2_Click() {
  const auto host = DeviceAddress();
  if (!host) return;
  // Drops the cached hardware address of this IP address, so the system asks for it again at the
  // next connect.
  const QStringList arguments{"-d", *host};
  // The result comes after this method has returned, perhaps when the window is gone, so the
  // callback tests self first.
  QPointer<frm_coll_RQAC> self(this);
  // Removing an ARP entry may need root rights: a failure is said, not swallowed.
  hooks_.run("arp", arguments, [self, arguments](const QString& failure) {
    if (!self || failure.isEmpty()) return;
    self->link_.GetUi().ShowMessage(kCommandFailedText + ("arp " + arguments.join(' ')).toStdString() + ": " +
                                        failure.toStdString(),
                                    MessageIcon::Exclamation);
  });
}

}  // namespace qvr
