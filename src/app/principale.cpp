#include "app/principale.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <exception>

#include "app/about_box.h"
#include "app/closing.h"
#include "app/enable_rules.h"
#include "app/language.h"
#include "app/log_window.h"
#include "app/menu_tree.h"
#include "app/qt_translation.h"
#include "app/qt_ui.h"
#include "app/toolbar_buttons.h"
#include "app/toolbar_images.h"
#include "app/twips.h"
#include "util/child_frame.h"
#include "util/close_question.h"
#include "util/deferred_close.h"

namespace qvr {

namespace {

constexpr int kPanelCount = 6;
// Room for a window manager's frame, which is not known before the window is shown.
constexpr QMargins kFrameAllowance(8, 40, 8, 8);

// The designed size where it fits the screen's free area with a frame around it, else what
// fits; a window made smaller is put in the area's corner, so no edge lies off the screen.
void FitOnScreen(QWidget& window, const QSize& designed) {
  const QScreen* screen = window.screen();
  if (!screen) {
    window.resize(designed);
    return;
  }
  const QRect area = screen->availableGeometry();
  const QSize room = area.size().shrunkBy(kFrameAllowance);
  window.resize(designed.boundedTo(room));
  if (designed.width() > room.width() || designed.height() > room.height()) window.move(area.topLeft());
}

// How often the ending program looks whether the put-off closes are done; and how long it waits
// for them at most, so a close that never ends cannot keep the program alive unseen.
constexpr int kEndPollMs = 20;
constexpr qint64 kEndBoundMs = 30000;

}  // namespace

Principale::Principale(AppState& state, QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      mdi_(new QMdiArea(this)),
      toolbar1_(new QToolBar(this)),
      endWait_(new QTimer(this)) {
  setObjectName("Principale");
  setWindowTitle(kProductName);
  setWindowIcon(QIcon(kAppIconResource));
  FitOnScreen(*this, QSize(Twips(16000), Twips(13000)));
  setCentralWidget(mdi_);
  toolbar1_->setObjectName("Toolbar1");
  toolbar1_->setMovable(false);
  toolbar1_->setIconSize(QSize(20, 20));
  addToolBar(Qt::TopToolBarArea, toolbar1_);
  BuildMenus();
  BuildStatusBar();
  WireFrameCommands();
  // Closing a maximised window hands its state to the one the area activates next. One that
  // cannot be maximised (the log keeps its width) is shown normal instead, any other in front.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
    if (!sub || !sub->isMaximized()) return;
    if (sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) {
      sub->raise();
    } else {
      sub->showNormal();
    }
  });
  endWait_->setInterval(kEndPollMs);
  connect(endWait_, &QTimer::timeout, this, [this] { EndAfterPutOffCloses(); });
  // The status bar and the menus that follow the device type name the one in force at once.
  changes_ = state_.Project.Changes.Subscribe([this](ProjectChange change) {
    if (change == ProjectChange::DeviceType) AggiornaStato();
  });
}

Principale::~Principale() = default;

void Principale::BuildMenus() {
  for (const MenuEntry& entry : kMenuTree) {
    MenuControl control;
    control.parent = entry.parent ? QString(entry.parent) : QString();
    control.kind = entry.kind;
    control.wait = entry.wait;
    control.allowed = entry.shown == MenuShown::Always;
    QMenu* parentMenu = entry.parent ? menus_.value(entry.parent).menu : nullptr;
    switch (entry.kind) {
      case MenuKind::Menu:
        control.menu = parentMenu ? parentMenu->addMenu(entry.caption) : menuBar()->addMenu(entry.caption);
        control.action = control.menu->menuAction();
        break;
      case MenuKind::Popup:
        control.menu = new QMenu(entry.caption, this);
        control.action = control.menu->menuAction();
        rungPopup_ = control.menu;
        break;
      case MenuKind::Item: {
        control.action = parentMenu->addAction(entry.caption);
        const QString name = entry.name;
        connect(control.action, &QAction::triggered, this, [this, name] {
          // Looked up when chosen: a later WireMenu replaces the handler.
          const MenuControl chosen = menus_.value(name);
          if (!chosen.handler) return;
          // An item that carries its target takes it now, whenever its command runs.
          const std::function<void()> command = chosen.choose ? chosen.choose() : chosen.handler;
          if (!command) return;
          if (chosen.wait == MenuWait::ForLink) {
            RunWhenFree(command, false, {}, nullptr, chosen.action->text().remove('&').toStdString());
          } else {
            command();
          }
        });
        break;
      }
      case MenuKind::Separator:
        control.action = parentMenu->addSeparator();
        break;
    }
    if (control.menu) control.menu->setObjectName(entry.name);
    control.action->setObjectName(entry.name);
    menus_.insert(entry.name, control);
    menuOrder_.append(entry.name);
  }
  UpdateMenuVisibility();
}

