/*
 * A window edits the project's scheduler tasks: a list on one side, a parameter panel for the
 * selected task on the other. selected_ is the one-based number of the task on show, 0 for none,
 * and working_ is the panel's last loaded or stored state plus the record items being edited.
 * Picking another row first stores the panel through cmd_Set_Click, then ViewPar loads the new
 * task, and a refused field stops the switch. Adding, deleting and moving tasks follow the same
 * store-first order. Closing stores and then compiles the tasks, except when the project itself
 * was closed.
 */
#include "scheduler/scheduler_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "scheduler/task_compiler.h"
#include "util/child_frame.h"
#include "util/close_question.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

// Offsets of the window's texts in the language table.
constexpr int kTextCaption = 183;
constexpr int kTextLifetime = 185;
// SetRes adds the column index to this offset, so the six heads must stay consecutive in the
// table: column 2 reads text 190.
constexpr int kTextFirstHead = 188;  // "DD" .. "ss"
constexpr int kTextFile = 194;
constexpr int kTextDirectory = 195;
constexpr int kTextNewFile = 196;
// Added to the index of the radio button, so the texts must keep the order of newFile_: button 1
// reads text 198, the day.
constexpr int kTextFirstFileUnit = 197;  // hour, day, month, year
constexpr int kTextTrigger = 201;
constexpr int kTextTime = 202;
constexpr int kTextTriggerHead = 203;
constexpr int kTextReg = 158;
// The period units in list order: second, minute, hour, day, month, year.
constexpr std::array<int, 6> kUnitTexts = {178, 177, 182, 181, 180, 179};

// One kind button of the task area. The value of button serves as index into kinds_, as id in
// kindGroup_ and as part of the object name.
struct KindButton {
  TaskButton button;
  const char* caption;  // stands in for the button's picture
  const char* tip;
};
// The order here is the order on the window. ApplyDeviceType also looks up the LoggerCsvFormat
// entry by its enum value, so that entry has to stay at the position equal to that value.
constexpr std::array<KindButton, 6> kKindButtons = {{
    {TaskButton::LoggerCsv, "CSV", "Log CSV"},
    {TaskButton::LoggerXml, "XML", "Log XML"},
    {TaskButton::Sms, "SMS", ""},
    {TaskButton::Email, "Mail", "Mail"},
    {TaskButton::Schedule, "Schedule", "Schedule"},
    {TaskButton::LoggerCsvFormat, "CSV+", "Log CSV"},
}};

// Add, delete or remove, up and down: the task list and the record list alike.
constexpr std::array<const char*, 4> kListIcons = {"rung_new_after", "rung_delete", "rung_move_up", "rung_move_down"};
// Runs parallel to kListIcons. The position is also the index given to cmd_Ogg_Click and
// cmd_OggRecord_Click: 0 adds, 1 deletes, 2 moves up, 3 moves down, so a reordering here must be
// made in both switches too.
constexpr std::array<const char*, 4> kListCaptions = {"+", "-", "^", "v"};

// Q and S convert between the UTF-8 strings of the project and Qt's strings; text bound for a
// widget goes through Q, text read from a line edit through S.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QLineEdit* box) { return box->text().toStdString(); }

// The program's picture of that name; without the resources (a bare test) the caption stays.
void SetPicture(QAbstractButton* button, const char* icon) {
  // A QIcon made from a path is not null even when the file does not exist, so the test asks
  // whether a size is listed or a pixmap can be drawn. The caption is cleared after that test,
  // otherwise a button could end up with neither picture nor text.
  const QIcon picture(QString(":/icons/%1.svg").arg(icon));
  if (picture.availableSizes().isEmpty() && picture.pixmap(16, 16).isNull()) return;
  button->setIcon(picture);
  button->setText({});
}

// The box has no validator: whatever is typed reaches StoreTask as text, and a refusal there is
// reported by cmd_Set_Click.
QLineEdit* NumberBox(QWidget* parent, const char* name, int width = 56) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setAlignment(Qt::AlignRight);
  box->setFixedWidth(width);
  return box;
}

QPushButton* Button(const QString& caption, QWidget* parent, const QString& name) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QGroupBox* Frame(QWidget* parent, const char* name, const QString& title = {}) {
  auto* frame = new QGroupBox(title, parent);
  frame->setObjectName(name);
  return frame;
}

// Refills a combo and selects its first entry, or none when entries is empty. Signals are blocked,
// so no handler sees the half-filled list; a caller that depends on a change handler has to call
// it itself, as FillFixedLists does with cmb_action_Click.
void FillList(QComboBox* list, const QStringList& entries) {
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItems(entries);
  list->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

// UiTexts of the fields a store can refuse whose names the window words in the user's
// language; the others are named by their fixed captions.
constexpr std::array<std::pair<const char*, int>, 20> kRefusedFieldTexts = {{
    {"From day", 339},          {"From month", 340},     {"From year", 341},   {"From hour", 342},
    {"From minute", 343},       {"From second", 344},    {"To day", 345},      {"To month", 346},
    {"To year", 347},           {"To hour", 348},        {"To minute", 349},   {"To second", 350},
    {"Enable register", 351},   {"Enable bit", 352},     {"Period unit", 353}, {"Period", 354},
    {"Trigger register", 355},  {"Trigger bit", 356},    {"New file", 357},    {"Trend register", 358},
}};

}  // namespace

