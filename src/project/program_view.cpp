/*
 * Shows the main program as a list whose model holds nothing but a row count: the delegate reads
 * rungs and rows from the shared state each time it paints. The list hands mouse presses to
 * Program, which finds the part of the row that was hit and then selects the rung, opens the
 * comment editor or calls a hook. Since the model cannot notice changes in the state, whoever
 * changes rungs or rows must call Sync. List rows count from 0 and rungs from 1, so the code
 * converts between them at each crossing.
 */
#include "project/program_view.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include "blocks/block_widgets.h"
#include "project/program_rows.h"
#include "project/row_layout.h"

namespace qvr {
namespace {

constexpr int kUiProgramCaption = 53;

// The view shows the main program only.
ProgramSlot& MainProgram(AppState& state) { return state.Project.Programs[0]; }

// Frames start 60 twips from the container's left edge and 140 below its top.
constexpr int kRowLeft = 60;
constexpr int kFirstFrameTop = kFirstRowTop - kFrameMargin;

// The rectangle is in twips and the origin in pixels, so the conversion comes before the shift.
QRect ItemRect(const RowRect& r, const QPoint& origin) {
  return TwipsRect(r.x, r.y, r.width, r.height).translated(origin);
}

// The part of rung `rung`'s row under a point given in pixels from the row's top-left corner.
RowPart PartAt(const ProgramSlot& slot, int rung, const QPoint& local) {
  // This is the way back from pixels to the layout's twips, whose x starts at the frame. At 15
  // twips to a pixel, the point (10, 4) becomes x = 150 - 60 = 90 and y = 60.
  return HitTestRow(slot, rung, local.x() * kTwipsPerPixel - kRowLeft, local.y() * kTwipsPerPixel);
}

// Clicks on the frame, the number and the breakpoint mark neither select nor open.
bool TakesNoClick(RowPart part) {
  return part == RowPart::None || part == RowPart::Frame || part == RowPart::Number ||
         part == RowPart::Break;
}

// System colours follow the widget's palette; a colour marked None carries its own RGB value.
QColor ColourOf(const RowColour& c, const QPalette& palette) {
  switch (c.system) {
    case SystemColour::ButtonFace: return palette.color(QPalette::Button);
    case SystemColour::Window: return palette.color(QPalette::Base);
    case SystemColour::WindowText: return palette.color(QPalette::Text);
    case SystemColour::None: break;
  }
  return RgbColour(c.rgb);
}

int AlignmentOf(RowAlign a) {
  switch (a) {
    case RowAlign::Centre: return Qt::AlignCenter;
    case RowAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case RowAlign::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// The compact icon is three flat bars, 6 pixels apart; the full one is a single frame with a title
// line and a dark square.
QIcon FormatIcon(bool compact) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(Qt::black, 1));
  if (compact) {
    for (int y : {5, 11, 17}) p.drawRect(3, y, 18, 4);
  } else {
    p.drawRect(3, 3, 18, 18);
    p.drawLine(3, 8, 21, 8);
    p.fillRect(9, 11, 6, 6, Qt::darkGray);
  }
  return QIcon(pixmap);
}

}  // namespace

// ---- model ---------------------------------------------------------------------------------

ProgramRowModel::ProgramRowModel(AppState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {
  // The clamp keeps row + 1 a valid index into the rung tables, whatever count the state holds.
  rows_ = std::clamp<int>(MainProgram(state_).RungCount, 0, kMaxRungs);
}

int ProgramRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ProgramRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return index.row() + 1;
}

// ItemIsEditable is needed for the list's edit() call to open the comment editor. ItemIsSelectable
// is left out because the selection is kept in Editor.CurrentRung.
Qt::ItemFlags ProgramRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// Rows are added or removed at the end, wherever the program really changed, because contents are
// read afresh when painted. Going from 5 rows to 8 announces rows 5 to 7 as new; going from 5 to 3
// announces rows 3 and 4 as removed. rows_ must change between the begin and end calls, as Qt's
// model rules demand.
bool ProgramRowModel::Sync() {
  const int count = std::clamp<int>(MainProgram(state_).RungCount, 0, kMaxRungs);
  if (count == rows_) return false;
  if (count > rows_) {
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
  } else {
    beginRemoveRows({}, count, rows_ - 1);
    rows_ = count;
    endRemoveRows();
  }
  return true;
}

// No row moves; the pair of signals makes the view ask for the row sizes again.
void ProgramRowModel::FormatChanged() {
  emit layoutAboutToBeChanged();
  emit layoutChanged();
}

// ---- delegate ------------------------------------------------------------------------------

ProgramRowDelegate::ProgramRowDelegate(AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), state_(state), numberFont_("Arial") {
  numberFont_.setPointSizeF(9.75);
  numberFont_.setBold(true);
}

void ProgramRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const ProgramSlot& slot = MainProgram(state_);
  const int rung = index.row() + 1;
  const ProgramViewRow& row = slot.Rows[static_cast<std::size_t>(rung)];
  const QPoint origin = option.rect.topLeft() + QPoint(TwipsToPixels(kRowLeft), 0);
  const QPalette& palette = option.palette;

