#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QPointer>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/menu_tree.h"
#include "model/app_state.h"
#include "model/language_aware.h"
#include "model/ui.h"

class QLabel;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;

namespace qvr {

class frmAbout;
class Log;

// UiText of the program's end while commands wait for the link ("%1" their list).
inline constexpr int kEndWithWaitingText = 400;

// The product name: the frame's caption and the about box's title.
inline constexpr const char* kProductName = "QVR Rovozozodiru";

// The program's frame: a multiple-document window holding every tool window, with the menus,
// the toolbar and its dispatcher, the enable rules and the six-panel status bar.
class Principale : public QMainWindow {
  Q_OBJECT
 public:
  // Asks `text` under `title` with Yes, No and Cancel.
  using QuestionHook = std::function<Answer(const QString& text, const QString& title)>;

  explicit Principale(AppState& state, QWidget* parent = nullptr);
  ~Principale() override;

  // The toolbar and designer pictures, in load order, under their keys.
  void LoadToolbarImages();
  const QVector<QPair<QString, QIcon>>& ImageList1() const { return imageList1_; }
  QIcon Image(const QString& key) const;

  // Builds the 35 buttons of Toolbar1 afresh with their pictures from ImageList1.
  void CreaToolBar();
  void ShowFactoryMenus(bool visible);
  // Writes the language-dependent menu captions loaded into the state.
  void ApplyMenuCaptions();

  // Wiring. A menu item or toolbar button is shown only while something handles it.
  // Connects a menu item, by control name ("mnu_new", "mnu_FB_copy", ...).
  void WireMenu(const QString& name, std::function<void()> handler);
  // Registers a toolbar key's command; false from it skips the refresh of the enable rules. A
  // command that `movesLink` waits for the loops on the link too, and its click ends them.
  void WireToolbar(const QString& key, std::function<bool()> command, bool movesLink = false);
  // Commands that carry what they act on, taken at the click (the selected rung): `choose` runs
  // when the item is chosen or the key clicked, and the command it returns runs then or, when
  // the item or key waits for the link, once it is free. An empty command does nothing.
  void WireMenuChosen(const QString& name, std::function<std::function<void()>()> choose);
  void WireToolbarChosen(const QString& key, std::function<std::function<bool()>()> choose);
  // The rung pop-up menu `mnu_FB`, for the Program view.
  QMenu* RungPopupMenu() const { return rungPopup_; }
  // The save asked for when the window closes with unsaved changes; false when nothing was saved.
  void SetCloseHandler(std::function<bool()> saveProject);
  // Replaces the message box of the save-changes question (tests answer it themselves).
  void SetQuestionHook(QuestionHook ask);
  // The windows the project's save question speaks for (the Program view): closing the frame
  // does not run their own close question.
  void SetClosedWithProject(std::function<bool(const QWidget& window)> isProjectWindow);

  // The command dispatcher: raises StopFlag, runs the key's command, then AggiornaStato
  // unless the command returned false. A click while `busy` (SetClickBusyCheck) says an
  // exchange waits only raises StopFlag; its command waits in the program's queue and runs once
  // the exchange is over.
  void Toolbar1_ButtonClick(const QString& key);
  // The program's one queue of the commands that join the link, which the windows' commands
  // enter as well; until it is given, clicks wait in one of the dispatcher's own.
  void UseCommandQueue(CommandQueue& queue);
  CommandQueue& Commands() { return dispatcher_.Queue(); }
  void SetClickBusyCheck(std::function<bool()> busy);
  // What a command that moves the link waits for besides: the loops on the link, which the
  // check asks to end.
  void SetMoveBusyCheck(std::function<bool()> busy);
  // The same wait for another door (a menu item that waits, a dialog's OK): `command` runs now
  // when no exchange is in flight, no sequence holds the link and no click waits; else once they
  // are over, after the clicks that waited before it. One that `movesLink` (Settings OK) ends
  // the loops on the link first and waits for their passes in progress too. While it waits,
  // `wanted` (when given) false drops it: it was withdrawn; so does the end of `owner`, or its
  // Withdraw. `name` is what the user calls it.
  void RunWhenFree(std::function<void()> command, bool movesLink = false, std::function<bool()> wanted = {},
                   QObject* owner = nullptr, const std::string& name = {});
  // Clicks waiting for an exchange to end.
  std::size_t PendingClicks() const { return dispatcher_.PendingCount(); }
  // How many times the key was clicked, counted at the click, before its command runs or waits.
  std::uint64_t ClickCount(const QString& key) const { return clickCounts_.value(key); }
  // Replaces the question the program's end asks when commands still wait (tests answer it):
  // `names` the waiting commands; true ends the program without them.
  void SetEndWithWaitingQuestion(std::function<bool(const std::vector<std::string>& names)> ask) {
    askEndWithWaiting_ = std::move(ask);
  }
  QToolBar* Toolbar1() const { return toolbar1_; }
  QAction* ToolbarButton(const QString& key) const;
  // The enabled state the rules gave the button (a hidden QAction always reports disabled).
  bool ButtonEnabled(const QString& key) const;
  // Single buttons switched by key ("rung_paste", "rung_redo").
  void SetButtonEnabled(const QString& key, bool enabled);
  void SetButtonVisible(const QString& key, bool visible);

