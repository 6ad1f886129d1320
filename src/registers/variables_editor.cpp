/*
 * A window that edits the project's variables, strings and text blocks on three tabs, working
 * directly on the AppState it is given. Choosing a list row loads its record into the edit boxes,
 * and a pencil button stores the boxes and rebuilds the list. Variables pass through form_:
 * ReadForm takes the boxes in, the model functions work on it, and ShowForm puts it back. filling_
 * marks changes made by the code itself, so that the selection handlers ignore them. The
 * constructor builds the pages before it sets texts, fills lists or subscribes to project changes.
 */
#include "registers/variables_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "util/child_frame.h"
#include "util/user_locale.h"

namespace qvr {
namespace {

constexpr int kCaptionText = 156;
constexpr int kIdText = 157;
constexpr int kRegText = 158;
constexpr int kTypeText = 159;
constexpr int kFormatText = 160;
constexpr int kVariableColumns = 7;  // the label spans two tab stops

constexpr const char* kPencilIcon = ":/icons/rung_modifica.svg";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The index is not checked; k must be a valid position in UiText.
QString Text(const AppState& state, int k) { return Q(state.Texts.UiText[static_cast<std::size_t>(k)]); }

// A maxLength of 0 leaves the line edit at Qt's own limit.
QLineEdit* Field(QWidget* parent, const QString& name, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

QLabel* Caption(QWidget* parent, const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text, parent);
  l->setBuddy(buddy);
  return l;
}

QPushButton* PencilButton(QWidget* parent, const QString& name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  if (QFile::exists(kPencilIcon)) {
    b->setIcon(QIcon(kPencilIcon));
  } else {
    b->setText(QString::fromUtf8("\u270E"));  // the pictures are not built in (tests)
  }
  b->setFixedSize(28, 26);
  return b;
}

// A tree widget used as a flat table: without root decoration or child items, a top-level index is
// the row number that SelectedRow returns.
QTreeWidget* List(QWidget* parent, const QString& name, int columns) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(name);
  l->setColumnCount(columns);
  l->setRootIsDecorated(false);
  l->setUniformRowHeights(true);
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setAllColumnsShowFocus(true);
  return l;
}

// One line of a list, its TAB-separated fields in the columns; the whole line is kept too.
void AddLine(QTreeWidget* list, const std::string& line) {
  const QString text = Q(line);
  auto* item = new QTreeWidgetItem(list, text.split('\t'));
  item->setData(0, Qt::UserRole, text);
}

// A hidden widget normally gives up its place in the layout. Keeping the place stops its
// neighbours from moving when fields are shown and hidden in this fixed-size window.
void Retain(QWidget* w) {
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}

// How much of an editor text fits in `limit` characters once its line breaks are CR LF.
qsizetype FittingLength(const QString& text, int limit) {
  int stored = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // With a limit of 5, "ab\ncd" counts 1, 2, 4, 5, 6, so the result is 4 and "ab\nc" fits. A
    // line break that would cross the limit is left out whole, so no CR is kept without its LF.
    stored += text[i] == QChar('\n') ? 2 : 1;
    if (stored > limit) return i;
  }
  return text.size();
}

}  // namespace

