#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/menu_tree.h"
#include "app/principale.h"
#include "app/startup.h"
#include "build_options.h"
#include "display/designer_window.h"
#include "factory/io_module_bench_window.h"
#include "factory/meter_window.h"
#include "scheduler/scheduler_window.h"

// Every window and dialog that the menus and the toolbar open, in the edition of this build,
// on the screen of the most common laptop: 1366 x 768 (the offscreen platform's screen, given
// by this test's environment). Each window must fit the screen (a child window: the frame's
// client area), and every shown control must lie inside its window, or inside a scroll area
// that reaches it, at a size that shows its whole text.
namespace qvr {
namespace {

constexpr QSize kLaptopScreen(1366, 768);

QString Name(const QWidget& w) {
  const QString name = w.objectName().isEmpty() ? QString(w.metaObject()->className()) : w.objectName();
  if (auto* button = qobject_cast<const QAbstractButton*>(&w); button && !button->text().isEmpty()) {
    return name + " \"" + button->text() + "\"";
  }
  if (auto* label = qobject_cast<const QLabel*>(&w)) return name + " \"" + label->text() + "\"";
  if (auto* box = qobject_cast<const QGroupBox*>(&w)) return name + " \"" + box->title() + "\"";
  return name;
}

QString Describe(const QRect& r) { return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The parts of a compound control (a combo box's button, a spin box's line, a list's rows)
// are that control's business.
bool InsideACompound(const QWidget& w, const QWidget& window) {
  for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget()) {
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
        qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p) ||
        qobject_cast<const QTextEdit*>(p) || qobject_cast<const QPlainTextEdit*>(p) ||
        qobject_cast<const QLineEdit*>(p) || qobject_cast<const QCalendarWidget*>(p)) {
      return true;
    }
  }
  return false;
}

bool IsControl(const QWidget& w) {
  if (qobject_cast<const QScrollBar*>(&w)) return false;
  if (auto* label = qobject_cast<const QLabel*>(&w)) return !label->text().isEmpty();
  return qobject_cast<const QAbstractButton*>(&w) || qobject_cast<const QComboBox*>(&w) ||
         qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QAbstractSpinBox*>(&w) ||
         qobject_cast<const QAbstractItemView*>(&w) || qobject_cast<const QTextEdit*>(&w) ||
         qobject_cast<const QPlainTextEdit*>(&w) || qobject_cast<const QGroupBox*>(&w) ||
         qobject_cast<const QProgressBar*>(&w) || qobject_cast<const QAbstractSlider*>(&w) ||
         qobject_cast<const QTabBar*>(&w);
}

// The scroll area whose viewport `w` is, if any.
const QAbstractScrollArea* ScrollAreaOfViewport(const QWidget* w) {
  auto* area = w ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
  return area && area->viewport() == w ? area : nullptr;
}

// Empty when `control` can be scrolled or is placed into the visible part of `window`.
QString Unreachable(const QWidget& control, const QWidget& window) {
  QRect r = control.rect();
  const QWidget* w = &control;
  while (w != &window && w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    r.translate(w->pos());
    if (const QAbstractScrollArea* area = ScrollAreaOfViewport(parent)) {
      const bool wider = r.left() < 0 || r.right() > parent->width() - 1;
      const bool taller = r.top() < 0 || r.bottom() > parent->height() - 1;
      if ((wider && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) ||
          (taller && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)) {
        return "lies outside a scroll area that does not scroll there";
      }
      r = area->rect();
      w = area;
      continue;
    }
    if (!parent->rect().contains(r)) {
      return "lies at " + Describe(r) + " outside " + Name(*parent) + " " + Describe(parent->rect());
    }
    w = parent;
  }
  return {};
}

QString Plain(QString text) { return text.remove(QRegularExpression("&(?!&)")); }

// Empty when the control is given the room its text needs.
QString Cut(const QWidget& c) {
  const QFontMetrics fm(c.font());
  if (auto* label = qobject_cast<const QLabel*>(&c)) {
    if (label->wordWrap()) {
      const int high = label->heightForWidth(c.width());
      if (c.height() < high) return QString("is %1 high, its lines need %2").arg(c.height()).arg(high);
      return {};
    }
    const QSize need = label->minimumSizeHint();
    if (c.width() < need.width() || c.height() < need.height()) {
      return QString("shows %1 of the %2 its text needs").arg(Describe(c.rect()), QString("%1x%2").arg(need.width()).arg(need.height()));
    }
    return {};
  }
  if (qobject_cast<const QCheckBox*>(&c) || qobject_cast<const QRadioButton*>(&c)) {
    auto* button = qobject_cast<const QAbstractButton*>(&c);
    if (button->text().isEmpty()) return {};
    if (c.width() < c.sizeHint().width() || c.height() < fm.height()) {
      return QString("is %1 wide, its text needs %2").arg(c.width()).arg(c.sizeHint().width());
    }
    return {};
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(&c)) {
    auto* tool = qobject_cast<const QToolButton*>(&c);
    if (button->text().isEmpty() || (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)) return {};
    int need = fm.horizontalAdvance(Plain(button->text())) + 4;
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    if (c.width() < need || c.height() < fm.height()) {
      return QString("is %1 wide, its text needs %2").arg(c.width()).arg(need);
    }
    return {};
  }
  if (auto* box = qobject_cast<const QGroupBox*>(&c)) {
    const QSize need = box->minimumSizeHint();
    if (c.width() < need.width() || c.height() < need.height()) {
      return QString("is %1, its title and contents need %2x%3").arg(Describe(c.rect())).arg(need.width()).arg(need.height());
    }
    return {};
  }
  if (qobject_cast<const QLineEdit*>(&c) || qobject_cast<const QComboBox*>(&c)) {
    if (c.height() < fm.height()) return QString("is %1 high, a line of text needs %2").arg(c.height()).arg(fm.height());
  }
  return {};
}

// Child windows are looked at on their own.
bool InsideAChildWindow(const QWidget& w, const QWidget& window) {
  for (const QWidget* p = w.parentWidget(); p && p != &window; p = p->parentWidget()) {
    if (qobject_cast<const QMdiArea*>(p)) return true;
  }
  return false;
}

// What keeps the controls of `window` from being reached or read.
QStringList ControlFaults(const QWidget& window, const QString& windowName) {
  QStringList faults;
  for (const QWidget* c : window.findChildren<QWidget*>()) {
    if (!c->isVisible() || !IsControl(*c) || InsideACompound(*c, window) || InsideAChildWindow(*c, window)) continue;
    for (const QString& fault : {Unreachable(*c, window), Cut(*c)}) {
      if (!fault.isEmpty()) faults << windowName + ": " + Name(*c) + " " + fault;
    }
  }
  return faults;
}

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// A window of its own (the frame, a dialog) must lie whole on the screen. A window manager
// writes the title in a bold face beside the window's icon and three buttons: a message box,
// sized by its text, must leave room for that.
QStringList TopLevelFaults(const QWidget& window) {
  const QString name = Name(window) + " [" + window.windowTitle() + "]";
  QStringList faults;
  if (!Available().contains(window.frameGeometry())) {
    faults << name + ": " + Describe(window.frameGeometry()) + " does not fit the screen's " + Describe(Available());
  }
  if (qobject_cast<const QMessageBox*>(&window)) {
    QFont bold = window.font();
    bold.setBold(true);
    const int need = QFontMetrics(bold).horizontalAdvance(window.windowTitle()) +
                     3 * window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    if (window.width() < need) faults << name + QString(": %1 wide, its title needs %2").arg(window.width()).arg(need);
  }
  return faults + ControlFaults(window, name);
}

// Every shown child window must lie in the frame's client area, be able to be maximised
// there, and show its controls.
QStringList ChildFaults(const QMdiArea& area) {
  QStringList faults;
  // The part of the client area on the screen: a frame taller than the screen hides the rest.
  const QWidget& viewport = *area.viewport();
  const QRect onScreen(viewport.mapFromGlobal(Available().topLeft()), Available().size());
  const QRect client = viewport.rect() & onScreen;
  for (QMdiSubWindow* sub : area.subWindowList()) {
    if (!sub->isVisible() || !sub->widget()) continue;
    const QString name = Name(*sub->widget()) + " [" + sub->windowTitle() + "]";
    if (!client.contains(sub->geometry())) {
      faults << name + ": " + Describe(sub->geometry()) + " does not fit the client area " + Describe(client);
    }
    const QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
    if (least.width() > client.width() || least.height() > client.height()) {
      faults << name + QString(": cannot shrink below %1x%2").arg(least.width()).arg(least.height());
    }
    faults << ControlFaults(*sub->widget(), name);
  }
  return faults;
}

// The first device type that has every capability `score` counts, or else the most of them.
template <class Score>
std::uint8_t DeviceTypeWithMost(const AppState& state, Score score) {
  std::uint8_t best = 0;
  for (int i = 0; i < kDeviceTypeRows; ++i) {
    const auto& types = state.Device.DeviceTypes;
    if (score(types[static_cast<std::size_t>(i)]) > score(types[best])) best = static_cast<std::uint8_t>(i);
  }
  return best;
}

// Every menu item shows for a type with display pages and programs.
int MenuScore(const DeviceType& t) { return t.HasDisplay + t.Programmable; }
// The task panel shows the most for a type with schedule tasks, the enable flag and the second
// CSV logger.
int SchedulerScore(const DeviceType& t) { return t.HasSchedule + t.HasEnableFlag + t.HasCsvLogger2 + MenuScore(t); }

class LaptopScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kLaptopScreen)
        << "run through ctest: its environment gives the offscreen platform the laptop's screen";
    QGuiApplication::setQuitOnLastWindowClosed(false);
    state = std::make_unique<AppState>();
    SetStartValues(*state, kThisBuild);
    SetStartUpDeviceType(*state, DeviceTypeWithMost(*state, MenuScore));
    program = std::make_unique<Application>(*state, Application::SettingsFolder{});
    program->SetExportFileChooser([] { return std::string(); });
    program->frame().show();
    program->frame().AggiornaStato();
    // A dialog that waits for an answer is checked where it stands, then dismissed.
    QObject::connect(&dialogs, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      dialogFaults << TopLevelFaults(*dialog);
      dialog->reject();
    });
    dialogs.start(10);
  }
  void TearDown() override {
    dialogs.stop();
    state->StopFlag = true;
  }

  Principale& Frame() { return program->frame(); }

  // Lets posted layout requests run, then gathers what does not fit.
  QStringList Faults() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QStringList faults = dialogFaults + TopLevelFaults(Frame());
    dialogFaults.clear();
    return faults + ChildFaults(*Frame().mdiArea());
  }

  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
  QTimer dialogs;
  QStringList dialogFaults;
};