// Builds the widgets, then connects them, then loads the first texts and lists. SetRes comes after
// the building because it reads and fills nearly the whole panel. The panel starts hidden since no
// task is selected yet.
frm_scheduler::frm_scheduler(AppState& state, Ui& ui, SchedulerHooks hooks, QWidget* parent)
    : QWidget(parent), state_(state), project_(state.Project), ui_(ui), hooks_(std::move(hooks)) {
  setObjectName("frm_scheduler");
  // The program's end stores the panel before it asks the project's question.
  new CloseQuestion(*this, [this] { return StoreOnClose(); });

  // Task area: kind buttons, the list, its buttons.
  taskFrame_ = Frame(this, "Frame5", "Task");
  kindGroup_ = new QButtonGroup(this);
  // Exclusive, so at most one kind is checked. Until the user picks one, checkedId() is -1, which
  // cmd_Ogg_Click takes as nothing to add.
  kindGroup_->setExclusive(true);
  auto* kindRow = new QHBoxLayout;
  for (const KindButton& k : kKindButtons) {
    // kinds_ is filled by enum value and not by loop position, so later lookups by TaskButton find
    // the right button whatever the display order.
    const auto i = static_cast<std::size_t>(k.button);
    auto* button = Button(k.caption, taskFrame_, QString("opt_Type_%1").arg(i));
    button->setCheckable(true);
    button->setToolTip(k.tip);
    // Short captions: at a style's least button width the row made the window too wide.
    NarrowToCaption(*button);
    kinds_[i] = button;
    kindGroup_->addButton(button, static_cast<int>(i));
  }
  // In button order on the window: 0, 1, 3, 4, 5; the SMS button stays hidden.
  for (const KindButton& k : kKindButtons) kindRow->addWidget(kinds_[static_cast<std::size_t>(k.button)]);
  kinds_[static_cast<std::size_t>(TaskButton::Sms)]->hide();
  tasks_ = new QListWidget(taskFrame_);
  tasks_->setObjectName("lst_Ogg");
  auto* listRow = new QHBoxLayout;
  for (std::size_t i = 0; i < listButtons_.size(); ++i) {
    listButtons_[i] = Button(kListCaptions[i], taskFrame_, QString("cmd_Ogg_%1").arg(i));
    SetPicture(listButtons_[i], kListIcons[i]);
    listRow->addWidget(listButtons_[i]);
  }
  auto* taskLayout = new QVBoxLayout(taskFrame_);
  taskLayout->addLayout(kindRow);
  taskLayout->addWidget(tasks_);
  taskLayout->addLayout(listRow);
  close_ = Button("Close", this, "Command4");

  // The parameter panel.
  panel_ = Frame(this, "frame2");
  kindName_ = new QLineEdit(panel_);
  kindName_->setObjectName("txt_ObjType");
  kindName_->setReadOnly(true);

  validFrame_ = Frame(panel_, "frm_valid");
  auto* valid = new QGridLayout(validFrame_);
  // Column 0 belongs to the row names, hence the shift by one: head 0 stands over the day lists in
  // column 1.
  for (std::size_t c = 0; c < validHeads_.size(); ++c) {
    validHeads_[c] = new QLabel(validFrame_);
    valid->addWidget(validHeads_[c], 0, static_cast<int>(c) + 1);
  }
  const std::array<const char*, 2> rowNames = {"Dal", "Al"};
  // Row index 0 is the start of the lifetime and 1 its end; the same index is used in TaskPanel's
  // arrays and in the "From" and "To" names of fieldBoxes_.
  for (std::size_t r = 0; r < 2; ++r) {
    const int row = static_cast<int>(r) + 1;
    valid->addWidget(new QLabel(rowNames[r], validFrame_), row, 0);
    day_[r] = new QComboBox(validFrame_);
    day_[r]->setObjectName(QString("txt_giorno_%1").arg(r));
    month_[r] = new QComboBox(validFrame_);
    month_[r]->setObjectName(QString("txt_mese_%1").arg(r));
    year_[r] = new QComboBox(validFrame_);
    year_[r]->setObjectName(QString("txt_anno_%1").arg(r));
    hour_[r] = NumberBox(validFrame_, r == 0 ? "txt_ore_0" : "txt_ore_1", 36);
    minute_[r] = NumberBox(validFrame_, r == 0 ? "txt_min_0" : "txt_min_1", 36);
    second_[r] = NumberBox(validFrame_, r == 0 ? "txt_sec_0" : "txt_sec_1", 36);
    valid->addWidget(day_[r], row, 1);
    valid->addWidget(month_[r], row, 2);
    valid->addWidget(year_[r], row, 3);
    valid->addWidget(hour_[r], row, 4);
    valid->addWidget(minute_[r], row, 5);
    valid->addWidget(second_[r], row, 6);
  }
  enableFrame_ = Frame(validFrame_, "frm_Abil", "Flag");
  enable_ = new QCheckBox("En", enableFrame_);
  enable_->setObjectName("chk_Abil");
  enableReg_ = NumberBox(enableFrame_, "txt_AbilReg");
  enableBit_ = NumberBox(enableFrame_, "txt_AbilBit", 36);
  auto* enableRow = new QHBoxLayout(enableFrame_);
  enableRow->addWidget(enable_);
  enableRow->addWidget(new QLabel("Reg", enableFrame_));
  enableRow->addWidget(enableReg_);
  enableRow->addWidget(new QLabel("Bit", enableFrame_));
  enableRow->addWidget(enableBit_);
  valid->addWidget(enableFrame_, 3, 0, 1, 7);

  recordFrame_ = Frame(panel_, "frm_record");
  timed_ = new QCheckBox(recordFrame_);
  timed_->setObjectName("chk_interv");
  count_ = NumberBox(recordFrame_, "txt_interv_0", 48);
  unit_ = new QComboBox(recordFrame_);
  unit_->setObjectName("cmb_interv_0");
  triggerHead_ = new QLabel(recordFrame_);
  rising_ = new QCheckBox("0 --> 1", recordFrame_);
  rising_->setObjectName("chk_TrigLatch_0");
  falling_ = new QCheckBox("1 --> 0", recordFrame_);
  falling_->setObjectName("chk_TrigLatch_1");
  reset_ = new QCheckBox("Trig reset", recordFrame_);
  reset_->setObjectName("chk_TrigRes");
  onFlag_ = new QCheckBox("Su flag", recordFrame_);
  onFlag_->setObjectName("chk_flag");
  // Hidden and disabled, yet still part of the panel: ShowPanel sets it and ReadPanel reads it
  // back, so the task's value passes through an edit unchanged. The hidden repeat_ box below works
  // the same way.
  onFlag_->setEnabled(false);
  onFlag_->hide();
  triggerRegCaption_ = new QLabel(recordFrame_);
  triggerReg_ = NumberBox(recordFrame_, "txt_TrigReg");
  triggerBit_ = NumberBox(recordFrame_, "txt_TrigBit", 36);
  repeat_ = NumberBox(recordFrame_, "txt_Repeat", 36);
  repeat_->hide();
  auto* trigger = new QGridLayout(recordFrame_);
  trigger->addWidget(timed_, 0, 0);
  trigger->addWidget(count_, 0, 1);
  trigger->addWidget(unit_, 0, 2, 1, 2);
  trigger->addWidget(triggerHead_, 1, 0);
  trigger->addWidget(rising_, 1, 1);
  trigger->addWidget(falling_, 1, 2);
  trigger->addWidget(reset_, 1, 3);
  trigger->addWidget(triggerRegCaption_, 2, 0);
  trigger->addWidget(triggerReg_, 2, 1);
  trigger->addWidget(new QLabel("Bit", recordFrame_), 2, 2);
  trigger->addWidget(triggerBit_, 2, 3);

  fileFrame_ = Frame(panel_, "frm_file");
  newFileFrame_ = Frame(fileFrame_, "Frame1");
  auto* newFileRow = new QHBoxLayout(newFileFrame_);
  // The buttons share newFileFrame_ as parent, which makes Qt treat them as one exclusive set
  // without a button group.
  for (std::size_t i = 0; i < newFile_.size(); ++i) {
    newFile_[i] = new QRadioButton(newFileFrame_);
    newFile_[i]->setObjectName(QString("opt_file_%1").arg(i));
    newFileRow->addWidget(newFile_[i]);
  }
  directoryCaption_ = new QLabel(fileFrame_);
  directory_ = new QLineEdit(fileFrame_);
  directory_->setObjectName("txt_dir");
  auto* file = new QGridLayout(fileFrame_);
  file->addWidget(newFileFrame_, 0, 0, 1, 2);
  file->addWidget(directoryCaption_, 1, 0);
  file->addWidget(directory_, 1, 1);

  varFrame_ = Frame(panel_, "frm_var", "Formato Record");
  choices_ = new QListWidget(varFrame_);
  choices_->setObjectName("lst_OggRecord");
  record_ = new QListWidget(varFrame_);
  record_->setObjectName("lst_Record");
  auto* recordRow = new QVBoxLayout;
  for (std::size_t i = 0; i < recordButtons_.size(); ++i) {
    recordButtons_[i] = Button(kListCaptions[i], varFrame_, QString("cmd_OggRecord_%1").arg(i));
    SetPicture(recordButtons_[i], kListIcons[i]);
    recordRow->addWidget(recordButtons_[i]);
  }
  recordRow->addStretch();
  setFormats_ = Button("Set Formats", varFrame_, "Command2");
  auto* var = new QGridLayout(varFrame_);
  var->addWidget(choices_, 0, 0);
  var->addLayout(recordRow, 0, 1);
  var->addWidget(record_, 0, 2);
  var->addWidget(setFormats_, 1, 0);

  csvFrame_ = Frame(panel_, "frm_csv", "Formato Record");
  header_ = new QComboBox(csvFrame_);
  header_->setObjectName("cmb_header");
  recordFormat_ = new QComboBox(csvFrame_);
  recordFormat_->setObjectName("cmb_record");
  auto* csv = new QGridLayout(csvFrame_);
  csv->addWidget(new QLabel("Header Format", csvFrame_), 0, 0);
  csv->addWidget(header_, 0, 1);
  csv->addWidget(new QLabel("Record Format", csvFrame_), 1, 0);
  csv->addWidget(recordFormat_, 1, 1);

  trendFrame_ = Frame(panel_, "frm_trend", "Trend");
  trendReg_ = NumberBox(trendFrame_, "txt_TrendReg");
  trendMax_ = NumberBox(trendFrame_, "txt_TrendMax", 72);
  trendMin_ = NumberBox(trendFrame_, "txt_TrendMin", 72);
  trendX_ = NumberBox(trendFrame_, "txt_TrendDim");
  trendY_ = NumberBox(trendFrame_, "txt_trendAlt");
  auto* trend = new QGridLayout(trendFrame_);
  const std::array<std::pair<const char*, QLineEdit*>, 5> trendBoxes = {
      {{"Reg", trendReg_}, {"Max", trendMax_}, {"Min", trendMin_}, {"Dim X", trendX_}, {"Dim Y", trendY_}}};
  for (std::size_t i = 0; i < trendBoxes.size(); ++i) {
    trend->addWidget(new QLabel(trendBoxes[i].first, trendFrame_), static_cast<int>(i), 0);
    trend->addWidget(trendBoxes[i].second, static_cast<int>(i), 1);
  }

  // Shown for SMS tasks, which carry none of it.
  smsFrame_ = Frame(panel_, "frm_SMS", "SMS");
  auto* sms = new QGridLayout(smsFrame_);
  sms->addWidget(new QLabel("Phone Number", smsFrame_), 0, 0);
  sms->addWidget(new QLineEdit(smsFrame_), 0, 1);
  sms->addWidget(new QLabel("Text", smsFrame_), 1, 0);
  sms->addWidget(new QLineEdit(smsFrame_), 1, 1);

  schedFrame_ = Frame(panel_, "frm_sched", "Action");
  action_ = new QComboBox(schedFrame_);
  action_->setObjectName("cmb_action");
  setActionFrame_ = Frame(schedFrame_, "frm_setAction_0", "Set");
  actionReg_ = NumberBox(setActionFrame_, "txt_setActionReg");
  actionValue_ = NumberBox(setActionFrame_, "txt_setActionVal", 72);
  setValue_ = Button("Set", setActionFrame_, "Command1");
  auto* setAction = new QGridLayout(setActionFrame_);
  setAction->addWidget(new QLabel("Reg", setActionFrame_), 0, 0);
  setAction->addWidget(actionReg_, 0, 1);
  setAction->addWidget(new QLabel("Mask", setActionFrame_), 1, 0);
  setAction->addWidget(actionValue_, 1, 1);
  setAction->addWidget(setValue_, 1, 2);
  auto* sched = new QVBoxLayout(schedFrame_);
  sched->addWidget(action_);
  sched->addWidget(setActionFrame_);

  auto* panel = new QGridLayout(panel_);
  panel->addWidget(kindName_, 0, 0);
  panel->addWidget(validFrame_, 1, 0);
  panel->addWidget(recordFrame_, 2, 0);
  panel->addWidget(fileFrame_, 3, 0);
  panel->addWidget(varFrame_, 1, 1, 3, 1);
  panel->addWidget(csvFrame_, 4, 1);
  panel->addWidget(trendFrame_, 4, 0);
  panel->addWidget(smsFrame_, 5, 0);
  panel->addWidget(schedFrame_, 5, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(taskFrame_);
  left->addWidget(close_, 0, Qt::AlignRight);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(panel_, 1);

  // The fields a refused store can name, so the message shows what was typed.
  fieldBoxes_ = {{"From hour", hour_[0]},        {"From minute", minute_[0]},   {"From second", second_[0]},
                 {"To hour", hour_[1]},          {"To minute", minute_[1]},     {"To second", second_[1]},
                 {"Enable register", enableReg_}, {"Enable bit", enableBit_},    {"Period", count_},
                 {"Rep", repeat_},               {"Trigger register", triggerReg_}, {"Trigger bit", triggerBit_},
                 {"Directory", directory_},      {"Trend register", trendReg_}, {"Max", trendMax_},
                 {"Min", trendMin_},             {"Dim X", trendX_},            {"Dim Y", trendY_},
                 {"Reg", actionReg_},            {"Mask", actionValue_}};

  // Row -1 means that no line is current and must not count as a choice. Code that rebuilds the
  // list or moves its highlight blocks the list's signals, so this handler answers to the user's
  // selection and not to a redraw.
  connect(tasks_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) lst_Ogg_Click(row);
  });
  for (std::size_t i = 0; i < listButtons_.size(); ++i) {
    connect(listButtons_[i], &QPushButton::clicked, this, [this, i] { cmd_Ogg_Click(static_cast<int>(i)); });
    connect(recordButtons_[i], &QPushButton::clicked, this,
            [this, i] { cmd_OggRecord_Click(static_cast<int>(i)); });
  }
  connect(close_, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(setFormats_, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(setValue_, &QPushButton::clicked, this, [this] { Command1_Click(); });
  // The signal comes when the index changes, not when the same entry is set again; ViewPar and
  // FillFixedLists therefore call the handler directly.
  connect(action_, &QComboBox::currentIndexChanged, this, [this] { cmb_action_Click(); });

  // Form_Load.
  SetRes();
  selected_ = 0;
  DrawScheduler();
  panel_->hide();
  // Subscribing comes last, so FollowProject finds every widget built and the lists filled.
  changes_ = state_.Project.Changes.Subscribe([this](ProjectChange change) { FollowProject(change); });
}

void frm_scheduler::SetRes() {
  // A task on show keeps what its panel holds, unstored edits included.
  const bool shown = selected_ > 0;
  // Taken before the lists are refilled, because FillFixedLists puts each of them back to its
  // first entry and resets the directory. The copy includes working_'s record items, so ShowPanel
  // and RefreshRecordList can bring back the unstored state below.
  const TaskPanel kept = ReadPanel();
  const auto text = [this](int offset) {
    return Q(state_.Texts.UiText[static_cast<std::size_t>(offset)]);
  };
  setWindowTitle(text(kTextCaption));
  taskFrame_->setTitle("Task");
  validFrame_->setTitle(text(kTextLifetime));
  for (std::size_t c = 0; c < validHeads_.size(); ++c) validHeads_[c]->setText(text(kTextFirstHead + static_cast<int>(c)));
  fileFrame_->setTitle(text(kTextFile));
  directoryCaption_->setText(text(kTextDirectory));
  newFileFrame_->setTitle(text(kTextNewFile));
  for (std::size_t i = 0; i < newFile_.size(); ++i) newFile_[i]->setText(text(kTextFirstFileUnit + static_cast<int>(i)));
  recordFrame_->setTitle(text(kTextTrigger));
  timed_->setText(text(kTextTime));
  triggerHead_->setText(text(kTextTriggerHead));
  triggerRegCaption_->setText(text(kTextReg));
  ApplyDeviceType();
  FillFixedLists();
  RefreshVariableChoices();
  if (shown) {
    ShowPanel(kept);
    RefreshRecordList();
  } else {
    // With no task on show the freshly filled defaults become the working state, without record
    // items, so nothing of an earlier task is carried along.
    working_ = ReadPanel();
    working_.items.clear();
    record_->clear();
  }
}

// Adapts the task area and the enable flag to the device type. It must run again whenever the type
// may have changed, which is why SetRes and FollowProject both call it.
void frm_scheduler::ApplyDeviceType() {
  const DeviceType& device = state_.CurrentDeviceType();
  enableFrame_->setVisible(device.HasEnableFlag);
  QAbstractButton* schedule = opt_Type(TaskButton::Schedule);
  schedule->setVisible(device.HasSchedule);
  schedule->setEnabled(device.HasSchedule);
  // Without the second CSV logger its button carries neither picture nor tip.
  QAbstractButton* csvFormat = opt_Type(TaskButton::LoggerCsvFormat);
  const KindButton& k = kKindButtons[static_cast<std::size_t>(TaskButton::LoggerCsvFormat)];
  csvFormat->setText(device.HasCsvLogger2 ? k.caption : "");
  csvFormat->setToolTip(device.HasCsvLogger2 ? k.tip : "");
}

// Fills the lists that do not depend on the project and sets their defaults. TaskPanel stores list
// positions, not values: day 7 is shown as "07" at position 6, and year 2024 is at position 24.
// Changing a range's start would shift the meaning of each position.
void frm_scheduler::FillFixedLists() {
  QStringList days, months, years, units;
  for (int d = 1; d <= 31; ++d) days << QString("%1").arg(d, 2, 10, QChar('0'));
  // Month names are read from index 1 to 12, so MonthNames[1] lands at list position 0.
  for (int m = 1; m <= 12; ++m) months << Q(state_.Texts.MonthNames[static_cast<std::size_t>(m)]);
  for (int y = 2000; y <= 2099; ++y) years << QString::number(y);
  for (int t : kUnitTexts) units << Q(state_.Texts.UiText[static_cast<std::size_t>(t)]);
  for (std::size_t r = 0; r < 2; ++r) {
    FillList(day_[r], days);
    FillList(month_[r], months);
    FillList(year_[r], years);
  }
  FillList(unit_, units);
  directory_->setText("\\\\");
  newFile_[FileDay]->setChecked(true);
  FillList(action_, {"Set Bit", "Set RTC"});
  // FillList blocked the signal, so the visibility of the Set frame is brought in line here.
  cmb_action_Click();
}

// Collects the panel as typed, without checking or converting; StoreTask does that later. The
// result starts as a copy of working_ because the record items cannot be read from a widget:
// record_ shows just their text. The file unit also keeps its working_ value if no radio button is
// checked.
TaskPanel frm_scheduler::ReadPanel() const {
  TaskPanel p = working_;
  for (std::size_t r = 0; r < 2; ++r) {
    p.day[r] = day_[r]->currentIndex();
    p.month[r] = month_[r]->currentIndex();
    p.year[r] = year_[r]->currentIndex();
    p.hour[r] = S(hour_[r]);
    p.minute[r] = S(minute_[r]);
    p.second[r] = S(second_[r]);
  }
  p.enable = enable_->isChecked();
  p.enableReg = S(enableReg_);
  p.enableBit = S(enableBit_);
  p.timed = timed_->isChecked();
  p.count = S(count_);
  p.unit = unit_->currentIndex();
  p.rising = rising_->isChecked();
  p.falling = falling_->isChecked();
  p.reset = reset_->isChecked();
  p.onFlag = onFlag_->isChecked();
  p.triggerReg = S(triggerReg_);
  p.triggerBit = S(triggerBit_);
  p.repeat = S(repeat_);
  for (std::size_t i = 0; i < newFile_.size(); ++i) {
    if (newFile_[i]->isChecked()) p.newFile = static_cast<int>(i);
  }
  p.directory = S(directory_);
  p.headerFormat = header_->currentIndex();
  p.recordFormat = recordFormat_->currentIndex();
  p.trendReg = S(trendReg_);
  p.trendMax = S(trendMax_);
  p.trendMin = S(trendMin_);
  p.trendX = S(trendX_);
  p.trendY = S(trendY_);
  p.actionReg = S(actionReg_);
  p.actionValue = S(actionValue_);
  return p;
}

// The counterpart of ReadPanel. working_ is replaced first because RefreshFormatCombos, called at
// the end, takes the format positions from it. The record list is not redrawn here, so both
// callers follow with RefreshRecordList.
void frm_scheduler::ShowPanel(const TaskPanel& p) {
  working_ = p;
  for (std::size_t r = 0; r < 2; ++r) {
    day_[r]->setCurrentIndex(p.day[r]);
    month_[r]->setCurrentIndex(p.month[r]);
    year_[r]->setCurrentIndex(p.year[r]);
    hour_[r]->setText(Q(p.hour[r]));
    minute_[r]->setText(Q(p.minute[r]));
    second_[r]->setText(Q(p.second[r]));
  }
  enable_->setChecked(p.enable);
  enableReg_->setText(Q(p.enableReg));
  enableBit_->setText(Q(p.enableBit));
  timed_->setChecked(p.timed);
  count_->setText(Q(p.count));
  unit_->setCurrentIndex(p.unit);
  rising_->setChecked(p.rising);
  falling_->setChecked(p.falling);
  reset_->setChecked(p.reset);
  onFlag_->setChecked(p.onFlag);
  triggerReg_->setText(Q(p.triggerReg));
  triggerBit_->setText(Q(p.triggerBit));
  repeat_->setText(Q(p.repeat));
  // The check guards the array index: a unit outside the buttons, such as -1, leaves the checked
  // button as it was.
  if (p.newFile >= 0 && p.newFile < static_cast<int>(newFile_.size())) {
    newFile_[static_cast<std::size_t>(p.newFile)]->setChecked(true);
  }
  directory_->setText(Q(p.directory));
  trendReg_->setText(Q(p.trendReg));
  trendMax_->setText(Q(p.trendMax));
  trendMin_->setText(Q(p.trendMin));
  trendX_->setText(Q(p.trendX));
  trendY_->setText(Q(p.trendY));
  actionReg_->setText(Q(p.actionReg));
  actionValue_->setText(Q(p.actionValue));
  RefreshFormatCombos();
}

// Loads task ogg, counted from 1, into the panel and shows the frames its kind uses. Any number
// outside 1 to TaskCount hides the panel, which is how ViewPar(0) clears the display. It does not
// store the previous task, so callers store first or mean to drop that input.
void frm_scheduler::ViewPar(int ogg) {
  if (ogg < 1 || ogg > project_.TaskCount) {
    panel_->hide();
    return;
  }
  const SchedulerTask& task = project_.Tasks[static_cast<std::size_t>(ogg)];
  // All optional frames are hidden first, so those of the previous task's kind do not stay visible
  // when the new kind lacks them.
  for (QGroupBox* frame : {fileFrame_, varFrame_, csvFrame_, trendFrame_, smsFrame_, schedFrame_}) frame->hide();
  enableFrame_->setVisible(state_.CurrentDeviceType().HasEnableFlag);

  // Format lists first, so the task's choices land on their entries.
  QStringList formats;
  for (const std::string& line : FormatChoices(project_, state_.CurrentDeviceType())) formats << Q(line);
  FillList(header_, formats);
  FillList(recordFormat_, formats);

  TaskPanel p = ReadPanel();
  // Numbers are worded with the user's decimal point, and cmd_Set_Click passes the same one to
  // StoreTask, so a shown value can be read back in the same notation.
  ShowTask(task, p, UserDecimalPoint());
  ShowPanel(p);
  RefreshRecordList();

  const TaskKindInfo* kind = TaskKindOf(task.Kind);
  // A kind without an entry gives a mask of 0: the name stays blank and no optional frame appears,
  // but the lifetime and trigger frames are still shown.
  const std::uint8_t frames = kind == nullptr ? 0 : kind->Frames;
  kindName_->setText(kind == nullptr ? QString() : Q(kind->PanelName));
  const std::pair<TaskFrame, QGroupBox*> shown[] = {{FrameFile, fileFrame_},   {FrameVariables, varFrame_},
                                                    {FrameFormats, csvFrame_}, {FrameTrend, trendFrame_},
                                                    {FrameSms, smsFrame_},     {FrameSchedule, schedFrame_}};
  // Each frame has its own bit in the mask, so a kind with the file and variable bits set shows
  // exactly those two of the six.
  for (const auto& [bit, frame] : shown) {
    if ((frames & bit) != 0) frame->show();
  }
  if ((frames & FrameSchedule) != 0) {
    // The index may already be 0, in which case no change signal comes; the call after it updates
    // the Set frame either way.
    action_->setCurrentIndex(0);
    cmb_action_Click();
  }
  panel_->show();
  // The window opened without the panel: it grows to show the panel whole.
  GrowFrameToContents(*this);
}

// Rebuilds the list from the project and highlights the selected task. Signals are blocked because
// clearing and selecting would otherwise re-enter lst_Ogg_Click. Rows count from 0 and tasks from
// 1: task 3 is row 2, and selected_ 0 gives row -1, no highlight.
void frm_scheduler::DrawScheduler() {
  const QSignalBlocker quiet(tasks_);
  tasks_->clear();
  for (int n = 1; n <= project_.TaskCount; ++n) tasks_->addItem(Q(TaskListLine(project_, n)));
  tasks_->setCurrentRow(selected_ - 1);
}

void frm_scheduler::CompilaOggetti() { CompileTasks(project_, state_.CurrentDeviceType()); }

void frm_scheduler::RefreshVariableChoices() {
  // The variable chosen for "+" stays chosen while the list still holds it.
  const int chosen = choices_->currentRow();
  choices_->clear();
  for (const std::string& line : VariableChoices(project_, state_.Texts)) choices_->addItem(Q(line));
  // If the list has become too short for the old row, none is chosen. A row of -1 passes the test
  // too and simply leaves nothing chosen.
  if (chosen < choices_->count()) choices_->setCurrentRow(chosen);
}

void frm_scheduler::RefreshRecordList() {
  const int line = record_->currentRow();
  record_->clear();
  for (const std::string& text : RecordLines(working_.items, project_, state_.Texts)) record_->addItem(Q(text));
  record_->setCurrentRow(std::min(line, record_->count() - 1));
}

// Puts both format lists at the positions held in working_. A position past the end of the list
// selects nothing instead of a wrong entry.
void frm_scheduler::RefreshFormatCombos() {
  const auto place = [](QComboBox* list, int position) {
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(position < list->count() ? position : -1);
  };
  place(header_, working_.headerFormat);
  place(recordFormat_, working_.recordFormat);
}

// Stores the panel into the selected task and returns whether the caller may go on. With no valid
// selection there is nothing to store, which counts as success; false means a field was refused
// and a message shown.
bool frm_scheduler::cmd_Set_Click() {
  // A project closed under the window leaves no task to store into.
  if (selected_ < 1 || selected_ > project_.TaskCount) return true;
  const TaskPanel p = ReadPanel();
  SchedulerTask& task = project_.Tasks[static_cast<std::size_t>(selected_)];
  // Kept for comparison after the store, so merely looking through tasks does not mark the project
  // as modified.
  const SchedulerTask before = task;
  const std::string refused = StoreTask(p, task, selected_, UserDecimalPoint(), UserGroupMark());
  if (!refused.empty()) {
    std::string name = refused;
    // Fields without an entry in the table keep the fixed name that StoreTask returned.
    for (const auto& [field, text] : kRefusedFieldTexts) {
      if (refused == field) name = state_.Texts.UiText[static_cast<std::size_t>(text)];
    }
    // The lookup uses the untranslated name, since that is the key of fieldBoxes_. A refused
    // "Period" of "abc" shows text 354 followed by ": abc"; a field chosen from a list, such as
    // "From day", has no box and shows its name alone.
    const auto box = fieldBoxes_.find(refused);
    ui_.ShowMessage(box == fieldBoxes_.end() ? name : name + ": " + S(box->second));
    return false;
  }
  working_ = p;
  if (!(task == before)) state_.Editor.ProjectModified = true;
  return true;
}

void frm_scheduler::lst_Ogg_Click(int row) {
  // A refused field keeps its task on show, so the input is not lost.
  if (!cmd_Set_Click()) {
    // The list has already moved its highlight to the clicked row; the redraw puts it back on the
    // task still on show.
    DrawScheduler();
    return;
  }
  if (row < 0 || row >= project_.TaskCount) return;
  selected_ = row + 1;
  ViewPar(selected_);
  // Redrawn after the store, so the lines follow the values just written for the previous task.
  DrawScheduler();
}

// Shows task select after the list was changed and marks the project as modified. It sets
// selected_ directly instead of going through lst_Ogg_Click, because the panel still holds the
// earlier task and would be stored under a number that may now belong to another. With highlight
// false the task stays on show without a marked row.
void frm_scheduler::AfterListChange(int select, bool highlight) {
  selected_ = select;
  ViewPar(selected_);
  DrawScheduler();
  if (!highlight) {
    const QSignalBlocker quiet(tasks_);
    tasks_->setCurrentRow(-1);
  }
  state_.Editor.ProjectModified = true;
}

void frm_scheduler::cmd_Ogg_Click(int index) {
  // The store has to come before the change: afterwards the task numbers may have shifted, and
  // selected_ would no longer fit the panel's content.
  if (!cmd_Set_Click()) return;
  switch (index) {
    case 0: {
      const int kind = kindGroup_->checkedId();
      if (kind < 0) return;
      const int n = AddTask(project_, state_.CurrentDeviceType(), static_cast<TaskButton>(kind));
      // A result of 0 leaves the selection and the modified mark as they are.
      if (n == 0) return;
      AfterListChange(n, true);
      break;
    }
    case 1:
      if (selected_ == 0) return;
      AfterListChange(DeleteTask(project_, selected_, selected_), true);
      break;
    case 2:
      // Covers both no selection and the first task, which has no place above it.
      if (selected_ < 2) return;
      AfterListChange(MoveTaskUp(project_, selected_), true);
      // Highlighting the moved task's line selects it again, which stores it at its new place.
      cmd_Set_Click();
      break;
    case 3:
      // The last task cannot go further down: with three tasks, number 3 ends here.
      if (selected_ == 0 || selected_ >= project_.TaskCount) return;
      AfterListChange(MoveTaskDown(project_, selected_), true);
      cmd_Set_Click();
      break;
    default:
      break;
  }
}

// Edits the record in working_.items alone; the project sees it at the next cmd_Set_Click, because
// ReadPanel copies working_. Each helper returns the line to select, and that is applied after
// RefreshRecordList, which rebuilds the list and sets a row of its own.
void frm_scheduler::cmd_OggRecord_Click(int index) {
  int line = -1;
  switch (index) {
    case 0: line = AddRecordItem(working_.items, choices_->currentRow()); break;
    case 1: line = RemoveRecordItem(working_.items, record_->currentRow()); break;
    case 2: line = RecordItemUp(working_.items, record_->currentRow()); break;
    case 3: line = RecordItemDown(working_.items, record_->currentRow()); break;
    default: return;
  }
  RefreshRecordList();
  record_->setCurrentRow(line);
}

void frm_scheduler::Command1_Click() {
  if (!hooks_.editValue) return;
  // An empty result leaves the box as it was; a value goes into the box and reaches the task with
  // the next store.
  if (const auto value = hooks_.editValue(S(actionValue_))) actionValue_->setText(Q(*value));
}

void frm_scheduler::Command2_Click() {
  if (!hooks_.pickVariables) return;
  // The editor may also have changed the text blocks; the chosen formats stay where they were.
  QPointer<frm_scheduler> self(this);
  // The callback may run after this window has been destroyed; the QPointer is null by then and
  // the refresh is skipped.
  hooks_.pickVariables([self] {
    if (self) self->RefreshChoices();
  });
}

// Renews the choices that depend on the project's variables and formats without reloading the
// task, so unstored input stays. The two format positions are read before FillList, which would
// otherwise leave both lists at their first entry.
void frm_scheduler::RefreshChoices() {
  RefreshVariableChoices();
  RefreshRecordList();
  const int header = header_->currentIndex();
  const int record = recordFormat_->currentIndex();
  QStringList formats;
  for (const std::string& line : FormatChoices(project_, state_.CurrentDeviceType())) formats << Q(line);
  FillList(header_, formats);
  FillList(recordFormat_, formats);
  header_->setCurrentIndex(header);
  recordFormat_->setCurrentIndex(record);
}

// Reacts to changes of the project from outside the window. A closed project closes the window
// without storing, a new device type refreshes what depends on it around the task on show, and a
// replaced project clears the selection before anything else, so a later store finds no task to
// write to.
void frm_scheduler::FollowProject(ProjectChange change) {
  switch (change) {
    case ProjectChange::Closed: Unload(); return;
    case ProjectChange::DeviceType:
      ApplyDeviceType();
      RefreshChoices();
      return;
    case ProjectChange::Replaced:
      // Nothing of the last project's panel is stored into this one.
      selected_ = 0;
      ApplyDeviceType();
      RefreshVariableChoices();
      // RefreshVariableChoices keeps the chosen row, which here would point at a variable of the
      // former project.
      choices_->setCurrentRow(-1);
      DrawScheduler();
      ViewPar(0);
      return;
  }
}

// The register and mask belong to the first action, "Set Bit"; for "Set RTC" the frame is hidden.
void frm_scheduler::cmb_action_Click() { setActionFrame_->setVisible(action_->currentIndex() == 0); }

void frm_scheduler::Command4_Click() { CloseWithFrame(*this); }

void frm_scheduler::Unload() {
  // Set before closing, because StoreOnClose then returns at once and neither stores nor compiles.
  unloading_ = true;
  CloseWithFrame(*this);
}

// Returns whether the window may close. It serves both closeEvent and the CloseQuestion set up in
// the constructor, so it can run more than once for one ending; a repeated store of an unchanged
// panel does not mark the project as modified.
bool frm_scheduler::StoreOnClose() {
  if (unloading_) return true;
  // A refused field keeps the window open with the input; any other close compiles, so a
  // download never carries older tasks.
  if (!cmd_Set_Click()) return false;
  // Compiling follows the store, so the panel's last edits are part of the compiled tasks.
  CompilaOggetti();
  return true;
}

void frm_scheduler::closeEvent(QCloseEvent* event) {
  if (!StoreOnClose()) {
    // Ignoring the event keeps the window open with the refused input still in its box.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace qvr