// Order matters: SetRes and the refreshes write to widgets that the three Build methods create, so
// those run first.
frm_variabili::frm_variabili(AppState& state, Ui& ui, QWidget* parent)
    : QWidget(parent), state_(state), ui_(ui), cmdSysVar_(new QPushButton("Set System Var", this)),
      command1_(new QPushButton("Set RQ Var", this)), cmdOk_(new QPushButton("OK", this)),
      tabStrip_(new QTabWidget(this)) {
  setObjectName("frm_variabili");
  cmdSysVar_->setObjectName("cmd_SysVar");
  command1_->setObjectName("Command1");
  cmdOk_->setObjectName("cmd_ok_1");
  tabStrip_->setObjectName("TabStrip1");

  auto* top = new QHBoxLayout;
  top->addWidget(cmdSysVar_);
  top->addWidget(command1_);
  top->addStretch(1);
  top->addWidget(cmdOk_);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(tabStrip_);

  BuildVariablesPage();
  BuildStringsPage();
  BuildTextPage();

  connect(cmdOk_, &QPushButton::clicked, this, &frm_variabili::Ok);
  connect(cmdSysVar_, &QPushButton::clicked, this, [this] {
    // The button is hidden while its handler is empty, and this check covers a click sent from
    // code. The handler changes the project's table and not the list, hence the refresh after it.
    if (!systemVar_) return;
    systemVar_();
    RefreshVariableList();
  });
  connect(command1_, &QPushButton::clicked, this, [this] {
    if (!rqVar_) return;
    rqVar_();
    RefreshVariableList();
  });
  // Connected after the pages exist, because adding the first tab already emits currentChanged and
  // ShowPage needs the pages of the other two tabs.
  connect(tabStrip_, &QTabWidget::currentChanged, this, [this] { ShowPage(); });

  SetRes();
  {
    // Adding the first entry moves the index from -1 to 0 and would run TypeChosen on a
    // half-filled box. The signals are held back and TypeChosen is called once below. Entry
    // positions must match TypeCodeAt, since form_.TypePosition is the box's index.
    const QSignalBlocker block(cmbType_);
    for (int p = 0; p < kTypeEntries; ++p) cmbType_->addItem(Q(TypeEntryText(state_, p)), TypeCodeAt(p));
    cmbType_->setCurrentIndex(0);
  }
  TypeChosen();
  RefreshVariableList();
  RefreshStringList();
  RefreshBlockList(0);

  adjustSize();
  // Taken once the lists and the first type's layout are in place; the widgets given to Retain
  // count in the hint even while hidden.
  setFixedSize(sizeHint());
  // Subscribed last, so that a notice finds every list and field already built.
  changes_ = state_.Project.Changes.Subscribe([this](ProjectChange change) { FollowProject(change); });
}

// A picker still waiting is told even when the window is destroyed without a close event.
frm_variabili::~frm_variabili() { EndPicker(); }