void Principale::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  for (int p = 1; p <= kPanelCount; ++p) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QString("Panel%1").arg(p));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(1);
    // Permanent: a menu's hint text never covers the panels. Equal stretch: equal widths.
    bar->addPermanentWidget(panel, 1);
    panels_[static_cast<std::size_t>(p)] = panel;
  }
}

// The frame's own targets; the other subsystems wire theirs.
void Principale::WireFrameCommands() {
  WireMenu("mnu_exit", [this] { close(); });
  WireMenu("mnu_log", [this] { ShowLog(); });
  WireMenu("mnu_About", [this] { ShowAbout(); });
  WireToolbar("view_log", [this] {
    ShowLog();
    return true;
  });
}

void Principale::WireMenu(const QString& name, std::function<void()> handler) {
  auto it = menus_.find(name);
  if (it == menus_.end() || it->kind != MenuKind::Item) {
    qWarning("WireMenu: no menu item %s", qPrintable(name));
    return;
  }
  it->handler = std::move(handler);
  it->choose = {};
  UpdateMenuVisibility();
}

void Principale::WireMenuChosen(const QString& name, std::function<std::function<void()>()> choose) {
  std::function<void()> handler;
  if (choose) {
    handler = [choose] {
      if (const std::function<void()> command = choose()) command();
    };
  }
  WireMenu(name, std::move(handler));
  auto it = menus_.find(name);
  if (it != menus_.end() && it->kind == MenuKind::Item) it->choose = std::move(choose);
}

void Principale::WireToolbar(const QString& key, std::function<bool()> command, bool movesLink) {
  dispatcher_.Wire(key.toStdString(), std::move(command), movesLink);
  UpdateToolbarVisibility();
}

void Principale::WireToolbarChosen(const QString& key, std::function<std::function<bool()>()> choose) {
  dispatcher_.WireChosen(key.toStdString(), std::move(choose));
  UpdateToolbarVisibility();
}

void Principale::SetCloseHandler(std::function<bool()> saveProject) { saveProject_ = std::move(saveProject); }

void Principale::SetQuestionHook(QuestionHook ask) { ask_ = std::move(ask); }

void Principale::SetClosedWithProject(std::function<bool(const QWidget&)> isProjectWindow) {
  isProjectWindow_ = std::move(isProjectWindow);
}

// An item is shown when allowed and handled; a menu when allowed and one of its entries is
// shown. Separators count for nothing (the menus fold the ones left over).
void Principale::UpdateMenuVisibility() {
  QMap<QString, bool> hasShownEntry;
  for (auto name = menuOrder_.crbegin(); name != menuOrder_.crend(); ++name) {
    MenuControl& c = menus_[*name];
    bool shown = true;
    switch (c.kind) {
      case MenuKind::Item: shown = c.allowed && static_cast<bool>(c.handler); break;
      case MenuKind::Menu:
      case MenuKind::Popup: shown = c.allowed && hasShownEntry.value(*name); break;
      case MenuKind::Separator: break;
    }
    c.action->setVisible(shown);
    if (shown && c.kind != MenuKind::Separator && !c.parent.isEmpty()) hasShownEntry[c.parent] = true;
  }
}

void Principale::LoadToolbarImages() {
  imageList1_.clear();
  for (const ToolbarImage& image : kToolbarImages) {
    imageList1_.append({image.key, QIcon(QString(kIconResourcePrefix) + image.key + ".svg")});
  }
}

QIcon Principale::Image(const QString& key) const {
  for (const auto& [k, icon] : imageList1_) {
    if (k == key) return icon;
  }
  return {};
}

