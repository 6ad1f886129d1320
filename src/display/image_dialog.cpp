/*
 * Builds the image import window and runs its two steps. Loading asks for a file, decodes it,
 * hands it to import_ for conversion and shows the picture; ">>" then stores what import_ holds in
 * the project's image table and refills the list. The ">>" button follows import_.CanStore(), so a
 * load must succeed before a store. List rows match table indexes, which lets the current row
 * serve as the entry to replace.
 */
#include "display/image_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "model/display.h"
#include "util/child_frame.h"

namespace qvr {

namespace {

// A cancelled dialog gives a null QString, which becomes the empty string that cmd_Load_Click
// takes as no choice.
std::string AskPictureFile(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, {}, {}, "(*.bmp) (*.bmp);;(*.*) (*)").toStdString();
}

// Three characters are enough for the largest side, 255. The boxes only display: a store takes its
// size from the converted bitmap, so text typed here doesn't change it.
QLineEdit* SizeBox(QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setAlignment(Qt::AlignRight);
  box->setMaxLength(3);
  box->setFixedWidth(48);
  return box;
}

}  // namespace

Input_Img::Input_Img(ProjectTables& project, const LanguageTexts& texts, Ui& ui, QWidget* parent)
    : QWidget(parent),
      project_(project),
      texts_(texts),
      ui_(ui),
      pickFile_(AskPictureFile),
      list_(new QListWidget(this)),
      name_(new QComboBox(this)),
      width_(SizeBox(this)),
      height_(SizeBox(this)),
      load_(new QPushButton("Load from File", this)),
      insert_(new QPushButton(">>", this)),
      view_(new QLabel),
      viewArea_(new WholeContentsScrollArea(this)),
      ok_(new QPushButton("OK", this)),
      cancel_(new QPushButton("Annulla", this)) {
  setObjectName("Input_Img");
  setWindowTitle("Images");
  list_->setObjectName("ListaImg");
  name_->setObjectName("txt_NomeImg");
  name_->setEditable(true);
  name_->setInsertPolicy(QComboBox::NoInsert);  // a name field, never a list
  width_->setObjectName("txt_DimX");
  height_->setObjectName("txt_DimY");
  load_->setObjectName("cmd_Load");
  insert_->setObjectName("cmd_Insert");
  view_->setObjectName("Picture2");
  ok_->setObjectName("cmd_ok_1");
  cancel_->setObjectName("cmd_ok_0");

  // The picture at its own size from the top-left corner. The area is as wide as the widest
  // picture an image holds, and grows to a taller one when loaded; where the window cannot
  // grow, it scrolls.
  view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A label paints no background by default, so without this the white set below would not show.
  // Transparent pixels then appear white, in line with the conversion, which leaves them unlit.
  view_->setAutoFillBackground(true);
  QPalette white = view_->palette();
  white.setColor(QPalette::Window, Qt::white);
  view_->setPalette(white);
  viewArea_->setObjectName("Picture2Area");
  viewArea_->setFrameShape(QFrame::Panel);
  viewArea_->setFrameShadow(QFrame::Sunken);
  // Lets the label fill the viewport, so the white also covers the area around a small picture.
  viewArea_->setWidgetResizable(true);
  // The label was created without a parent; the scroll area takes ownership of it here.
  viewArea_->setWidget(view_);
  // Read after the frame shape and shadow are set, because the width depends on them. It counts
  // both edges: a frame 2 pixels wide adds 4, making the minimum width 255 + 4 = 259.
  const int frame = 2 * viewArea_->frameWidth();
  viewArea_->setMinimumSize(kMaxImageSide + frame, kDisplayHeight + 8 + frame);

  auto* listFrame = new QGroupBox("Images", this);
  auto* listLayout = new QVBoxLayout(listFrame);
  listLayout->addWidget(list_);

  auto* importFrame = new QGroupBox("Import", this);
  auto* importLayout = new QGridLayout(importFrame);
  importLayout->addWidget(new QLabel("Name", importFrame), 0, 0);
  importLayout->addWidget(name_, 0, 1, 1, 3);
  importLayout->addWidget(new QLabel("Width", importFrame), 1, 0);
  importLayout->addWidget(width_, 1, 1);
  importLayout->addWidget(new QLabel("Height", importFrame), 1, 2);
  importLayout->addWidget(height_, 1, 3);
  importLayout->addWidget(viewArea_, 2, 0, 1, 4);
  importLayout->addWidget(load_, 3, 0, 1, 2);
  importLayout->addWidget(insert_, 3, 2, 1, 2);

  auto* frames = new QHBoxLayout;
  frames->addWidget(importFrame);
  frames->addWidget(listFrame);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(frames);
  layout->addLayout(buttons);

  connect(load_, &QPushButton::clicked, this, [this] { cmd_Load_Click(); });
  connect(insert_, &QPushButton::clicked, this, [this] { cmd_Insert_Click(); });
  connect(ok_, &QPushButton::clicked, this, [this] { cmd_ok_Click(); });
  // Same handler as OK: each ">>" has already written to the project, so there is nothing to
  // commit or roll back.
  connect(cancel_, &QPushButton::clicked, this, [this] { cmd_ok_Click(); });

  // import_ starts with nothing loaded, so ">>" begins disabled.
  insert_->setEnabled(import_.CanStore());
  FillList();
  // With an empty list the current row stays -1, which the store takes as no selection and
  // appends.
  if (list_->count() > 0) list_->setCurrentRow(0);
}

// Rows must stay in table order: sorting or filtering them would make ">>" compare against the
// wrong entry.
void Input_Img::FillList() {
  list_->clear();
  for (const std::string& name : ImageNames(project_)) list_->addItem(QString::fromStdString(name));
}

void Input_Img::cmd_Load_Click() {
  const std::string path = pickFile_(this);
  // Cancelling keeps the picture loaded before, still ready for ">>".
  if (path.empty()) return;
  // A file that can't be decoded gives a null image, which Load refuses with a message number.
  const QImage picture(QString::fromStdString(path));
  if (const std::optional<int> refused = import_.Load(path, picture)) {
    // Nothing stays loaded: the view and ">>" no longer offer the picture before.
    view_->clear();
    width_->clear();
    height_->clear();
    insert_->setEnabled(import_.CanStore());
    ui_.ShowMessage(texts_.UiText[static_cast<std::size_t>(*refused)], MessageIcon::Exclamation);
    return;
  }
  // The view shows the picture as read, not its one-bit form: a dark grey pixel is visible here
  // yet stored unlit.
  view_->setPixmap(QPixmap::fromImage(picture));
  // The area asks anew for the picture it holds, and the window grows to show it whole.
  viewArea_->updateGeometry();
  GrowFrameToContents(*this);
  width_->setText(QString::number(import_.Bitmap().Width));
  height_->setText(QString::number(import_.Bitmap().Height));
  insert_->setEnabled(import_.CanStore());
}

void Input_Img::cmd_Insert_Click() {
  // Read before FillList, whose clear() drops the current row.
  const int selected = list_->currentRow();
  // The typed name counts only for an appended entry; a replaced one keeps its own.
  const ImageStoreResult stored = import_.Store(project_, selected, name_->currentText().toStdString());
  if (!stored.Ok()) {
    ui_.ShowMessage(texts_.UiText[static_cast<std::size_t>(*stored.Error)], MessageIcon::Exclamation);
    return;
  }
  FillList();
  // An appended entry leaves the selection where it was, as a replaced one does.
  if (selected >= 0 && selected < list_->count()) list_->setCurrentRow(selected);
}

void Input_Img::cmd_ok_Click() { CloseWithFrame(*this); }

}  // namespace qvr
