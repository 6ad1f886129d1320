// The scheduler window `frm_scheduler`: tasks made through its controls, refused fields, the
// value input behind "Set"; then, in the whole program, the Tools menu item, the compile on any
// close, the variables editor as its picker and the language switch.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/application.h"
#include "app/language.h"
#include "app/shown_frame_fixture.h"
#include "app/startup.h"
#include "project/project_lifecycle.h"
#include "registers/variables_editor.h"
#include "scheduler/scheduler_window.h"
#include "support/recording_ui.h"
#include "support/typed_numbers.h"
#include "support/user_number.h"

namespace qvr::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ParamRange(const SchedulerTask& t, int from, int to) {
  return Bytes(t.Params.begin() + from, t.Params.begin() + to + 1);
}

QStringList Lines(const QListWidget* list) {
  QStringList lines;
  for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
  return lines;
}

// A device type that takes tasks and 255 logged variables, and `count` named variables.
void PrepareProject(AppState& state, int count) {
  DeviceType& device = state.Device.DeviceTypes[state.Link.Connection.DeviceIndex()];
  device.MaxTasks = 16;
  device.MaxVariables = 255;
  state.Project.VariableCount = static_cast<std::uint8_t>(count);
  for (int i = 0; i < count; ++i) state.Project.Variables[static_cast<std::size_t>(i)].Label = "V" + std::to_string(i);
}

// Adds a task of `kind` through the kind button and the add button.
void AddThroughButtons(frm_scheduler& w, TaskButton kind) {
  w.opt_Type(kind)->click();
  w.cmd_Ogg(0)->click();
}

// Picks variable `v` in the choice list and adds it to the record.
void AddItem(frm_scheduler& w, int v) {
  w.lst_OggRecord()->setCurrentRow(v);
  w.cmd_OggRecord(0)->click();
}

// The window alone over a recording Ui.
struct SchedulerFixture : ::testing::Test {
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    window.reset();
    state = std::make_unique<AppState>();
    StartUpState(*state, BuildSwitches{}, {});
    PrepareProject(*state, 8);
    window = std::make_unique<frm_scheduler>(*state, ui, hooks);
    window->show();
  }

  std::unique_ptr<AppState> state;
  RecordingUi ui;
  SchedulerHooks hooks;
  std::unique_ptr<frm_scheduler> window;
};

TEST_F(SchedulerFixture, RefusedFieldIsNamedAndNothingIsStoredNorClosed) {
  struct Case {
    const char* name;
    std::function<void(frm_scheduler&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"hour 25", [](frm_scheduler& w) { w.txt_ore(0)->setText("25"); }, "From hour: 25"},
      {"minute 60", [](frm_scheduler& w) { w.txt_min(1)->setText("60"); }, "To minute: 60"},
      {"no month", [](frm_scheduler& w) { w.txt_mese(0)->setCurrentIndex(-1); }, "From month"},
      {"trigger bit 16", [](frm_scheduler& w) { w.txt_TrigBit()->setText("16"); }, "Trigger bit: 16"},
      {"register past 16 bits", [](frm_scheduler& w) { w.txt_TrigReg()->setText("40000"); },
       "Trigger register: 40000"},
      {"period 256", [](frm_scheduler& w) { w.txt_interv()->setText("256"); }, "Period: 256"},
      {"directory of 13", [](frm_scheduler& w) { w.txt_dir()->setText("\\abcdefghijk\\"); },
       "Directory: \\abcdefghijk\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    AddThroughButtons(*window, TaskButton::LoggerCsv);
    AddThroughButtons(*window, TaskButton::LoggerCsv);
    ASSERT_EQ(window->OggettoAttivo(), 2);
    const SchedulerTask before = state->Project.Tasks[2];
    ui.messages.clear();
    state->Editor.ProjectModified = false;

    // A good edit beside the refused one is not stored either.
    AddItem(*window, 4);
    c.edit(*window);
    window->Command4()->click();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state->Project.Tasks[2], before);  // neither stored nor compiled
    EXPECT_FALSE(state->Editor.ProjectModified);

    // Nor does a click on another task leave the refused input.
    window->lst_Ogg()->setCurrentRow(0);
    EXPECT_EQ(window->OggettoAttivo(), 2);
    EXPECT_EQ(window->lst_Ogg()->currentRow(), 1);
    EXPECT_EQ(window->lst_Record()->count(), 1);
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(state->Project.Tasks[2], before);
  }
}