void frm_variabili::BuildVariablesPage() {
  pageVariables_ = new QWidget;
  tabStrip_->addTab(pageVariables_, "Variables");
  auto* page = pageVariables_;

  list1_ = List(page, "List1", kVariableColumns);
  list1_->setMinimumSize(520, 300);
  const std::array<int, kVariableColumns> widths = {52, 52, 90, 64, 110, 16, 100};
  for (int c = 0; c < kVariableColumns; ++c) list1_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  connect(list1_, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Rebuilding the list and SelectVariable itself both change the selection. Without this check
    // SelectVariable would call itself again through the signal, and a refresh could load records
    // nobody chose.
    if (filling_) return;
    const int row = SelectedRow(list1_);
    if (row >= 0) SelectVariable(row);
  });

  cmdAdd_ = new QPushButton("+", page);
  cmdRemove_ = new QPushButton("-", page);
  cmdUp_ = new QPushButton("^", page);
  cmdDown_ = new QPushButton("v", page);
  cmdAdd_->setObjectName("cmd_add");
  cmdRemove_->setObjectName("cmd_remove");
  cmdUp_->setObjectName("cmd_up");
  cmdDown_->setObjectName("cmd_down");
  connect(cmdAdd_, &QPushButton::clicked, this, &frm_variabili::AddVariable);
  connect(cmdRemove_, &QPushButton::clicked, this, &frm_variabili::RemoveVariable);
  connect(cmdUp_, &QPushButton::clicked, this, &frm_variabili::MoveUp);
  connect(cmdDown_, &QPushButton::clicked, this, &frm_variabili::MoveDown);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {cmdAdd_, cmdRemove_, cmdUp_, cmdDown_}) {
    b->setFixedWidth(32);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);

  // The edit panel.
  auto* panel = new QWidget(page);
  panel->setObjectName("edit_panel");
  auto* grid = new QGridLayout(panel);
  // Position 2 gets no field, so code that walks txtWebReg_ must leave it out.
  for (int i : {0, 1, 3, 4, 5}) {
    txtWebReg_[static_cast<std::size_t>(i)] = Field(panel, QString("txt_WebReg_%1").arg(i));
  }
  // The ID tells which record the form belongs to and goes to StoreVariable with the form, so it
  // is shown but not typed.
  txtWebReg_[0]->setReadOnly(true);
  txtWebReg_[3]->setMaxLength(kAlternateChars);
  txtWebReg_[4]->setMaxLength(kTriggerMaskChars);
  txtWebReg_[5]->setMaxLength(kTriggerMaskChars);
  cmbType_ = new QComboBox(panel);
  cmbType_->setObjectName("cmb_Type");
  // ShowForm sets the type before it sets the mask box. Were TypeChosen to run at that moment, it
  // would read the previous mask back into form_ and the new variable's mask would be lost.
  connect(cmbType_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) TypeChosen();
  });
  txtLabel_ = Field(panel, "txt_Label", kLabelChars);
  txtNomeCampo_ = Field(panel, "txt_nomeCampo", kCsvHeaderChars);
  chkSwap_ = new QCheckBox("Swap", panel);
  chkSwap_->setObjectName("chk_swap");
  cmdStoreVariable_ = PencilButton(panel, "cmd_RegistriWEB_0");
  connect(cmdStoreVariable_, &QPushButton::clicked, this, &frm_variabili::StoreVariable);

  lblId_ = Caption(panel, {}, txtWebReg_[0]);
  lblType_ = Caption(panel, {}, cmbType_);
  lblRegister_ = Caption(panel, {}, txtWebReg_[1]);
  lblLabel_ = Caption(panel, "Label", txtLabel_);
  auto* lblCsv = Caption(panel, "CSV Header Name", txtNomeCampo_);

  // "Output Format" and the alternate location share one place; at most one shows.
  frmFormat_ = new QGroupBox("Output Format", panel);
  frmFormat_->setObjectName("frm_format");
  chkSign_ = new QCheckBox("Signed", frmFormat_);
  chkSign_->setObjectName("chk_sign");
  auto* fgrid = new QGridLayout(frmFormat_);
  fgrid->addWidget(chkSign_, 0, 0, 1, 2);
  const std::array<const char*, 2> scrollCaptions = {"Digits", "Decimals"};
  for (int i = 0; i < 2; ++i) {
    auto* box = new QSpinBox(frmFormat_);
    box->setObjectName(QString("txt_scroll_%1").arg(i));
    // Digits run 1..9 and decimals 0..9; both start at 5.
    box->setRange(i == 0 ? 1 : 0, 9);
    box->setValue(5);
    txtScroll_[static_cast<std::size_t>(i)] = box;
    fgrid->addWidget(Caption(frmFormat_, scrollCaptions[static_cast<std::size_t>(i)], box), 1 + i, 0);
    fgrid->addWidget(box, 1 + i, 1);
  }
  cmbOutFormat_ = new QComboBox(frmFormat_);
  cmbOutFormat_->setObjectName("cmb_outFormat");
  cmbOutFormat_->addItems({"Decimal", "Exp", "Hex"});
  // No entry is chosen until a variable or the user sets one; ReadForm and ShowForm carry the -1
  // through form_.Format unchanged.
  cmbOutFormat_->setCurrentIndex(-1);
  fgrid->addWidget(Caption(frmFormat_, "Format", cmbOutFormat_), 3, 0);
  fgrid->addWidget(cmbOutFormat_, 3, 1);

  frmAlt_ = new QWidget(panel);
  frmAlt_->setObjectName("frm_alt");
  chkAltern_ = new QCheckBox("Set Altern.", frmAlt_);
  chkAltern_->setObjectName("chk_altern");
  connect(chkAltern_, &QCheckBox::toggled, this, [this](bool on) {
    if (filling_) return;
    form_.Altern = on;
    AlternToggled();
  });
  // Field made these three children of the panel; under frmAlt_ they hide together with the frame.
  txtWebReg_[3]->setParent(frmAlt_);
  txtWebReg_[4]->setParent(frmAlt_);
  txtWebReg_[5]->setParent(frmAlt_);
  lblAlternate_ = Caption(frmAlt_, {}, txtWebReg_[3]);
  lblTrigger_ = Caption(frmAlt_, "Trigger Reg", txtWebReg_[4]);
  lblMask_ = Caption(frmAlt_, "Mask", txtWebReg_[5]);
  auto* agrid = new QGridLayout(frmAlt_);
  agrid->addWidget(chkAltern_, 0, 0, 1, 2);
  agrid->addWidget(lblAlternate_, 1, 0);
  agrid->addWidget(txtWebReg_[3], 1, 1);
  agrid->addWidget(lblTrigger_, 2, 0);
  agrid->addWidget(txtWebReg_[4], 2, 1);
  agrid->addWidget(lblMask_, 3, 0);
  agrid->addWidget(txtWebReg_[5], 3, 1);
  agrid->setRowStretch(4, 1);

  grid->addWidget(lblId_, 0, 0);
  grid->addWidget(txtWebReg_[0], 0, 1);
  grid->addWidget(cmdStoreVariable_, 0, 2, Qt::AlignRight);
  grid->addWidget(lblType_, 1, 0);
  grid->addWidget(cmbType_, 1, 1, 1, 2);
  grid->addWidget(lblRegister_, 2, 0);
  grid->addWidget(txtWebReg_[1], 2, 1, 1, 2);
  grid->addWidget(lblLabel_, 3, 0);
  grid->addWidget(txtLabel_, 3, 1, 1, 2);
  grid->addWidget(lblCsv, 4, 0);
  grid->addWidget(txtNomeCampo_, 4, 1, 1, 2);
  grid->addWidget(chkSwap_, 5, 0, 1, 3);
  grid->addWidget(frmFormat_, 6, 0, 1, 3);
  grid->addWidget(frmAlt_, 6, 0, 1, 3);
  grid->setRowStretch(7, 1);
  // These change with the type or with "Set Altern.". They keep their space, so the rows around
  // them stay put whichever type is chosen.
  const std::array<QWidget*, 7> swapping = {lblRegister_, txtWebReg_[1], lblLabel_, txtLabel_,
                                            chkAltern_,   frmFormat_,    frmAlt_};
  for (QWidget* w : swapping) Retain(w);
  for (QWidget* w : AlternateFields()) Retain(w);

  auto* row = new QHBoxLayout(page);
  row->addWidget(list1_, 1);
  row->addLayout(buttons);
  row->addWidget(panel);
}

