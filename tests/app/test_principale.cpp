/*
 * Builds the application's main window over a fresh state, drives it through its actions and
 * public calls, and checks what the user would see: captions, visible menus, enabled buttons,
 * status panels, the closing dialogue and child windows. Frame repeats the start-up calls in
 * order, and the tests then change the shared AppState or wire commands and read the result back
 * from the window. State changes such as the connection or device type reach the window when
 * AggiornaStato runs, so tests set the state first and refresh afterwards. Probe stands in for a
 * child window wherever the order of language refreshes matters.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "app/about_box.h"
#include "app/log_window.h"
#include "app/menu_tree.h"
#include "app/principale.h"
#include "app/qt_ui.h"
#include "app/startup.h"
#include "app/twips.h"

namespace qvr {
namespace {

// A child window that records its refreshes; one of them fails on purpose.
class Probe : public QWidget, public LanguageAware {
 public:
  // The probe keeps a reference to the test's vector. In the fixture tests the frame outlives that
  // local vector, so SetRes must not be called after the test body has ended.
  Probe(std::vector<int>& order, int id, bool fail) : order_(order), id_(id), fail_(fail) {}
  void SetRes() override {
    // The id is recorded before the throw, so a failing probe still appears in the order and the
    // test can tell "called and failed" from "skipped".
    order_.push_back(id_);
    if (fail_) throw std::runtime_error("caption missing");
  }

 private:
  std::vector<int>& order_;
  int id_;
  bool fail_;
};

// The frame as start-up leaves it, for one edition.
struct Frame {
  // The call order matters: the state is filled before the window is built on it, and the pictures
  // are loaded before the toolbar that shows them. Captions come last, when the menus and buttons
  // exist.
  explicit Frame(bool factory) : state(std::make_unique<AppState>()) {
    // By default Qt quits the application when the last visible window closes. The closing tests
    // do exactly that, and the tests after them still need the application.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    BuildSwitches switches;
    switches.EditionFactory = factory;
    StartUpState(*state, switches, {});
    frame = std::make_unique<Principale>(*state);
    frame->LoadToolbarImages();
    frame->ShowFactoryMenus(factory);
    frame->CreaToolBar();
    frame->ApplyMenuCaptions();
  }
  // Searches by object name through all descendants and returns null for an unknown name, so a
  // test can assert on it before use.
  QAction* Menu(const char* name) const { return frame->findChild<QAction*>(name); }
  // Reads the action's own visible flag. It does not look at the menus above it, so an item can
  // count as shown while its parent menu is hidden.
  bool Shown(const char* name) const { return frame->MenuItem(name)->isVisible(); }
  // Gives each plain item a command that does nothing but is not empty, which makes it count as
  // handled. Submenus and separators are skipped because they take no command.
  void WireEveryMenuItem() {
    for (const MenuEntry& e : kMenuTree) {
      if (e.kind == MenuKind::Item) frame->WireMenu(e.name, [] {});
    }
  }

  // Declared before the frame so that it is destroyed after it: the window works on this state for
  // its whole life.
  std::unique_ptr<AppState> state;
  std::unique_ptr<Principale> frame;
};

// GoogleTest builds a new fixture for each test, so wiring, language and button states never carry
// over. The false selects the standard edition.
struct FrameFixture : ::testing::Test {
  Frame f{false};
};

TEST_F(FrameFixture, FrameCaptionSizeAndPictures) {
  EXPECT_EQ(f.frame->windowTitle(), "QVR Rovozozodiru");
  // At 15 twips to a pixel, 16000 / 15 = 1066.67, which rounds to 1067; likewise 13000 / 15 =
  // 866.67 gives 867. Cutting off the fraction would give 1066 and 866.
  EXPECT_EQ(f.frame->width(), 1067);  // 16000 twips
  EXPECT_EQ(f.frame->height(), 867);  // 13000 twips
  EXPECT_FALSE(f.frame->windowIcon().isNull());
  // An assertion that stops the test, since front() and back() below are undefined on an empty
  // list. The first and last keys then pin the order of the list.
  ASSERT_EQ(f.frame->ImageList1().size(), 47);
  EXPECT_EQ(f.frame->ImageList1().front().first, "run");
  EXPECT_EQ(f.frame->ImageList1().back().first, "flag_eng");
  EXPECT_FALSE(f.frame->Image("download").isNull());
  // An unknown key gives a null picture, not an error.
  EXPECT_TRUE(f.frame->Image("no_such_key").isNull());
}

TEST_F(FrameFixture, MenuTreeHasEveryControlUnderItsParent) {
  std::set<QString> names;
  for (const MenuEntry& e : kMenuTree) {
    QAction* action = f.Menu(e.name);
    ASSERT_NE(action, nullptr) << e.name;
    // The set drops duplicates, so the count below is of distinct names: two table rows sharing a
    // name would make it fall short.
    names.insert(e.name);
    // Entries without a parent are top-level ones; the menu bar and rung pop-up checks below cover
    // them.
    if (!e.parent) continue;
    QMenu* parent = f.frame->MenuItem(e.parent)->menu();
    ASSERT_NE(parent, nullptr) << e.parent;
    EXPECT_TRUE(parent->actions().contains(action)) << e.name << " in " << e.parent;
  }
  EXPECT_EQ(names.size(), 53u);  // with View > Variables, Tools > Images and Tools > Scheduler

  // Menu bar order: Project, Settings, View, Tools, the factory menu, "?".
  QStringList bar;
  // actions() also lists hidden entries, which is why "mnu_collaudo" is expected here although
  // this fixture is the standard edition.
  for (QAction* a : f.frame->menuBar()->actions()) bar << a->objectName();
  EXPECT_EQ(bar, QStringList({"mnu_project", "mnu_settings", "mnu_view", "mnu_tools", "mnu_collaudo",
                              "mnu_help"}));
  // The rung pop-up is never in the menu bar.
  ASSERT_NE(f.frame->RungPopupMenu(), nullptr);
  EXPECT_EQ(f.frame->RungPopupMenu()->objectName(), "mnu_FB");
  EXPECT_EQ(f.frame->RungPopupMenu()->title(), "Function Block");
  EXPECT_TRUE(f.frame->MenuItem("mn_FB_space1")->isSeparator());
}

TEST_F(FrameFixture, CaptionsFollowTheLanguageAndFixedOnesStay) {
  struct Caption {
    const char* name;
    const char* english;
    const char* italian;
  };
  const Caption captions[] = {
      {"mnu_project", "Project", "Progetto"},  {"mnu_new", "New", "Nuovo"},
      {"mnu_openProj", "Open...", "Apri..."},  {"mnu_saveAs", "Save as...", "Salva come..."},
      {"mnu_Export", "Export", "Esporta"},     {"mnu_exit", "Exit", "Esci"},
      {"mnu_settings", "Settings", "Impostazioni"}, {"mnu_controller", "Controller", "Controllore"},
      {"mnu_view", "View", "Visualizza"},      {"mnu_program", "Program", "Programma"},
      {"mnu_Registri", "Registers", "Registri"}, {"mnu_tools", "Tools", "Strumenti"},
      {"mnu_3000", "Config", "Configura"},     {"mnu_Tables", "Tables", "Tabelle"},
      {"mnu_help", "?", "?"},                  {"mnu_About", "About", "Informazioni"},
      // Fixed captions, the same in both languages.
      {"mnu_print", "Print", "Print"},         {"mnu_Watch", "Watch", "Watch"},
      {"mnu_images", "Images", "Images"},      {"mnu_scheduler", "Scheduler", "Scheduler"},
      {"mnu_collaudo", "Collaudo", "Collaudo"}, {"mnu_eeprom", "EEprom", "EEprom"},
      {"mnu_coll_tools", "Tools", "Tools"},    {"mnu_boot", "Boot Loader", "Boot Loader"},
      {"mnu_FB_Break", "Toggle Break", "Toggle Break"}, {"mnu_FB_Insert_Before", "Insert Before", "Insert Before"},
  };
  // Checked before any switch, so English is also shown to be the start language. The return to
  // English at the end proves that the change can be undone.
  for (const Caption& c : captions) EXPECT_EQ(f.Menu(c.name)->text(), c.english) << c.name;
  SetLanguage(*f.state, *f.frame, LangItalian);
  for (const Caption& c : captions) EXPECT_EQ(f.Menu(c.name)->text(), c.italian) << c.name;
  SetLanguage(*f.state, *f.frame, LangEnglish);
  for (const Caption& c : captions) EXPECT_EQ(f.Menu(c.name)->text(), c.english) << c.name;
}

TEST_F(FrameFixture, SetLanguageRefreshesWindowsInLoadOrderPastAFailure) {
  std::vector<int> order;
  f.frame->AddChild(new Probe(order, 1, false));
  f.frame->AddChild(new QWidget);  // a window without captions to refresh
  // The failing window is placed between two good ones: id 3 in the result shows that the loop
  // went on, and reaching the check at all shows that the exception did not leave SetLanguage.
  f.frame->AddChild(new Probe(order, 2, true));
  f.frame->AddChild(new Probe(order, 3, false));
  SetLanguage(*f.state, *f.frame, LangItalian);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(FrameFixture, SetLanguageAlsoRefreshesWindowsLoadedButNotOpenedYet) {
  std::vector<int> order;
  f.frame->AddChild(new Probe(order, 1, false));
  // Created with the frame as parent, hidden until a menu opens it.
  auto* waiting = new Probe(order, 2, false);
  // The window is attached by parent alone, without AddChild, so the refresh has to find it among
  // the frame's descendants and not just among the opened windows.
  waiting->setParent(f.frame.get());
  waiting->hide();
  SetLanguage(*f.state, *f.frame, LangItalian);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Once opened it sits inside the frame and is refreshed once, like the others.
  f.frame->OpenChild(waiting);
  // Cleared so that the next check sees one refresh only. If the opened window were found both as
  // a descendant and as an opened child, the result would be 1, 2, 2.
  order.clear();
  SetLanguage(*f.state, *f.frame, LangEnglish);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(FrameFixture, OnlyHandledItemsAreShown) {
  // Only the frame's own targets exist so far.
  for (const MenuEntry& e : kMenuTree) {
    const bool own = QString(e.name) == "mnu_exit" || QString(e.name) == "mnu_log" ||
                     QString(e.name) == "mnu_About";
    if (e.kind == MenuKind::Item) {
      EXPECT_EQ(f.Shown(e.name), own) << e.name;
    }
  }
  EXPECT_TRUE(f.Shown("mnu_project"));
  EXPECT_TRUE(f.Shown("mnu_view"));
  EXPECT_TRUE(f.Shown("mnu_help"));
  EXPECT_FALSE(f.Shown("mnu_settings"));  // nothing in it is handled yet
  EXPECT_FALSE(f.Shown("mnu_tools"));

  int chosen = 0;
  // Wiring one item shows it and also its parent menu, which was hidden while it had nothing to
  // offer.
  f.frame->WireMenu("mnu_workspace", [&] { ++chosen; });
  EXPECT_TRUE(f.Shown("mnu_workspace"));
  EXPECT_TRUE(f.Shown("mnu_settings"));
  f.Menu("mnu_workspace")->trigger();
  EXPECT_EQ(chosen, 1);
  // A menu command neither raises StopFlag nor refreshes the status bar.
  f.state->StopFlag = false;
  f.Menu("mnu_workspace")->trigger();
  EXPECT_FALSE(f.state->StopFlag);
  EXPECT_EQ(f.frame->StatusPanel(1), "");

  // An empty function removes the command. The item disappears again, and its menu with it, since
  // no other item there is handled.
  f.frame->WireMenu("mnu_workspace", {});
  EXPECT_FALSE(f.Shown("mnu_workspace"));
  EXPECT_FALSE(f.Shown("mnu_settings"));
}

TEST(FrameEditions, FactoryMenusAndDeviceTypeItems) {
  for (const bool factory : {false, true}) {
    SCOPED_TRACE(factory ? "factory edition" : "standard edition");
    Frame f(factory);
    // With each item handled, a hidden one can no longer be explained by a missing command; what
    // remains is the effect of the edition and the device type.
    f.WireEveryMenuItem();
    EXPECT_EQ(f.Shown("mnu_collaudo"), factory);
    EXPECT_EQ(f.Shown("mnu_Export"), factory);
    EXPECT_EQ(f.Shown("mnu_print"), factory);
    // True in both editions: hiding the factory menu hides its contents on screen but leaves the
    // item's own flag set.
    EXPECT_TRUE(f.Shown("mnu_eeprom"));  // inside the factory menu: follows it
    EXPECT_TRUE(f.Shown("mnu_saveAs"));
    // Hidden from start until the first refresh.
    EXPECT_FALSE(f.Shown("mnu_program"));
    EXPECT_FALSE(f.Shown("mnu_display"));
    EXPECT_FALSE(f.Shown("mnu_images"));

    // Row 48 (an I/O module): programmable only in the factory edition, no display.
    f.frame->AggiornaStato();
    EXPECT_EQ(f.Shown("mnu_program"), factory);
    EXPECT_EQ(f.Shown("mnu_display"), factory);
    EXPECT_EQ(f.Shown("mnu_images"), factory);
    // Row 9: a controller with a display, whether connected or not.
    SetStartUpDeviceType(*f.state, 9);
    f.frame->AggiornaStato();
    EXPECT_TRUE(f.Shown("mnu_program"));
    EXPECT_TRUE(f.Shown("mnu_display"));
    EXPECT_TRUE(f.Shown("mnu_images"));
    // Row 0: programmable, no display.
    SetStartUpDeviceType(*f.state, 0);
    f.frame->AggiornaStato();
    EXPECT_TRUE(f.Shown("mnu_program"));
    // The factory edition shows the display items whatever the row, the standard one only if the
    // device has a display. For row 0 that means Program is visible in both editions, Display and
    // Images just in the factory one.
    EXPECT_EQ(f.Shown("mnu_display"), factory);
    EXPECT_EQ(f.Shown("mnu_images"), factory);

    // The other language: captions change, what is shown does not.
    SetLanguage(*f.state, *f.frame, LangItalian);
    EXPECT_EQ(f.Menu("mnu_Export")->text(), "Esporta");
    EXPECT_EQ(f.Menu("mnu_program")->text(), "Programma");
    EXPECT_EQ(f.Menu("mnu_collaudo")->text(), "Collaudo");
    EXPECT_EQ(f.Menu("mnu_coll_3011")->text(), "ZLV3011");
    EXPECT_EQ(f.Shown("mnu_collaudo"), factory);
    EXPECT_EQ(f.Shown("mnu_Export"), factory);
    EXPECT_EQ(f.Shown("mnu_print"), factory);
    EXPECT_TRUE(f.Shown("mnu_program"));
    EXPECT_EQ(f.Shown("mnu_display"), factory);
    EXPECT_EQ(f.Shown("mnu_images"), factory);
  }
}

TEST_F(FrameFixture, ToolbarButtonsInTableOrderShownOnlyWithACommand) {
  // This list is a snapshot. CreaToolBar runs again at the end of the test, and from there on the
  // actions are fetched anew instead of read through these pointers.
  const QList<QAction*> actions = f.frame->Toolbar1()->actions();
  ASSERT_EQ(actions.size(), 35);
  EXPECT_EQ(actions[0]->objectName(), "proj_new");
  EXPECT_EQ(actions[0]->toolTip(), "New Project");
  EXPECT_TRUE(actions[3]->isSeparator());
  EXPECT_EQ(actions[34]->objectName(), "view_reg");
  EXPECT_EQ(actions[32]->objectName(), "view_log");
  for (QAction* a : actions) {
    if (!a->isSeparator()) {
      EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    }
  }
  // ButtonEnabled reports the enabled state a button is meant to have, even while it is hidden for
  // lack of a command: "connect" is enabled here but not yet visible.
  EXPECT_TRUE(f.frame->ButtonEnabled("connect"));
  EXPECT_FALSE(f.frame->ButtonEnabled("download"));
  EXPECT_FALSE(f.frame->ButtonEnabled("rung_break"));
  EXPECT_TRUE(f.frame->ButtonEnabled("proj_comp"));

  // Only "view_log" has a command yet; no separator stands alone.
  for (QAction* a : actions) {
    EXPECT_EQ(a->isVisible(), a->objectName() == "view_log") << a->objectName().toStdString();
  }
  f.frame->WireToolbar("connect", [] { return true; });
  EXPECT_TRUE(f.frame->ToolbarButton("connect")->isVisible());
  int shownSeparators = 0;
  // Each visible separator adds one. With a single visible button none was shown; with two,
  // exactly one may stand between them, and none at either end.
  for (QAction* a : actions) shownSeparators += a->isSeparator() && a->isVisible();
  EXPECT_EQ(shownSeparators, 1);  // between "connect" and "view_log"

  // A shown button follows its group; a hidden one keeps the state for when it is shown.
  f.frame->AbilitaPulsanti("Puls_Download", true);
  EXPECT_FALSE(f.frame->ToolbarButton("download")->isVisible());
  f.frame->WireToolbar("download", [] { return true; });
  EXPECT_TRUE(f.frame->ToolbarButton("download")->isEnabled());
  f.frame->AbilitaPulsanti("Puls_Download", false);
  EXPECT_FALSE(f.frame->ToolbarButton("download")->isEnabled());

  // "rung_redo" stays hidden with a command until the rung editor shows it.
  f.frame->WireToolbar("rung_redo", [] { return true; });
  EXPECT_FALSE(f.frame->ToolbarButton("rung_redo")->isVisible());
  f.frame->SetButtonVisible("rung_redo", true);
  EXPECT_TRUE(f.frame->ToolbarButton("rung_redo")->isVisible());
  f.frame->SetButtonVisible("rung_redo", false);
  EXPECT_FALSE(f.frame->ToolbarButton("rung_redo")->isVisible());

  // Built again: the same 35 buttons, once each, in their start states; commands stay wired.
  f.frame->CreaToolBar();
  // The old buttons must be gone, not just taken off the bar: a leftover would still be found as a
  // second child named "connect". Commands are kept apart from the buttons, so "connect" is
  // visible again without new wiring.
  EXPECT_EQ(f.frame->Toolbar1()->actions().size(), 35);
  EXPECT_EQ(f.frame->findChildren<QAction*>("connect").size(), 1);
  EXPECT_TRUE(f.frame->ToolbarButton("connect")->isVisible());
  EXPECT_FALSE(f.frame->ButtonEnabled("download"));
  EXPECT_FALSE(f.frame->ToolbarButton("rung_redo")->isVisible());
}

TEST_F(FrameFixture, DispatcherRaisesStopFlagRunsCommandAndRefreshes) {
  bool stopFlagSeen = false;
  int runs = 0;
  f.frame->WireToolbar("connect", [&] {
    // The flag is copied inside the command, which proves that it was raised before the command
    // ran and not merely by the time the click had been handled.
    stopFlagSeen = f.state->StopFlag;
    ++runs;
    return true;
  });
  f.state->StopFlag = false;
  f.frame->ToolbarButton("connect")->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(stopFlagSeen);
  EXPECT_EQ(f.frame->StatusPanel(1), "Not Connected");  // AggiornaStato ran

  // A command that returns false leaves the status bar as it was.
  f.frame->SetStatusPanel(1, "before");
  f.frame->WireToolbar("runBr", [&] {
    ++runs;
    return false;
  });
  f.state->StopFlag = false;
  // Calls the dispatcher by key instead of triggering the action, since trigger() does nothing on
  // a disabled QAction. The run counter is shared with the first command, hence 2.
  f.frame->Toolbar1_ButtonClick("runBr");
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(f.state->StopFlag);
  EXPECT_EQ(f.frame->StatusPanel(1), "before");
}

TEST_F(FrameFixture, ViewLogButtonOpensTheLog) {
  // A child widget is visible only if its parents are, so without this the isVisible checks below
  // would fail whatever the button did.
  f.frame->show();
  Log* log = f.frame->LogForm();
  auto* sub = qobject_cast<QMdiSubWindow*>(log->parentWidget());
  ASSERT_NE(sub, nullptr);
  // The same pointer is used after closing, so this window must merely hide on close and not
  // delete itself. Both the button and the menu item have to bring this very window back.
  sub->close();
  EXPECT_FALSE(sub->isVisible());
  f.frame->ToolbarButton("view_log")->trigger();
  EXPECT_TRUE(sub->isVisible());
  EXPECT_EQ(f.frame->mdiArea()->activeSubWindow(), sub);
  sub->close();
  f.Menu("mnu_log")->trigger();
  EXPECT_TRUE(sub->isVisible());
}

TEST_F(FrameFixture, AbilitaPulsantiSwitchesWholeGroupsOnly) {
  f.frame->AbilitaPulsanti("Puls_Debug", true);
  for (const char* key : {"run", "runBr", "pause", "step", "stop"}) {
    EXPECT_TRUE(f.frame->ButtonEnabled(key)) << key;
  }
  EXPECT_FALSE(f.frame->ButtonEnabled("download"));
  // Group names are matched with their exact case, and an unknown name is ignored without an
  // error. "run" therefore stays enabled through both calls.
  f.frame->AbilitaPulsanti("puls_debug", false);
  f.frame->AbilitaPulsanti("Puls_Nothing", false);
  EXPECT_TRUE(f.frame->ButtonEnabled("run"));

  f.frame->AbilitaPulsanti("Puls_FunctionBlock", false);
  EXPECT_FALSE(f.frame->ButtonEnabled("proj_comp"));
  // The refresh without a connection sets some buttons by itself: it enables "proj_comp" and
  // switches the debug group off, but leaves "rung_mod" as the group call set it.
  f.frame->AggiornaStato();  // compile comes back, the rung group does not
  EXPECT_TRUE(f.frame->ButtonEnabled("proj_comp"));
  EXPECT_FALSE(f.frame->ButtonEnabled("rung_mod"));
  EXPECT_FALSE(f.frame->ButtonEnabled("run"));

  // A single button can be switched on its own, even while its neighbours remain disabled.
  f.frame->SetButtonEnabled("rung_paste", true);
  EXPECT_TRUE(f.frame->ButtonEnabled("rung_paste"));
}

TEST_F(FrameFixture, SixEqualPanelsAndTheExchangePanel) {
  // The layout gives the panels their real widths once the window is shown. The tolerance of 2
  // pixels below covers widths that do not divide evenly.
  f.frame->show();
  QList<QLabel*> panels;
  for (int p = 1; p <= 6; ++p) {
    auto* panel = f.frame->statusBar()->findChild<QLabel*>(QString("Panel%1").arg(p));
    ASSERT_NE(panel, nullptr) << p;
    panels << panel;
    EXPECT_EQ(panel->text(), "");  // empty until the first refresh
  }
  for (QLabel* panel : panels) EXPECT_NEAR(panel->width(), panels[0]->width(), 2);

  // The calls go through the QtUi adapter from here on, and the results are read from the frame,
  // so this also checks that the adapter passes them on.
  QtUi ui(*f.frame);
  // Written before the refresh: AggiornaStato fills the other panels and must leave this message
  // alone.
  ui.SetStatusPanel(4, "Com TimeOut");
  // Setting the flag is enough, no real link is opened; the refresh reads the connection from the
  // state.
  f.state->Link.Connection.Connected = true;
  SetStartUpDeviceType(*f.state, 0);
  ui.AggiornaStato();
  EXPECT_EQ(f.frame->StatusPanel(1), "Connected");
  EXPECT_EQ(f.frame->StatusPanel(2), "Release Mode");
  EXPECT_EQ(f.frame->StatusPanel(3), "Stop");
  EXPECT_EQ(f.frame->StatusPanel(4), "Com TimeOut");
  EXPECT_EQ(f.frame->StatusPanel(5), "192.168.1.100 [10]");
  EXPECT_EQ(f.frame->StatusPanel(6), "ZLV9000");
  EXPECT_TRUE(f.frame->ButtonEnabled("debug"));

  // Disconnected: panels 2, 3 and 5 empty, the device name stays.
  f.state->Link.Connection.Connected = false;
  ui.AggiornaStato();
  EXPECT_EQ(f.frame->StatusPanel(1), "Not Connected");
  EXPECT_EQ(f.frame->StatusPanel(2), "");
  EXPECT_EQ(f.frame->StatusPanel(3), "");
  EXPECT_EQ(f.frame->StatusPanel(5), "");
  EXPECT_EQ(f.frame->StatusPanel(6), "ZLV9000");
  EXPECT_FALSE(f.frame->ButtonEnabled("debug"));

  ui.AbilitaPulsanti("Puls_Download", true);
  EXPECT_TRUE(f.frame->ButtonEnabled("download"));
}

// One way of trying to close the frame. The first three values after the name are the input, the
// last two the expected result: whether the window closes and how often the save handler runs.
struct CloseCase {
  const char* name;
  bool modified;
  Answer answer;
  bool saveSucceeds;
  bool closes;
  int saves;
};

class FrameClosing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(FrameClosing, AsksAndKeepsTheProgramOpenWhenNothingWasSaved) {
  const CloseCase& c = GetParam();
  Frame f(false);
  f.frame->show();
  f.state->Editor.ProjectModified = c.modified;
  QStringList asked;
  // The hook answers in place of the message box, which would otherwise wait for a user, and
  // records title and text so that the wording can be checked.
  f.frame->SetQuestionHook([&](const QString& text, const QString& title) {
    asked << title + ": " + text;
    return c.answer;
  });
  int saves = 0;
  // Stands for saving the project. It runs only after the answer Yes, and a false result keeps the
  // window open so that the changes are not lost.
  f.frame->SetCloseHandler([&] {
    ++saves;
    return c.saveSucceeds;
  });
  f.state->StopFlag = false;  // a toolbar loop is running
  f.Menu("mnu_exit")->trigger();
  EXPECT_EQ(f.frame->isVisible(), !c.closes);
  EXPECT_EQ(saves, c.saves);
  // If the window stays open, the flag must stay low as well: a cancelled exit may not stop the
  // running loop.
  EXPECT_EQ(f.state->StopFlag, c.closes);  // closing ends the loop
  if (c.modified) {
    EXPECT_EQ(asked, QStringList({"QVR Rovozozodiru: Do you want to save your changes?"}));
  } else {
    EXPECT_TRUE(asked.isEmpty());
  }
}

const CloseCase kFrameCloseCases[] = {
    {"Unmodified", false, Answer::Cancel, true, true, 0},
    {"Yes", true, Answer::Yes, true, true, 1},
    {"YesSaveFails", true, Answer::Yes, false, false, 1},
    {"No", true, Answer::No, true, true, 0},
    {"Cancel", true, Answer::Cancel, true, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Answers, FrameClosing, ::testing::ValuesIn(kFrameCloseCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FrameFixture, ChildWindowsOpenInsideTheFrame) {
  // Created without a parent: OpenChild wraps it in a QMdiSubWindow, which becomes its parent and
  // is what the area lists.
  auto* tool = new QWidget;
  f.frame->OpenChild(tool);
  auto* sub = qobject_cast<QMdiSubWindow*>(tool->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(f.frame->mdiArea()->subWindowList().contains(sub));

  f.Menu("mnu_About")->trigger();
  ASSERT_NE(f.frame->About(), nullptr);
  EXPECT_EQ(f.frame->About()->windowTitle(), "About QVR Rovozozodiru");
  EXPECT_NE(qobject_cast<QMdiSubWindow*>(f.frame->About()->parentWidget()), nullptr);
}

TEST_F(FrameFixture, AWindowLargerThanTheAreaKeepsItsTitleBarInside) {
  f.frame->resize(800, 600);
  f.frame->show();
  // A window already there moves the area's next placement to the right.
  f.frame->OpenChild(new QWidget);
  auto* wide = new QWidget;
  // The minimum size stops the area from shrinking the window to fit 800 by 600. It has to stick
  // out at the right and bottom, so that its top left corner is never negative.
  wide->setMinimumSize(1500, 1000);
  f.frame->OpenChild(wide);
  auto* sub = qobject_cast<QMdiSubWindow*>(wide->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_GE(sub->x(), 0);
  EXPECT_GE(sub->y(), 0);
}

// Closing a maximised window hands the maximised state on to the window activated next, the
// log among others: no shown window may then lie over a maximised one, and the log, which
// keeps its width, stays a normal window.
TEST_F(FrameFixture, AfterAMaximisedWindowClosesNoWindowLiesOverAMaximisedOne) {
  // Changes which window was active just before the tool and so is next in line when it closes:
  // the log in the first round, the registers window in the second.
  for (const bool logActiveLast : {true, false}) {
    Frame frame(false);
    frame.frame->show();
    auto* logFrame = qobject_cast<QMdiSubWindow*>(frame.frame->LogForm()->parentWidget());
    auto* registers = new QWidget;
    frame.frame->OpenChild(registers);
    if (logActiveLast) frame.frame->ShowLog();
    auto* tool = new QWidget;
    frame.frame->OpenChild(tool);
    auto* toolFrame = qobject_cast<QMdiSubWindow*>(tool->parentWidget());
    ASSERT_NE(toolFrame, nullptr);
    toolFrame->showMaximized();
    toolFrame->close();
    // Lets Qt deliver what the close has queued, such as the activation of the next window, before
    // the states are read.
    QCoreApplication::processEvents();

    EXPECT_FALSE(logFrame->isMaximized()) << logActiveLast;
    QList<QMdiSubWindow*> shown;
    // In stacking order the last entry is the topmost window. Hidden ones, such as the closed tool
    // window, are left out because they cover nothing.
    for (QMdiSubWindow* w : frame.frame->mdiArea()->subWindowList(QMdiArea::StackingOrder)) {
      if (w->isVisible()) shown << w;
    }
    for (QMdiSubWindow* w : shown) {
      if (w->isMaximized()) {
        // A maximised window is allowed only on top. Anywhere else in the list, another shown
        // window would be lying over it.
        EXPECT_EQ(w, shown.back()) << logActiveLast;
      }
    }
  }
}

}  // namespace
}  // namespace qvr