// The whole-number fields are converted as the desktop converts a number, rounded (halves to
// even): a count "15." (or "15," where the decimal separator is a comma), a register "2.6e1", a
// bit "+3" and an hour "7.5" are stored as 15, 26, 3 and 8. A text that could mean two numbers
// there is refused and named, and nothing is stored.
TEST_F(SchedulerFixture, WholeNumberFieldsAreConvertedAsTheDesktopConvertsThem) {
  AddThroughButtons(*window, TaskButton::LoggerCsv);
  AddThroughButtons(*window, TaskButton::LoggerCsv);
  ASSERT_EQ(window->OggettoAttivo(), 2);
  AddItem(*window, 4);
  const SchedulerTask before = state->Project.Tasks[2];
  for (const char* text : TwoNumberTexts()) {
    SCOPED_TRACE(text);
    window->txt_interv()->setText(QString::fromLatin1(text));
    ui.messages.clear();
    window->Command4()->click();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{std::string("Period: ") + text}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(state->Project.Tasks[2], before);
  }

  window->txt_interv()->setText(UserNumber("15."));
  window->txt_TrigReg()->setText("2.6e1");
  window->txt_TrigBit()->setText("+3");
  window->txt_ore(0)->setText(UserNumber("7.5"));
  ui.messages.clear();
  window->Command4()->click();
  EXPECT_TRUE(ui.messages.empty());
  const SchedulerTask& t = state->Project.Tasks[2];
  EXPECT_EQ(*std::max_element(t.Period.begin(), t.Period.end()), 15);
  EXPECT_EQ(t.TriggerReg, 26);
  EXPECT_EQ(t.TriggerBit, 3);
  EXPECT_EQ(t.ValidFrom[3], 8);
}

// The enable register and bit are the leading numbers of their texts, read with a point on
// every desktop, 0 where a text has none.
TEST_F(SchedulerFixture, EnableRegisterAndBitAreTheLeadingNumbersOfTheirTexts) {
  struct Case {
    const char* reg;
    const char* bit;
    std::int16_t storedReg;
    std::int16_t storedBit;
  };
  int task = 0;
  for (const Case& c : {Case{"120 abc", "3x", 120, 3}, Case{"&H1A", "", 26, 0}, Case{"7.5", "2,9", 8, 2},
                        Case{"1 2", "1e1", 12, 10}}) {
    SCOPED_TRACE(c.reg);
    // Each case a task of its own, stored by the window's close.
    window = std::make_unique<frm_scheduler>(*state, ui, hooks);
    window->show();
    AddThroughButtons(*window, TaskButton::LoggerCsv);
    ++task;
    window->chk_Abil()->setChecked(true);
    window->txt_AbilReg()->setText(c.reg);
    window->txt_AbilBit()->setText(c.bit);
    ui.messages.clear();
    window->Command4()->click();
    EXPECT_TRUE(ui.messages.empty()) << ::testing::PrintToString(ui.messages);
    const SchedulerTask& t = state->Project.Tasks[static_cast<std::size_t>(task)];
    EXPECT_EQ(t.EnableReg, c.storedReg);
    EXPECT_EQ(t.EnableBit, c.storedBit);
  }
}

TEST_F(SchedulerFixture, SetHandsTheValueToTheInputAndTakesItsAnswer) {
  std::vector<std::string> handed;
  std::optional<std::string> answer = "65535";
  hooks.editValue = [&](const std::string& text) {
    handed.push_back(text);
    return answer;
  };
  state->Device.DeviceTypes[state->Link.Connection.DeviceIndex()].HasSchedule = true;
  window = std::make_unique<frm_scheduler>(*state, ui, hooks);
  window->show();
  AddThroughButtons(*window, TaskButton::Schedule);
  EXPECT_TRUE(window->frm_sched()->isVisible());
  window->txt_setActionReg()->setText("300");
  window->txt_setActionVal()->setText("7");

  window->Command1()->click();
  EXPECT_EQ(handed, (std::vector<std::string>{"7"}));
  EXPECT_EQ(window->txt_setActionVal()->text(), "65535");
  EXPECT_EQ(state->Project.Tasks[1].ActionValue, 0);  // not before the next store

  answer.reset();  // the input could not open: the text stays
  window->txt_setActionVal()->setText("12");
  window->Command1()->click();
  EXPECT_EQ(window->txt_setActionVal()->text(), "12");

  window->txt_setActionVal()->setText("65535");
  window->Command4()->click();
  EXPECT_EQ(state->Project.Tasks[1].ActionReg, 300);
  EXPECT_EQ(state->Project.Tasks[1].ActionValue, -1);
  // Schedule: block code 145, no parameter bytes, action register 300 and the value's word.
  EXPECT_EQ(state->Project.Tasks[1].BlockHeader.TipoFunz, 145);
  EXPECT_EQ(ParamRange(state->Project.Tasks[1], 24, 27), (Bytes{0x2C, 0x01, 0xFF, 0xFF}));
}

