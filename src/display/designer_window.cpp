/*
 * Builds the page designer's window and routes its clicks to the free functions that edit the
 * project's display pages. The state shared by the handlers is selection_: PaginaAttiva counts
 * pages from 0, OggettoAttivo counts objects from 1, and 0 there means no object. A handler
 * changes the selection or the project, then redraws with DrawPage and lets ViewPar fill or hide
 * the parameter panel. Edits in the panel stay in the widgets until "Set", when ReadPanel gathers
 * them, StoreSelected checks and stores them, and the page is drawn again. Closing the window
 * rebuilds the page programs.
 */
#include "display/designer_window.h"

#include <QAbstractButton>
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
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

#include "display/page_preview.h"
#include "model/device_type.h"
#include "util/child_frame.h"
#include "util/close_question.h"
#include "util/user_locale.h"

namespace qvr {

namespace {

// Offsets into LanguageTexts::UiText, looked up by SetRes. They are not texts themselves, so a new
// language needs only another SetRes.
constexpr int kTextCaption = 164;
constexpr int kTextPages = 165;
constexpr int kTextObjects = 166;
constexpr int kTextPosition = 167;
constexpr int kTextReverse = 168;

// The kind buttons in their order; Date, Time, Image and Graph are hidden.
struct KindButton {
  // The kind newKind_ takes when this button is clicked.
  ObjectButton Button;
  // Serves as the button's caption as well, and the caption stays beside the icon.
  const char* Tooltip;
  // Decides two things: SetRes hides the button when false, and the constructor lays the shown
  // ones out before the hidden ones.
  bool Shown;
  // A picture name without folder or extension; SetPicture turns it into a resource path.
  const char* Icon;
};
// The position in this table is also the index into kindButtons_, the id in kindGroup_ and the
// number in the object name, so "opt_Type_4" is ProgressBar. Moving an entry renames the buttons
// after it, and the array's size must stay in step with kindButtons_.
constexpr std::array<KindButton, 9> kKindButtons = {{
    {ObjectButton::Label, "Label", true, "disp_label"},
    {ObjectButton::Number, "Number", true, "disp_number"},
    {ObjectButton::Date, "Date", false, "disp_date"},
    {ObjectButton::Time, "Time", false, "disp_clock"},
    {ObjectButton::ProgressBar, "ProgressBar", true, "disp_progBar"},
    {ObjectButton::Rectangle, "Rectangle", true, "disp_Line"},
    {ObjectButton::Picture, "Picture", true, "disp_led"},
    {ObjectButton::Image, "Image", false, "disp_image"},
    {ObjectButton::Graph, "Graph", false, "disp_progBar"},
}};

// Add, delete, up and down: the same pictures for pages and objects.
constexpr std::array<const char*, 4> kListButtonIcons = {"rung_new_after", "rung_delete", "rung_move_up",
                                                         "rung_move_down"};

// The program's picture of that name; without the resources (a bare test) the caption stays.
void SetPicture(QAbstractButton* button, const char* icon, bool keepCaption) {
  // A missing file still gives a QIcon object, so its existence has to be tested by what it can
  // draw. A scalable picture may list no sizes of its own, so it counts as missing only when a 16
  // x 16 rendering is empty too.
  const QIcon picture(QString(":/icons/%1.svg").arg(icon));
  if (picture.availableSizes().isEmpty() && picture.pixmap(16, 16).isNull()) return;
  button->setIcon(picture);
  // A button that loses its caption here is explained by its tooltip alone, so every such button
  // needs one.
  if (!keepCaption) button->setText({});
}

// Q and S convert between the model's strings and Qt's, both as UTF-8, so accented text survives
// the way into a box and back.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QLineEdit* box) { return box->text().toStdString(); }

// The box has no validator: anything can be typed, and a wrong number is refused at "Set", when
// the panel is stored.
QLineEdit* NumberBox(QWidget* parent, const char* name) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setAlignment(Qt::AlignRight);
  box->setFixedWidth(64);
  return box;
}

QPushButton* Button(const QString& caption, QWidget* parent, const QString& name) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

// New input beyond `limit` is refused, a longer text already there stays. A typed change
// reports textEdited before textChanged, so the text before it is still on hand.
void LimitNewInput(QLineEdit* box, std::function<int()> limit) {
  // State shared by the two handlers below. Each holds the shared pointer, so it lives as long as
  // the connections, which end with the box.
  struct Memory {
    QString Before;
    // Set while the textChanged of a refused edit is still to come. That signal carries the
    // refused text, and without the flag it would be remembered as Before, letting the next
    // character over the limit through.
    bool Reverted = false;
  };
  auto memory = std::make_shared<Memory>();
  QObject::connect(box, &QLineEdit::textEdited, box, [box, memory, limit](const QString& text) {
    // Both conditions are needed. With a limit of 11 and 15 characters already there, deleting one
    // gives 14, still over the limit but shorter than before, and is let through; typing a 16th is
    // undone. The first condition alone would make a long text impossible to shorten step by step.
    if (text.size() > limit() && text.size() > memory->Before.size()) {
      // Putting the old text back would itself report textChanged and use up the Reverted flag
      // meant for the edit's own signal.
      const QSignalBlocker block(box);
      box->setText(memory->Before);
      memory->Reverted = true;
    }
  });
  QObject::connect(box, &QLineEdit::textChanged, box, [memory](const QString& text) {
    if (!std::exchange(memory->Reverted, false)) memory->Before = text;
  });
}

}  // namespace

