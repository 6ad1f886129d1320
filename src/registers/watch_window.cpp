/*
 * Puts the watch list on screen and turns the window's clicks into list edits and block reads over
 * the link. An add or remove changes the list at once, then queues a read; the read fills the
 * register table, and the model formats a row from that table only when the view paints it. A
 * finished read therefore shows only after Sync(). Reads wait inside the event loop, so clicks, a
 * close or even the window's destruction can happen in the middle of one: looping_ and reads_ mark
 * that time, and guarded pointers are tested after it.
 */
#include "registers/watch_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "registers/register_window.h"
#include "util/child_frame.h"
#include "util/deferred_close.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

constexpr int kColumns = 4;
constexpr std::array<const char*, kColumns> kHeaders = {"Reg", "Label", "Value", "Format"};
constexpr std::array<int, kColumns> kColumnWidths = {64, 180, 140, 60};

// These values are also the positions in kHeaders and kColumnWidths, so the three must keep the
// same order.
enum Column { ColReg = 0, ColLabel = 1, ColValue = 2, ColFormat = 3 };

// The add and remove pictures: a green plus, a red minus.
QIcon SignIcon(bool plus) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  const QColor colour = plus ? QColor(0, 160, 0) : QColor(220, 0, 0);
  // The bar covers x 2..13 and y 6..9; the plus adds x 6..9 and y 2..13, so both cross in the
  // middle of the 16 x 16 picture.
  p.fillRect(2, 6, 12, 4, colour);
  if (plus) p.fillRect(6, 2, 4, 12, colour);
  return QIcon(pixmap);
}

}  // namespace

// ---- model ---------------------------------------------------------------------------------

WatchListModel::WatchListModel(AppState& state, const ModbusLink& link, QObject* parent)
    : QAbstractTableModel(parent), state_(state), link_(link) {}

// Gives the count of the last Sync(), not the list's present length: a view must learn of a new
// row count through a model reset.
int WatchListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int WatchListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant WatchListModel::data(const QModelIndex& index, int role) const {
  // The list can shrink between a Sync and the next paint: such a row shows nothing.
  if (!index.isValid() || index.row() >= std::min(rows_, WatchCount(state_))) return {};
  // Element 0 of the list holds its count, so view row 0 is element 1.
  const int reg = state_.Project.WatchList[static_cast<std::size_t>(index.row() + 1)];
  if (role != Qt::DisplayRole && role != Qt::ForegroundRole) return {};
  // The link's count now, not at the last refresh: a connect since may have moved it.
  const bool read = connected_ && ValueOfConnect(state_, reg, link_.ConnectCount());
  const WatchRowTexts row = WatchRow(state_, reg, read, UserDecimalPoint());
  if (role == Qt::ForegroundRole) {
    // A register outside the table has no label colour; the empty result below then leaves the
    // view's own colour in place.
    if (index.column() == ColLabel && row.labelColour) return ToColour(*row.labelColour);
    if (index.column() == ColValue) return ToColour(row.valueColour);
    return {};
  }
  switch (index.column()) {
    case ColReg: return QString::fromStdString(row.reg);
    case ColLabel: return QString::fromStdString(row.label);
    case ColValue: return QString::fromStdString(row.value);
    case ColFormat: return QString::fromStdString(row.format);
    default: return {};
  }
}

QVariant WatchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
}

// A changed count resets the model, which drops the selection; with the same count the rows are
// only painted again and the selection stays. connected_ is set first because the repaint that
// follows reads it.
void WatchListModel::Sync() {
  connected_ = state_.Link.Connection.Connected;
  const int count = WatchCount(state_);
  if (count != rows_) {
    beginResetModel();
    rows_ = count;
    endResetModel();
    return;
  }
  Repaint();
}

void WatchListModel::Repaint() {
  // With no rows the last index would be row -1, which is no valid cell.
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, kColumns - 1));
}

// ---- window --------------------------------------------------------------------------------

