/*
 * Shows the register table as a scrolling grid of four columns and reads the rows in sight from
 * the device on request. The model keeps no register data, just the row count, and fetches texts
 * and colours from the shared state whenever the view paints; the window decides what to read and
 * which rows to repaint. Scrolling goes by whole rows, so the scroll bar's value is the first
 * register in sight, and both block reads and repaints start from it. A read waits for the link,
 * so the window may be gone when it returns and is checked before further use.
 */
#include "registers/register_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "util/child_frame.h"
#include "util/deferred_close.h"
#include "util/waiting_mark.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

constexpr int kUiCaption = 54;
// The headings are consecutive texts in column order: headerData adds the section, so column 2
// takes text 57.
constexpr int kUiFirstHeading = 55;  // "Register", "Name", "Value", "Type"
constexpr int kColumns = 4;
// The maximum table height and RowsInSight both calculate with this value, so rows of another
// height would upset them.
constexpr int kRowHeight = 17;  // 255 twips
constexpr std::array<int, kColumns> kColumnWidths = {64, 200, 140, 64};

enum Column { ColName = 0, ColLabel = 1, ColValue = 2, ColType = 3 };

// k has to be a valid index; headerData checks the section before adding it.
QString UiText(const AppState& state, int k) {
  return QString::fromStdString(state.Texts.UiText[static_cast<std::size_t>(k)]);
}

}  // namespace

QColor ToColour(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// ---- model ---------------------------------------------------------------------------------

RegisterTableModel::RegisterTableModel(AppState& state, const ModbusLink& link, QObject* parent)
    : QAbstractTableModel(parent), state_(state), link_(link), rows_(ShownRegisterCount(state)) {}

// A flat table has no children. Qt may ask with a valid parent too, and an answer other than 0
// would claim rows below a cell.
int RegisterTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int RegisterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant RegisterTableModel::data(const QModelIndex& index, int role) const {
  // rows_ comes from ShownRegisterCount, which clamps it to the table, so a row that passes this
  // test is also a valid register index below.
  if (!index.isValid() || index.row() >= rows_) return {};
  const int reg = index.row();
  const RegisterRecord& record = state_.Device.Registers[static_cast<std::size_t>(reg)];
  switch (role) {
    case Qt::DisplayRole: {
      // The link's count now: a connect since the last paint may have moved it.
      const RegisterRowTexts texts =
          RegisterRow(state_, reg, UserDecimalPoint(), RegisterValueShown(state_, reg, link_.ConnectCount()));
      switch (index.column()) {
        case ColName: return QString::fromStdString(texts.name);
        case ColLabel: return QString::fromStdString(texts.label);
        case ColValue: return QString::fromStdString(texts.value);
        case ColType: return QString::fromStdString(texts.type);
        default: return {};
      }
    }
    case Qt::ForegroundRole:
      if (index.column() == ColName || index.column() == ColLabel) {
        if (const auto colour = ClassColour(record.Class)) return ToColour(*colour);
        return {};
      }
      // The value column shows change, while name and label show the class. The type column has no
      // colour of its own and takes the view's.
      if (index.column() == ColValue) return ToColour(ValueColour(record.Changed));
      return {};
    case Qt::BackgroundRole:
      return ToColour(RowBackground(reg));
    default:
      return {};
  }
}

QVariant RegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return UiText(state_, kUiFirstHeading + section);
}

void RegisterTableModel::Sync() {
  const int count = ShownRegisterCount(state_);
  if (count == rows_) return;
  // rows_ changes between begin and end, because the view then drops what it knows of the rows. A
  // silent change would leave it working with the old count.
  beginResetModel();
  rows_ = count;
  endResetModel();
}

void RegisterTableModel::RowsChanged(int first, int last) {
  first = std::max(first, 0);
  // PaintRows may ask for a row past the end, for which index() would be invalid; clipping keeps
  // the signal's range valid.
  last = std::min(last, rows_ - 1);
  if (first > last) return;
  emit dataChanged(index(first, 0), index(last, kColumns - 1));
}