  // The clip region, pen and render hint set below must not reach the next row, which is painted
  // with the same painter.
  painter->save();
  QFont plain = option.font;
  plain.setPointSizeF(8.25);

  // The items are painted in layout order, later ones over earlier ones. The selected flag is
  // worked out here on each paint, so a new selection needs just a repaint of the viewport.
  for (const RowItem& item : LayoutRow(slot, rung, rung == state_.Editor.CurrentRung)) {
    const QRect r = ItemRect(item.rect, origin);
    if (item.part == RowPart::Panel) {
      painter->fillRect(r, ColourOf(item.back, palette));
      painter->setClipRect(r);  // the panel holds every control that follows
      continue;
    }
    if (item.part == RowPart::Picture) {
      painter->fillRect(r, ColourOf(item.back, palette));
      DrawBlockPicture(*painter, r, item.icon, QString::fromStdString(row.BlockName),
                       RgbColour(row.BlockColour));
      continue;
    }
    if (item.part == RowPart::Break) {
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::darkRed);
      painter->setBrush(Qt::red);
      // Drawn one pixel in on each side so that the outline stays inside the item's rectangle.
      painter->drawEllipse(r.adjusted(1, 1, -1, -1));
      continue;
    }
    painter->fillRect(r, ColourOf(item.back, palette));
    if (item.border) {
      painter->setPen(palette.color(QPalette::Dark));
      painter->setBrush(Qt::NoBrush);
      // With a one-pixel pen drawRect reaches one pixel past the width and height, hence the
      // smaller rectangle.
      painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (item.text.empty()) continue;
    QFont font = item.part == RowPart::Number ? numberFont_ : plain;
    font.setBold(item.bold);
    painter->setFont(font);
    painter->setPen(ColourOf(item.fore, palette));
    painter->drawText(r.adjusted(2, 0, -2, 0), AlignmentOf(item.align) | Qt::TextSingleLine,
                      QString::fromStdString(item.text));
  }
  painter->restore();
}

// The height depends on the view format alone and is the same for all rows, which
// setUniformItemSizes in the list relies on.
QSize ProgramRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  const RowGeometry g = GeometryOf(MainProgram(state_).ViewFormat);
  return QSize(TwipsToPixels(kRowLeft + kFrameWidth), TwipsToPixels(g.pitch));
}

QWidget* ProgramRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
  auto* editor = new QLineEdit(parent);
  editor->setObjectName("txt_desc");
  editor->setFrame(false);
  QPalette p = editor->palette();
  p.setColor(QPalette::Text, RgbColour(0x00C000));
  p.setColor(QPalette::Base, Qt::white);
  editor->setPalette(p);
  const int rung = index.row() + 1;
  // Every change reaches the rung's description at once, not only when editing ends.
  connect(editor, &QLineEdit::textEdited, this, [this, rung](const QString& text) {
    // textEdited fires for the user's typing and not for setText, so loading the comment in
    // setEditorData does not store it again.
    CommentChanged(state_, rung, text.toStdString());
  });
  return editor;
}

void ProgramRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The cast holds because createEditor makes nothing but line edits.
  auto* line = static_cast<QLineEdit*>(editor);
  const ProgramViewRow& row = MainProgram(state_).Rows[static_cast<std::size_t>(index.row() + 1)];
  line->setText(QString::fromStdString(row.Comment));
}

void ProgramRowDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
  // The comment was stored with every change.
}

void ProgramRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
  // The same origin as in paint, so that the editor lies exactly over the painted comment.
  const QPoint origin = option.rect.topLeft() + QPoint(TwipsToPixels(kRowLeft), 0);
  editor->setGeometry(ItemRect(CommentRect(), origin));
}