frm_watch::frm_watch(AppState& state, ModbusLink& link, QWidget* parent)
    : QWidget(parent), state_(state), link_(link) {
  setObjectName("frm_watch");
  model_ = new WatchListModel(state_, link_, this);

  cmbReg_ = new QComboBox(this);
  cmbReg_->setObjectName("cmb_reg");
  cmbReg_->setEditable(true);
  // A typed text such as "%R26" is used as it stands and never becomes an entry of the chooser.
  cmbReg_->setInsertPolicy(QComboBox::NoInsert);
  cmbReg_->setMinimumContentsLength(24);
  for (std::size_t i = 0; i < cmdReg_.size(); ++i) {
    cmdReg_[i] = new QPushButton(this);
    cmdReg_[i]->setObjectName(QStringLiteral("cmd_Reg_%1").arg(i));
    cmdReg_[i]->setFixedSize(26, 24);
  }
  cmdRead_ = new QPushButton("Refresh", this);
  cmdRead_->setObjectName("cmd_Read");
  cmdRead_->setStyleSheet("background-color: rgb(255, 255, 0);");
  chkCont_ = new QCheckBox("cont.", this);
  chkCont_->setObjectName("chk_cont");

  regView_ = new QTreeView(this);
  regView_->setObjectName("RegView");
  regView_->setModel(model_);
  regView_->setRootIsDecorated(false);
  regView_->setItemsExpandable(false);
  regView_->setUniformRowHeights(true);
  regView_->setSelectionMode(QAbstractItemView::SingleSelection);
  // SelectedRow() depends on this: selectedRows() reports only rows selected across all their
  // columns.
  regView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  regView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  regView_->setAllColumnsShowFocus(true);
  for (int c = 0; c < kColumns; ++c) regView_->setColumnWidth(c, kColumnWidths[static_cast<std::size_t>(c)]);

  auto* readBox = new QVBoxLayout;
  readBox->setSpacing(2);
  readBox->addWidget(cmdRead_);
  readBox->addWidget(chkCont_);
  auto* top = new QHBoxLayout;
  top->addWidget(cmbReg_, 1);
  top->addWidget(cmdReg_[0]);
  top->addWidget(cmdReg_[1]);
  top->addLayout(readBox);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(regView_, 1);
  resize(480, 320);

  connect(cmdReg_[0], &QPushButton::clicked, this, [this] { cmd_Reg_Click(0); });
  connect(cmdReg_[1], &QPushButton::clicked, this, [this] { cmd_Reg_Click(1); });
  connect(cmdRead_, &QPushButton::clicked, this, &frm_watch::cmd_Read_Click);
  // A continuous refresh ends with the window.
  // Its reads wait in the program's queue while the link is taken.
  commands_ = std::make_unique<WindowCommands>(link_.Commands(), this, commandRunning_, nullptr, "Watch");
  // The first callback says whether a read is still running, the second clears the tick the loop
  // tests. commands_ has to be built before this, as its pointer is handed over here.
  close_ = new DeferredClose(
      *this, &link_.StopFlag(), [this] { return looping_ || reads_ > 0; },
      [this] { chkCont_->setChecked(false); }, commands_.get());

  SetRes();
  // Another project brings its own list, another type its own register names: shown without
  // reading the device, and without the values read under the type before.
  changes_ = state_.Project.Changes.Subscribe([this](ProjectChange) { SetRes(); });
  paintedConnect_ = link_.ConnectCount();
}

void frm_watch::SetRes() {
  setWindowTitle("Watch");
  cmdReg_[0]->setIcon(SignIcon(true));
  cmdReg_[1]->setIcon(SignIcon(false));
  // Kept because clear() and the refill change the edit text; a half-typed register survives a
  // change of project or language.
  const QString typed = cmbReg_->currentText();
  cmbReg_->clear();
  for (const WatchChooserEntry& entry : WatchChooserEntries(state_)) {
    cmbReg_->addItem(QString::fromStdString(entry.text), entry.reg);
  }
  // The first entry added to an empty combo box becomes the current one; this undoes that before
  // the typed text goes back.
  cmbReg_->setCurrentIndex(-1);
  cmbReg_->setEditText(typed);
  model_->Sync();
}

void frm_watch::Form_Load() {
  SetRes();
  RefreshWatch();
}

