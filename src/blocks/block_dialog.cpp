/*
 * Shows a BlockForm in Qt controls and turns what the user does back into changes of that form.
 * The constructor builds the widgets once; after that a block, value or type choice runs a form
 * function, and Apply or ApplyRow copies the result back into the controls. While copying runs,
 * applying_ keeps the controls' own change signals from writing back into the form. Ok checks the
 * form, encodes it into the current rung and closes the dialog, while loaded_ decides whether
 * register clicks are accepted.
 */
#include "blocks/block_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>

#include "blocks/block_widgets.h"
#include "util/child_frame.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kUiFunctionsCaption = 60;
constexpr int kUiFunctionsFrame = 61;
constexpr int kUiOptionsFrame = 62;
constexpr int kUiDelay = 68;

}  // namespace

comandi::comandi(AppState& state, Ui& ui, BlockDialogHooks hooks, QWidget* parent)
    : QWidget(parent), state_(state), ui_(ui), hooks_(std::move(hooks)) {
  setObjectName("comandi");
  QFont small = font();
  small.setPointSizeF(8.25);
  setFont(small);
  // The form functions format numbers with this separator, so it is set before a block can be
  // chosen.
  form_.DecimalSeparator = UserDecimalPoint();
  // BuildPalette must run first: it computes paletteWidening_, which BuildArguments uses to shift
  // its side and setFixedSize adds to the window width.
  BuildPalette();
  BuildArguments();
  setFixedSize(TwipsToPixels(10215) + paletteWidening_, TwipsToPixels(5385));
  SetRes();
  // The first tab has been current since it was added, so this call emits no currentChanged and
  // the layout has to be called directly.
  tabs_->setCurrentIndex(0);
  LayOutTab(TabComm);
  Apply();
  // The rung being edited belonged to the program that went: its OK must not land in another.
  changes_ = state_.Project.Changes.Subscribe([this](ProjectChange change) {
    // A change of device type leaves the dialog open; every other kind of change closes it when it
    // is loaded.
    if (change != ProjectChange::DeviceType && loaded_) Unload();
  });
}

void comandi::SetRes() {
  const auto& ui = state_.Texts.UiText;
  setWindowTitle(Q(ui[kUiFunctionsCaption]));
  palette_->setTitle(Q(ui[kUiFunctionsFrame]));
  arguments_->setTitle(Q(ui[kUiOptionsFrame]));
  delayCaption_->setText(Q(ui[kUiDelay]));
}