  // Enables or disables a toolbar group; any other name does nothing.
  void AbilitaPulsanti(const std::string& blocco, bool abil);
  // Recomputes the groups, View > Program, Tools > Display and panels 1, 2, 3, 5 and 6.
  void AggiornaStato();
  // Status-bar panel 1..6.
  void SetStatusPanel(int panel, const QString& text);
  QString StatusPanel(int panel) const;

  QAction* MenuItem(const QString& name) const;

  // Adds a tool window as a child of the frame (shown, in load order).
  QMdiSubWindow* AddChild(QWidget* child);
  // Opens a tool window: adds it when it is not a child yet, shows it and brings it to the front.
  void OpenChild(QWidget* child);
  // The log window, loaded (and shown) first when it is not.
  Log* LogForm();
  // View > Log: the log window in front.
  void ShowLog();
  // Help > About: the about box, loaded afresh when it was closed, in front.
  void ShowAbout();
  frmAbout* About() const;

  QMdiArea* mdiArea() const { return mdi_; }

 signals:
  // AggiornaStato has run: after every connect and disconnect, and every toolbar command.
  void StatusUpdated();

 protected:
  // Closing ends the program. First every question, while all work goes on: each shown tool
  // window's own (AskBeforeClose), then the project's; a Cancel or a refusal leaves everything
  // as it was. Then every shown tool window is closed through its own close (its put-off close
  // stops its work), which does not ask again. While put-off closes wait for their work, the
  // frame is hidden; once they are done it closes for real, unless one of them was refused.
  void closeEvent(QCloseEvent* event) override;

 private:
  struct MenuControl {
    QAction* action = nullptr;
    QMenu* menu = nullptr;  // for a menu or submenu
    MenuKind kind = MenuKind::Item;
    QString parent;
    bool allowed = true;  // by edition or by the enable rules
    MenuWait wait = MenuWait::Never;
    std::function<void()> handler;
    std::function<std::function<void()>()> choose;  // of an item wired by WireMenuChosen
  };
  struct ToolbarControl {
    QString key;  // empty for a separator
    QAction* action = nullptr;
    bool allowed = true;  // false while the rules keep it hidden ("rung_redo")
    bool enabled = true;
  };

  void BuildMenus();
  void BuildStatusBar();
  void WireFrameCommands();
  void UpdateMenuVisibility();
  void UpdateToolbarVisibility();
  // Keys whose clicks wait in the queue look pressed.
  void ShowWaitingKeys();
  Answer AskSaveChanges(const std::string& text);
  // Commands that still wait for the link when the program is to end: the user hears which,
  // and says whether the program ends without them. True when nothing waits.
  bool MayEndWithWaitingCommands();
  // A shown tool window that the program's end asks and closes: not one closed with the project.
  bool EndsWithProgram(const QMdiSubWindow& sub) const;
  // The shown tool windows in load order, but for those closed with the project.
  std::vector<QPointer<QWidget>> ShownChildren() const;
  // Asks each shown tool window, then the project, whether the program may end; stops at the
  // first that says no, and has those that agreed ask again next time.
  bool AskBeforeEnd();
  void ForgetChildAnswers();
  // Closes every shown tool window through its own close; false when one refuses. The windows
  // whose close waits for their work, closed now or before, are added to `waiting`.
  bool CloseChildren(std::vector<QPointer<QWidget>>& waiting);
  // Polled while put-off closes wait: ends the program, or shows the frame again when one of
  // those windows refused its close.
  void EndAfterPutOffCloses();

  AppState& state_;
  QMdiArea* mdi_;
  QToolBar* toolbar1_;
  QMenu* rungPopup_ = nullptr;
  std::array<QLabel*, 7> panels_{};  // 1..6
  QVector<QPair<QString, QIcon>> imageList1_;
  QMap<QString, MenuControl> menus_;  // by control name
  QStringList menuOrder_;             // table order, parents first
  QVector<ToolbarControl> buttons_;   // toolbar order
  CommandDispatcher dispatcher_;
  QMap<QString, std::uint64_t> clickCounts_;
  std::function<bool()> saveProject_;
  QuestionHook ask_;
  std::function<bool(const std::vector<std::string>&)> askEndWithWaiting_;
  std::function<bool(const QWidget&)> isProjectWindow_;
  // Every question was answered for the close under way (asked once per close).
  bool questionsAnswered_ = false;
  // The questions are being asked.
  bool asking_ = false;
  // Hidden, waiting for the put-off closes of `waiting_`.
  bool ending_ = false;
  std::vector<QPointer<QWidget>> waiting_;
  // Nothing waited at the last poll.
  bool endSettled_ = false;
  // They have waited too long: the program ends without them.
  bool endOverdue_ = false;
  QTimer* endWait_;
  QElapsedTimer endStarted_;
  QPointer<Log> log_;
  QPointer<frmAbout> about_;
  // What the project tells of its tables changing underneath the window.
  ProjectNotice::Subscription changes_;
};

// Loads `language` and has every open window that shows language texts copy them, in the
// order the windows were loaded; a window that fails does not stop the others.
void SetLanguage(AppState& state, Principale& frame, std::uint8_t language);

}  // namespace qvr
