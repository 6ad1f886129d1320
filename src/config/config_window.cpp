/*
 * Shows the configuration dialog and moves values between its widgets and the controller. A read,
 * single or repeated, goes through ReadOnce to Apply, which fills the fields and marks them with
 * the connect they were read under. A write button takes Fields() at the click and queues it for
 * RunConfigWrite as one sequence. A new connect empties what the former device supplied and leaves
 * what the user typed. Commands and the repeat read can outlive the window, so code that follows
 * an exchange tests a QPointer before it touches a member.
 */
#include "config/config_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "util/codepage.h"
#include "util/command_queue.h"
#include "util/deferred_close.h"
#include "util/user_locale.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

constexpr const char* kLedRed = "background-color: rgb(255, 0, 0); border-radius: 7px;";
constexpr const char* kLedGrey = "background-color: rgb(128, 128, 128); border-radius: 7px;";

QLineEdit* Box(QWidget* parent, const char* name, int maxLength, const char* text = "") {
  auto* box = new QLineEdit(QString::fromLatin1(text), parent);
  box->setObjectName(name);
  box->setMaxLength(maxLength);
  box->setFixedWidth(60);
  return box;
}

QComboBox* List(QWidget* parent, const QString& name) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  return list;
}

// Each item carries its code as item data, so that SelectedCode and SelectCode work with codes and
// not with positions in the list.
template <std::size_t N>
void FillCoded(QComboBox* list, const std::array<CodedItem, N>& items) {
  list->clear();
  for (const CodedItem& item : items) list->addItem(QString::fromLatin1(item.text), item.code);
  // Qt selects the first item added to an empty list. Without this line a list that was never read
  // or set would pass for a choice of its first code.
  list->setCurrentIndex(-1);
}

// The item data is the position in kBaudTexts, so a baud code is an index into that table: code 0
// is its first text.
void FillBaud(QComboBox* list) {
  list->clear();
  for (std::size_t i = 0; i < kBaudTexts.size(); ++i) list->addItem(kBaudTexts[i], static_cast<int>(i));
  list->setCurrentIndex(-1);
}

// Nothing selected gives an empty result, which keeps an unset list apart from one set to code 0.
std::optional<int> SelectedCode(const QComboBox* list) {
  if (list->currentIndex() < 0) return std::nullopt;
  return list->currentData().toInt();
}

// Collects the codes in list order and lets SelectByCode choose the position, telling it which one
// is selected now. When it gives no position, the selection is cleared.
void SelectCode(QComboBox* list, int code) {
  std::vector<int> codes;
  for (int i = 0; i < list->count(); ++i) codes.push_back(list->itemData(i).toInt());
  const std::optional<int> previous = list->currentIndex() >= 0 ? std::optional(list->currentIndex()) : std::nullopt;
  list->setCurrentIndex(SelectByCode(codes, code, previous).value_or(-1));
}

}  // namespace