// The contents sit in a page inside the tab's own widget. QTabWidget shows and hides its direct
// pages itself, so ShowPage needs this inner one to blank the tab while its heading stays.
void frm_variabili::BuildStringsPage() {
  auto* tab = new QWidget;
  tabStrip_->addTab(tab, "Strings");
  pageStrings_ = new QWidget(tab);
  pageStrings_->setObjectName("strings_page");
  Retain(pageStrings_);
  auto* tabLayout = new QVBoxLayout(tab);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  tabLayout->addWidget(pageStrings_);

  lstStrings_ = List(pageStrings_, "lst_strings", 2);
  lstStrings_->setHeaderLabels({"ID", "Text"});
  lstStrings_->setColumnWidth(0, 60);
  connect(lstStrings_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (filling_) return;
    const int row = SelectedRow(lstStrings_);
    if (row >= 0) SelectString(row);
  });
  txtStringa_ = Field(pageStrings_, "txt_stringa", kStringChars);
  cmdSetString_ = PencilButton(pageStrings_, "cmd_SetString_1");
  connect(cmdSetString_, &QPushButton::clicked, this, &frm_variabili::StoreString);

  auto* edit = new QHBoxLayout;
  edit->addWidget(txtStringa_, 1);
  edit->addWidget(cmdSetString_);
  auto* layout = new QVBoxLayout(pageStrings_);
  layout->addWidget(lstStrings_, 1);
  layout->addLayout(edit);
}

// Built like the strings tab, with an inner page that ShowPage can hide without removing the tab.
void frm_variabili::BuildTextPage() {
  auto* tab = new QWidget;
  tabStrip_->addTab(tab, "Text");
  pageText_ = new QWidget(tab);
  pageText_->setObjectName("text_page");
  Retain(pageText_);
  auto* tabLayout = new QVBoxLayout(tab);
  tabLayout->setContentsMargins(0, 0, 0, 0);
  tabLayout->addWidget(pageText_);

  lstBlock_ = List(pageText_, "lst_block", 1);
  lstBlock_->setHeaderLabels({"ID"});
  lstBlock_->setMaximumWidth(200);
  connect(lstBlock_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (filling_) return;
    const int row = SelectedRow(lstBlock_);
    if (row >= 0) SelectBlock(row);
  });
  txtBlockDesc_ = Field(pageText_, "txt_BlockDesc");
  lblBlockDesc_ = Caption(pageText_, "Description", txtBlockDesc_);
  txtBlock_ = new QPlainTextEdit(pageText_);
  txtBlock_->setObjectName("txt_block");
  txtBlock_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtBlock_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtBlock_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // QPlainTextEdit has no maximum length of its own, so the limit is applied after each change of
  // the text.
  connect(txtBlock_, &QPlainTextEdit::textChanged, this, &frm_variabili::LimitBlockText);
  cmdStoreBlock_ = PencilButton(pageText_, "cmd_RegistriWEB_1");
  connect(cmdStoreBlock_, &QPushButton::clicked, this, &frm_variabili::StoreBlock);
  Retain(lblBlockDesc_);
  Retain(txtBlockDesc_);

  auto* right = new QGridLayout;
  right->addWidget(lblBlockDesc_, 0, 0);
  right->addWidget(txtBlockDesc_, 0, 1);
  right->addWidget(cmdStoreBlock_, 0, 2);
  right->addWidget(Caption(pageText_, "Text", txtBlock_), 1, 0, 1, 3);
  right->addWidget(txtBlock_, 2, 0, 1, 3);
  auto* layout = new QHBoxLayout(pageText_);
  layout->addWidget(lstBlock_);
  layout->addLayout(right, 1);
}