// The widgets are made first, then SetRes fills in their texts, and only then are the page list,
// the preview and the panel filled. The subscription to project changes comes last, so its handler
// finds every widget in place.
frm_display::frm_display(ProjectTables& project, bool& projectModified, const LanguageTexts& texts, Ui& ui,
                         QWidget* parent)
    : QWidget(parent), project_(project), projectModified_(projectModified), languageTexts_(texts), ui_(ui) {
  setObjectName("frm_display");
  // The program's end has the page programs rebuilt before it asks the project's question.
  new CloseQuestion(*this, [this] {
    CloseDesigner(project_, projectModified_);
    return true;
  });

  // Pages.
  pagesFrame_ = new QGroupBox(this);
  pagesFrame_->setObjectName("Frame4");
  pages_ = new QListWidget(pagesFrame_);
  pages_->setObjectName("lst_page");
  auto* pagesLayout = new QGridLayout(pagesFrame_);
  pagesLayout->addWidget(pages_, 0, 0, 1, 4);
  const std::array<const char*, 4> pageCaptions = {"+", "-", "^", "v"};
  const std::array<const char*, 4> pageTips = {"Add", "Delete", "Up", "Down"};
  // The index ties caption, tooltip, icon and action together: cmd_page_Click reads 0 as add, 1 as
  // delete, 2 as up and 3 as down.
  for (int i = 0; i < 4; ++i) {
    pageButtons_[i] = Button(pageCaptions[i], pagesFrame_, QString("cmd_page_%1").arg(i));
    pageButtons_[i]->setToolTip(pageTips[i]);
    SetPicture(pageButtons_[i], kListButtonIcons[static_cast<std::size_t>(i)], false);
    pagesLayout->addWidget(pageButtons_[i], 1, i);
    connect(pageButtons_[i], &QPushButton::clicked, this, [this, i] { cmd_page_Click(i); });
  }
  // itemClicked comes from the user's mouse and not from setCurrentRow, so the handlers can move
  // the current row without calling themselves again.
  connect(pages_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { lst_page_Click(pages_->row(item)); });

  // Objects.
  objectsFrame_ = new QGroupBox(this);
  objectsFrame_->setObjectName("Frame5");
  auto* objectsLayout = new QGridLayout(objectsFrame_);
  kindGroup_ = new QButtonGroup(this);
  for (std::size_t i = 0; i < kKindButtons.size(); ++i) {
    kindButtons_[i] = new QRadioButton(kKindButtons[i].Tooltip, objectsFrame_);
    kindButtons_[i]->setObjectName(QString("opt_Type_%1").arg(i));
    kindButtons_[i]->setToolTip(kKindButtons[i].Tooltip);
    SetPicture(kindButtons_[i], kKindButtons[i].Icon, true);
    kindGroup_->addButton(kindButtons_[i], static_cast<int>(i));
    const ObjectButton button = kKindButtons[i].Button;
    connect(kindButtons_[i], &QRadioButton::clicked, this, [this, button] { opt_Type_Click(button); });
  }
  // Two to a row, the shown ones first: in one row the kinds made the window wider than a
  // small screen.
  auto* kinds = new QGridLayout;
  // Cells are counted across both passes. The five shown kinds take cells 0 to 4, so ProgressBar,
  // third among them, is cell 2 at row 1, column 0. Date, the first hidden one, takes cell 5 at
  // row 2, column 1, and leaves no gap between the visible buttons.
  int cell = 0;
  for (const bool shown : {true, false}) {
    for (std::size_t i = 0; i < kKindButtons.size(); ++i) {
      if (kKindButtons[i].Shown != shown) continue;
      kinds->addWidget(kindButtons_[i], cell / 2, cell % 2);
      ++cell;
    }
  }
  objects_ = new QListWidget(objectsFrame_);
  objects_->setObjectName("lst_Ogg");
  // List rows start at 0 and object numbers at 1, hence the addition; SelectObject subtracts it
  // again when it sets the current row.
  connect(objects_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { SelectObject(objects_->row(item) + 1); });
  objectsLayout->addLayout(kinds, 0, 0, 1, 5);
  objectsLayout->addWidget(objects_, 1, 0, 1, 5);
  const std::array<const char*, 5> objectCaptions = {"+", "-", "Send to Back", "Bring to Front", "Redraw"};
  for (int i = 0; i < 5; ++i) {
    objectButtons_[i] = Button(objectCaptions[i], objectsFrame_, QString("cmd_Ogg_%1").arg(i));
    objectsLayout->addWidget(objectButtons_[i], 2, i);
    connect(objectButtons_[i], &QPushButton::clicked, this, [this, i] { cmd_Ogg_Click(i); });
  }
  objectButtons_[0]->setToolTip("Add");
  objectButtons_[1]->setToolTip("Delete");
  // Stops before the fifth button: "Redraw" has no picture in the list and keeps its caption.
  for (int i = 0; i < 4; ++i) SetPicture(objectButtons_[i], kListButtonIcons[static_cast<std::size_t>(i)], false);

  // The parameter panel.
  panel_ = new QGroupBox(this);
  panel_->setObjectName("Frame2");
  auto* panelLayout = new QVBoxLayout(panel_);
  kindName_ = new QLineEdit(panel_);
  kindName_->setObjectName("txt_ObjType");
  kindName_->setReadOnly(true);
  panelLayout->addWidget(kindName_);

  auto* posGroup = new QGroupBox(panel_);
  posGroup->setObjectName("frm_Pos");
  auto* posLayout = new QGridLayout(posGroup);
  posCaption_ = new QLabel(posGroup);
  posX_ = NumberBox(posGroup, "txt_PosX");
  posY_ = NumberBox(posGroup, "txt_PosY");
  // The two radio buttons exclude each other because they share a parent, so ShowPanel only has to
  // check one of them, and ReadPanel only has to ask the vertical one.
  horizontal_ = new QRadioButton("Orizz", posGroup);
  vertical_ = new QRadioButton("Vert", posGroup);
  horizontal_->setObjectName("opt_direz_0");
  vertical_->setObjectName("opt_direz_1");
  reverseCaption_ = new QLabel(posGroup);
  negated_ = new QCheckBox(posGroup);
  negated_->setObjectName("chk_negato");
  posLayout->addWidget(posCaption_, 0, 0, 1, 4);
  posLayout->addWidget(new QLabel("X", posGroup), 1, 0);
  posLayout->addWidget(posX_, 1, 1);
  posLayout->addWidget(new QLabel("Y", posGroup), 1, 2);
  posLayout->addWidget(posY_, 1, 3);
  posLayout->addWidget(new QLabel("Direction", posGroup), 2, 0);
  posLayout->addWidget(horizontal_, 2, 1);
  posLayout->addWidget(vertical_, 2, 2);
  posLayout->addWidget(reverseCaption_, 3, 0);
  posLayout->addWidget(negated_, 3, 1);
  panelLayout->addWidget(posGroup);

  registerGroup_ = new QGroupBox(panel_);
  registerGroup_->setObjectName("frm_Reg");
  auto* regLayout = new QGridLayout(registerGroup_);
  registerCaption_ = new QLabel(registerGroup_);
  register_ = NumberBox(registerGroup_, "txt_reg");
  registerTypeCaption_ = new QLabel(registerGroup_);
  registerType_ = new QComboBox(registerGroup_);
  registerType_->setObjectName("cmb_regType");
  // The row in this list is the panel's RegisterTypePosition, 0 to 4, so the names must stay in
  // the order of ValueFormatNames.
  for (int i = 0; i < 5; ++i) registerType_->addItem(Q(languageTexts_.ValueFormatNames[static_cast<std::size_t>(i)]));
  bitCaption_ = new QLabel(registerGroup_);
  bitCaption_->setObjectName("lbl_regBit");
  bit_ = NumberBox(registerGroup_, "txt_bit");
  regLayout->addWidget(registerCaption_, 0, 0);
  regLayout->addWidget(register_, 0, 1);
  regLayout->addWidget(registerTypeCaption_, 1, 0);
  regLayout->addWidget(registerType_, 1, 1);
  regLayout->addWidget(bitCaption_, 2, 0);
  regLayout->addWidget(bit_, 2, 1);
  panelLayout->addWidget(registerGroup_);

  typeGroup_ = new QGroupBox(panel_);
  typeGroup_->setObjectName("frm_formato");
  auto* typeLayout = new QHBoxLayout(typeGroup_);
  sizeListCaption_ = new QLabel(typeGroup_);
  sizeList_ = new QComboBox(typeGroup_);
  sizeList_->setObjectName("cmb_Type");
  typeLayout->addWidget(sizeListCaption_);
  typeLayout->addWidget(sizeList_);
  panelLayout->addWidget(typeGroup_);

  sizeGroup_ = new QGroupBox(panel_);
  sizeGroup_->setObjectName("frm_dim");
  auto* sizeLayout = new QGridLayout(sizeGroup_);
  widthCaption_ = new QLabel(sizeGroup_);
  width_ = NumberBox(sizeGroup_, "txt_DimX");
  heightCaption_ = new QLabel(sizeGroup_);
  height_ = NumberBox(sizeGroup_, "txt_DimY");
  lineWidthCaption_ = new QLabel(sizeGroup_);
  lineWidth_ = NumberBox(sizeGroup_, "txt_Spess");
  maxCaption_ = new QLabel("MAX", sizeGroup_);
  max_ = NumberBox(sizeGroup_, "txt_max");
  minCaption_ = new QLabel("MIN", sizeGroup_);
  min_ = NumberBox(sizeGroup_, "txt_min");
  const std::array<std::pair<QLabel*, QLineEdit*>, 5> sizeRows = {
      {{widthCaption_, width_}, {heightCaption_, height_}, {lineWidthCaption_, lineWidth_}, {maxCaption_, max_}, {minCaption_, min_}}};
  for (std::size_t i = 0; i < sizeRows.size(); ++i) {
    sizeLayout->addWidget(sizeRows[i].first, static_cast<int>(i), 0);
    sizeLayout->addWidget(sizeRows[i].second, static_cast<int>(i), 1);
  }
  panelLayout->addWidget(sizeGroup_);

  textGroup_ = new QGroupBox(panel_);
  textGroup_->setObjectName("frm_format");
  auto* textLayout = new QGridLayout(textGroup_);
  labelCaption_ = new QLabel(textGroup_);
  altCaption_ = new QLabel(textGroup_);
  altText_ = new QCheckBox(textGroup_);
  altText_->setObjectName("chk_altern");
  for (int i = 0; i < 2; ++i) {
    texts_[i] = new QLineEdit(textGroup_);
    texts_[i]->setObjectName(QString("txt_format_%1").arg(i));
    // The limit is worked out anew at each edit. The kind comes from the panel last shown, but the
    // alternate check box is read live, since the user may have ticked it after the panel was
    // filled and the room changes with it.
    LimitNewInput(texts_[i], [this, i] {
      ParameterPanel limits = shown_;
      limits.AltText = altText_->isChecked();
      return TextBoxLimit(limits, i);
    });
  }
  textLayout->addWidget(labelCaption_, 0, 0);
  textLayout->addWidget(texts_[0], 0, 1, 1, 2);
  textLayout->addWidget(altCaption_, 1, 0);
  textLayout->addWidget(altText_, 1, 1);
  textLayout->addWidget(texts_[1], 1, 2);
  connect(altText_, &QCheckBox::clicked, this, [this] { chk_altern_Click(); });
  panelLayout->addWidget(textGroup_);

  pictureGroup_ = new QGroupBox(panel_);
  pictureGroup_->setObjectName("frm_Picture");
  auto* pictureLayout = new QHBoxLayout(pictureGroup_);
  // The picture for bit 1 is placed left of the one for bit 0. Only the placing is reversed:
  // pictureIds_ keeps index 0 for off and 1 for on, as PictureIds does.
  for (int index : {1, 0}) {
    pictureIds_[index] = new PictureIdSelector(index, pictureGroup_);
    pictureLayout->addWidget(pictureIds_[index]);
  }
  panelLayout->addWidget(pictureGroup_);

  // An image object's bitmap, chosen from the loaded images.
  imageGroup_ = new QGroupBox("Image", panel_);
  imageGroup_->setObjectName("frm_Image");
  auto* imageLayout = new QHBoxLayout(imageGroup_);
  imageChoice_ = new QComboBox(imageGroup_);
  imageChoice_->setObjectName("cmb_Image");
  imageLayout->addWidget(imageChoice_);
  panelLayout->addWidget(imageGroup_);

  store_ = Button("Set", panel_, "cmd_Set");
  connect(store_, &QPushButton::clicked, this, [this] { cmd_Set_Click(); });
  panelLayout->addWidget(store_);
  panelLayout->addStretch();

  // The controller's front: the preview and the keypad.
  auto* device = new QGroupBox(kQvr500Name, this);
  device->setObjectName("Frame1");
  auto* deviceLayout = new QVBoxLayout(device);
  preview_ = new PagePreview(device);
  preview_->setObjectName("Picture1");
  deviceLayout->addWidget(preview_, 0, Qt::AlignHCenter);
  auto* keys = new QHBoxLayout;
  const std::array<const char*, 8> keyCaptions = {"F1", "F2", "F3", "F4", "^", "v", "<", ">"};
  // The key's position is what PressKey receives, so "^" must stay at 4 and "v" at 5 for paging to
  // work.
  for (int i = 0; i < 8; ++i) {
    keypad_[i] = Button(keyCaptions[i], device, QString("Command2_%1").arg(i));
    NarrowToCaption(*keypad_[i]);
    keys->addWidget(keypad_[i]);
    connect(keypad_[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
  }
  deviceLayout->addLayout(keys);
  // A click in the preview and a click in the object list end in the same SelectObject, which
  // keeps both views and the panel on one object.
  connect(preview_, &PagePreview::ObjectClicked, this, [this](int number) { SelectObject(number); });

  close_ = Button("Close", this, "Command4");
  grid_ = Button("Griglia", this, "Command1");
  redraw_ = Button("Redraw", this, "Command6");
  removeAll_ = Button("Remove All", this, "Command7");
  pointer_ = new QLineEdit(this);
  pointer_->setObjectName("Text1");
  pointer_->setReadOnly(true);
  connect(close_, &QPushButton::clicked, this, [this] { Command4_Click(); });
  connect(grid_, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(redraw_, &QPushButton::clicked, this, [this] { Command6_Click(); });
  connect(removeAll_, &QPushButton::clicked, this, [this] { Command7_Click(); });
  connect(preview_, &PagePreview::PointerMoved, pointer_, &QLineEdit::setText);

  auto* left = new QVBoxLayout;
  left->addWidget(pagesFrame_);
  left->addWidget(objectsFrame_);
  // The grid, redraw and pointer tools go under the device: as a column of their own beside
  // the panel they made the window wider than a small screen.
  auto* tools = new QHBoxLayout;
  for (QPushButton* b : {grid_, redraw_, removeAll_}) {
    NarrowToCaption(*b);
    tools->addWidget(b);
  }
  tools->addWidget(pointer_);
  auto* middle = new QVBoxLayout;
  middle->addWidget(device);
  middle->addLayout(tools);
  middle->addWidget(close_, 0, Qt::AlignRight);
  middle->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(middle);
  layout->addWidget(panel_);

  // Writes into nearly every group made above, so it cannot be moved before them.
  SetRes();
  selection_ = {};
  RefreshPageList();
  DrawPage();
  // Object 0 hides the panel, so the window opens without it.
  ViewPar(selection_.PaginaAttiva, 0);
  // Another project's pages: the first shown, no object selected, so "Set" has nothing of the
  // last project to store into.
  changes_ = project_.Changes.Subscribe([this](ProjectChange change) {
    // Other kinds of change leave the selection and the panel alone, so text typed but not yet
    // stored is not lost to them.
    if (change != ProjectChange::Replaced) return;
    selection_ = {};
    RefreshPageList();
    DrawPage();
    ViewPar(selection_.PaginaAttiva, 0);
  });
}

// Puts the current language's texts on the window. It can be called again on the finished window,
// because it creates nothing.
void frm_display::SetRes() {
  const auto text = [this](int offset) { return Q(languageTexts_.UiText[static_cast<std::size_t>(offset)]); };
  setWindowTitle(text(kTextCaption));
  pagesFrame_->setTitle(text(kTextPages));
  objectsFrame_->setTitle(text(kTextObjects));
  posCaption_->setText(text(kTextPosition));
  reverseCaption_->setText(text(kTextReverse));
  for (std::size_t i = 0; i < kKindButtons.size(); ++i) kindButtons_[i]->setVisible(kKindButtons[i].Shown);
  objectButtons_[2]->setToolTip("Send to Back");
  objectButtons_[3]->setToolTip("Bring to Front");
  // The panel's captions are part of the ParameterPanel, so a selected object's panel is built
  // again to get them in the current language. This also refills the boxes from the object,
  // replacing entries not yet stored with "Set".
  if (selection_.OggettoAttivo != 0) ViewPar(selection_.PaginaAttiva, selection_.OggettoAttivo);
}

// Hands out the page itself and not a copy. PaginaAttiva must be the index of an existing page, as
// no check is made here.
DisplayPage& frm_display::ActivePage() { return project_.DisplayPages[selection_.PaginaAttiva]; }

// One call fills both the preview and the object list from the page. cmd_Ogg_Click and
// cmd_Set_Click follow it with SelectObject to mark the current object again in both.
void frm_display::DrawPage() { DrawDisplay(*preview_, *objects_, ActivePage()); }

void frm_display::RefreshPageList() {
  pages_->clear();
  for (const std::string& entry : PageListEntries(project_.DisplayPageCount)) pages_->addItem(Q(entry));
  // Clearing the list lost its current row, so it is set again from the selection, provided the
  // rebuilt list is long enough to have that row.
  if (selection_.PaginaAttiva < pages_->count()) pages_->setCurrentRow(selection_.PaginaAttiva);
}

void frm_display::ViewPar(int pag, int ogg) {
  // The qualifier is required: inside the class the plain name finds this method, which hides the
  // free function that builds the panel.
  const std::optional<ParameterPanel> panel = qvr::ViewPar(project_, pag, ogg, languageTexts_);
  if (!panel) {
    panel_->hide();
    return;
  }
  ShowPanel(*panel);
  panel_->show();
  // The window opened without the panel: it grows to show the panel whole.
  GrowFrameToContents(*this);
}

void frm_display::ShowPanel(const ParameterPanel& panel) {
  // Kept before any widget is touched: the text boxes' limits read it, and ReadPanel starts from
  // it so that the kind, the captions and the visibility come back as they were shown.
  shown_ = panel;
  kindName_->setText(Q(panel.KindName));
  typeGroup_->setVisible(panel.TypeGroupVisible);
  registerGroup_->setVisible(panel.RegisterGroupVisible);
  registerTypeCaption_->setVisible(panel.RegisterTypeVisible);
  registerType_->setVisible(panel.RegisterTypeVisible);
  bitCaption_->setVisible(panel.BitVisible);
  bit_->setVisible(panel.BitVisible);
  textGroup_->setVisible(panel.TextGroupVisible);
  altCaption_->setVisible(panel.AltTextVisible);
  altText_->setVisible(panel.AltTextVisible);
  texts_[1]->setVisible(panel.AltTextVisible);
  pictureGroup_->setVisible(panel.PictureGroupVisible);
  sizeGroup_->setVisible(panel.SizeGroupVisible);
  for (QWidget* w : std::initializer_list<QWidget*>{maxCaption_, max_, minCaption_, min_}) w->setVisible(panel.MaxMinVisible);
  lineWidthCaption_->setVisible(panel.LineWidthVisible);
  lineWidth_->setVisible(panel.LineWidthVisible);

  registerCaption_->setText(Q(panel.RegisterCaption));
  registerTypeCaption_->setText(Q(panel.RegisterTypeCaption));
  bitCaption_->setText(Q(panel.BitCaption));
  labelCaption_->setText(Q(panel.LabelCaption));
  altCaption_->setText(Q(panel.AltTextCaption));
  sizeListCaption_->setText(Q(panel.SizeListCaption));
  pictureGroup_->setTitle(Q(panel.PictureCaption));
  widthCaption_->setText(Q(panel.WidthCaption));
  heightCaption_->setText(Q(panel.HeightCaption));
  lineWidthCaption_->setText(Q(panel.LineWidthCaption));

  posX_->setText(Q(panel.X));
  posY_->setText(Q(panel.Y));
  width_->setText(Q(panel.Width));
  height_->setText(Q(panel.Height));
  lineWidth_->setText(Q(panel.LineWidth));
  max_->setText(Q(panel.Max));
  min_->setText(Q(panel.Min));
  register_->setText(Q(panel.Register));
  bit_->setText(Q(panel.Bit));
  // A position of -1 leaves the list with no entry chosen, and ReadPanel reads it back as -1.
  registerType_->setCurrentIndex(panel.RegisterTypePosition);
  // Text set by code does not report textEdited, so a stored text longer than the limit is shown
  // whole. It does report textChanged, which makes it the text that a refused edit returns to.
  texts_[0]->setText(Q(panel.Texts[0]));
  texts_[1]->setText(Q(panel.Texts[1]));
  altText_->setChecked(panel.AltText);
  // Checking the box by code does not report clicked, so chk_altern_Click does not run and the
  // second text box has to be enabled or disabled here.
  texts_[1]->setEnabled(panel.AltText);
  negated_->setChecked(panel.Negated);
  (panel.Vertical ? vertical_ : horizontal_)->setChecked(true);
  // Emptied first, because the panel is shown again and again and the three entries would
  // otherwise pile up.
  sizeList_->clear();
  sizeList_->addItems({"Small", "Medium", "Large"});
  sizeList_->setCurrentIndex(panel.SizePosition);
  for (int index : {0, 1}) {
    pictureIds_[index]->SetSizePosition(panel.SizePosition);
    pictureIds_[index]->SetId(panel.PictureIds[static_cast<std::size_t>(index)]);
    pictureIds_[index]->StepPictureId(0);
  }
  // The object's kind is taken from selection_ and not from the panel, so the selection must be
  // set before the panel is shown, as SelectObject does. The test for object 0 comes before the
  // object is looked up.
  const bool image = panel.KindName.empty() && selection_.OggettoAttivo != 0 &&
                     ActivePage().Objects[selection_.OggettoAttivo].Kind == KindImage;
  imageChoice_->clear();
  for (const std::string& name : ImageChoices(project_)) imageChoice_->addItem(Q(name));
  // A combo box selects its first entry by itself when it is filled, which would look like a
  // choice of the user. With -1, ReadPanel reports an image only after one has been picked.
  imageChoice_->setCurrentIndex(-1);
  imageGroup_->setVisible(image);
}

// Copies the panel last shown and overwrites what the widgets can edit, hidden boxes included. The
// texts are taken as typed; nothing is converted or checked here.
ParameterPanel frm_display::ReadPanel() const {
  ParameterPanel panel = shown_;
  // Asked for at the moment of reading, so that the numbers are converted with the separators in
  // force when "Set" is pressed.
  panel.Separators = UserSeparators();
  panel.X = S(posX_);
  panel.Y = S(posY_);
  panel.Width = S(width_);
  panel.Height = S(height_);
  panel.LineWidth = S(lineWidth_);
  panel.Max = S(max_);
  panel.Min = S(min_);
  panel.Register = S(register_);
  panel.Bit = S(bit_);
  panel.RegisterTypePosition = registerType_->currentIndex();
  panel.Texts = {S(texts_[0]), S(texts_[1])};
  panel.AltText = altText_->isChecked();
  panel.Negated = negated_->isChecked();
  panel.Vertical = vertical_->isChecked();
  panel.SizePosition = sizeList_->currentIndex();
  panel.PictureIds = {pictureIds_[0]->Id(), pictureIds_[1]->Id()};
  panel.ImageChoice = imageChoice_->currentIndex();
  return panel;
}

// Switches only the box and leaves its text, so unticking and ticking again brings the alternate
// text back unchanged.
void frm_display::chk_altern_Click() { texts_[1]->setEnabled(altText_->isChecked()); }

void frm_display::lst_page_Click(int row) {
  // With three pages the rows 0 to 2 pass. Any other row, such as the -1 a list gives for an item
  // it does not hold, leaves the selection as it is.
  if (row < 0 || row >= project_.DisplayPageCount) return;
  selection_.PaginaAttiva = static_cast<std::uint8_t>(row);
  // Object numbers belong to one page, so the old number would point at an unrelated object of the
  // new page.
  selection_.OggettoAttivo = 0;
  // Needed when the keypad turned the page; after a click in the list the row is already current.
  pages_->setCurrentRow(row);
  DrawPage();
  ViewPar(selection_.PaginaAttiva, 0);
}

void frm_display::cmd_page_Click(int index) {
  bool changed = false;
  switch (index) {
    case 0: changed = AddPage(project_, selection_); break;
    case 1: changed = DeletePage(project_, selection_); break;
    case 2: changed = MovePageUp(project_, selection_); break;
    case 3: changed = MovePageDown(project_, selection_); break;
    default: return;
  }
  // The flag is set and not assigned, so an action that changed nothing does not erase an earlier
  // modification.
  if (changed) projectModified_ = true;
  RefreshPageList();
  DrawPage();
  ViewPar(selection_.PaginaAttiva, 0);
}

// Only remembers the kind; the object is made by "+". The choice remains after adding, so pressing
// "+" three times adds three objects of that kind.
void frm_display::opt_Type_Click(ObjectButton button) { newKind_ = button; }

void frm_display::cmd_Ogg_Click(int index) {
  bool changed = false;
  switch (index) {
    case 0:
      // No kind chosen yet: nothing to add.
      if (!newKind_) return;
      changed = AppendObject(project_, selection_, NewObject(*newKind_));
      break;
    case 1: changed = DeleteObject(project_, selection_, selection_.OggettoAttivo); break;
    case 2: changed = SendObjectBack(project_, selection_); break;
    case 3: changed = BringObjectFront(project_, selection_); break;
    // "Redraw" changes nothing and relies on the common steps after the switch, which draw the
    // page and show the selected object again.
    case 4: break;
    default: return;
  }
  if (changed) projectModified_ = true;
  DrawPage();
  if (selection_.OggettoAttivo != 0) SelectObject(selection_.OggettoAttivo);
  else ViewPar(selection_.PaginaAttiva, 0);
}

// Brings selection_, the object list, the preview and the panel to one object. Numbers outside 1
// to ObjectCount are ignored, so on a page without objects nothing can be selected.
void frm_display::SelectObject(int number) {
  if (number < 1 || number > ActivePage().ObjectCount) return;
  selection_.OggettoAttivo = static_cast<std::uint8_t>(number);
  // Object 3 is row 2: the list counts from 0.
  objects_->setCurrentRow(number - 1);
  preview_->SelectObject(number);
  ViewPar(selection_.PaginaAttiva, number);
}

// There are three outcomes: a field was refused and nothing is stored, nothing was selected, or
// the object was stored and is shown again.
void frm_display::cmd_Set_Click() {
  const ParameterPanel panel = ReadPanel();
  const PanelStoreOutcome outcome = StoreSelected(panel, project_, selection_, projectModified_);
  if (outcome.Refused) {
    // Named by its caption and what it holds, in either language; the box gets the focus.
    ui_.ShowMessage(RefusalMessage(*outcome.Refused, panel, languageTexts_), MessageIcon::Exclamation);
    // The panel is not refilled after a refusal, so what the user typed stays in the boxes for
    // correcting.
    FieldBox(*outcome.Refused)->setFocus();
    return;
  }
  if (!outcome.Stored) return;
  DrawPage();
  // Fills the panel from the stored object, so the boxes now show what it holds and not the text
  // as it was typed.
  SelectObject(selection_.OggettoAttivo);
}

// The switch names every field and has no default, so a compiler can warn when a new PanelField is
// left out. The return after it covers a value outside the enumeration.
QLineEdit* frm_display::FieldBox(PanelField field) const {
  switch (field) {
    case PanelField::X: return posX_;
    case PanelField::Y: return posY_;
    case PanelField::Width: return width_;
    case PanelField::Height: return height_;
    case PanelField::LineWidth: return lineWidth_;
    case PanelField::Register: return register_;
    case PanelField::Bit: return bit_;
    case PanelField::Text: return texts_[0];
    case PanelField::AltText: return texts_[1];
    case PanelField::Max: return max_;
    case PanelField::Min: return min_;
  }
  return posX_;
}

void frm_display::Command2_Click(int index) {
  // PressKey has already changed the page in selection_ when it returns true; passing that page on
  // as a clicked row updates the list, the preview and the panel. On the last of three pages "v"
  // leads to row 0. For the keys that do not page, nothing is redrawn.
  if (PressKey(index, project_.DisplayPageCount, selection_)) lst_page_Click(selection_.PaginaAttiva);
}

void frm_display::Command1_Click() { preview_->ShowGrid(); }
// Draws the page alone. Unlike "Redraw" under the object list, it does not show the selected
// object's panel again, so entries not yet stored remain.
void frm_display::Command6_Click() { DrawPage(); }
void frm_display::Command7_Click() { preview_->RemoveAll(); }
void frm_display::Command4_Click() { CloseWithFrame(*this); }

void frm_display::closeEvent(QCloseEvent* event) {
  // Every way out rebuilds the page programs, so a download never carries older pages.
  CloseDesigner(project_, projectModified_);
  // The base handler accepts the event, so the window closes without a question, and by then the
  // page programs are already rebuilt.
  QWidget::closeEvent(event);
}

}  // namespace qvr