TEST_F(SchedulerFixture, PanelShowsEachKindsFramesAndListOperationsKeepTheSelection) {
  state->Device.DeviceTypes[state->Link.Connection.DeviceIndex()].HasSchedule = true;
  window = std::make_unique<frm_scheduler>(*state, ui, hooks);
  window->show();
  EXPECT_FALSE(window->frame2()->isVisible());
  window->cmd_Ogg(0)->click();  // no kind chosen
  EXPECT_EQ(state->Project.TaskCount, 0);

  AddThroughButtons(*window, TaskButton::LoggerCsv);
  EXPECT_TRUE(window->frm_var()->isVisible());
  EXPECT_TRUE(window->frm_file()->isVisible());
  EXPECT_EQ(window->txt_dir()->text(), "\\Dir0\\");
  AddThroughButtons(*window, TaskButton::Email);
  EXPECT_FALSE(window->frm_var()->isVisible());
  EXPECT_FALSE(window->frm_file()->isVisible());
  EXPECT_EQ(window->txt_ObjType()->text(), "E-MAIL");
  AddThroughButtons(*window, TaskButton::LoggerXml);
  EXPECT_TRUE(window->frm_csv()->isVisible());
  EXPECT_EQ(Lines(window->lst_Ogg()), (QStringList{"[1] Logger CSV", "[2] E-Mail", "[3] Logger XML"}));

  window->cmd_Ogg(2)->click();  // up
  EXPECT_EQ(window->OggettoAttivo(), 2);
  EXPECT_EQ(Lines(window->lst_Ogg()), (QStringList{"[1] Logger CSV", "[2] Logger XML", "[3] E-Mail"}));
  EXPECT_EQ(window->lst_Ogg()->currentRow(), 1);
  window->lst_Ogg()->setCurrentRow(2);
  window->cmd_Ogg(3)->click();  // down at the end: nothing
  EXPECT_EQ(window->OggettoAttivo(), 3);
  window->cmd_Ogg(1)->click();  // delete the last: the new last is shown
  EXPECT_EQ(window->OggettoAttivo(), 2);
  EXPECT_TRUE(window->frm_csv()->isVisible());
  window->cmd_Ogg(1)->click();
  window->cmd_Ogg(1)->click();
  EXPECT_EQ(window->OggettoAttivo(), 0);
  EXPECT_FALSE(window->frame2()->isVisible());
  EXPECT_EQ(window->lst_Ogg()->count(), 0);
}

// The trend scale is typed as arithmetic reads it: the desktop's separators. On a comma desktop
// "10.000" is ten thousand written the desktop's way, never 10; it is refused and not stored,
// and the window stays open on it. The close stores the panel.
TEST_F(SchedulerFixture, TrendScaleReadsTheDesktopsSeparators) {
  state->Project.TaskCount = 1;
  SchedulerTask& task = state->Project.Tasks[1];
  task.Kind = TaskTrend;
  task.ValidFrom = {0, 1, 1, 0, 0, 0};
  task.ValidTo = {0, 1, 1, 0, 0, 0};
  task.TrendMax = 100;
  task.TrendMin = -100;
  window = std::make_unique<frm_scheduler>(*state, ui, hooks);
  window->show();
  window->lst_Ogg()->setCurrentRow(0);
  ASSERT_EQ(window->OggettoAttivo(), 1);
  auto* max = window->findChild<QLineEdit*>("txt_TrendMax");
  auto* min = window->findChild<QLineEdit*>("txt_TrendMin");
  ASSERT_TRUE(max && min);

  for (const TypedNumberCase& c : DesktopNumberCases()) {
    for (const auto& [box, name, stored] : {std::tuple{max, "Max", &task.TrendMax}, {min, "Min", &task.TrendMin}}) {
      SCOPED_TRACE(std::string(name) + " " + c.text);
      box->setText(QString::fromLatin1(c.text));
      const double before = *stored;
      ui.messages.clear();
      window->Command4()->click();
      if (c.value) {
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(*stored, *c.value);
      } else {
        EXPECT_EQ(ui.messages, (std::vector<std::string>{std::string(name) + ": " + c.text}));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(*stored, before);
        box->setText(QStringLiteral("7"));  // lets the next box's case be stored alone
        window->Command4()->click();
        EXPECT_EQ(*stored, 7.0);
      }
      // The close stores the panel; the window opens again on the same task.
      EXPECT_FALSE(window->isVisible());
      window->show();
    }
  }
}