void comandi::BuildPalette() {
  palette_ = new QGroupBox(this);
  palette_->setObjectName("f_Funzioni");
  tabs_ = new QTabBar(palette_);
  tabs_->setObjectName("Tab_Funzioni");
  tabs_->setExpanding(false);
  // Every family tab stays in sight with its whole caption: the palette widens to the tabs
  // when they need more than its designed width, and the argument side moves right with it.
  tabs_->setUsesScrollButtons(false);
  tabs_->setElideMode(Qt::ElideNone);
  for (int tab = 1; tab <= kPaletteTabs; ++tab) tabs_->addTab(TabCaption(tab));
  const QRect strip = TwipsRect(60, 240, 3555, 4755);
  // If the tabs need 300 pixels and the strip has 237, the palette grows by 63. Tabs that fit give
  // 0, so the palette is never narrowed.
  paletteWidening_ = std::max(0, tabs_->sizeHint().width() - strip.width());
  palette_->setGeometry(TwipsRect(60, 60, 3675, 5235).adjusted(0, 0, paletteWidening_, 0));
  const int tabsHeight = tabs_->sizeHint().height();
  tabs_->setGeometry(strip.x(), strip.y(), strip.width() + paletteWidening_, tabsHeight);
  // The page is an opaque sibling of the buttons and not their parent, so it goes to the bottom of
  // the stacking order where it cannot cover them.
  auto* page = new QWidget(palette_);
  page->setGeometry(strip.adjusted(0, tabsHeight, paletteWidening_, 0));
  page->setAutoFillBackground(true);
  page->lower();

  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  // The button for a block has the block code both as its index in buttons_ and as its id in the
  // group; LayOutTab and Apply rely on this. All buttons start hidden.
  for (int code = 0; code < kBlockCodes; ++code) {
    auto* b = new QPushButton(Q(BlockName(state_, code)), palette_);
    b->setObjectName(QString("opt_Funzione_%1").arg(code));
    b->setCheckable(true);
    b->resize(TwipsToPixels(975), TwipsToPixels(495));
    // The buttons are small: the block name takes the largest font size that fits (bold when
    // chosen), down to 6 points.
    QFont font = b->font();
    font.setBold(true);
    // The size is tested before each half-point step, so a font starting at 8.25 passes 6.25 and
    // can end at 5.75, where the loop stops even if the name is still too wide.
    while (font.pointSizeF() > 6.0 &&
           QFontMetrics(font).horizontalAdvance(b->text()) > b->width() - 4) {
      font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    const QColor c = RgbColour(CatalogueInfo(code).colour);
    b->setStyleSheet(QString("QPushButton { background-color: %1; border: 1px solid #808080; font-size: %2pt; }"
                             "QPushButton:checked { border: 2px solid black; font-weight: bold; }")
                         .arg(c.name())
                         .arg(font.pointSizeF()));
    b->hide();
    group_->addButton(b, code);
    buttons_.push_back(b);
  }
  connect(group_, &QButtonGroup::idClicked, this, [this](int code) { ChooseBlock(code); });
  // Tab bar indexes count from 0, while the palette layout and form_.SelectedTab count from 1.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { LayOutTab(index + 1); });
}

// The buttons of all tabs share one parent, so every one is hidden before those of this tab are
// placed. Column 2, row 1 lands at 2300 by 2100 twips; the steps of 1100 and 600 leave gaps
// between buttons of 975 by 495.
void comandi::LayOutTab(int tab) {
  for (QPushButton* b : buttons_) b->hide();
  for (const PalettePlacement& p : PaletteLayout(tab, state_)) {
    QPushButton* b = buttons_[static_cast<std::size_t>(p.code)];
    b->move(TwipsToPixels(100 + 1100 * p.column), TwipsToPixels(1500 + 600 * p.row));
    b->show();
    b->raise();
  }
}

void comandi::BuildArguments() {
  arguments_ = new QGroupBox(this);
  arguments_->setObjectName("f_argomenti");
  arguments_->setGeometry(TwipsRect(3780, 60, 6375, 5235).translated(paletteWidening_, 0));

  blockName_ = new QLabel(arguments_);
  blockName_->setObjectName("lbl_nomeFunz");
  blockName_->setGeometry(TwipsRect(120, 300, 1695, 195));
  QFont bold = blockName_->font();
  bold.setBold(true);
  blockName_->setFont(bold);

  labelCaption_ = new QLabel("Label:", arguments_);
  labelCaption_->setGeometry(TwipsRect(420, 660, 915, 255));
  label_ = new QLineEdit(arguments_);
  label_->setObjectName("txt_Label");
  label_->setGeometry(TwipsRect(1380, 600, 855, 285));
  label_->installEventFilter(this);
  // textEdited fires for typing only and not for setText, so this handler needs no applying_
  // check.
  connect(label_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.Label = t.toStdString(); });

  delayCaption_ = new QLabel(arguments_);
  delayCaption_->setObjectName("lbl_Delay");
  delayCaption_->setGeometry(TwipsRect(3300, 660, 1095, 195));
  delay_ = new QLineEdit("0", arguments_);
  delay_->setObjectName("txt_delay");
  delay_->setGeometry(TwipsRect(4500, 600, 615, 285));
  connect(delay_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.DelayText = t.toStdString(); });

  // Row i starts at 1080 + 360 * i twips, so row 3 is at 2160. The arrays of captions, values, Set
  // buttons and types share this index with form_.Rows.
  for (int i = 0; i < kArgumentRows; ++i) {
    const int top = 1080 + 360 * i;
    auto* caption = new QLabel(arguments_);
    caption->setObjectName(QString("lbl_Var_%1").arg(i));
    caption->setGeometry(TwipsRect(180, top + 60, 1095, 195));
    captions_[static_cast<std::size_t>(i)] = caption;

    auto* value = new QComboBox(arguments_);
    value->setObjectName(QString("txt_Var_%1").arg(i));
    value->setEditable(true);
    // Without this, pressing Enter could add the typed text to the box, and its positions would no
    // longer match those in the row's Values.
    value->setInsertPolicy(QComboBox::NoInsert);
    value->setGeometry(TwipsRect(1380, top, 1875, 315));
    // The box and its inner line edit are separate objects; both are watched so that an event
    // reaching either one is recognised as belonging to this row.
    value->installEventFilter(this);
    value->lineEdit()->installEventFilter(this);
    values_[static_cast<std::size_t>(i)] = value;
    // editTextChanged also fires for text set by the program, so applying_ decides whether the
    // change came from the user.
    connect(value, &QComboBox::editTextChanged, this, [this, i](const QString& t) {
      if (!applying_) SetRowText(form_, i, t.toStdString());
    });
    // The whole form is put back, not just this row: a choice in row 0 can refill the list of row
    // 4 and show or hide rows 5 and 6.
    connect(value, &QComboBox::activated, this, [this, i](int position) {
      form_.ArgomentoAttivo = static_cast<std::uint8_t>(i);
      ChooseValue(form_, i, position);
      Apply();
    });

    auto* set = new QPushButton("Set", arguments_);
    set->setObjectName(QString("cmd_Set_%1").arg(i));
    set->setGeometry(TwipsRect(3360, top, 375, 315));
    sets_[static_cast<std::size_t>(i)] = set;
    connect(set, &QPushButton::clicked, this, [this, i] { SetClicked(i); });

    auto* type = new QComboBox(arguments_);
    type->setObjectName(QString("txt_Opt_%1").arg(i));
    type->setGeometry(TwipsRect(3840, top, 1335, 315));
    type->installEventFilter(this);
    types_[static_cast<std::size_t>(i)] = type;
    // A type choice changes nothing outside its own row, so refreshing that row is enough.
    connect(type, &QComboBox::activated, this, [this, i](int position) {
      ChooseType(form_, i, position);
      ApplyRow(i);
    });
  }

  trigger_ = new QGroupBox("Trigger", arguments_);
  trigger_->setObjectName("frm_trig");
  trigger_->setGeometry(TwipsRect(840, 3960, 3255, 1155));
  triggerOn_ = new QCheckBox("En", trigger_);
  triggerOn_->setObjectName("chk_trig");
  triggerOn_->setGeometry(TwipsRect(180, 360, 495, 195).adjusted(0, -3, 10, 3));
  // toggled fires for setChecked as well as for a click, hence the check of applying_.
  connect(triggerOn_, &QCheckBox::toggled, this, [this](bool on) {
    if (!applying_) form_.TriggerChecked = on;
  });
  auto* regCaption = new QLabel("Reg", trigger_);
  regCaption->setGeometry(TwipsRect(720, 360, 435, 195));
  auto* maskCaption = new QLabel("Mask", trigger_);
  maskCaption->setGeometry(TwipsRect(720, 720, 435, 195));
  triggerReg_ = new QLineEdit(trigger_);
  triggerReg_->setObjectName("txt_Var_8");
  triggerReg_->setGeometry(TwipsRect(1260, 300, 1875, 315));
  connect(triggerReg_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.TriggerReg = t.toStdString(); });
  triggerMask_ = new QLineEdit(trigger_);
  triggerMask_->setObjectName("txt_Opt_8");
  triggerMask_->setGeometry(TwipsRect(1800, 660, 1335, 315));
  connect(triggerMask_, &QLineEdit::textEdited, this, [this](const QString& t) { form_.TriggerMask = t.toStdString(); });

  ok_ = new QPushButton("OK", arguments_);
  ok_->setObjectName("cmd_AddFunc");
  ok_->setGeometry(TwipsRect(4380, 4380, 735, 375));
  connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
}