// Runs at construction and again for a new language, so the pages must exist. The edit buttons and
// page visibility are worked out again with it.
void frm_variabili::SetRes() {
  setWindowTitle(Text(state_, kCaptionText));
  list1_->setHeaderLabels({Text(state_, kIdText), Text(state_, kRegText), Text(state_, kTypeText),
                           Text(state_, kFormatText), "Label", QString(), "CSV Header"});
  lblId_->setText(Text(state_, kIdText));
  // The next type choice puts the captions of its type back.
  lblRegister_->setText(Text(state_, kRegText));
  lblType_->setText(Text(state_, kTypeText));
  lblAlternate_->setText(Text(state_, kFormatText));
  lblLabel_->setText("Label");
  UpdateEditionButtons();
  ShowPage();
}

// A preset button needs both its build switch and a handler. During construction the handlers are
// still empty, so both buttons stay hidden until SetPresetHandlers supplies them.
void frm_variabili::UpdateEditionButtons() {
  const EditionButtons shown = ShownEditionButtons(state_.Build.Switches);
  // A button with nothing behind it is not offered.
  cmdSysVar_->setVisible(shown.SystemVar && static_cast<bool>(systemVar_));
  command1_->setVisible(shown.RqVar && static_cast<bool>(rqVar_));
}

void frm_variabili::SetPresetHandlers(std::function<void()> systemVar, std::function<void()> rqVar) {
  systemVar_ = std::move(systemVar);
  rqVar_ = std::move(rqVar);
  UpdateEditionButtons();
}

// Recomputed from the current device type at each call, so it has to run whenever that type or the
// project changes. Hidden boxes keep their contents.
void frm_variabili::ShowPage() {
  const bool texts = HasTextPages(state_);
  pageStrings_->setVisible(texts);
  pageText_->setVisible(texts);
  // A description is offered only where the project keeps it.
  const bool names = state_.CurrentDeviceType().HasBlockNames;
  lblBlockDesc_->setVisible(names);
  txtBlockDesc_->setVisible(names);
}

// A second picker ends the first one, so the earlier caller hears of it before its callback is
// replaced.
void frm_variabili::BeginPicker(std::function<void()> closed) {
  EndPicker();
  pickerClosed_ = std::move(closed);
}

void frm_variabili::EndPicker() {
  if (!pickerClosed_) return;
  // The member is emptied before the call. The callback therefore runs once even if it closes this
  // window, and a picker it begins is not wiped out afterwards.
  auto closed = std::exchange(pickerClosed_, nullptr);
  closed();
}

// Marks the project modified without comparing anything. It stores no fields: text not yet written
// with a pencil button is not in the project.
void frm_variabili::Ok() {
  state_.Editor.ProjectModified = true;
  Unload();
  EndPicker();  // in case the close did not reach this window
}

void frm_variabili::Unload() {
  CloseWithFrame(*this);
}

// Ends the picker for a close by the user as well as by Ok; the later EndPicker in Ok then finds
// nothing to run.
void frm_variabili::closeEvent(QCloseEvent* event) {
  EndPicker();
  event->accept();
}

void frm_variabili::Refresh() {
  // What the forms hold was typed for their rows and is not stored yet: it stays, and each row
  // stays chosen where its list still holds it. A row gone leaves its text for a store that
  // says so.
  const int variable = SelectedRow(list1_);
  const int string = SelectedRow(lstStrings_);
  const int block = SelectedRow(lstBlock_);
  RefreshVariableList();
  MarkRow(list1_, variable);
  RefreshStringList();
  MarkRow(lstStrings_, string);
  // With -1 no block is loaded, which would replace the text being typed. MarkRow then highlights
  // the row without touching the boxes.
  RefreshBlockList(-1);
  MarkRow(lstBlock_, block);
  ShowPage();
}

// A changed device type keeps what was typed, a replaced project discards it, and a closed one
// closes the window.
void frm_variabili::FollowProject(ProjectChange change) {
  switch (change) {
    case ProjectChange::DeviceType: Refresh(); return;
    case ProjectChange::Replaced: ShowNewProject(); return;
    // With no project there is nothing to edit.
    case ProjectChange::Closed: Unload(); return;
  }
}

