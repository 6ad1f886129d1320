#include "app/principale.h"

#include <QMdiSubWindow>
#include <QMenuBar>
#include <exception>

#include "app/language.h"
#include "app/log_window.h"
#include "app/toolbar_images.h"
#include "app/twips.h"

namespace qvr {

Principale::Principale(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), mdi_(new QMdiArea(this)) {
  setObjectName("Principale");
  setWindowTitle("QVR Rovozozodiru");
  setWindowIcon(QIcon(kAppIconResource));
  resize(Twips(16000), Twips(13000));
  setCentralWidget(mdi_);
  BuildMenus();
}

void Principale::BuildMenus() {
  QMenu* project = menuBar()->addMenu("Project");
  project->menuAction()->setObjectName("mnu_project");
  menuItems_.insert("mnu_project", project->menuAction());
  QAction* exit = AddMenuAction(project, "mnu_exit", "Exit");
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu("View");
  view->menuAction()->setObjectName("mnu_view");
  menuItems_.insert("mnu_view", view->menuAction());
  QAction* log = AddMenuAction(view, "mnu_log", "Log");
  connect(log, &QAction::triggered, this, [this] {
    LogWindow* w = Log();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
      sub->show();
      mdi_->setActiveSubWindow(sub);
    }
  });
}

QAction* Principale::AddMenuAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(name);
  menuItems_.insert(name, action);
  return action;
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

void Principale::ShowFactoryMenus(bool visible) {
  for (const char* name : {"mnu_collaudo", "mnu_Export", "mnu_print"}) {
    if (QAction* item = menuItems_.value(name)) item->setVisible(visible);
  }
}

void Principale::ApplyMenuCaptions() {
  for (std::size_t i = 0; i < kMenuCaptionSlots.size(); ++i) {
    if (QAction* item = menuItems_.value(kMenuCaptionSlots[i].menu)) {
      item->setText(QString::fromStdString(state_.Texts.MenuCaptions[i]));
    }
  }
}

QMdiSubWindow* Principale::AddChild(QWidget* child) {
  QMdiSubWindow* sub = mdi_->addSubWindow(child);
  child->show();
  return sub;
}

LogWindow* Principale::Log() {
  if (!log_) {
    log_ = new LogWindow;
    QMdiSubWindow* sub = AddChild(log_);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);  // closing only hides: lines are kept
    sub->setGeometry(0, 0, Twips(3490), Twips(3000));
  }
  return log_;
}

void SetLanguage(AppState& state, Principale& frame, std::uint8_t language) {
  LoadLanguage(state, language);
  frame.ApplyMenuCaptions();
  for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
    auto* window = dynamic_cast<LanguageAware*>(sub->widget());
    if (!window) continue;
    try {
      window->SetRes();
    } catch (const std::exception&) {
      // One window's failure must not keep the others in the old language.
    }
  }
}

}  // namespace qvr
