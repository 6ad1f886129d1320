#pragma once

// The preview panel of the page designer, its object list and the picture-id selector.

#include <QWidget>

#include "display/preview_paint.h"

class QLabel;
class QListWidget;
class QToolButton;

namespace qvr {

// The controller's screen with one box per object, painted in one go.
class PagePreview : public QWidget {
  Q_OBJECT

 public:
  explicit PagePreview(QWidget* parent = nullptr);

  // Draws `page` as it stands now. The page must outlive the drawing: it is read again when a
  // selection follows "Remove All".
  void DrawDisplay(const DisplayPage& page);
  // "Remove All": the boxes go, the objects stay.
  void RemoveAll();
  // Gives object n's box the border; redraws first when the boxes were removed.
  void SelectObject(int number);
  // Grid lines over the screen until the next drawing.
  void ShowGrid();

  int SelectedObject() const { return state_.Selected; }
  bool BoxesShown() const { return state_.Boxes; }
  QString PointerText() const { return pointer_text_; }

 signals:
  // A click on object n's box (the topmost under the pointer); it is selected already.
  void ObjectClicked(int number);
  // The pointer's position in twips, "x,y".
  void PointerMoved(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  PreviewPainter painter_;
  const DisplayPage* source_ = nullptr;
  DisplayPage drawn_;
  PreviewState state_{.Boxes = false};
  QString pointer_text_;
};

// Fills the object list with one "[n] name" line per object.
void FillObjectList(QListWidget& list, const DisplayPage& page);

// Redraws the preview and the object list for one page.
void DrawDisplay(PagePreview& preview, QListWidget& list, const DisplayPage& page);

// One picture-id selector: index 1 "[On]" for bit value 1, index 0 "[Off]" for 0. It only
// previews: the id is read from it by whoever stores the object.
class PictureIdSelector : public QWidget {
  Q_OBJECT

 public:
  explicit PictureIdSelector(int index, QWidget* parent = nullptr);

  // The designer's size list position: 0 Small, 1 Medium, 2 Large, -1 none.
  void SetSizePosition(int position);
  void SetId(int id);
  int Id() const;
  // Up (+1) or down (-1); 0 refreshes the picture.
  void StepPictureId(int direction);
  int ShownBitmap() const { return shown_bitmap_; }

 private:
  int size_position_ = -1;
  int shown_bitmap_ = 0;
  QLabel* caption_;
  QToolButton* up_;
  QToolButton* down_;
  QLabel* id_label_;
  QLabel* picture_;
};

}  // namespace qvr