void comandi::ApplyRow(int i) {
  const auto n = static_cast<std::size_t>(i);
  const ArgumentRow& row = form_.Rows[n];
  // Apply calls this for each row with the flag already set. Restoring the old value instead of
  // clearing it keeps the flag set while Apply goes on to the trigger box.
  const bool wasApplying = applying_;
  applying_ = true;
  captions_[n]->setText(Q(row.Caption));
  captions_[n]->setVisible(row.CaptionVisible);

  QComboBox* value = values_[n];
  // Clearing and refilling passes through temporary indexes and texts; blocked signals keep these
  // from reaching the handlers.
  value->blockSignals(true);
  value->clear();
  for (const ListItem& item : row.Values) value->addItem(Q(item.text), item.data);
  value->setCurrentIndex(row.ValueIndex);
  // Setting the index replaces the edit text with that item's text, or empties it for -1, so the
  // row's own text must come second. Otherwise a typed text that is not in the list would vanish.
  value->setEditText(Q(row.Text));
  // Only typing is locked; the drop-down list still works, so a table can be picked from it.
  value->lineEdit()->setReadOnly(row.ValueLocked);
  value->blockSignals(false);
  value->setVisible(row.ValueVisible);

  QComboBox* type = types_[n];
  type->blockSignals(true);
  type->clear();
  for (const TypeItem& t : row.Types) type->addItem(Q(t.name), t.code);
  type->setCurrentIndex(row.TypeIndex);
  type->blockSignals(false);
  type->setVisible(row.TypeVisible);

  sets_[n]->setVisible(row.SetVisible && SetAnswered(i));
  applying_ = wasApplying;
}