// The order of the steps matters: the write buttons exist before the grids that place them, and
// SetRes runs once the labels and lists it fills are there.
frm_Config2::frm_Config2(AppState& state, ModbusLink& link, QWidget* parent)
    : QWidget(parent), state_(state), link_(link), dlio_(ConfiguresDlio(state.Build.Switches)) {
  setObjectName("frm_Config2");
  // The callback looks up close_ only when it is called, so it can be written here before the next
  // statement creates the object.
  commands_ = std::make_unique<WindowCommands>(
      link_.Commands(), this, running_, [this] { close_->Finish(); }, "Configure Devices");
  close_ = new DeferredClose(
      *this, &state_.StopFlag, [this] { return running_ || looping_; }, {}, commands_.get());

  // Top bar.
  auto* bar = new QGroupBox(this);
  bar->setObjectName("Frame6");
  addressLabel_ = new QLabel(bar);
  typeLabel_ = new QLabel(bar);
  indirizzo_ = Box(bar, "Indirizzo", 32);
  modello_ = List(bar, "modello");
  modello_->setMinimumContentsLength(14);
  start_ = new QPushButton(bar);
  start_->setObjectName("cmd_start");
  stop_ = new QPushButton(bar);
  stop_->setObjectName("cmd_stop");
  auto* barGrid = new QGridLayout(bar);
  barGrid->addWidget(addressLabel_, 0, 0);
  barGrid->addWidget(typeLabel_, 0, 1);
  barGrid->addWidget(indirizzo_, 1, 0);
  barGrid->addWidget(modello_, 1, 1);
  barGrid->addWidget(start_, 1, 2);
  barGrid->addWidget(stop_, 1, 3);
  read_ = new QPushButton(this);
  read_->setObjectName("cmd_Read_0");

  // The other indices of the array have no button.
  for (const ConfigWriteButton& write : kConfigWriteButtons) {
    // The index is at once the slot in invia_, the number in the object name and the argument of
    // the click. The window is only a first parent: adding the button to a group's grid further
    // down moves it into that group.
    const int i = write.button;
    auto* b = new QPushButton(QString::fromUtf8("\u270E"), this);
    b->setObjectName(QStringLiteral("cmd_Invia_%1").arg(i));
    b->setFixedWidth(28);
    invia_[static_cast<std::size_t>(i)] = b;
    connect(b, &QPushButton::clicked, this, [this, i] { cmd_Invia_Click(i); });
  }

  // "System": module identity and events.
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("TabStrip1");
  auto* systemPage = new QWidget;
  // A container of its own inside the page, so that the DL-IO model can hide the whole content at
  // once while the tab itself stays.
  tabProg_ = new QWidget(systemPage);
  tabProg_->setObjectName("frm_tab_prog");
  prog_ = new QGroupBox(tabProg_);
  prog_->setObjectName("Frm_Prog");
  addLabel_ = new QLabel(prog_);
  versLabel_ = new QLabel(prog_);
  nomeLabel_ = new QLabel(prog_);
  add_ = Box(prog_, "txt_add", 3, "255");
  // The tooltips count holding registers from 40001, while the link sends them from 0: 40007 is
  // register 6, kRegNodeAddress, and 40013 below is register 12, kRegWatchdog.
  add_->setToolTip("40007[L] - Module Address (1..247)");
  // Read-only, so as long as the firmware text can be: four decimal bytes run to twelve digits.
  vers_ = Box(prog_, "txt_vers", 12);
  // Replaces the fixed width from Box, which is meant for short entries: room for twelve zeros in
  // the box's own font, plus 12 pixels.
  vers_->setFixedWidth(vers_->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0'))) + 12);
  vers_->setReadOnly(true);
  vers_->setStyleSheet("background-color: rgb(192, 192, 192);");
  nome_ = Box(prog_, "txt_nome", 4, "abcd");
  auto* progGrid = new QGridLayout(prog_);
  progGrid->addWidget(addLabel_, 0, 0, 1, 2);
  progGrid->addWidget(versLabel_, 0, 2);
  progGrid->addWidget(nomeLabel_, 0, 3, 1, 2);
  progGrid->addWidget(add_, 1, 0);
  progGrid->addWidget(invia_[2], 1, 1);
  progGrid->addWidget(vers_, 1, 2);
  progGrid->addWidget(nome_, 1, 3);
  progGrid->addWidget(invia_[0], 1, 4);

  pupSafe_ = new QGroupBox(tabProg_);
  pupSafe_->setObjectName("frm_PupSafe");
  // One lamp and one button per event flag, in the order of leds_. The grids below put flag 0
  // inside the WatchDog frame, flag 1 on the WatchDog row and flag 2 on the PowerUp row.
  for (std::size_t i = 0; i < led_.size(); ++i) {
    led_[i] = new QLabel(pupSafe_);
    led_[i]->setObjectName(QStringLiteral("Led_Ev_%1").arg(i));
    led_[i]->setFixedSize(14, 14);
    toggle_[i] = new QPushButton(QString::fromUtf8("\u21C4"), pupSafe_);
    toggle_[i]->setObjectName(QStringLiteral("cmd_Toggle_%1").arg(i));
    toggle_[i]->setFixedWidth(28);
    const int index = static_cast<int>(i);
    connect(toggle_[i], &QPushButton::clicked, this, [this, index] { cmd_Toggle_Click(index); });
  }
  watchdogRowLabel_ = new QLabel(pupSafe_);
  powerUpLabel_ = new QLabel(pupSafe_);
  watchdogFrame_ = new QGroupBox("WatchDog", pupSafe_);
  watchdogFrame_->setObjectName("Frame1");
  enLabel_ = new QLabel(watchdogFrame_);
  timeoutLabel_ = new QLabel(watchdogFrame_);
  wdt_ = Box(watchdogFrame_, "txt_wdt_0", 3);
  wdt_->setToolTip("40013[L] - Host WatchDog Timer (0..255)");
  auto* wdGrid = new QGridLayout(watchdogFrame_);
  wdGrid->addWidget(enLabel_, 0, 0);
  wdGrid->addWidget(led_[0], 0, 1);
  wdGrid->addWidget(toggle_[0], 0, 2);
  wdGrid->addWidget(timeoutLabel_, 1, 0);
  wdGrid->addWidget(wdt_, 1, 1);
  wdGrid->addWidget(invia_[9], 1, 2);
  auto* pupGrid = new QGridLayout(pupSafe_);
  pupGrid->addWidget(watchdogRowLabel_, 0, 0);
  pupGrid->addWidget(led_[1], 0, 1);
  pupGrid->addWidget(toggle_[1], 0, 2);
  pupGrid->addWidget(powerUpLabel_, 1, 0);
  pupGrid->addWidget(led_[2], 1, 1);
  pupGrid->addWidget(toggle_[2], 1, 2);
  pupGrid->addWidget(watchdogFrame_, 0, 3, 2, 1);
  auto* progLayout = new QVBoxLayout(tabProg_);
  progLayout->addWidget(prog_);
  progLayout->addWidget(pupSafe_);
  auto* systemLayout = new QVBoxLayout(systemPage);
  systemLayout->addWidget(tabProg_);
  systemLayout->addStretch();

  // "Comm": the two RS-485 ports.
  auto* commPage = new QWidget;
  commPage->setObjectName("frm_tab_com");
  auto* commLayout = new QHBoxLayout(commPage);
  for (std::size_t k = 0; k < 2; ++k) {
    com_[k] = new QGroupBox(commPage);
    com_[k]->setObjectName(QStringLiteral("Frm_com_%1").arg(k));
    baudLabel_[k] = new QLabel(com_[k]);
    delayLabel_[k] = new QLabel(com_[k]);
    baud_[k] = List(com_[k], QStringLiteral("cmb_baud_%1").arg(k));
    par_[k] = List(com_[k], QStringLiteral("cmb_par_%1").arg(k));
    stopBits_[k] = List(com_[k], QStringLiteral("cmb_stop_%1").arg(k));
    delay_[k] = Box(com_[k], k == 0 ? "txt_delay_0" : "txt_delay_1", 3);
    auto* grid = new QGridLayout(com_[k]);
    grid->addWidget(baudLabel_[k], 0, 0);
    grid->addWidget(new QLabel(Caption(ConfigField::Parity), com_[k]), 0, 1);
    grid->addWidget(new QLabel(Caption(ConfigField::StopBits), com_[k]), 0, 2);
    grid->addWidget(baud_[k], 1, 0);
    grid->addWidget(par_[k], 1, 1);
    grid->addWidget(stopBits_[k], 1, 2);
    grid->addWidget(delayLabel_[k], 2, 0);
    grid->addWidget(delay_[k], 3, 0);
    // Port 0 is written by button 3 and port 1 by button 8, as kConfigWriteButtons has them.
    grid->addWidget(invia_[k == 0 ? 3 : 8], 3, 2);
    commLayout->addWidget(com_[k]);
  }
  // Port 0's baud list is part of the design: SetRes leaves it alone.
  FillBaud(baud_[0]);

  // Built once: the page the user chose stays chosen.
  tabs_->addTab(systemPage, "System");
  tabs_->addTab(commPage, "Comm");

  auto* top = new QHBoxLayout;
  top->addWidget(bar);
  top->addWidget(read_, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(tabs_, 1);

  connect(read_, &QPushButton::clicked, this, [this] { cmd_read_Click(0); });
  connect(start_, &QPushButton::clicked, this, &frm_Config2::cmd_start_Click);
  connect(stop_, &QPushButton::clicked, this, &frm_Config2::cmd_stop_Click);
  // textEdited comes from typing and not from setText, so this marks the user's own entry; Apply
  // sets the flag itself for a value it fills in.
  connect(wdt_, &QLineEdit::textEdited, this, [this] { watchdogKnown_ = true; });
  // A node typed while the repeat read runs is the one it reads next.
  connect(indirizzo_, &QLineEdit::textChanged, this, [this] {
    if (looping_) loopNode_ = NodeText();
  });
  connects_ = link_.Connects().Subscribe([this](std::uint64_t session) { ForgetDeviceValues(session); });

  // Load sequence.
  SetRes();
  indirizzo_->setText(QString::number(state_.Link.Connection.NodeAddress));
  modello_->addItem(QString::fromStdString(ConfigModelName(dlio_, state_.Texts.ModelNames)));
  modello_->setCurrentIndex(0);
  modello_->setEnabled(false);  // the build's one model
  // The DL-IO model's "System" page is empty.
  tabProg_->setVisible(!dlio_);
  ShowLeds();
  ShowWaitingInTitle(*this, link_.Commands(), Text(kWaitingForLinkText, "waiting for the link"));
}

// An empty text in the chosen language falls back to the English one, so the control does not stay
// blank. The offset is not checked here and must lie within UiText.
QString frm_Config2::Text(int offset, const char* english) const {
  const std::string& t = state_.Texts.UiText[static_cast<std::size_t>(offset)];
  return t.empty() ? QString::fromLatin1(english) : QString::fromStdString(t);
}

// A field a refusal names is labelled by the same caption.
QString frm_Config2::Caption(ConfigField field) const {
  return QString::fromStdString(ConfigFieldCaption(state_.Texts, field));
}

// Besides the captions this refills port 1's baud list and the parity and stop lists of both
// ports, which drops their selection. A call after a read would lose the codes shown there.
void frm_Config2::SetRes() {
  setWindowTitle(Text(111, "Configure Devices"));
  addressLabel_->setText(Caption(ConfigField::Node));
  typeLabel_->setText(Text(113, "Type"));
  read_->setText(Text(114, "Update"));
  start_->setText(Text(115, "Start"));
  stop_->setText(Text(116, "Stop"));
  prog_->setTitle(Text(117, "Prog"));
  pupSafe_->setTitle(Text(119, "Events"));
  addLabel_->setText(Text(123, "Address"));
  versLabel_->setText(Text(124, "ID Modulo"));
  nomeLabel_->setText(Caption(ConfigField::ModuleName));
  powerUpLabel_->setText(Text(126, "PowerUp"));
  watchdogRowLabel_->setText(Text(127, "WatchDog"));
  com_[0]->setTitle("Port 0 (RS485 " + Text(133, "Slave") + ")");
  com_[1]->setTitle("Port 1 (RS485 " + Text(134, "Master") + ")");
  // Both ports use the same caption here, as ConfigField has no baud entry for port 0.
  baudLabel_[0]->setText(Caption(ConfigField::Port1Baud));
  baudLabel_[1]->setText(Caption(ConfigField::Port1Baud));
  delayLabel_[0]->setText(Caption(ConfigField::Port0Delay) + " (ms)");
  timeoutLabel_->setText(Caption(ConfigField::Watchdog));
  enLabel_->setText("En");
  delayLabel_[1]->setText(Caption(ConfigField::Port1Delay));
  FillBaud(baud_[1]);
  for (std::size_t k = 0; k < 2; ++k) {
    FillCoded(par_[k], kParityItems);
    FillCoded(stopBits_[k], kStopItems);
  }
}

// Gives null for an index outside invia_. The test for negative values comes before the cast,
// which would turn them into huge positions.
QPushButton* frm_Config2::cmd_Invia(int index) const {
  return index >= 0 && index < static_cast<int>(invia_.size()) ? invia_[static_cast<std::size_t>(index)] : nullptr;
}

// The node box is read as the desktop reads a typed number.
NodeEntry frm_Config2::NodeText() const {
  return {indirizzo_->text().toStdString(), UserSeparators()};
}

// The field's present content as text, to be compared with what was stored when it was read. Lists
// give their position: the third item is "2", no selection is "-1". Once the user changes the
// field, the two texts differ and the value no longer counts as read.
std::string frm_Config2::Shown(ConfigValue value) const {
  const auto item = [](const QComboBox* list) { return std::to_string(list->currentIndex()); };
  switch (value) {
    case ConfigValue::Name: return nome_->text().toStdString();
    case ConfigValue::Address: return add_->text().toStdString();
    case ConfigValue::Watchdog: return wdt_->text().toStdString();
    case ConfigValue::Port0Baud: return item(baud_[0]);
    case ConfigValue::Port0Parity: return item(par_[0]);
    case ConfigValue::Port0Stop: return item(stopBits_[0]);
    case ConfigValue::Port0Delay: return delay_[0]->text().toStdString();
    case ConfigValue::Port1Baud: return item(baud_[1]);
    case ConfigValue::Port1Parity: return item(par_[1]);
    case ConfigValue::Port1Stop: return item(stopBits_[1]);
    case ConfigValue::Port1Delay: return delay_[1]->text().toStdString();
  }
  return {};
}

// Call it after the widget has been filled, because it stores what the field shows at that moment.
void frm_Config2::MarkRead(ConfigValue value, std::uint64_t session) {
  marks_.Mark(static_cast<std::size_t>(value), session, Shown(value));
}

ConfigFormFields frm_Config2::Fields() const {
  ConfigFormFields f;
  f.node = NodeText();
  f.name = nome_->text().toStdString();
  f.address = add_->text().toStdString();
  f.watchdog = wdt_->text().toStdString();
  f.watchdogKnown = watchdogKnown_;
  // Port 0's baud goes on as the list's text and port 1's as a code, since that is how Port0Fields
  // and Port1Fields take them.
  f.port0Baud = baud_[0]->currentText().toStdString();
  f.port1Baud = SelectedCode(baud_[1]);
  for (std::size_t k = 0; k < 2; ++k) {
    f.parity[k] = SelectedCode(par_[k]);
    f.stop[k] = SelectedCode(stopBits_[k]);
    f.delay[k] = delay_[k]->text().toStdString();
  }
  for (std::size_t v = 0; v < kConfigValueCount; ++v)
    f.readUnder[v] = marks_.Of(v, Shown(static_cast<ConfigValue>(v)));
  return f;
}

// Runs on a new connect, with that connect's count. It decides field by field, so a half-edited
// form keeps the user's entries and loses only the former device's.
void frm_Config2::ForgetDeviceValues(std::uint64_t session) {
  for (std::size_t v = 0; v < kConfigValueCount; ++v) {
    const auto value = static_cast<ConfigValue>(v);
    // Fetched before Clear, which removes the mark this decision needs.
    const ReadUnder read = marks_.Of(v, Shown(value));
    marks_.Clear(v);
    // Without a mark the value is the user's and stays; one read under this very connect stays
    // too. For example, a name read under connect 3 is emptied when connect 4 arrives, but not if
    // it was edited in between.
    if (!read || *read == session) continue;
    switch (value) {
      case ConfigValue::Name: nome_->clear(); break;
      case ConfigValue::Address: add_->clear(); break;
      case ConfigValue::Watchdog:
        wdt_->clear();
        // Port 0's write reads it from the device in force again.
        watchdogKnown_ = false;
        break;
      case ConfigValue::Port0Baud: baud_[0]->setCurrentIndex(-1); break;
      case ConfigValue::Port0Parity: par_[0]->setCurrentIndex(-1); break;
      case ConfigValue::Port0Stop: stopBits_[0]->setCurrentIndex(-1); break;
      case ConfigValue::Port0Delay: delay_[0]->clear(); break;
      case ConfigValue::Port1Baud: baud_[1]->setCurrentIndex(-1); break;
      case ConfigValue::Port1Parity: par_[1]->setCurrentIndex(-1); break;
      case ConfigValue::Port1Stop: stopBits_[1]->setCurrentIndex(-1); break;
      case ConfigValue::Port1Delay: delay_[1]->clear(); break;
    }
  }
  // Never the user's: the firmware and the flags are the device's, or the design's.
  vers_->clear();
  // The flags and the connect they were read under are reset together; otherwise fresh grey LEDs
  // would still carry the earlier connect.
  leds_ = {};
  ledsReadUnder_.reset();
  ShowLeds();
}

void frm_Config2::RunCommand(std::function<void()> command) { commands_->Run(std::move(command)); }

// One read, shared by the Update button and the passes of the repeat read. It returns false for a
// wrong node, a failed or stopped read, a window that has gone and a connect that changed on the
// way.
bool frm_Config2::ReadOnce(const NodeEntry& nodeText) {
  const auto node = NodeFromText(nodeText);
  if (!node) {
    link_.GetUi().ShowMessage(CheckValuesText(state_.Texts, ConfigField::Node), MessageIcon::Exclamation);
    // A wrong node never gets as far as ReadConfiguration, which sets the flag on its own
    // failures, so it is set here.
    state_.StopFlag = true;
    return false;
  }
  QPointer<frm_Config2> self(this);
  // A local reference, because moved() is also called during the read, when the window and its
  // link_ member may already be gone.
  ModbusLink& link = link_;
  const std::uint64_t session = link.ConnectCount();
  // A read that another connect overtook brings values of two devices: none is shown.
  const auto moved = [&link, session] { return link.ConnectCount() != session; };
  const auto closing = close_->ClosingTest();
  const ConfigRead read = ReadConfiguration(link, *node, dlio_, [&] { return closing() || moved(); });
  if (!self || moved()) return false;
  // A failed read is applied as well: the parts decoded before the failure are shown.
  Apply(read, session);
  return read.ok;
}

// Fills only the parts the read holds; fields of a request that did not run keep what they showed
// and their marks.
void frm_Config2::Apply(const ConfigRead& read, std::uint64_t session) {
  if (read.identity) {
    const IdentityValues& v = *read.identity;
    vers_->setText(QString::fromStdString(Cp1252ToUtf8(v.firmware)));
    nome_->setText(QString::fromStdString(Cp1252ToUtf8(v.name)));
    add_->setText(QString::number(v.address));
    wdt_->setText(QString::number(v.watchdog));
    // setText does not raise textEdited, so the flag has to be set here for port 0's write to send
    // this value.
    watchdogKnown_ = true;
    SelectCode(baud_[1], v.port1.baud);
    SelectCode(par_[1], v.port1.parity);
    SelectCode(stopBits_[1], v.port1.stop);
    delay_[1]->setText(QString::number(v.port1Delay));
    for (const ConfigValue value :
         {ConfigValue::Name, ConfigValue::Address, ConfigValue::Watchdog, ConfigValue::Port1Baud,
          ConfigValue::Port1Parity, ConfigValue::Port1Stop, ConfigValue::Port1Delay}) {
      MarkRead(value, session);
    }
  }
  if (read.port0) {
    // The code picks the text from kBaudTexts and the list is searched for it; a text that is not
    // in the list gives -1, which is no selection.
    baud_[0]->setCurrentIndex(baud_[0]->findText(kBaudTexts[static_cast<std::size_t>(read.port0->codes.baud)]));
    SelectCode(par_[0], read.port0->codes.parity);
    SelectCode(stopBits_[0], read.port0->codes.stop);
    delay_[0]->setText(QString::number(read.port0->delay));
    for (const ConfigValue value : {ConfigValue::Port0Baud, ConfigValue::Port0Parity, ConfigValue::Port0Stop,
                                    ConfigValue::Port0Delay}) {
      MarkRead(value, session);
    }
  }
  if (read.flags) {
    leds_ = *read.flags;
    // Kept with the flags so that a later toggle can be refused once another connect is in force.
    ledsReadUnder_ = session;
    ShowLeds();
  }
  // A failed read acts like the Stop button: it sets StopFlag and enables Update again.
  if (!read.ok) cmd_stop_Click();
}

// The labels do not follow leds_ by themselves, so call this after changing it.
void frm_Config2::ShowLeds() {
  for (std::size_t i = 0; i < led_.size(); ++i) led_[i]->setStyleSheet(leds_[i] ? kLedRed : kLedGrey);
}

// Takes its state from looping_, so it belongs after each change of that flag. Stop is left alone
// and can be clicked during the loop.
void frm_Config2::ShowLoopButtons() {
  read_->setEnabled(!looping_);
  start_->setEnabled(!looping_);
}

void frm_Config2::cmd_read_Click(int index) {
  if (index != 0) return;
  // The node is captured at the click: a command that has to wait still reads the node that was in
  // the box then.
  RunCommand([this, node = NodeText()] { ReadOnce(node); });
}

void frm_Config2::cmd_start_Click() { StartLoop(NodeText()); }

// Does nothing while a loop is running. If another command is busy, the start is put off and this
// method is called again later with the same node.
void frm_Config2::StartLoop(const NodeEntry& node) {
  if (looping_ || commands_->PutOffWhileBusy([this, node] { StartLoop(node); })) return;
  // Set before the loop starts: from here on the node box's handler updates loopNode_, and the
  // close object sees the window as busy.
  looping_ = true;
  loopNode_ = node;
  ShowLoopButtons();
  QPointer<frm_Config2> self(this);
  // Returns only when the repeat read has ended, so the lines below are its clean-up. The pass
  // reads loopNode_ anew each time, which is how a node typed meanwhile takes effect.
  RunRepeatRead(link_, commands_->LoopPass([this] { return ReadOnce(loopNode_); }), commands_->LoopBetween(),
                close_->ClosingTest());
  if (!self) return;
  looping_ = false;
  ShowLoopButtons();
  // Comes after looping_ is false, because the close object's busy test looks at that flag. A
  // close asked for during the loop can now go through.
  close_->Finish();
}

// Only raises the flag and does not wait for the loop; StartLoop resets looping_ and both buttons
// after RunRepeatRead returns.
void frm_Config2::cmd_stop_Click() {
  state_.StopFlag = true;
  read_->setEnabled(true);
}

// A write reads the device, changes a group and writes it back: one sequence, so that the
// group goes to the device it was read from. It sends the fields of its click.
void frm_Config2::cmd_Invia_Click(int index) {
  // The outcome is not used: a refusal or failure has already been shown through the link's Ui.
  RunCommand(
      AsSequence(link_, [this, index, fields = Fields()] { RunConfigWrite(link_, index, fields, dlio_); }));
}

// The node of the click; the flags as the LEDs show them when it runs, so that a second toggle
// that waited sends the first one's flag too. Flags the click saw read under a connect that is
// no longer in force are not sent.
void frm_Config2::cmd_Toggle_Click(int index) {
  RunCommand(AsSequence(link_, [this, index, node = NodeText(), seen = ledsReadUnder_] {
    if (RefusedAsReadBefore(link_, std::array{seen})) return;
    QPointer<frm_Config2> self(this);
    // A copy with the states from before the click, because ToggleEventFlag flips the flag itself.
    // Passing it the already flipped leds_ would write the old state back.
    std::array<bool, 3> flags = leds_;
    // The LED turns at the click and turns back if the device refuses.
    const auto i = static_cast<std::size_t>(index);
    // Checked before the LED turns, so that a wrong node does not make it flicker. The call is
    // still made, to refuse the node with its message.
    if (!NodeFromText(node)) {
      ToggleEventFlag(link_, node, flags, index);
      return;
    }
    leds_[i] = !leds_[i];
    ShowLeds();
    ToggleEventFlag(link_, node, flags, index);
    // The window may have been destroyed during the exchange; leds_ and the labels went with it.
    if (!self) return;
    // flags now holds the result. From off, on, off with index 0, the LED shows on at once; a
    // success leaves on, on, off, and a failure brings back off, on, off.
    leds_ = flags;
    ShowLeds();
  }));
}

}  // namespace qvr
