/*
 * Shows the tables of a project in a list and one of them in editable fields, with all point rows
 * built once and only a window of up to eight made visible. A list click or a loaded file fills
 * the fields; storing and saving read them back through the same check. The session's EditBuffer
 * takes each table that was checked or loaded, and its TabAttiva carries the selection in and out.
 * Setting texts from code does not run the count's handler, so code that changes the count calls
 * txt_Npunti_Change itself.
 */
#include "tables/tables_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "model/write_failure_text.h"
#include "project/project_text.h"
#include "tables/table_file.h"
#include "util/atomic_files.h"
#include "util/child_frame.h"
#include "util/user_locale.h"

namespace qvr {

namespace {

// Offsets of the window's texts in the language table.
constexpr int kTextCaption = 80;
constexpr int kTextTable = 81;
constexpr int kTextName = 82;
constexpr int kTextPoints = 83;
constexpr int kTextPointList = 84;
constexpr int kTextTableList = 85;
constexpr int kTextLoad = 86;
constexpr int kTextSave = 87;

// Height of one point row in pixels; the row area is eight of them, 192, so a full window fits
// exactly.
constexpr int kRowHeight = 24;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Saving builds its own dialog because the default suffix can only be set on an instance: a typed
// name curve becomes curve.csv.
std::string AskTableFile(QWidget* parent, bool save) {
  const QString filter = "(*.csv) (*.csv);;(*.*) (*)";
  if (!save) return QFileDialog::getOpenFileName(parent, {}, {}, filter).toStdString();
  QFileDialog dialog(parent, {}, {}, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("csv");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

// Every control ends up with a Qt parent, which deletes it, so the raw pointers are not freed
// here. The connections come before Form_Load because the opening relies on the list's signal to
// load the selected table.
Input_Tab::Input_Tab(ProjectTables& project, bool& projectModified, TablesSession& session,
                     const LanguageTexts& texts, Ui& ui, QWidget* parent)
    : QWidget(parent),
      project_(project),
      projectModified_(projectModified),
      session_(session),
      texts_(texts),
      ui_(ui),
      pickFile_(AskTableFile),
      listFrame_(new QGroupBox(this)),
      list_(new QListWidget(listFrame_)),
      tableFrame_(new QGroupBox(this)),
      nameCaption_(new QLabel(tableFrame_)),
      name_(new QComboBox(tableFrame_)),
      countCaption_(new QLabel(tableFrame_)),
      count_(new QLineEdit(tableFrame_)),
      insert_(new QPushButton(">>", tableFrame_)),
      load_(new QPushButton(tableFrame_)),
      save_(new QPushButton(tableFrame_)),
      pointFrame_(new QGroupBox(tableFrame_)),
      scroll_(new QScrollBar(Qt::Vertical, pointFrame_)),
      ok_(new QPushButton("OK", this)),
      cancel_(new QPushButton("Annulla", this)) {
  setObjectName("Input_Tab");
  list_->setObjectName("ListaTab");
  listFrame_->setObjectName("Frame1");
  tableFrame_->setObjectName("f_tabella");
  pointFrame_->setObjectName("f_Tab_0");
  name_->setObjectName("txt_NomeTab");
  name_->setEditable(true);
  name_->setInsertPolicy(QComboBox::NoInsert);  // a name field, never a list
  count_->setObjectName("txt_Npunti");
  count_->setMaxLength(2);
  count_->setFixedWidth(40);
  insert_->setObjectName("cmd_Insert");
  load_->setObjectName("cmd_Load");
  save_->setObjectName("cmd_Save");
  scroll_->setObjectName("VScroll1");
  ok_->setObjectName("cmd_ok_1");
  cancel_->setObjectName("cmd_ok_0");

  auto* listLayout = new QVBoxLayout(listFrame_);
  listLayout->addWidget(list_);

  // Point rows stacked from the top; only the scroll bar's window of them shows.
  auto* points = new QGridLayout(pointFrame_);
  points->addWidget(new QLabel("Input", pointFrame_), 0, 1);
  points->addWidget(new QLabel("Output", pointFrame_), 0, 2);
  auto* rowArea = new QWidget(pointFrame_);
  auto* rowLayout = new QVBoxLayout(rowArea);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->setSpacing(0);
  for (int r = 0; r < kTableRows; ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    row.box = new QWidget(rowArea);
    row.box->setObjectName(QString("pTab_%1").arg(r));
    row.box->setFixedHeight(kRowHeight);
    row.box->setAutoFillBackground(true);
    QPalette shade = row.box->palette();
    shade.setColor(QPalette::Window, r % 2 == 0 ? QColor(224, 224, 224) : QColor(240, 240, 240));
    row.box->setPalette(shade);
    row.number = new QLabel(QString::number(r + 1), row.box);
    row.number->setObjectName(QString("lbl_TabA_%1").arg(r));
    row.number->setFixedWidth(24);
    row.input = new QLineEdit("0", row.box);
    row.input->setObjectName(QString("txt_TabA_%1").arg(r));
    row.output = new QLineEdit("0", row.box);
    row.output->setObjectName(QString("txt_TabB_%1").arg(r));
    auto* line = new QHBoxLayout(row.box);
    line->setContentsMargins(2, 0, 2, 0);
    line->addWidget(row.number);
    line->addWidget(row.input);
    line->addWidget(row.output);
    rowLayout->addWidget(row.box);
    row.box->hide();
  }
  // Hidden rows take no room in the layout, so the visible ones close up at the top and the
  // stretch takes what fewer than eight leave free.
  rowLayout->addStretch();
  rowArea->setFixedHeight(kRowHeight * kTableRowsShown);
  points->addWidget(rowArea, 1, 0, 1, 3);
  points->addWidget(scroll_, 1, 3);

  auto* table = new QGridLayout(tableFrame_);
  table->addWidget(nameCaption_, 0, 0);
  table->addWidget(name_, 0, 1, 1, 2);
  table->addWidget(countCaption_, 1, 0);
  table->addWidget(count_, 1, 1);
  table->addWidget(insert_, 1, 2);
  table->addWidget(pointFrame_, 2, 0, 1, 3);
  table->addWidget(load_, 3, 0, 1, 2);
  table->addWidget(save_, 3, 2);

  auto* frames = new QHBoxLayout;
  frames->addWidget(tableFrame_);
  frames->addWidget(listFrame_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(frames);
  layout->addLayout(buttons);

  connect(list_, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_) ListaTab_Click();
  });
  // Typing runs the count change at every key; texts set by the window run it themselves.
  connect(count_, &QLineEdit::textEdited, this, [this] { txt_Npunti_Change(); });
  connect(scroll_, &QScrollBar::valueChanged, this, [this] { VScroll1_Change(); });
  connect(insert_, &QPushButton::clicked, this, [this] { cmd_Insert_Click(); });
  connect(load_, &QPushButton::clicked, this, [this] { cmd_Load_Click(); });
  connect(save_, &QPushButton::clicked, this, [this] { cmd_Save_Click(); });
  connect(ok_, &QPushButton::clicked, this, [this] { cmd_ok_Click(1); });
  connect(cancel_, &QPushButton::clicked, this, [this] { cmd_ok_Click(0); });

  Form_Load();
  // Another project's tables: opened afresh on them.
  changes_ = project_.Changes.Subscribe([this](ProjectChange change) {
    // Other kinds of change are ignored. Form_Load resets the fields as well as the list, so no
    // typed values of the former project stay.
    if (change == ProjectChange::Replaced) Form_Load();
  });
}

void Input_Tab::SetRes() {
  const auto text = [this](int offset) { return Q(texts_.UiText[static_cast<std::size_t>(offset)]); };
  setWindowTitle(text(kTextCaption));
  tableFrame_->setTitle(text(kTextTable));
  nameCaption_->setText(text(kTextName));
  countCaption_->setText(text(kTextPoints));
  pointFrame_->setTitle(text(kTextPointList));
  listFrame_->setTitle(text(kTextTableList));
  load_->setText(text(kTextLoad));
  save_->setText(text(kTextSave));
}

// Starts from blank values so the window does not depend on what it showed before. The list is
// filled with nothing selected, then the count sets up the rows, and last the selection loads a
// table over these defaults.
void Input_Tab::Form_Load() {
  SetRes();
  name_->clear();
  name_->setEditText({});
  for (Row& row : rows_) {
    row.input->setText("0");
    row.output->setText("0");
  }
  FillList(-1);
  count_->setText("8");
  txt_Npunti_Change();
  // filling_ is false by now, so this selection runs ListaTab_Click and fills the fields. A
  // TabAttiva of -1 or past the list leaves the defaults: no name, eight points, zeros.
  if (session_.TabAttiva >= 0 && session_.TabAttiva < list_->count()) list_->setCurrentRow(session_.TabAttiva);
}

// Clearing, adding and selecting can make the list report row changes; filling_ holds
// ListaTab_Click off, which would otherwise replace the fields the user is editing. A selection of
// -1 leaves no row current.
void Input_Tab::FillList(int selected) {
  filling_ = true;
  list_->clear();
  for (const std::string& name : TableNames(project_)) list_->addItem(Q(name));
  list_->setCurrentRow(selected);
  filling_ = false;
}

TableFields Input_Tab::Fields() const {
  TableFields fields;
  fields.name = name_->currentText().toStdString();
  fields.count = count_->text().toStdString();
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    fields.inputs[r] = rows_[r].input->text().toStdString();
    fields.outputs[r] = rows_[r].output->text().toStdString();
  }
  return fields;
}

void Input_Tab::ShowFields(const TableFields& fields) {
  name_->setEditText(Q(fields.name));
  count_->setText(Q(fields.count));
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    rows_[r].input->setText(Q(fields.inputs[r]));
    rows_[r].output->setText(Q(fields.outputs[r]));
  }
  txt_Npunti_Change();
}

void Input_Tab::ListaTab_Click() {
  const int t = list_->currentRow();
  if (t < 0 || t >= std::min<int>(project_.LinTableCount, kLinTableSlots)) return;
  // Starts from the current fields since ShowTable fills only the table's own rows; those after
  // them keep their texts.
  TableFields fields = Fields();
  ShowTable(fields, project_.LinTables[static_cast<std::size_t>(t)], UserDecimalPoint());
  ShowFields(fields);
}

// A text that is no number leaves the rows as they are without a message; a count out of range
// shows one and also leaves them.
void Input_Tab::txt_Npunti_Change() {
  const std::optional<int> points = PointCount(count_->text().toStdString(), UserDecimalPoint(), UserGroupMark());
  if (!points) return;
  if (!PointCountStorable(*points)) {
    ui_.ShowMessage(kPointCountRange);
    return;
  }
  // Changing the range or value could run VScroll1_Change while points_ still holds the old count.
  // For 12 points the range becomes 0 to 4; at 8 or fewer it is 0 to 0 and the bar is disabled.
  scroll_->blockSignals(true);
  scroll_->setRange(0, LastScrollPosition(*points));
  scroll_->setValue(0);
  scroll_->setEnabled(*points > kTableRowsShown);
  scroll_->blockSignals(false);
  points_ = *points;
  LayOutRows(points_, 0);
}

void Input_Tab::VScroll1_Change() { LayOutRows(points_, scroll_->value()); }

// Sets every row's visibility anew, so rows of the earlier window disappear. With 12 points and
// scroll 4, rows 4 to 11 show, labelled 5 to 12.
void Input_Tab::LayOutRows(int points, int scroll) {
  const ShownRows shown = RowWindow(points, scroll);
  for (int r = 0; r < kTableRows; ++r) rows_[static_cast<std::size_t>(r)].box->setVisible(r >= shown.first && r <= shown.last);
}

bool Input_Tab::cmd_Insert_Click() {
  const TableCheck check = CheckTableInput(Fields(), UserDecimalPoint(), texts_, UserGroupMark());
  if (!check.table) {
    ui_.ShowMessage(check.message);
    return false;
  }
  session_.EditBuffer = *check.table;
  // Read before storing, because FillList clears the list and needs the row to select again. With
  // -1 StoreTable adds.
  const int selected = list_->currentRow();
  const TableStore stored = StoreTable(project_, session_.EditBuffer, selected, texts_);
  if (!stored.Ok()) {
    ui_.ShowMessage(stored.message, MessageIcon::Exclamation);
    return false;
  }
  // A table added is listed; the selection stays where it was.
  FillList(selected);
  projectModified_ = true;
  return true;
}

// OK stores first and returns at once on a refusal, so the window stays open and TabAttiva
// unchanged.
void Input_Tab::cmd_ok_Click(int index) {
  if (index == 1) {
    if (!cmd_Insert_Click()) return;
    session_.TabAttiva = list_->currentRow();
  }
  projectModified_ = true;
  CloseWithFrame(*this);
}

// Writes the fields, not the stored table, and leaves the project as it is. The check comes before
// the file dialog, so bad input is reported before a path is asked for.
void Input_Tab::cmd_Save_Click() {
  const TableCheck check = CheckTableInput(Fields(), UserDecimalPoint(), texts_, UserGroupMark());
  if (!check.table) {
    ui_.ShowMessage(check.message);
    return;
  }
  session_.EditBuffer = *check.table;
  const std::string path = pickFile_(this, true);
  if (path.empty()) return;
  WriteFailure failure;
  if (!WriteFileAtomically(path, WriteTableText(session_.EditBuffer), failure)) {
    ui_.ShowMessage(WriteFailureText(failure, texts_), MessageIcon::Exclamation);
  }
}

// Fills the fields only; the project changes when the user stores them. A file may hold more
// points than a table takes: 30 fill their rows, then the count's handler shows the allowed range
// and the row layout stays as it was.
void Input_Tab::cmd_Load_Click() {
  const std::string path = pickFile_(this, false);
  if (path.empty()) return;
  const QString file = QString::fromStdString(path);
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) {
    ui_.ShowMessage(FillIn(texts_.UiText[kCannotReadText],
                           {QFileInfo(file).fileName().toStdString(), in.errorString().toStdString()}),
                    MessageIcon::Exclamation);
    return;
  }
  const QByteArray bytes = in.readAll();
  FileReport report(QFileInfo(file).fileName().toStdString(), texts_);
  const std::optional<LinTable> table = ReadTableText(std::string_view(bytes.constData(), bytes.size()), report);
  if (!table) {
    ui_.ShowMessage(TableFileFault(report), MessageIcon::Exclamation);
    return;
  }
  session_.EditBuffer = *table;
  TableFields fields = Fields();
  ShowTable(fields, *table, UserDecimalPoint());
  ShowFields(fields);
}

void Input_Tab::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Taken out of the member before the call, so it runs once and may set a new listener for a
  // later closing.
  if (auto closed = std::move(onClosed_)) {
    onClosed_ = nullptr;
    closed();
  }
}

}  // namespace qvr