TEST_F(LaptopScreen, MainWindowOpensInsideTheScreenWithItsStatusBar) {
  QCoreApplication::processEvents();
  const QRect frame = Frame().frameGeometry();
  EXPECT_TRUE(Available().contains(frame)) << Describe(frame).toStdString();
  const QRect bar(Frame().statusBar()->mapToGlobal(QPoint(0, 0)), Frame().statusBar()->size());
  EXPECT_TRUE(Available().contains(bar)) << Describe(bar).toStdString();
  // The designed width still fits, so it stays.
  EXPECT_EQ(Frame().width(), 1067);
}

// Items that end the program, or whose dialog is the platform's own and fits by itself.
bool Skipped(const char* name) {
  return std::string(name) == "mnu_exit";
}

// Whether the item sits in the factory edition's menu.
bool FactoryOnly(const MenuEntry& entry) {
  if (entry.shown == MenuShown::FactoryEdition) return true;
  for (const MenuEntry& e : kMenuTree) {
    if (entry.parent && std::string(e.name) == entry.parent) return FactoryOnly(e);
  }
  return false;
}

std::vector<std::string> MenuItems() {
  std::vector<std::string> items;
  for (const MenuEntry& e : kMenuTree) {
    if (e.kind != MenuKind::Item || Skipped(e.name)) continue;
    if (FactoryOnly(e) && !kThisBuild.EditionFactory) continue;
    items.emplace_back(e.name);
  }
  return items;
}