void frm_variabili::ShowNewProject() {
  // The forms showed records of the project that went: the window starts afresh on the new one,
  // as at its opening, so that no store lands on a row chosen in the other project.
  RefreshVariableList();
  // The fresh form also drops the old ID, which would otherwise name a row of the new project.
  form_ = VariableForm{};
  ShowForm();
  RefreshStringList();
  txtStringa_->clear();
  txtBlockDesc_->clear();
  txtBlock_->clear();
  // Loads the first block when there is one; with none, the boxes cleared above stay empty.
  RefreshBlockList(0);
  ShowPage();
}

// Highlights a row without loading its record, unlike the Select methods. A row past the end of a
// list that has become shorter is ignored.
void frm_variabili::MarkRow(QTreeWidget* list, int row) {
  if (row < 0 || row >= list->topLevelItemCount()) return;
  filling_ = true;
  QTreeWidgetItem* item = list->topLevelItem(row);
  item->setSelected(true);
  list->setCurrentItem(item);
  filling_ = false;
}

// Asks for the selection and not the current item, since a tree can have a current item with
// nothing selected. Returns -1 when no row is selected.
int frm_variabili::SelectedRow(const QTreeWidget* list) const {
  const auto items = list->selectedItems();
  if (items.isEmpty()) return -1;
  return list->indexOfTopLevelItem(items.front());
}

// ---- variables --------------------------------------------------------------------------

void frm_variabili::RefreshVariableList() {
  // filling_ is a plain flag and not a counter: a method that sets it also clears it. Do not call
  // one of them while relying on the flag being set, or the rest of the work runs with the
  // handlers live.
  filling_ = true;
  list1_->clear();
  for (const std::string& line : VariableListLines(state_)) AddLine(list1_, line);
  filling_ = false;
  // An empty table leaves nothing to remove or move; "+" stays enabled.
  const bool any = state_.Project.VariableCount != 0;
  cmdRemove_->setEnabled(any);
  cmdUp_->setEnabled(any);
  cmdDown_->setEnabled(any);
}

// With -1, or a row past the end, the selection is cleared and the form stays as it is. Otherwise
// the boxes are read into form_, the variable's values are laid over them, and the result is
// shown.
void frm_variabili::SelectVariable(int row) {
  filling_ = true;
  list1_->clearSelection();
  if (QTreeWidgetItem* item = row >= 0 ? list1_->topLevelItem(row) : nullptr) {
    item->setSelected(true);
    list1_->setCurrentItem(item);
    list1_->scrollToItem(item);
  }
  filling_ = false;
  if (row < 0 || row >= list1_->topLevelItemCount()) return;
  // Fields that the variable does not fill keep what they showed.
  ReadForm();
  ShowVariable(state_, row, form_);
  ShowForm();
}

// Copies in only the inputs this step uses, then lets ApplyTypeChoice adjust form_. The box
// follows form_.Altern afterwards, because the choice may have changed it.
void frm_variabili::TypeChosen() {
  form_.TypePosition = cmbType_->currentIndex();
  form_.Mask = txtWebReg_[5]->text().toStdString();
  form_.Separators = UserSeparators();
  ApplyTypeChoice(form_);
  {
    // The toggle handler is held back because ApplyLayout ends with AlternToggled anyway, once the
    // new type's frame is in place.
    const QSignalBlocker block(chkAltern_);
    chkAltern_->setChecked(form_.Altern);
  }
  ApplyLayout();
}

// Works from form_.TypePosition and not from the box, so form_ must be up to date first. A caption
// is replaced only when its field is shown.
void frm_variabili::ApplyLayout() {
  const PanelLayout p = LayoutForType(TypeCodeAt(form_.TypePosition));
  lblRegister_->setVisible(p.RegisterField);
  txtWebReg_[1]->setVisible(p.RegisterField);
  if (p.RegisterField) lblRegister_->setText(Q(p.RegisterCaption));
  lblLabel_->setVisible(p.LabelField);
  txtLabel_->setVisible(p.LabelField);
  frmFormat_->setVisible(p.FormatFrame);
  frmAlt_->setVisible(p.AlternateFrame);
  chkAltern_->setVisible(p.AlternateFrame);
  if (p.AlternateFrame) lblAlternate_->setText(Q(p.AlternateCaption));
  AlternToggled();
}

std::array<QWidget*, 6> frm_variabili::AlternateFields() const {
  return {lblAlternate_, txtWebReg_[3], lblTrigger_, txtWebReg_[4], lblMask_, txtWebReg_[5]};
}