// ---- list ----------------------------------------------------------------------------------

ProgramListView::ProgramListView(Program& view, AppState& state)
    : QListView(&view), view_(view), state_(state) {
  setObjectName("prog");
  setUniformItemSizes(true);
  // With scrolling per item the scroll bar's value is a row number; LayoutProgramView and
  // FirstShownRung depend on that.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setSelectionMode(QAbstractItemView::NoSelection);
  // Qt opens no editor on its own; RowPressed calls edit() once it knows the comment was hit.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(false);
  // The gap above the first row is a margin outside the viewport, so it stays in place while the
  // rows scroll.
  setViewportMargins(0, TwipsToPixels(kFirstFrameTop), 0, 0);
  QPalette p = palette();
  p.setColor(QPalette::Base, p.color(QPalette::Button));
  setPalette(p);
}

// The base class is not called, so Qt's own handling of a press, such as moving the current index,
// does not run. RowPressed does what is needed instead.
void ProgramListView::mousePressEvent(QMouseEvent* event) {
  setFocus();  // an open comment editor loses its focus and closes
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  // Taken from the row's top-left corner, which is what PartAt expects.
  const QPoint local = event->position().toPoint() - visualRect(index).topLeft();
  view_.RowPressed(index.row() + 1, local, event->button(), event->globalPosition().toPoint());
}

// Qt delivers an ordinary press before the double click, so RowPressed has already run for the
// first click.
void ProgramListView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid() || event->button() != Qt::LeftButton) return;
  const QPoint local = event->position().toPoint() - visualRect(index).topLeft();
  view_.RowDoubleClicked(index.row() + 1, local);
}

// Swallowed so that the base class does not act on a release or drag whose press it never saw.
void ProgramListView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void ProgramListView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

// ---- view ----------------------------------------------------------------------------------

Program::Program(AppState& state, Ui& ui, ProgramViewHooks hooks, QWidget* parent)
    : QWidget(parent), state_(state), ui_(ui), hooks_(std::move(hooks)) {
  setObjectName("Program");
  // The width always snaps back to the tab strip's.
  setFixedWidth(TwipsToPixels(8235 + 100));
  resize(TwipsToPixels(8335), TwipsToPixels(6480));

  tabs_ = new QTabBar(this);
  tabs_->setObjectName("Tab_Prog");
  tabs_->addTab("Main");
  tabs_->setGeometry(TwipsRect(60, 60, 8235, 375));

  note_ = new QLineEdit("Main Program", this);
  note_->setObjectName("note");
  note_->setReadOnly(true);
  note_->setFrame(false);
  QPalette notePalette = note_->palette();
  notePalette.setColor(QPalette::Text, QColor(192, 0, 0));
  notePalette.setColor(QPalette::Base, Qt::white);
  note_->setPalette(notePalette);
  note_->setGeometry(TwipsRect(120, 480, 7455, 405));

  format_ = new QToolButton(this);
  format_->setObjectName("cmd_Formato");
  format_->setGeometry(TwipsRect(7680, 480, 435, 435));
  format_->setIconSize(QSize(22, 22));
  // The order matters: UpdateFormatButton takes entry 0 for full rows and entry 1 for compact
  // ones.
  formatIcons_ = {FormatIcon(false), FormatIcon(true)};
  connect(format_, &QToolButton::clicked, this, [this] { SwitchFormat(); });

  model_ = new ProgramRowModel(state_, this);
  delegate_ = new ProgramRowDelegate(state_, this);
  list_ = new ProgramListView(*this, state_);
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  list_->setGeometry(TwipsRect(120, 900, 8175, 5355));

  // Comes after the model and the button's icons exist, since it reads formatIcons_ and sets the
  // button.
  UpdateFormatButton();
  SetRes();
}

void Program::SetRes() { setWindowTitle(QString::fromStdString(state_.Texts.UiText[kUiProgramCaption])); }

// Scrolls to the selected rung only if the rung count changed, so a sync that merely updates marks
// leaves the scroll position alone. The repaint is unconditional because row contents can change
// while the count stays the same.
void Program::Sync() {
  if (model_->Sync()) {
    const int current = state_.Editor.CurrentRung;
    if (current >= 1 && current <= model_->rowCount()) list_->scrollTo(model_->index(current - 1));
  }
  UpdateFormatButton();
  list_->viewport()->update();
}

