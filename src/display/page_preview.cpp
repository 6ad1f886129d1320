/*
 * Shows one display page as a Qt widget, turns clicks into object numbers, and provides the object
 * list and a picture-id selector. A drawing call copies the page and resets the view state.
 * Painting and hit testing then use that copy, so later edits to the page show only after another
 * drawing call. The selector keeps its id as its label's text and takes the stepping rules from
 * the layout code.
 */
#include "display/page_preview.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <cmath>

namespace qvr {

PagePreview::PagePreview(QWidget* parent) : QWidget(parent) {
  setFixedSize(PreviewPixelSize());
  // Without tracking, Qt reports moves only while a button is held.
  setMouseTracking(true);
  // Qt then skips clearing the background, so Paint has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PagePreview::DrawDisplay(const DisplayPage& page) {
  source_ = &page;
  drawn_ = page;
  painter_.ForgetFiles();
  state_ = PreviewState{};
  update();
}

void PagePreview::RemoveAll() {
  state_.Boxes = false;
  state_.Selected = 0;
  update();
}

void PagePreview::SelectObject(int number) {
  // Redrawing resets the whole state, the selection included, so it must come before the number is
  // stored.
  if (!state_.Boxes && source_ != nullptr) DrawDisplay(*source_);
  state_.Selected = number;
  update();
}

void PagePreview::ShowGrid() {
  state_.Grid = true;
  update();
}

void PagePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter_.Paint(painter, drawn_, state_);
}

void PagePreview::mousePressEvent(QMouseEvent* event) {
  if (!state_.Boxes || event->button() != Qt::LeftButton) return;
  // Boxes are laid out in twips, 15 to a screen pixel: a click at pixel 10, 20 is tested at 150,
  // 300.
  const QPointF at = event->position() * kTwipsPerScreenPixel;
  const int number = HitTest(drawn_, at.x(), at.y());
  if (number == 0) return;
  SelectObject(number);
  emit ObjectClicked(number);
}

void PagePreview::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  pointer_text_ = QString::fromStdString(PointerPositionText(at.x(), at.y()));
  emit PointerMoved(pointer_text_);
}

void FillObjectList(QListWidget& list, const DisplayPage& page) {
  list.clear();
  const int count = std::min<int>(page.ObjectCount, kMaxDisplayObjects);
  for (int n = 1; n <= count; ++n) {
    list.addItem(QString::fromStdString(ObjectListLine(n, page.Objects[static_cast<std::size_t>(n)])));
  }
}

void DrawDisplay(PagePreview& preview, QListWidget& list, const DisplayPage& page) {
  preview.DrawDisplay(page);
  FillObjectList(list, page);
}

PictureIdSelector::PictureIdSelector(int index, QWidget* parent)
    : QWidget(parent),
      caption_(new QLabel(index == 1 ? "[On]" : "[Off]", this)),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)),
      id_label_(new QLabel("0", this)),
      picture_(new QLabel(this)) {
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(caption_, 0, 0, 1, 2);
  layout->addWidget(up_, 1, 0);
  layout->addWidget(down_, 2, 0);
  layout->addWidget(id_label_, 1, 1, 2, 1);
  layout->addWidget(picture_, 0, 2, 3, 1);
  connect(up_, &QToolButton::clicked, this, [this] { StepPictureId(1); });
  connect(down_, &QToolButton::clicked, this, [this] { StepPictureId(-1); });
}

// Only stores the position; the picture follows at the next StepPictureId, where direction 0
// leaves the id alone.
void PictureIdSelector::SetSizePosition(int position) { size_position_ = position; }

void PictureIdSelector::SetId(int id) { id_label_->setText(QString::number(id)); }

int PictureIdSelector::Id() const { return id_label_->text().toInt(); }

void PictureIdSelector::StepPictureId(int direction) {
  // The qualifier is needed: inside the class the plain name finds the one-argument method.
  const PictureSelection s = qvr::StepPictureId(size_position_, Id(), direction);
  SetId(s.Id);
  // Without a chosen size the new id stays, and so does the last picture.
  if (s.BitmapId == 0) return;
  shown_bitmap_ = s.BitmapId;
  // A Large picture of 1312 x 1440 twips becomes 87 x 96 screen pixels.
  const QSize size(std::lround(static_cast<double>(s.WidthTwips) / kTwipsPerScreenPixel),
                   std::lround(static_cast<double>(s.HeightTwips) / kTwipsPerScreenPixel));
  picture_->setFixedSize(size);
  picture_->setPixmap(QPixmap::fromImage(BuiltInPictureImage(s.BitmapId).scaled(size)));
}

}  // namespace qvr