// isHidden tells whether the box itself was hidden. isVisible would also be false while the window
// is not yet shown or another tab is in front, and the fields would then stay hidden.
void frm_variabili::AlternToggled() {
  // Only while "Set Altern." is offered does it show the fields behind it.
  const bool on = !chkAltern_->isHidden() && chkAltern_->isChecked();
  for (QWidget* w : AlternateFields()) w->setVisible(on);
}

// Copies every box as typed, with no checking; that is left to the model's StoreVariable. The
// separators are fetched anew on each read.
void frm_variabili::ReadForm() {
  form_.Separators = UserSeparators();
  form_.Id = txtWebReg_[0]->text().toStdString();
  form_.TypePosition = cmbType_->currentIndex();
  form_.Register = txtWebReg_[1]->text().toStdString();
  form_.Label = txtLabel_->text().toStdString();
  form_.CsvHeader = txtNomeCampo_->text().toStdString();
  form_.Swap = chkSwap_->isChecked();
  form_.Signed = chkSign_->isChecked();
  form_.Digits = txtScroll_[0]->value();
  form_.Decimals = txtScroll_[1]->value();
  form_.Format = static_cast<Conversion>(cmbOutFormat_->currentIndex());
  form_.Altern = chkAltern_->isChecked();
  form_.Alternate = txtWebReg_[3]->text().toStdString();
  form_.Trigger = txtWebReg_[4]->text().toStdString();
  form_.Mask = txtWebReg_[5]->text().toStdString();
}

// The layout is applied after filling_ is cleared and from the form's type, since the type box's
// own handler was kept quiet during the fill.
void frm_variabili::ShowForm() {
  filling_ = true;
  txtWebReg_[0]->setText(Q(form_.Id));
  cmbType_->setCurrentIndex(form_.TypePosition);
  txtWebReg_[1]->setText(Q(form_.Register));
  txtLabel_->setText(Q(form_.Label));
  txtNomeCampo_->setText(Q(form_.CsvHeader));
  chkSwap_->setChecked(form_.Swap);
  chkSign_->setChecked(form_.Signed);
  // The spin box holds the value within its range: 12 digits would show as 9, and the next
  // ReadForm would take 9 back into form_.
  txtScroll_[0]->setValue(form_.Digits);
  txtScroll_[1]->setValue(form_.Decimals);
  cmbOutFormat_->setCurrentIndex(static_cast<int>(form_.Format));
  chkAltern_->setChecked(form_.Altern);
  txtWebReg_[3]->setText(Q(form_.Alternate));
  txtWebReg_[4]->setText(Q(form_.Trigger));
  txtWebReg_[5]->setText(Q(form_.Mask));
  filling_ = false;
  ApplyLayout();
}

// The target record comes from the form and not from the list selection. On either failure the
// method returns before the boxes are rewritten, so the typed text can be corrected and stored
// again.
void frm_variabili::StoreVariable() {
  ReadForm();
  switch (qvr::StoreVariable(state_, form_)) {
    case StoreOutcome::NoRecord:
      // The fields stay as typed for a row to be chosen.
      ui_.ShowMessage(state_.Texts.UiText[kVariableNotStoredText], MessageIcon::Exclamation);
      return;
    case StoreOutcome::MaskRejected:
      ui_.ShowMessage(kMaskError, MessageIcon::Critical, kMaskErrorTitle);
      return;
    case StoreOutcome::Stored: break;
  }
  ShowForm();
  // Read before the refresh, because clearing the list loses the selection. Selecting the row
  // again loads the record as it was stored.
  const int row = SelectedRow(list1_);
  RefreshVariableList();
  if (row >= 0) SelectVariable(row);
}

// An empty result means no row was added; list and form then stay as they are.
void frm_variabili::AddVariable() {
  const RowChoice row = qvr::AddVariable(state_);
  if (!row) return;
  RefreshVariableList();
  SelectVariable(*row);
}

// Shared by remove, up and down. The list is rebuilt before the selection, because Select is a row
// of the changed table.
void frm_variabili::ApplyListChange(const ListChange& change) {
  if (change.KeepList) return;
  RefreshVariableList();
  if (change.ShownRemoved) {
    // The ID named the removed variable; storing must not land on the one that took its place.
    form_.Id.clear();
    txtWebReg_[0]->clear();
  }
  // Without a row to select, -1 clears the selection and leaves the other fields showing what they
  // held.
  SelectVariable(change.Select.value_or(-1));
}

// Having no selected row is passed on as an empty choice and not as -1, so the model function
// decides what happens then.
void frm_variabili::RemoveVariable() {
  const int r = SelectedRow(list1_);
  ApplyListChange(qvr::RemoveVariable(state_, r >= 0 ? RowChoice(r) : std::nullopt));
}