void Principale::CreaToolBar() {
  const QList<QAction*> old = toolbar1_->actions();
  toolbar1_->clear();
  qDeleteAll(old);
  buttons_.clear();
  for (const ToolbarButtonDef& def : kToolbarButtons) {
    ToolbarControl control;
    if (!def.key) {
      control.action = toolbar1_->addSeparator();
    } else {
      const QString key = def.key;
      control.key = key;
      control.action = toolbar1_->addAction(Image(def.image), def.tooltip);
      control.action->setObjectName(key);
      control.action->setToolTip(def.tooltip);
      control.action->setWhatsThis(def.tooltip);  // the description
      control.enabled = def.enabledAtStart;
      control.action->setEnabled(def.enabledAtStart);
      control.allowed = !def.hiddenAtStart;
      connect(control.action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
    buttons_.append(control);
  }
  UpdateToolbarVisibility();
}

// A button is shown when the rules allow it and a command is wired to its key. Separators
// are shown only between shown buttons, so unwired groups leave no gaps.
void Principale::UpdateToolbarVisibility() {
  QAction* pendingSeparator = nullptr;
  bool buttonBefore = false;
  for (const ToolbarControl& c : buttons_) {
    if (c.key.isEmpty()) {
      c.action->setVisible(false);
      if (buttonBefore && !pendingSeparator) pendingSeparator = c.action;
      continue;
    }
    const bool shown = c.allowed && dispatcher_.Has(c.key.toStdString());
    c.action->setVisible(shown);
    if (!shown) continue;
    if (pendingSeparator) pendingSeparator->setVisible(true);
    pendingSeparator = nullptr;
    buttonBefore = true;
  }
}

void Principale::Toolbar1_ButtonClick(const QString& key) {
  ++clickCounts_[key];
  const QAction* button = ToolbarButton(key);
  const std::string name = button ? button->toolTip().toStdString() : key.toStdString();
  dispatcher_.Dispatch(key.toStdString(), state_, [this] { AggiornaStato(); }, name);
}

void Principale::UseCommandQueue(CommandQueue& queue) {
  dispatcher_.UseQueue(queue);
  // What waits does not run under a question: it would act behind the user's back.
  queue.SetHoldCheck([] { return QApplication::activeModalWidget() != nullptr; });
  // A key whose click waits stays pressed until its command runs or is dropped.
  connect(&queue, &CommandQueue::WaitingChanged, this, [this] { ShowWaitingKeys(); });
}

void Principale::ShowWaitingKeys() {
  for (const ToolbarControl& c : buttons_) {
    if (c.key.isEmpty()) continue;
    const bool waits = Commands().Waits(nullptr, c.key.toStdString());
    if (waits == c.action->isChecked()) continue;
    c.action->setCheckable(waits);
    c.action->setChecked(waits);
  }
}

void Principale::SetClickBusyCheck(std::function<bool()> busy) { dispatcher_.SetBusyCheck(std::move(busy)); }

void Principale::SetMoveBusyCheck(std::function<bool()> busy) { dispatcher_.SetMoveBusyCheck(std::move(busy)); }

void Principale::RunWhenFree(std::function<void()> command, bool movesLink, std::function<bool()> wanted,
                             QObject* owner, const std::string& name) {
  dispatcher_.RunWhenFree(command, movesLink, std::move(wanted), owner, name);
}

QAction* Principale::ToolbarButton(const QString& key) const {
  for (const ToolbarControl& c : buttons_) {
    if (c.key == key) return c.action;
  }
  return nullptr;
}

bool Principale::ButtonEnabled(const QString& key) const {
  for (const ToolbarControl& c : buttons_) {
    if (c.key == key) return c.enabled;
  }
  return false;
}

void Principale::SetButtonEnabled(const QString& key, bool enabled) {
  for (ToolbarControl& c : buttons_) {
    if (c.key != key) continue;
    c.enabled = enabled;
    c.action->setEnabled(enabled);  // kept by the action while hidden, applied when shown
  }
}

void Principale::SetButtonVisible(const QString& key, bool visible) {
  for (ToolbarControl& c : buttons_) {
    if (c.key == key) c.allowed = visible;
  }
  UpdateToolbarVisibility();
}

void Principale::AbilitaPulsanti(const std::string& blocco, bool abil) {
  for (const char* key : GroupButtons(blocco)) SetButtonEnabled(key, abil);
}

void Principale::AggiornaStato() {
  const StatusUpdate update = ComputeStatusUpdate(state_);
  for (const GroupSwitch& g : update.groups) AbilitaPulsanti(g.group, g.enabled);
  menus_["mnu_program"].allowed = update.showProgram;
  menus_["mnu_display"].allowed = update.showDisplay;
  menus_["mnu_images"].allowed = update.showDisplay;
  UpdateMenuVisibility();
  for (int p = 1; p <= kPanelCount; ++p) {
    if (const auto& text = update.panels[static_cast<std::size_t>(p)]) {
      SetStatusPanel(p, QString::fromStdString(*text));
    }
  }
  emit StatusUpdated();
}

void Principale::SetStatusPanel(int panel, const QString& text) {
  if (panel < 1 || panel > kPanelCount) return;
  panels_[static_cast<std::size_t>(panel)]->setText(text);
}

QString Principale::StatusPanel(int panel) const {
  if (panel < 1 || panel > kPanelCount) return {};
  return panels_[static_cast<std::size_t>(panel)]->text();
}

QAction* Principale::MenuItem(const QString& name) const { return menus_.value(name).action; }

void Principale::ShowFactoryMenus(bool visible) {
  for (const MenuEntry& entry : kMenuTree) {
    if (entry.shown == MenuShown::FactoryEdition) menus_[entry.name].allowed = visible;
  }
  UpdateMenuVisibility();
}

void Principale::ApplyMenuCaptions() {
  for (std::size_t i = 0; i < kMenuCaptionSlots.size(); ++i) {
    const std::string& caption = state_.Texts.MenuCaptions[i];
    // No text loaded (a language without texts): the item keeps the caption it has.
    if (caption.empty()) continue;
    if (QAction* item = MenuItem(kMenuCaptionSlots[i].menu)) item->setText(QString::fromStdString(caption));
  }
}

QMdiSubWindow* Principale::AddChild(QWidget* child) {
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  child->show();
  sub->show();
  // The area places a window larger than itself partly above or left of its edge, out of reach
  // of the mouse, and one as large as it was designed may be taller than a small screen's area.
  KeepFrameInArea(*sub);
  return sub;
}

void Principale::OpenChild(QWidget* child) {
  auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
  if (!sub) sub = AddChild(child);
  child->show();
  sub->show();
  sub->raise();
  mdi_->setActiveSubWindow(sub);
}

Log* Principale::LogForm() {
  if (!log_) {
    log_ = new Log;
    QMdiSubWindow* sub = AddChild(log_);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);  // closing only hides: the lines are kept
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    sub->setFixedWidth(Twips(Log::kWidthTwips));
    sub->setGeometry(0, 0, Twips(Log::kWidthTwips), Twips(Log::kStartHeightTwips));
    sub->show();
  } else if (auto* sub = qobject_cast<QMdiSubWindow*>(log_->parentWidget()); sub && sub->isHidden()) {
    // A closed log comes back with the next line, as a freshly loaded one would.
    sub->show();
  }
  return log_;
}

void Principale::ShowLog() { OpenChild(LogForm()); }

void Principale::ShowAbout() {
  if (!about_) {
    about_ = new frmAbout(state_);
    AddChild(about_)->adjustSize();
  }
  OpenChild(about_);
}

frmAbout* Principale::About() const { return about_; }

Answer Principale::AskSaveChanges(const std::string& text) {
  const QString question = QString::fromStdString(text);
  if (ask_) return ask_(question, windowTitle());
  QMessageBox box(QMessageBox::Question, windowTitle(), question,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Yes);
  switch (ExecMessageBox(box)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

void Principale::closeEvent(QCloseEvent* event) {
  event->ignore();
  // A close while the questions are asked, or while put-off closes wait: their end decides.
  if (asking_ || ending_) return;
  if (!questionsAnswered_) {
    if (!MayEndWithWaitingCommands() || !AskBeforeEnd()) return;
    questionsAnswered_ = true;
  }
  // Every answer lets the program end: only now does the work stop.
  std::vector<QPointer<QWidget>> waiting;
  if (!CloseChildren(waiting)) {
    questionsAnswered_ = false;
    ForgetChildAnswers();
    return;
  }
  // A toolbar loop still running ends at its next test; a click waiting for the link would
  // start new work, and the user agreed to end without it.
  state_.StopFlag = true;
  dispatcher_.Queue().Clear();
  if (!waiting.empty() && !endOverdue_) {
    waiting_ = std::move(waiting);
    ending_ = true;
    endStarted_.start();
    hide();
    endWait_->start();
    return;
  }
  questionsAnswered_ = false;
  event->accept();
  // The end of the program, as the last window's close is, even when a window outside the frame
  // is still on screen.
  if (QGuiApplication::quitOnLastWindowClosed()) QCoreApplication::quit();
}

bool Principale::MayEndWithWaitingCommands() {
  const std::vector<std::string> names = dispatcher_.Queue().WaitingNames();
  if (names.empty()) return true;
  asking_ = true;
  bool end = false;
  if (askEndWithWaiting_) {
    end = askEndWithWaiting_(names);
  } else {
    QString list;
    list += "\n";
    for (const std::string& name : names) list += "\n- " + QString::fromStdString(name);
    const QString text = QString::fromStdString(state_.Texts.UiText[kEndWithWaitingText]).arg(list);
    QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    end = ExecMessageBox(box) == QMessageBox::Yes;
  }
  asking_ = false;
  return end;
}

bool Principale::EndsWithProgram(const QMdiSubWindow& sub) const {
  const QWidget* window = sub.widget();
  // A hidden window is closed already, or on its way out.
  return window && !sub.isHidden() && !(isProjectWindow_ && isProjectWindow_(*window));
}

std::vector<QPointer<QWidget>> Principale::ShownChildren() const {
  std::vector<QPointer<QWidget>> shown;
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
    if (EndsWithProgram(*sub)) shown.emplace_back(sub->widget());
  }
  return shown;
}

bool Principale::AskBeforeEnd() {
  asking_ = true;
  // The windows first: what they store into the project (the task panel, the page programs)
  // is part of the project the question then offers to save.
  bool agreed = true;
  for (const QPointer<QWidget>& window : ShownChildren()) {
    if (window && !AskBeforeClose(*window)) {
      agreed = false;
      break;
    }
  }
  agreed = agreed && MayClose(state_, [this](const std::string& text) { return AskSaveChanges(text); }, saveProject_);
  asking_ = false;
  if (!agreed) ForgetChildAnswers();
  return agreed;
}

void Principale::ForgetChildAnswers() {
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    if (QWidget* window = sub->widget()) ForgetCloseAnswer(*window);
  }
}

bool Principale::CloseChildren(std::vector<QPointer<QWidget>>& waiting) {
  // Listed first: a close may delete its frame.
  std::vector<QPointer<QMdiSubWindow>> frames;
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) frames.emplace_back(sub);
  for (const QPointer<QMdiSubWindow>& sub : frames) {
    if (!sub || !sub->widget()) continue;
    QPointer<QWidget> window = sub->widget();
    if (EndsWithProgram(*sub) && !CloseWithFrame(*window) && window && !CloseWaits(*window)) return false;
    if (window && CloseWaits(*window)) waiting.push_back(window);
  }
  return true;
}