void Program::LayoutProgramView(int firstRung) {
  // With no rung selected callers pass 0 - 1 = -1, which becomes 0, the top. A value past the end
  // is limited by the scroll bar itself.
  list_->verticalScrollBar()->setValue(std::max(0, firstRung));
}

void Program::SwitchFormat() {
  ProgramSlot& slot = MainProgram(state_);
  if (slot.ViewFormat == ViewFull) slot.ViewFormat = ViewCompact;
  else if (slot.ViewFormat == ViewCompact) slot.ViewFormat = ViewFull;
  else return;
  // An open comment editor was placed among rows of the old height, so it is closed before they
  // are laid out again. Its text is already stored.
  list_->closePersistentEditor(list_->currentIndex());
  model_->FormatChanged();
  // Laid out at once, because the scroll bar's range must match the new row height before
  // LayoutProgramView sets its value.
  list_->doItemsLayout();
  UpdateFormatButton();
  LayoutProgramView(state_.Editor.CurrentRung - 1);
}

void Program::ShowRung(int rung) {
  const QRect r = RowRect(rung);
  // A row cut off at the edge counts as not shown and is moved to the top as well.
  if (r.isNull() || !list_->viewport()->rect().contains(r)) LayoutProgramView(rung - 1);
}

void Program::CloseWithoutAsking() {
  // close() calls closeEvent before it returns, so the flag is needed for this one call; a later
  // close by the user asks again.
  closing_ = true;
  close();
  closing_ = false;
}

QSize Program::sizeHint() const { return {TwipsToPixels(8335), TwipsToPixels(6480)}; }

int Program::FirstShownRung() const {
  if (model_->rowCount() == 0) return 0;
  // Probes just inside the frame at the top of the viewport. If no row is found there, the scroll
  // bar's value serves: a value of 4 means rung 5.
  const QModelIndex top = list_->indexAt(QPoint(TwipsToPixels(kRowLeft) + 2, 2));
  return top.isValid() ? top.row() + 1 : list_->verticalScrollBar()->value() + 1;
}

QRect Program::RowRect(int rung) const {
  if (rung < 1 || rung > model_->rowCount()) return {};
  return list_->visualRect(model_->index(rung - 1));
}

// Closing needs two consents in order, the user's OK and then the hook's true. If either is
// refused the event is ignored and the window stays open.
void Program::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  if (ui_.Ask(kCloseProjectQuestion, Buttons::OkCancel) != Answer::Ok) {
    event->ignore();
    return;
  }
  if (hooks_.closeProject && !hooks_.closeProject()) {
    event->ignore();
    return;
  }
  event->accept();
}

void Program::RowPressed(int rung, const QPoint& local, Qt::MouseButton button,
                             const QPoint& global) {
  const RowPart part = PartAt(MainProgram(state_), rung, local);
  if (TakesNoClick(part)) return;
  if (part == RowPart::Comment) {
    if (button != Qt::LeftButton) return;
    // Must run before edit(): it empties a placeholder, and the editor then loads the comment as
    // it stands.
    CommentClicked(state_, rung);
    list_->viewport()->update();
    // Makes the edited row current, so that SwitchFormat can find its editor through
    // currentIndex().
    list_->setCurrentIndex(model_->index(rung - 1));
    list_->edit(model_->index(rung - 1));
    return;
  }
  // Selected before the menu pops up, so that the menu finds the clicked rung as the current one.
  SelectRung(state_, rung);
  list_->viewport()->update();
  if (button == Qt::RightButton && hooks_.popupMenu) hooks_.popupMenu(global);
}

void Program::RowDoubleClicked(int rung, const QPoint& local) {
  const RowPart part = PartAt(MainProgram(state_), rung, local);
  // The comment is left out because a single press there has already opened its editor.
  if (TakesNoClick(part) || part == RowPart::Comment) return;
  SelectRung(state_, rung);
  list_->viewport()->update();
  // The rung double-clicked, even should the command wait and the user select another meanwhile.
  if (hooks_.modifyRung) hooks_.modifyRung(rung);
}

void Program::UpdateFormatButton() {
  // Sync runs on every debugger step: the two icons are drawn once.
  format_->setIcon(formatIcons_[MainProgram(state_).ViewFormat == ViewCompact ? 1 : 0]);
}

}  // namespace qvr