void comandi::Apply() {
  applying_ = true;
  for (int i = 0; i < kArgumentRows; ++i) ApplyRow(i);
  blockName_->setText(Q(form_.BlockName));
  label_->setText(Q(form_.Label));
  delay_->setText(Q(form_.DelayText));
  delay_->setVisible(form_.DelayVisible);
  delayCaption_->setVisible(form_.DelayVisible);
  trigger_->setVisible(form_.TriggerVisible);
  triggerOn_->setChecked(form_.TriggerChecked);
  triggerReg_->setText(Q(form_.TriggerReg));
  triggerMask_->setText(Q(form_.TriggerMask));
  // setChecked does not emit idClicked, so marking the button does not start ChooseBlock again. A
  // code without a button is ignored.
  if (QAbstractButton* b = group_->button(form_.SelectedCode)) b->setChecked(true);
  // The tab change emits currentChanged, which lays out the buttons of the new tab.
  if (tabs_->currentIndex() != form_.SelectedTab - 1) tabs_->setCurrentIndex(form_.SelectedTab - 1);
  applying_ = false;
}

// The qualified call reaches the form function of the same name; the controls then follow the
// form.
void comandi::ChooseBlock(int code) {
  ::qvr::ChooseBlock(form_, code, state_);
  Apply();
}

void comandi::EditRung(int rung) {
  LoadRungIntoForm(form_, state_, rung);
  Apply();
  // Set explicitly because show() sends no show event when the window is already visible.
  loaded_ = true;
  show();
  raise();
  activateWindow();
}

// Refused while the dialog is not loaded or when the active row takes no register. The form
// function changes only the active row, so only that one is refreshed.
bool comandi::PickRegister(int registerNumber, std::uint8_t format) {
  if (!loaded_) return false;
  if (!::qvr::PickRegister(form_, registerNumber, format, state_)) return false;
  ApplyRow(form_.ArgomentoAttivo);
  return true;
}

// A Set button shows only where a window answers it: without the table editor, a table is
// chosen from the row's own list of the project's tables.
bool comandi::SetAnswered(int i) const {
  switch (SetButtonAction(form_, i)) {
    case SetAction::BitPattern: return static_cast<bool>(hooks_.editBitPattern);
    case SetAction::TableChooser: return static_cast<bool>(hooks_.chooseTable);
    case SetAction::None: return false;
  }
  return false;
}

void comandi::SetClicked(int i) {
  switch (SetButtonAction(form_, i)) {
    case SetAction::BitPattern:
      if (hooks_.editBitPattern) {
        // An empty result means Cancel and leaves the row as it was.
        if (auto text = hooks_.editBitPattern(form_.Rows[static_cast<std::size_t>(i)].Text)) {
          SetRowText(form_, i, *text);
          ApplyRow(i);
        }
      }
      break;
    case SetAction::TableChooser:
      if (hooks_.chooseTable) {
        if (auto position = hooks_.chooseTable(form_.Rows[static_cast<std::size_t>(i)].ValueIndex)) {
          // The names are read from the project again, so tables changed while the chooser was
          // open appear in the list.
          RefillTableList(form_, i, *position, state_);
          ApplyRow(i);
        }
      }
      break;
    case SetAction::None:
      break;
  }
}

bool comandi::Ok() {
  // A register or constant typed without a number would be read as 0: register 0 is the
  // controller's command register, node 0 the broadcast; so would a delay or a trigger.
  if (ArgumentWithoutNumber(form_) || DelayOrTriggerWithoutNumber(form_)) {
    ui_.ShowMessage(kCheckValuesMessage);
    return false;
  }
  // The target is taken before encoding, so the hook below is told the same rung that was passed
  // to the encoder.
  const RungAt at = EditorRung(state_);
  const EncodeStatus status = CompilaComando(form_, state_, at);
  // Runs before the status is looked at, so the controls match the form after a failure too. A
  // failure then leaves the dialog open with the project not marked as modified.
  Apply();
  if (status != EncodeStatus::Encoded) {
    ui_.ShowMessage(kCheckValuesMessage);
    return false;
  }
  state_.Editor.ProjectModified = true;
  if (hooks_.rungEncoded) hooks_.rungEncoded(at.rung);
  Unload();
  return true;
}

void comandi::Unload() {
  CloseWithFrame(*this);
  // Cleared here as well as in closeEvent, so register clicks are refused even if closing the
  // frame sends this widget no close event.
  loaded_ = false;
}

void comandi::closeEvent(QCloseEvent* event) {
  loaded_ = false;
  QWidget::closeEvent(event);
}

// However the window comes to be shown, it counts as loaded, not only through EditRung.
void comandi::showEvent(QShowEvent* event) {
  loaded_ = true;
  QWidget::showEvent(event);
}

// Focus on a row's value or type box makes that row active, which is where the next register click
// goes; the focus event itself is passed on. Return or Enter in a watched field acts as OK and is
// swallowed, so the field does not handle it too.
bool comandi::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    for (int i = 0; i < kArgumentRows; ++i) {
      const auto n = static_cast<std::size_t>(i);
      if (watched == values_[n] || watched == values_[n]->lineEdit() || watched == types_[n]) {
        form_.ArgomentoAttivo = static_cast<std::uint8_t>(i);
      }
    }
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Ok();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qvr