void Principale::EndAfterPutOffCloses() {
  const bool waits = std::any_of(waiting_.begin(), waiting_.end(),
                                 [](const QPointer<QWidget>& w) { return w && CloseWaits(*w); });
  // A put-off close that ended in its own question (the MAC list's) waits for the answer; and
  // for one more poll, from a later pass of the event loop, as the question's own loop may
  // still have to return into the close that shows a refused window again.
  if (waits || QApplication::activeModalWidget()) {
    endSettled_ = false;
    if (endStarted_.elapsed() < kEndBoundMs) return;
    endOverdue_ = true;
  } else if (!endSettled_) {
    endSettled_ = true;
    return;
  }
  endSettled_ = false;
  endWait_->stop();
  ending_ = false;
  // A window whose put-off close was refused is shown again: the user wants it kept.
  const bool refused = std::any_of(waiting_.begin(), waiting_.end(), [](const QPointer<QWidget>& w) {
    const auto* sub = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
    return sub && !sub->isHidden();
  });
  waiting_.clear();
  if (refused) {
    questionsAnswered_ = false;
    ForgetChildAnswers();
    show();
    return;
  }
  close();
}

void SetLanguage(AppState& state, Principale& frame, std::uint8_t language) {
  LoadLanguage(state, language);
  FollowLanguageInQt(language);
  frame.ApplyMenuCaptions();
  // Every loaded window: those inside the frame in load order, then those created as the
  // frame's children but not opened yet (they show their captions when opened later).
  QList<QWidget*> windows;
  for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList(QMdiArea::CreationOrder)) windows << sub->widget();
  for (QObject* child : frame.children()) {
    if (auto* widget = qobject_cast<QWidget*>(child); widget && !windows.contains(widget)) windows << widget;
  }
  for (QWidget* widget : windows) {
    auto* window = dynamic_cast<LanguageAware*>(widget);
    if (!window) continue;
    try {
      window->SetRes();
    } catch (const std::exception&) {
      // One window's failure must not keep the others in the old language.
    }
  }
}

}  // namespace qvr