void frm_variabili::MoveUp() {
  const int r = SelectedRow(list1_);
  ApplyListChange(MoveVariableUp(state_, r >= 0 ? RowChoice(r) : std::nullopt));
}

void frm_variabili::MoveDown() {
  const int r = SelectedRow(list1_);
  ApplyListChange(MoveVariableDown(state_, r >= 0 ? RowChoice(r) : std::nullopt));
}

// ---- strings and text blocks ------------------------------------------------------------

void frm_variabili::RefreshStringList() {
  filling_ = true;
  lstStrings_->clear();
  for (const std::string& line : StringListLines(state_)) AddLine(lstStrings_, line);
  filling_ = false;
}

void frm_variabili::SelectString(int row) {
  if (row < 0 || row >= ShownStringCount(state_)) return;
  // When the call comes from a click, the row is already selected and only the text has to be
  // loaded. A call from code moves the selection with the handler kept quiet.
  if (SelectedRow(lstStrings_) != row) {
    filling_ = true;
    lstStrings_->clearSelection();
    lstStrings_->topLevelItem(row)->setSelected(true);
    lstStrings_->setCurrentItem(lstStrings_->topLevelItem(row));
    filling_ = false;
  }
  txtStringa_->setText(Q(state_.Project.StringTable[static_cast<std::size_t>(row)].Text));
}

void frm_variabili::StoreString() {
  const int row = SelectedRow(lstStrings_);
  if (!qvr::StoreString(state_, row >= 0 ? RowChoice(row) : std::nullopt, txtStringa_->text().toStdString())) {
    // The text stays in its box for a row to be chosen.
    ui_.ShowMessage(state_.Texts.UiText[kStringNotStoredText], MessageIcon::Exclamation);
    return;
  }
  // The rebuilt list has no selected row, so a further store needs a row to be chosen first; the
  // text stays in its box.
  RefreshStringList();
}

// `select` is the row to load after the rebuild, or -1 to load none and leave the boxes alone.
void frm_variabili::RefreshBlockList(int select) {
  filling_ = true;
  lstBlock_->clear();
  for (const std::string& line : BlockListLines(state_)) AddLine(lstBlock_, line);
  filling_ = false;
  // A row that is not there is not selected, quietly.
  if (select >= 0 && select < lstBlock_->topLevelItemCount()) SelectBlock(select);
}

void frm_variabili::SelectBlock(int row) {
  if (row < 0 || row >= lstBlock_->topLevelItemCount()) return;
  if (SelectedRow(lstBlock_) != row) {
    filling_ = true;
    lstBlock_->clearSelection();
    lstBlock_->topLevelItem(row)->setSelected(true);
    lstBlock_->setCurrentItem(lstBlock_->topLevelItem(row));
    filling_ = false;
  }
  // The list row is used directly as the index into TextBlocks, so list and table must be in the
  // same order.
  const TextBlock& b = state_.Project.TextBlocks[static_cast<std::size_t>(row)];
  txtBlockDesc_->setText(Q(b.Description));
  // Setting the text emits textChanged, so a loaded block goes through LimitBlockText just as a
  // typed one does.
  txtBlock_->setPlainText(Q(BlockTextForEditor(b.Text)));
}

void frm_variabili::StoreBlock() {
  const int row = SelectedRow(lstBlock_);
  const RowChoice chosen = row >= 0 ? RowChoice(row) : std::nullopt;
  const bool written = StoreTextBlock(state_, chosen, txtBlockDesc_->text().toStdString(),
                                      txtBlock_->toPlainText().toStdString());
  if (!written) {
    ui_.ShowMessage(state_.Texts.UiText[kBlockNotStoredText], MessageIcon::Exclamation);
    return;
  }
  // Selecting the row again reloads both boxes from the project, so they show what was stored.
  RefreshBlockList(row);
}

// Cuts from the end of the whole text, wherever the insertion was: a paste in the middle of a full
// block pushes out its last characters.
void frm_variabili::LimitBlockText() {
  const QString text = txtBlock_->toPlainText();
  const qsizetype fits = FittingLength(text, kBlockTextChars);
  if (fits == text.size()) return;
  // Without this the shortened text would emit textChanged and enter this method again.
  const QSignalBlocker block(txtBlock_);
  txtBlock_->setPlainText(text.left(fits));
  // setPlainText puts the cursor at the start, where further typing would go in front of the text.
  txtBlock_->moveCursor(QTextCursor::End);
}

}  // namespace qvr
