/*
 * Builds the MAC list window and passes each button click to `list_`, which holds the records and
 * does the file work. After a call that may have changed the records, the row widget is refilled
 * from `list_.Rows()`, and the selected row's number goes back to `list_` as the record's index.
 * Only the chip read goes through `commands_`, since it needs the link; the other buttons act at
 * once. Closing passes through `list_` too, so that unsaved changes can hold the window open.
 */
#include "factory/mac_window.h"

#include <QCloseEvent>
#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "util/close_question.h"
#include "util/command_queue.h"
#include "util/deferred_close.h"

namespace qvr {
namespace {

// The common dialogs: no title, an empty name; the save dialog asks before replacing a file.
MacFileHooks WithDialogs(MacFileHooks hooks, QWidget* parent) {
  // A hook the caller supplied is kept; only an empty one gets the dialog. A cancelled dialog
  // returns a null `QString`, which becomes the empty string that the hooks use for a cancel.
  if (!hooks.openFileName) {
    hooks.openFileName = [parent](const char* filter) {
      return QFileDialog::getOpenFileName(parent, {}, {}, QString::fromUtf8(filter)).toStdString();
    };
  }
  if (!hooks.saveFileName) {
    hooks.saveFileName = [parent](const char* filter) {
      return QFileDialog::getSaveFileName(parent, {}, {}, QString::fromUtf8(filter)).toStdString();
    };
  }
  return hooks;
}

}  // namespace

frm_LettMAC::frm_LettMAC(ModbusLink& link, const MacSettings& settings, MacFileHooks hooks, QWidget* parent)
    : QWidget(parent), link_(link), settings_(settings), list_(link.GetUi(), WithDialogs(std::move(hooks), this)) {
  setWindowTitle("Form1");
  // A read clicked during another exchange would fail at once or slip its frame in among a
  // sequence's: it waits until the link is free.
  commands_ = std::make_unique<WindowCommands>(
      link_.Commands(), this, reading_, [this] { close_->Finish(); }, "MAC list");
  // Nothing in this class sets `reading_` after its initial false: it is handed to
  // `WindowCommands`, and the close and `Command1_Click` only look at it. The callback given to
  // `commands_` above reads `close_` through `this`, so `close_` must be set before any command
  // runs.
  close_ = new DeferredClose(*this, &link_.StopFlag(), [this] { return reading_; }, {}, commands_.get());
  // The program's end asks the same `MayClose` as `closeEvent`. The second callback drops a No
  // when that end is cancelled, so the next close asks again.
  new CloseQuestion(*this, [this] { return list_.MayClose(); }, [this] { list_.ForgetCloseAnswer(); });
  // The widgets start without a parent; the layouts below hand them to the window or the frame,
  // which then delete them.
  rows_ = new QListWidget;
  pfc_ = new QLineEdit;
  // The list file takes exactly three characters as the code before the "/", so the box allows no
  // more: "ABC" with year "09" is stored as "ABC/09".
  pfc_->setMaxLength(3);
  pfc_->setAlignment(Qt::AlignCenter);
  year_ = new QLineEdit("09");
  year_->setMaxLength(2);
  year_->setAlignment(Qt::AlignCenter);
  customer_ = new QLineEdit;
  const char* optionTexts[] = {"PFC", "Cliente", "Anno"};
  // The order is fixed: `cmd_report_Click` takes index 1 as the customer and index 2 as the year.
  for (std::size_t i = 0; i < options_.size(); ++i) options_[i] = new QRadioButton(optionTexts[i]);
  options_[0]->setChecked(true);

  auto* report = new QPushButton("Crea Report");
  auto* assign = new QPushButton("Modifica MAC -->");
  auto* load = new QPushButton("Load File");
  auto* save = new QPushButton("Save File");
  read_ = new QPushButton("Carica MAC da 25AA02E48");
  connect(read_, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(assign, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(load, &QPushButton::clicked, this, [this] { cmd_loadFile_Click(); });
  connect(save, &QPushButton::clicked, this, [this] { cmd_SaveFile_Click(); });
  connect(report, &QPushButton::clicked, this, [this] { cmd_report_Click(); });

  auto* frame = new QGroupBox("MAC -> PFC");
  auto* grid = new QGridLayout(frame);
  grid->addWidget(new QLabel("PFC"), 0, 0);
  grid->addWidget(pfc_, 0, 1);
  grid->addWidget(new QLabel("Anno"), 1, 0);
  grid->addWidget(year_, 1, 1);
  grid->addWidget(new QLabel("Cliente"), 2, 0);
  grid->addWidget(customer_, 2, 1);
  // The grid makes the frame the parent of all three radio buttons, and buttons with one parent
  // exclude each other, so one is checked at a time.
  for (int i = 0; i < 3; ++i) grid->addWidget(options_[static_cast<std::size_t>(i)], 3 + i, 0, 1, 2);
  grid->addWidget(report, 6, 0, 1, 2);
  grid->addWidget(assign, 7, 0, 1, 2);

  auto* side = new QVBoxLayout;
  side->addWidget(read_);
  side->addWidget(frame);
  side->addWidget(load);
  side->addWidget(save);
  side->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(side);
  layout->addWidget(rows_, 1);
}

// Defined here because the header only declares `WindowCommands`, and the `unique_ptr` needs the
// complete type to delete it.
frm_LettMAC::~frm_LettMAC() = default;

MacEntry frm_LettMAC::Entry() const {
  return {pfc_->text().toStdString(), year_->text().toStdString(), customer_->text().toStdString()};
}

// Rows must stay in the order of `Rows()`, because `Command2_Click` uses the row number as the
// record index. Clearing also drops the selection, so the operator has to select again after a
// refill.
void frm_LettMAC::FillMacList() {
  rows_->clear();
  for (const std::string& row : list_.Rows()) rows_->addItem(QString::fromStdString(row));
}

void frm_LettMAC::Command1_Click() {
  // One read per click: a second click while one waits or runs would read the same chip again.
  if (reading_ || commands_->Waits()) return;
  commands_->Run([this, entry = Entry()] { ReadMac(entry); });
}

void frm_LettMAC::ReadMac(const MacEntry& entry) {
  read_->setEnabled(false);
  QPointer<frm_LettMAC> self(this);
  const MacList::AddResult result = list_.ReadAndAdd(link_, settings_.node, entry);
  // The window can be gone when the read returns; from here on its members may be used only if
  // `self` still points to it.
  if (!self) return;
  read_->setEnabled(true);
  // The other results, such as `BadNode` or `ReadFailed`, leave the rows and the operator's
  // selection as they are.
  if (result == MacList::AddResult::Added || result == MacList::AddResult::Duplicate ||
      result == MacList::AddResult::Full) {
    FillMacList();
  }
}

void frm_LettMAC::Command2_Click() {
  const int row = rows_->currentRow();
  // An item can be current without being selected, so both are tested; otherwise a row that is not
  // highlighted would be changed. Row 0 is a valid choice, which is why "none" is `nullopt`.
  const std::optional<std::size_t> selected =
      row >= 0 && rows_->currentItem() && rows_->currentItem()->isSelected() ? std::optional<std::size_t>(row)
                                                                             : std::nullopt;
  if (list_.Assign(selected, Entry())) FillMacList();
}

void frm_LettMAC::cmd_loadFile_Click() {
  if (list_.Load()) FillMacList();
}

// Saving changes no row text, so the list is not refilled.
void frm_LettMAC::cmd_SaveFile_Click() { list_.Save(); }

void frm_LettMAC::cmd_report_Click() {
  // The first button needs no test, as its option is the starting value.
  MacReportOption option = MacReportOption::Pfc;
  if (options_[1]->isChecked()) option = MacReportOption::Customer;
  if (options_[2]->isChecked()) option = MacReportOption::Year;
  const std::string date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
  list_.WriteReport(option, Entry(), date);
}

void frm_LettMAC::closeEvent(QCloseEvent* event) {
  // A No the program's end had asked for holds while the list is as it was then.
  if (!list_.ChangesLetGo() && !list_.MayClose()) {
    // Ignoring the event keeps the window, and the list with its changes, open.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace qvr