// A task's repeat number is its place at its own last store: each add stores the task shown
// before it, a moved task is stored again at its new place, a task pushed aside keeps its
// number, and the close compiles the numbers as they stand.
TEST_F(SchedulerFixture, RepeatNumberIsThePlaceAtTheTasksOwnStore) {
  AddThroughButtons(*window, TaskButton::LoggerCsv);
  AddThroughButtons(*window, TaskButton::Email);
  AddThroughButtons(*window, TaskButton::LoggerXml);
  const auto numbers = [&] {
    std::vector<int> n;
    for (int t = 1; t <= state->Project.TaskCount; ++t) {
      n.push_back(state->Project.Tasks[static_cast<std::size_t>(t)].RepeatNumber);
    }
    return n;
  };
  EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 0}));  // the new XML logger is not stored yet

  window->cmd_Ogg(2)->click();  // the XML logger up to place 2, the e-mail task down to 3
  ASSERT_EQ(window->OggettoAttivo(), 2);
  ASSERT_EQ(state->Project.Tasks[3].Kind, TaskEmail);
  EXPECT_EQ(numbers(), (std::vector<int>{0, 1, 1}));
  EXPECT_TRUE(ui.messages.empty());

  window->Command4()->click();
  const auto p36 = [&](int t) { return state->Project.Tasks[static_cast<std::size_t>(t)].Params[36]; };
  EXPECT_EQ(p36(1), 0);
  EXPECT_EQ(p36(2), 1);
  EXPECT_EQ(p36(3), 1);
}

// The whole program: the Tools menu item and the wiring behind the window.
struct SchedulerProgramFixture : ShownProgramFixture {
  void SetUp() override {
    ShownProgramFixture::SetUp();
    PrepareProject(*state, 8);
  }
  frm_scheduler* Open() {
    QAction* item = program->frame().MenuItem("mnu_scheduler");
    EXPECT_NE(item, nullptr);
    if (!item) return nullptr;
    item->trigger();
    return program->scheduler();
  }
  frm_variabili* VariablesEditor() {
    for (QMdiSubWindow* sub : program->frame().mdiArea()->subWindowList()) {
      if (auto* editor = qobject_cast<frm_variabili*>(sub->widget())) return editor;
    }
    return nullptr;
  }
};

TEST_F(SchedulerProgramFixture, ToolsSchedulerAddsLoggerAndMailAndTheFramesCloseCompilesThem) {
  QAction* item = program->frame().MenuItem("mnu_scheduler");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Scheduler");
  EXPECT_TRUE(item->isVisible());
  EXPECT_EQ(program->scheduler(), nullptr);
  frm_scheduler* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(frame, nullptr);
  item->trigger();
  EXPECT_EQ(program->scheduler(), w);

  AddThroughButtons(*w, TaskButton::LoggerCsv);
  AddItem(*w, 3);
  AddItem(*w, 7);
  EXPECT_EQ(Lines(w->lst_Record()), (QStringList{"[#003] V3", "[#007] V7"}));
  AddThroughButtons(*w, TaskButton::Email);  // stores the logger first
  EXPECT_EQ(Lines(w->lst_Ogg()), (QStringList{"[1] Logger CSV", "[2] E-Mail"}));
  state->Editor.ProjectModified = false;
  w->txt_TrigBit()->setText("9");

  // Closed by the frame's own close, not the window's button: stored, then compiled.
  frame->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(program->scheduler(), nullptr);
  EXPECT_TRUE(state->Editor.ProjectModified);
  const SchedulerTask& logger = state->Project.Tasks[1];
  EXPECT_EQ(logger.BlockHeader.TipoFunz, 0x8A);
  EXPECT_EQ(logger.ItemCount, 2);
  // Items from P42, closed by MaxVariables.
  EXPECT_EQ(ParamRange(logger, 36, 44), (Bytes{0x00, 0x88, 0x1A, 0x00, 0x00, 0x01, 0x03, 0x07, 0xFF}));
  const SchedulerTask& mail = state->Project.Tasks[2];
  EXPECT_EQ(mail.BlockHeader.TipoFunz, 0x8F);
  EXPECT_EQ(mail.BlockHeader.EncodedLength, 42);
  // Position 2 in P36, rising edge, trigger register 8, and the bit typed before the close.
  EXPECT_EQ(ParamRange(mail, 36, 41), (Bytes{0x01, 0x02, 0x08, 0x00, 0x02, 0x00}));

  // Opened again: the list, nothing selected.
  w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->lst_Ogg()->count(), 2);
  EXPECT_EQ(w->OggettoAttivo(), 0);
  EXPECT_FALSE(w->frame2()->isVisible());
}