void RegisterTableModel::HeadersChanged() { emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1); }

// ---- window --------------------------------------------------------------------------------

Registri::Registri(AppState& state, ModbusLink& link, RegisterWindowHooks hooks, QWidget* parent)
    : QWidget(parent), state_(state), link_(link), hooks_(std::move(hooks)) {
  setObjectName("Registri");
  model_ = new RegisterTableModel(state_, link_, this);
  table_ = new QTableView(this);
  table_->setObjectName("pRegistri");
  table_->setModel(model_);
  // Per-item scrolling makes the bar's value a row and thus a register number, which BlockInSight
  // and PaintRows rely on. Per-pixel scrolling would break both.
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setWordWrap(false);
  table_->setGridStyle(Qt::SolidLine);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setMinimumSectionSize(kRowHeight);
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setHighlightSections(false);
  int width = 0;
  for (int c = 0; c < kColumns; ++c) {
    header->resizeSection(c, kColumnWidths[static_cast<std::size_t>(c)]);
    width += kColumnWidths[static_cast<std::size_t>(c)];
  }
  const int frame = 2 * table_->frameWidth();
  // The columns have fixed widths and the bar is always on, so columns, bar and both frame edges
  // add up to the exact width.
  table_->setFixedWidth(width + table_->verticalScrollBar()->sizeHint().width() + frame);
  // No taller than 27 rows: the block of 32 always covers every row in sight.
  table_->setMaximumHeight(header->sizeHint().height() + kRegisterRowsShown * kRowHeight + frame);

  command1_ = new QPushButton("R", this);
  command1_->setObjectName("Command1");
  command1_->setFixedSize(28, 22);

  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->addStretch();
  top->addWidget(command1_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addLayout(top);
  layout->addWidget(table_);

  connect(command1_, &QPushButton::clicked, this, &Registri::Command1_Click);
  // "R" waits in the program's queue while the link is taken, and a second one for the first.
  commands_ = std::make_unique<WindowCommands>(link_.Commands(), this, reading_, [this] { close_->Finish(); },
                                               UiText(state_, kUiCaption).toStdString());
  // The callback given to commands_ above uses close_, so close_ has to be set before a command
  // can end. The lambda looks at reading_ when it is asked, not at its value now.
  close_ = new DeferredClose(*this, &link_.StopFlag(), [this] { return reading_; }, {}, commands_.get());
  ShowWaitingInTitle(*this, link_.Commands(), QString::fromStdString(state_.Texts.UiText[kWaitingForLinkText]));
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
  connect(table_, &QTableView::clicked, this, [this](const QModelIndex& i) { RowClicked(i.row()); });
  connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { RowDoubleClicked(i.row()); });

  SetRes();
  Redraw();
  // New, Open and a change of type bring other labels, formats and rows.
  changes_ = state_.Project.Changes.Subscribe([this](ProjectChange) { Redraw(); });
  // The starting point for FollowLink: what has just been painted belongs to this connect and
  // state, so its first call repaints only after a change.
  paintedConnect_ = link_.ConnectCount();
  paintedConnected_ = state_.Link.Connection.Connected;
}

// Can be called again after a change of texts, since caption and headings are fetched anew.
void Registri::SetRes() {
  setWindowTitle(UiText(state_, kUiCaption));
  model_->HeadersChanged();
}

void Registri::Redraw() {
  // The row count comes first, because RowsChanged clips to it and would miss added rows.
  model_->Sync();
  VScroll1_Change();
}