WatchRead frm_watch::RefreshWatch() {
  QPointer<frm_watch> self(this);
  // A count rather than a flag, since a second refresh can start while one waits. It must fall
  // again before Finish(), whose busy test reads it.
  ++reads_;
  const WatchRead read =
      ReadWatchedBlocks(link_, WatchBlocks(state_), state_.Device.Registers, close_->ClosingTest());
  // The window may have been deleted during the read; from here on only locals may be touched in
  // that case.
  if (!self) return read;
  --reads_;
  model_->Sync();
  close_->Finish();
  return read;
}

void frm_watch::FollowLink() {
  // Calls without a new connect cost nothing. After one, a repaint is enough, as data() compares
  // each register with the link's present count.
  if (link_.ConnectCount() == paintedConnect_) return;
  paintedConnect_ = link_.ConnectCount();
  model_->Repaint();
}

void frm_watch::cmd_Reg_Click(int index) {
  if (index == 0) {
    const QString text = cmbReg_->currentText();
    std::optional<int> entry;
    // Looked up by the whole text, not the current index, because the text may have been edited
    // after an entry was picked. "[%R5] Speed" finds its entry and gives 5; "%R26" finds none and
    // is parsed to 26.
    if (const int i = cmbReg_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive); i >= 0) {
      entry = cmbReg_->itemData(i).toInt();
    }
    const std::optional<int> reg = WatchTextRegister(text.toStdString(), entry);
    // Empty for a "%" text without a number or a "[" text matching no entry: nothing is added and
    // no message appears. "1,000" does not end here; it gives -1, which AddWatched refuses as out
    // of range.
    if (!reg) return;
    switch (AddWatched(state_, *reg)) {
      case WatchAdd::Added:
        break;
      case WatchAdd::ListFull:
        link_.GetUi().ShowMessage(state_.Texts.UiText[kWatchListFullText], MessageIcon::Exclamation);
        return;
      case WatchAdd::OutOfRange:
        link_.GetUi().ShowMessage(state_.Texts.UiText[kWatchOutOfRangeText], MessageIcon::Exclamation);
        return;
    }
    ReadWhenFree();
    return;
  }
  // Without a selection the row is 0, which RemoveWatched refuses, so no read is queued.
  if (index == 1 && RemoveWatched(state_, SelectedRow())) ReadWhenFree();
}

void frm_watch::ReadWhenFree() {
  commands_->Run([this] { RefreshWatch(); });
}

void frm_watch::cmd_Read_Click() {
  // The running loop refreshes anyway; a second loop inside it would only nest.
  if (looping_) return;
  // Whether it reads once or goes on reading is the tick at the click.
  commands_->Run([this, cont = chkCont_->isChecked()] {
    // Tested again because the command may have waited in the queue, and a loop may have started
    // since the click.
    if (looping_) return;
    if (!cont) {
      RefreshWatch();
      return;
    }
    // Between the loop's passes the window's other clicks run, as the toolbar's do.
    commandRunning_ = false;
    ReadContinuously();
  });
}

void frm_watch::ReadContinuously() {
  looping_ = true;
  QPointer<frm_watch> self(this);
  const WatchLoopEnd end = RunWatchLoop(
      link_, state_, [self] { return self && self->chkCont_->isChecked(); },
      [self](WatchRead) {
        // Runs after each pass and before the pause, so fresh values show while the loop waits.
        if (self) self->model_->Sync();
      },
      close_->ClosingTest());
  if (!self) return;
  looping_ = false;
  // The loop ended by itself, on a failed read or a closed link for example, so the box must not
  // go on promising further reads.
  if (end != WatchLoopEnd::Unticked) chkCont_->setChecked(false);
  close_->Finish();
}

void frm_watch::closeEvent(QCloseEvent* event) {
  // Makes the loop's next tick test fail, and the window comes back unticked when it is shown
  // again.
  chkCont_->setChecked(false);
  QWidget::closeEvent(event);
}

void frm_watch::showEvent(QShowEvent* event) {
  // The program keeps the window: its frame only hides when closed.
  KeepFrameOnClose(*this);
  QWidget::showEvent(event);
}

int frm_watch::SelectedRow() const {
  const QModelIndexList rows = regView_->selectionModel()->selectedRows();
  // The first view row gives 1, matching the list's numbering, and leaves 0 free to mean no
  // selection.
  return rows.isEmpty() ? 0 : rows.front().row() + 1;
}

}  // namespace qvr