TEST_F(SchedulerProgramFixture, SetFormatsRereadsTheVariablesHoweverTheEditorCloses) {
  PrepareProject(*state, 2);
  frm_scheduler* w = Open();
  ASSERT_NE(w, nullptr);
  AddThroughButtons(*w, TaskButton::LoggerCsv);
  AddItem(*w, 1);
  EXPECT_EQ(Lines(w->lst_OggRecord()), (QStringList{"[#000] V0", "[#001] V1"}));

  // Closed by its frame: the new variable is offered all the same.
  w->Command2()->click();
  frm_variabili* editor = VariablesEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->PickerPending());
  // What the editor's add and label edit leave.
  state->Project.VariableCount = 3;
  state->Project.Variables[2].Label = "Flow";
  EXPECT_EQ(w->lst_OggRecord()->count(), 2);
  editor->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Lines(w->lst_OggRecord()), (QStringList{"[#000] V0", "[#001] V1", "[#002] Flow"}));

  // Through OK, after a rename of the logged variable: its record line follows.
  w->Command2()->click();
  editor = VariablesEditor();
  ASSERT_NE(editor, nullptr);
  state->Project.Variables[1].Label = "Level";
  editor->Ok();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w->lst_OggRecord()->item(1)->text(), "[#001] Level");
  EXPECT_EQ(Lines(w->lst_Record()), (QStringList{"[#001] Level"}));
  EXPECT_TRUE(w->isVisible());
}

TEST_F(SchedulerProgramFixture, LanguageSwitchKeepsTheShownTaskAndItsUnstoredInput) {
  frm_scheduler* w = Open();
  ASSERT_NE(w, nullptr);
  AddThroughButtons(*w, TaskButton::LoggerCsv);
  AddItem(*w, 5);
  w->txt_dir()->setText("\\Log\\");
  w->txt_interv()->setText("15");
  w->txt_mese(1)->setCurrentIndex(5);

  SetLanguage(*state, program->frame(), LangItalian);
  EXPECT_EQ(w->windowTitle(), "Schedulatore");
  EXPECT_TRUE(w->frame2()->isVisible());
  EXPECT_EQ(w->OggettoAttivo(), 1);
  EXPECT_EQ(w->txt_dir()->text(), "\\Log\\");
  EXPECT_EQ(w->txt_interv()->text(), "15");
  EXPECT_EQ(w->cmb_interv()->currentText(), "Minuti");
  EXPECT_EQ(w->txt_mese(1)->currentIndex(), 5);
  EXPECT_EQ(Lines(w->lst_Record()), (QStringList{"[#005] V5"}));

  w->Command4()->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const SchedulerTask& t = state->Project.Tasks[1];
  EXPECT_EQ(t.Directory, "\\Log\\");
  EXPECT_EQ(t.Period, (std::array<std::uint8_t, 6>{0, 0, 0, 0, 15, 0}));
  EXPECT_EQ(t.ValidTo[1], 6);
  EXPECT_EQ(t.ItemCount, 1);
  EXPECT_EQ(t.Items[0], 5);
  SetLanguage(*state, program->frame(), LangEnglish);
}

TEST_F(SchedulerProgramFixture, ClosingTheProjectUnloadsTheWindowWithoutStoring) {
  frm_scheduler* w = Open();
  ASSERT_NE(w, nullptr);
  AddThroughButtons(*w, TaskButton::Email);
  w->txt_TrigBit()->setText("16");  // would be refused if stored
  state->Editor.ProjectModified = false;
  ASSERT_TRUE(program->projectLifecycle().CloseProject());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(program->scheduler(), nullptr);
  EXPECT_EQ(state->Project.TaskCount, 0);
  EXPECT_EQ(state->Project.Tasks[1].TriggerBit, 8);
}

}  // namespace
}  // namespace qvr::test