void Registri::AggiornaRegistri_new(bool leggi) {
  if (leggi) {
    const RegisterBlock block = BlockInSight();
    if (block.count > 0) {
      // The window may be deleted while the read waits. self is null then, and no member may be
      // touched.
      QPointer<Registri> self(this);
      // The block asked for is the one updated, even if the user scrolls while it waits.
      const BlockRead read = ReadRegisterBlock(link_, state_.Device.Registers, block.start, block.count);
      // A failed read leaves the rows as painted. Busy goes on to the repaint, which shows what
      // the table holds by now.
      if (!self || read == BlockRead::Failed) return;
    }
  }
  VScroll1_Change();
}

// Sends the request and drops its result; no repaint follows here.
void Registri::ClearRegistri() { ClearUserRegisters(link_, state_.CurrentDeviceType()); }

// Used for scrolling and full refreshes. FollowLink and the callback after an edit call PaintRows
// directly, so they leave an open input box alone.
void Registri::VScroll1_Change() {
  PaintRows();
  if (hooks_.dismissInputBox) hooks_.dismissInputBox();
}

void Registri::Command1_Click() {
  // The rows in sight at the click are the ones read, however long the click waits.
  commands_->Run([this, block = BlockInSight()] {
    if (block.count > 0) {
      QPointer<Registri> self(this);
      // The result is not looked at: unlike AggiornaRegistri_new, the click repaints after a
      // failed read too.
      ReadRegisterBlock(link_, state_.Device.Registers, block.start, block.count);
      if (!self) return;
    }
    VScroll1_Change();
  });
}

void Registri::FollowLink() {
  const bool connected = state_.Link.Connection.Connected;
  // Without a change nothing is painted, so repeated calls cost little. The flag is compared as
  // well as the count, because RegisterValueShown depends on both.
  if (link_.ConnectCount() == paintedConnect_ && connected == paintedConnected_) return;
  paintedConnect_ = link_.ConnectCount();
  paintedConnected_ = connected;
  PaintRows();
}

void Registri::showEvent(QShowEvent* event) {
  // The program keeps the window: its frame only hides when closed.
  KeepFrameOnClose(*this);
  QWidget::showEvent(event);
}

int Registri::ScrollValue() const { return table_->verticalScrollBar()->value(); }

// The bar limits the value to its range, so a register past the last position scrolls to the end.
// A changed value arrives in VScroll1_Change through the signal.
void Registri::SetScrollValue(int reg) { table_->verticalScrollBar()->setValue(reg); }

int Registri::RowsInSight() const {
  const int rows = table_->viewport()->height() / kRowHeight;
  // At least 1, even for a viewport lower than one row, and at most the rows that the maximum
  // height allows.
  return std::clamp(rows, 1, kRegisterRowsShown);
}

// With 1000 registers and the bar at 973 the block is 968..999, so it still covers the last 27
// rows.
RegisterBlock Registri::BlockInSight() const { return BlockFrom(ScrollValue(), ShownRegisterCount(state_)); }

void Registri::RowClicked(int reg) {
  if (reg < 0 || reg >= kRegisterEntries) return;
  // The hooks are tested before blockDialogOpen is called, since an unset one must not be. A click
  // has an effect just while the block dialog is open.
  if (!hooks_.blockDialogOpen || !hooks_.pickRegister || !hooks_.blockDialogOpen()) return;
  hooks_.pickRegister(reg, state_.Device.Registers[static_cast<std::size_t>(reg)].Format);
}

void Registri::RowDoubleClicked(int reg) {
  if (reg < 0 || reg >= kRegisterEntries || !hooks_.editRegister) return;
  // No nested wait: the rows follow when the dialog's request ends, however it ends.
  QPointer<Registri> self(this);
  // The callback may run after the window is gone, so it captures the guarded pointer and not
  // this.
  hooks_.editRegister(reg, [self] {
    if (self) self->PaintRows();
  });
}

void Registri::PaintRows() {
  const int first = ScrollValue();
  // Covers one row more than fits whole: a viewport of 100 pixels holds 5 rows of 17 and part of a
  // sixth, at first + 5.
  model_->RowsChanged(first, first + RowsInSight());
}

}  // namespace qvr