class MenuWindow : public LaptopScreen, public ::testing::WithParamInterface<std::string> {};

TEST_P(MenuWindow, FitsTheLaptopScreen) {
  // A rung to work on, for the items of the rung menu.
  Frame().Toolbar1_ButtonClick("rung_add_after");
  QAction* item = Frame().MenuItem(QString::fromStdString(GetParam()));
  ASSERT_NE(item, nullptr);
  if (!item->isVisible()) GTEST_SKIP() << "the item is not shown: nothing handles it";
  item->trigger();
  const QStringList faults = Faults();
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryItem, MenuWindow, ::testing::ValuesIn(MenuItems()),
                         [](const auto& p) { return std::string(p.param); });

class ToolbarWindow : public LaptopScreen, public ::testing::WithParamInterface<std::string> {};

TEST_P(ToolbarWindow, FitsTheLaptopScreen) {
  Frame().Toolbar1_ButtonClick("rung_add_after");
  Frame().Toolbar1_ButtonClick(QString::fromStdString(GetParam()));
  const QStringList faults = Faults();
  EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

// The keys that open a window.
INSTANTIATE_TEST_SUITE_P(WindowKeys, ToolbarWindow,
                         ::testing::Values("download", "rung_mod", "rung_add_before", "proj_comp", "view_log",
                                           "view_reg"),
                         [](const auto& p) { return std::string(p.param); });

// The program's name is the title of most boxes; a short message makes a narrow box.
TEST_F(LaptopScreen, MessageBoxesShowTheirTitleAndTextWhole) {
  QString names;
  for (int i = 1; i <= 40; ++i) names += QString("Variable%1, ").arg(i);
  const std::string texts[] = {
      "OK",
      "Controller not connected",
      ("Variables " + names + "were not written: this device type allows 32.").toStdString(),
      std::string(1500, 'x'),
  };
  for (const std::string& text : texts) {
    program->ui().ShowMessage(text, MessageIcon::Exclamation, kProductName);
    EXPECT_EQ(program->ui().Ask(text, Buttons::OkCancel, kProductName), Answer::Cancel);
    const QStringList faults = Faults();
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
  }
}

// The task panel, as each kind of task shows it, in the window that opened it.
TEST_F(LaptopScreen, SchedulerShowsEachTaskKindWhole) {
  SetStartUpDeviceType(*state, DeviceTypeWithMost(*state, SchedulerScore));
  ASSERT_TRUE(state->CurrentDeviceType().HasSchedule);
  Frame().MenuItem("mnu_scheduler")->trigger();
  frm_scheduler* scheduler = program->scheduler();
  ASSERT_NE(scheduler, nullptr);
  for (TaskButton kind : {TaskButton::LoggerCsv, TaskButton::LoggerXml, TaskButton::Email, TaskButton::Schedule,
                          TaskButton::LoggerCsvFormat}) {
    QAbstractButton* button = scheduler->opt_Type(kind);
    if (!button->isVisible()) continue;
    button->click();
    scheduler->cmd_Ogg(0)->click();
    const QStringList faults = Faults();
    EXPECT_TRUE(faults.isEmpty()) << static_cast<int>(kind) << ":\n" << faults.join("\n").toStdString();
  }
}

// The parameter panel, as each kind of object shows it.
TEST_F(LaptopScreen, DesignerShowsEachObjectKindWhole) {
  QAction* item = Frame().MenuItem("mnu_display");
  ASSERT_TRUE(item->isVisible());
  item->trigger();
  frm_display* designer = program->designer();
  ASSERT_NE(designer, nullptr);
  for (QRadioButton* kind : designer->findChildren<QRadioButton*>(QRegularExpression("^opt_Type_"))) {
    if (!kind->isVisible()) continue;
    kind->click();
    designer->cmd_Ogg_Click(0);
    designer->SelectObject(designer->lst_Ogg()->count());
    ASSERT_TRUE(designer->Frame2()->isVisible());
    const QStringList faults = Faults();
    EXPECT_TRUE(faults.isEmpty()) << kind->text().toStdString() << ":\n" << faults.join("\n").toStdString();
  }
}

// The stretches of ink along one row of a picture, apart where more than `gap` pixels of
// background lie between them (a space inside a name is narrower).
std::vector<std::pair<int, int>> InkRuns(const QImage& picture, const QRect& row, int gap) {
  const QRgb background = picture.pixel(row.left() + 1, row.top() + 1);
  std::vector<std::pair<int, int>> runs;
  for (int x = row.left(); x <= row.right() && x < picture.width(); ++x) {
    bool ink = false;
    for (int y = row.top(); y <= row.bottom() && !ink; ++y) {
      const QRgb p = picture.pixel(x, y);
      ink = std::abs(qGray(p) - qGray(background)) > 64;
    }
    if (!ink) continue;
    if (!runs.empty() && x - runs.back().second <= gap) {
      runs.back().second = x;
    } else {
      runs.emplace_back(x, x);
    }
  }
  return runs;
}

// The meter's rows carry TABs set for another font's tab stops: as drawn, every register must
// start at the same x and every value must show.
// The bench opens before a model is chosen; the rows that a model shows must get their room.
TEST_F(LaptopScreen, IoModuleBenchShowsEachModelsRowsWhole) {
  if (!kThisBuild.EditionFactory) GTEST_SKIP() << "the bench is in the factory edition";
  Frame().MenuItem("mnu_coll_3011")->trigger();
  coll3011* bench = program->benchWindow();
  ASSERT_NE(bench, nullptr);
  for (int model = 0; model < bench->lst_device()->count(); ++model) {
    bench->lst_device()->setCurrentRow(model);
    const QStringList faults = Faults();
    EXPECT_TRUE(faults.isEmpty()) << "model " << model << ":\n" << faults.join("\n").toStdString();
  }
}

TEST_F(LaptopScreen, MeterRowsLineUpInColumns) {
  auto* meter = new frm_MTR700(program->link(), MeterSettings{});
  Frame().OpenChild(meter);
  QListWidget* list = meter->BlockList(0);
  list->addItems({"Partial Positive Active Energy\t\tC65C\t-2", "Partial Positive Reactive Energy\tC65E\t0",
                  "Partial Apparent Energy\t\tC660\t74565", "Partial Negative Active Energy\tC662\t0",
                  "Partial Negative Reactive Energy\tC664\t0"});
  QCoreApplication::processEvents();
  const QImage picture = list->viewport()->grab().toImage();
  std::vector<int> registerStarts;
  for (int row = 0; row < list->count(); ++row) {
    const auto runs = InkRuns(picture, list->visualItemRect(list->item(row)), 8);
    ASSERT_EQ(runs.size(), 3u) << "row " << row << ": name, register and value";
    registerStarts.push_back(runs[1].first);
  }
  for (int x : registerStarts) EXPECT_EQ(x, registerStarts.front());
}

}  // namespace
}  // namespace qvr
