#include "app/application.h"

#include <QMenu>

#include "app/startup.h"
#include "project/program_editor.h"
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
}

Application::~Application() = default;

void Application::WireProgramEditor() {
  ProgramEditorHooks hooks;
  hooks.addChild = [this](QWidget* child) { frame_.OpenChild(child); };
  hooks.rungPopupMenu = [this](const QPoint& pos) { frame_.RungPopupMenu()->popup(pos); };
  hooks.beforeModify = [this] { frame_.SetButtonEnabled("rung_redo", false); };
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

}  // namespace qvr
