#include "app/application.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>

#include "app/startup.h"
#include "project/program_editor.h"
#include "project/program_view.h"
#include "project/project_dialogs.h"
#include "project/project_lifecycle.h"
#include "project/project_storage.h"
#include "project/rung_commands.h"

namespace qvr {

Application::Application(AppState& state, const SettingsFolder& settingsFolder)
    : state_(state), frame_(state), ui_(frame_) {
  frame_.LoadToolbarImages();
  frame_.ShowFactoryMenus(state_.Build.Switches.EditionFactory);
  frame_.CreaToolBar();
  frame_.Log();
  LoadStartUpFiles(state_, settingsFolder ? settingsFolder(ui_) : std::filesystem::path{});
  frame_.ApplyMenuCaptions();
  WireProgramEditor();
  WireProjectLifecycle();
}

Application::~Application() = default;

void Application::WireProgramEditor() {
  ProgramEditorHooks hooks;
  hooks.addChild = [this](QWidget* child) { frame_.OpenChild(child); };
  hooks.rungPopupMenu = [this](const QPoint& pos) { frame_.RungPopupMenu()->popup(pos); };
  hooks.beforeModify = [this] { frame_.SetButtonEnabled("rung_redo", false); };
  // The view asked "Close Project?" itself and closes whatever the save question gets.
  hooks.closeProject = [this] {
    if (lifecycle_) lifecycle_->CloseProject(true);
  };
  programEditor_ = std::make_unique<ProgramEditor>(state_, ui_, std::move(hooks));

  frame_.WireMenu("mnu_program", [this] { programEditor_->OpenProgramView(); });
  frame_.WireMenu("mnu_modify", [this] { programEditor_->ModifyRung(state_.Editor.CurrentRung); });
  frame_.WireToolbar("rung_mod", [this] {
    programEditor_->ModifyRung(state_.Editor.CurrentRung);
    return true;
  });
  auto addRung = [this](bool after) {
    const bool added = after ? AddRungAfterSelection(state_, ui_) : AddRungBeforeSelection(state_, ui_);
    if (added) {
      programEditor_->OpenProgramView();
      programEditor_->RowsChanged();
    }
    return true;
  };
  frame_.WireToolbar("rung_add_after", [addRung] { return addRung(true); });
  frame_.WireToolbar("rung_add_before", [addRung] { return addRung(false); });
  frame_.WireMenu("mnu_FB_Insert_After", [addRung] { addRung(true); });
  frame_.WireMenu("mnu_FB_Insert_Before", [addRung] { addRung(false); });
}

void Application::WireProjectLifecycle() {
  storage_ = std::make_unique<DiskProjectStorage>();
  ProjectWindowHooks hooks;
  hooks.askSaveName = [this] { return AskProjectSaveName(&frame_); };
  hooks.askOpenName = [this] { return AskProjectOpenName(&frame_); };
  hooks.setCaption = [this](const std::string& basePath) {
    frame_.setWindowTitle(QString::fromStdString(basePath));
  };
  hooks.showProgram = [this] {
    ProgramView* view = programEditor_->OpenProgramView();
    programEditor_->RowsChanged();
    if (view) view->LayoutProgramView(0);
  };
  hooks.closeWindows = [this] {
    // Closing the frame's sub-window would ask the view's "Close Project?" once more: the view
    // closes without it and its sub-window is only hidden, to be shown again by the next project.
    ProgramView* view = programEditor_->View();
    if (!view) return;
    view->CloseWithoutAsking();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) sub->hide();
  };
  hooks.setBusy = [](bool busy) {
    if (busy) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QGuiApplication::restoreOverrideCursor();
    }
  };
  lifecycle_ = std::make_unique<ProjectLifecycle>(state_, ui_, *storage_, std::move(hooks));

  frame_.WireMenu("mnu_new", [this] { lifecycle_->NewProject(); });
  frame_.WireMenu("mnu_openProj", [this] { lifecycle_->OpenProject(); });
  frame_.WireMenu("mnu_saveAs", [this] { lifecycle_->SaveProject(); });
  frame_.WireMenu("mnu_close", [this] { lifecycle_->CloseProject(); });
  frame_.WireToolbar("proj_new", [this] {
    lifecycle_->NewProject();
    return true;
  });
  frame_.WireToolbar("proj_open", [this] {
    lifecycle_->OpenProject();
    return true;
  });
  frame_.WireToolbar("proj_save", [this] {
    lifecycle_->SaveProject();
    return true;
  });
  frame_.SetCloseHandler([this] { return lifecycle_->SaveProject(); });
}

}  // namespace qvr
