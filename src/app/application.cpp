#include "app/application.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <array>
#include <cstdint>

#include "app/app_data_folder.h"
#include "app/input_box.h"
#include "app/qt_translation.h"
#include "app/settings_dialog.h"
#include "app/startup.h"
#include "blocks/block_dialog.h"
#include "compiler/compile.h"
#include "config/config_window.h"
#include "config/module3011_window.h"
#include "config/module7010_dialog.h"
#include "debug/plc_commands.h"
#include "display/designer_window.h"
#include "display/image_dialog.h"
#include "display/page_compiler.h"
#include "factory/io_module_bench_window.h"
#include "factory/controller_test_window.h"
#include "factory/factory_settings.h"
#include "factory/ftp_window.h"
#include "factory/mac_window.h"
#include "factory/meter_window.h"
#include "factory/rqac_window.h"
#include "link/modbus_link.h"
#include "link/multi_connection_window.h"
#include "link/terminal_window.h"
#include "project/print_qt.h"
#include "project/program_editor.h"
#include "project/program_view.h"
#include "project/project_dialogs.h"
#include "project/project_lifecycle.h"
#include "project/project_storage.h"
#include "project/rung_commands.h"
#include "registers/device_type_change.h"
#include "registers/register_window.h"
#include "registers/variable_presets.h"
#include "registers/variables_editor.h"
#include "registers/watch_window.h"
#include "scheduler/scheduler_window.h"
#include "scheduler/task_compiler.h"
#include "tables/table_layout.h"
#include "tables/tables_window.h"
#include "transfer/download_dialog.h"
#include "transfer/eeprom_dialog.h"
#include "transfer/export_dialog.h"
#include "transfer/export_image.h"
#include "util/child_frame.h"
#include "util/deferred_close.h"
#include "util/waiting_mark.h"

namespace qvr {
namespace {

// The toolbar keys that stop or halt the controller. One clicked during a download withdraws
// the download's Run: the user wants the program still. Animate halts before each step, so it
// is one of them; Run to Break wants the program running and is not.
constexpr std::array<const char*, 3> kHaltKeys = {"stop", "pause", "step"};

// A toolbar command that always has the enable rules refreshed after it.
std::function<bool()> Refreshing(std::function<void()> command) {
  return [command = std::move(command)] {
    command();
    return true;
  };
}

// Tool windows loaded on first use and kept while they stay open. One whose close waits for
// the exchange in flight finishes it unseen and goes: the menu opens a fresh one meanwhile.
// Should that close be refused in the end (its save question answered Cancel), the user keeps
// the old window: it is the menu's one again, in front, and the fresh one goes through its own
// close, so one window of the kind is left.
template <class Window, class Make>
void OpenLoaded(Principale& frame, QPointer<Window>& window, Make make) {
  if (window && CloseWaits(*window)) {
    WhenCloseRefused(*window, [&frame, &window, kept = QPointer<Window>(window)] {
      const QPointer<Window> fresh = window;
      window = kept;
      if (fresh && fresh != kept) CloseWithFrame(*fresh);
      if (kept) frame.OpenChild(kept);
    });
    window = nullptr;
  }
  if (!window) window = make();
  frame.OpenChild(window);
}

}  // namespace

Application::Application(AppState& state, const SettingsFolder& settingsFolder)
    : state_(state), frame_(state), ui_(frame_) {
  frame_.LoadToolbarImages();
  frame_.ShowFactoryMenus(state_.Build.Switches.EditionFactory);
  frame_.CreaToolBar();
  frame_.LogForm();
  if (settingsFolder) settingsFolder_ = settingsFolder(ui_, settingsFolderProblem_);
  LoadStartUpFiles(state_, settingsFolder_);
  FollowLanguageInQt(state_.Language);
  frame_.ApplyMenuCaptions();
  if (!settingsFolderProblem_.empty()) {
    // The start values hold: the user hears why the settings were not read, not just that a
    // folder is missing.
    ui_.ShowMessage(state_.Texts.UiText[kSettingsNotReadText] + "\n" +
                        AppDataFolderProblemText(settingsFolderProblem_, state_.Texts),
                    MessageIcon::Exclamation, {});
  }
  link_ = std::make_unique<ModbusLink>(state_.Link, state_.StopFlag, ui_, state_.Texts);
  // One queue for every click that joins the link: the toolbar's, the menus', the dialogs' and
  // the windows'.
  frame_.UseCommandQueue(link_->Commands());
  inputBox_ = new Input_Box(state_, *link_, &frame_);
  inputBox_->hide();
  WireRegisterWindows();
  WireProgramEditor();
  WireRungCommands();
  WireProjectLifecycle();
  WireLink();
  WireVariablesEditor();
  WireDisplayImages();
  WireDisplayDesigner();
  WireTables();
  WireScheduler();
  WireCompiler();
  WireTerminals();
  WireDebugger();
  WireConfig();
  WireExport();
  WireEeprom();
  WireModule3011();
  WireModule7010();
  WireBench();
  WireControllerTest();
  WireFactoryTools();
  WireNetworkDeviceTest();
  // Start-up ends with the register table of the selected device type on screen, beside the
  // log; it reads nothing until a device is connected.
  ShowRegisters();
}

Application::~Application() {
  // The windows go first, while the link and the sessions they work on are still there.
  const QList<QMdiSubWindow*> windows = frame_.mdiArea()->subWindowList();
  qDeleteAll(windows);
}

frm_Download* Application::downloadDialog() { return downloadDialog_; }

void Application::WireProgramEditor() {
  // A rung command that waited runs only in the project it was chosen in.
  projectReplaced_ = state_.Project.Changes.Subscribe([this](ProjectChange change) {
    if (change != ProjectChange::DeviceType) ++projectsReplaced_;
  });
  ProgramEditorHooks hooks;
  hooks.addChild = [this](QWidget* child) { frame_.OpenChild(child); };
  hooks.rungPopupMenu = [this](const QPoint& pos) { frame_.RungPopupMenu()->popup(pos); };
  hooks.beforeModify = [this] {
    WithdrawUndo(state_);
    AfterRungCommand();
  };
  hooks.editBitPattern = [this](const std::string& text) { return EditValue(text); };
  hooks.chooseTable = [this](int position) { return ChooseTable(position); };
  hooks.repaintRegisters = [this] { registri_->AggiornaRegistri_new(false); };
  // The view asked "Close Project?" itself; Cancel to the save question keeps it open.
  hooks.closeProject = [this] { return !lifecycle_ || lifecycle_->CloseProject(true); };
  // A double click waits as the menu's Modify does, and opens on the rung it chose.
  hooks.modifyChosenRung = [this](int rung) {
    frame_.RunWhenFree(ChooseRungCommand("Modify", rung, [this](int r) { programEditor_->ModifyRung(r); }), false,
                       {}, nullptr, "Modify");
  };
  programEditor_ = std::make_unique<ProgramEditor>(state_, ui_, std::move(hooks));
  // The program's end asks the project's own question in place of the view's "Close Project?".
  frame_.SetClosedWithProject([this](const QWidget& window) { return &window == programEditor_->View(); });

  frame_.WireMenu("mnu_program", [this] { programEditor_->OpenProgramView(); });
  WireRungCommand("Modify", "mnu_modify", "rung_mod", [this](int rung) { programEditor_->ModifyRung(rung); });
  auto addRung = [this](bool after, int rung) {
    const bool added = after ? AddRungAfter(state_, ui_, rung) : AddRungBefore(state_, ui_, rung);
    if (added) {
      Program* view = programEditor_->View();
      if (!view || !view->isVisible()) programEditor_->OpenProgramView();
      // The insert withdrew the undo: its key goes with it.
      AfterRungCommand();
    }
  };
  WireRungCommand("Insert After", "mnu_FB_Insert_After", "rung_add_after",
                  [addRung](int rung) { addRung(true, rung); });
  WireRungCommand("Insert Before", "mnu_FB_Insert_Before", "rung_add_before",
                  [addRung](int rung) { addRung(false, rung); });
}

std::function<void()> Application::ChooseRungCommand(const char* name, int rung,
                                                     std::function<void(int rung)> command) {
  const ChosenRung chosen = ChooseRung(state_, projectsReplaced_, rung);
  return [this, name, chosen, command = std::move(command)] {
    if (const std::string why = WhyNotChosen(state_, chosen, projectsReplaced_, name); !why.empty()) {
      ui_.ShowMessage(why, MessageIcon::Exclamation, {});
      return;
    }
    command(chosen.rung);
  };
}

void Application::WireRungCommand(const char* name, const char* menuItem, const char* key,
                                  std::function<void(int rung)> command) {
  // The rung selected at the click, whenever the command runs.
  const auto choose = [this, name, command = std::move(command)] {
    return ChooseRungCommand(name, state_.Editor.CurrentRung, command);
  };
  if (menuItem) frame_.WireMenuChosen(menuItem, choose);
  frame_.WireToolbarChosen(key, [choose]() -> std::function<bool()> { return Refreshing(choose()); });
}

void Application::AfterRungCommand() {
  programEditor_->RowsChanged();
  frame_.SetButtonEnabled("rung_paste", state_.Editor.PasteAvailable);
  // Undo is offered while a snapshot of a delete or paste waits.
  frame_.SetButtonVisible("rung_redo", state_.Editor.UndoAvailable);
  frame_.SetButtonEnabled("rung_redo", state_.Editor.UndoAvailable);
}

void Application::WireRungCommands() {
  // Each command works on the rung selected at its click and keeps rows, paste and undo keys
  // in step.
  auto rungCommand = [this](auto command) {
    return [this, command](int rung) {
      command(rung);
      AfterRungCommand();
    };
  };
  WireRungCommand("Delete", "mnu_FB_Delete", "rung_del",
                  rungCommand([this](int rung) { AskAndDeleteRung(state_, ui_, rung); }));
  WireRungCommand("Move Up", nullptr, "rung_move_up",
                  rungCommand([this](int rung) { MoveRungUp(state_, rung); }));
  WireRungCommand("Move Down", nullptr, "rung_move_down",
                  rungCommand([this](int rung) { MoveRungDown(state_, rung); }));
  WireRungCommand("Copy", "mnu_FB_copy", "rung_copy",
                  rungCommand([this](int rung) { CopyRung(state_, rung); }));
  WireRungCommand("Paste", "mnu_FB_paste", "rung_paste",
                  rungCommand([this](int rung) { PasteRung(state_, rung); }));
  // The undo brings back its own snapshot, not a selected rung: it is dropped only with its project.
  const auto undo = rungCommand([this](int) {
    if (const int r = RestoreUndoRung(state_, ui_); r > 0) programEditor_->OpenProgramView();
  });
  frame_.WireToolbarChosen("rung_redo", [this, undo]() -> std::function<bool()> {
    return Refreshing(ChooseRungCommand("Redo", 0, undo));
  });
  WireRungCommand("Toggle Break", "mnu_FB_Break", "rung_break", [this](int rung) {
    if (ToggleBreakpoint(state_, rung)) programEditor_->RowsChanged();
  });
  AfterRungCommand();
  frame_.WireMenu("mnu_print", [this] {
    const QString base = QString::fromStdString(lifecycle_ ? lifecycle_->BasePath() : std::string{});
    PrintProject(state_, &frame_, base);
  });
}

std::optional<std::string> Application::EditValue(const std::string& text) {
  bool done = false;
  std::string result = text;
  if (!inputBox_->EditValue(text, [&done, &result](const std::string& t) {
        result = t;
        done = true;
      })) {
    return std::nullopt;
  }
  frame_.OpenChild(inputBox_);
  // The caller needs the value now: wait with events running until the dialog ends.
  while (!done) ui_.WaitUntil(ui_.Now() + std::chrono::seconds(1), [&done] { return done; });
  return result;
}

void Application::WireRegisterWindows() {
  RegisterWindowHooks hooks;
  hooks.editRegister = [this](int indice, std::function<void()> closed) {
    if (!inputBox_->EditRegister(indice, std::move(closed))) return false;
    frame_.OpenChild(inputBox_);
    return true;
  };
  hooks.dismissInputBox = [this] { inputBox_->Dismiss(); };
  hooks.blockDialogOpen = [this] {
    comandi* dialog = programEditor_ ? programEditor_->Dialog() : nullptr;
    return dialog && dialog->Loaded() && dialog->isVisible();
  };
  hooks.pickRegister = [this](int reg, int format) {
    programEditor_->Dialog()->PickRegister(reg, static_cast<std::uint8_t>(format));
  };
  registri_ = new Registri(state_, *link_, std::move(hooks), &frame_);
  registri_->hide();
  watch_ = new frm_watch(state_, *link_, &frame_);
  watch_->hide();
  ShowWaitingInTitle(*watch_, link_->Commands(), QString::fromStdString(state_.Texts.UiText[kWaitingForLinkText]));
  // Every connect ends by updating the status: the rows show no value of a device since left.
  QObject::connect(&frame_, &Principale::StatusUpdated, watch_, &frm_watch::FollowLink);
  QObject::connect(&frame_, &Principale::StatusUpdated, registri_, &Registri::FollowLink);

  const auto showRegisters = [this] { ShowRegisters(); };
  frame_.WireMenu("mnu_Registri", showRegisters);
  frame_.WireToolbar("view_reg", Refreshing(showRegisters));
  frame_.WireMenu("mnu_Watch", [this] {
    frame_.OpenChild(watch_);
    // Shown at once; its read waits for the exchange or sequence that holds the link.
    frame_.RunWhenFree(
        [watch = QPointer<frm_watch>(watch_)] {
          if (watch) watch->Form_Load();
        },
        false, {}, watch_, "Watch");
  });
}

void Application::ShowRegisters() {
  frame_.OpenChild(registri_);
  registri_->Redraw();
}

void Application::WireCompiler() {
  frame_.WireToolbar("proj_comp", Refreshing([this] { CompileProject(state_, ui_); }));
  frame_.WireToolbar("download", Refreshing([this] {
    DownloadHooks hooks;
    hooks.refreshRegisters = [this] { registri_->AggiornaRegistri_new(true); };
    hooks.haltRequests = [this] {
      std::uint64_t clicks = 0;
      for (const char* key : kHaltKeys) clicks += frame_.ClickCount(key);
      return clicks;
    };
    frm_Download* dialog = ShowDownloadDialog(downloadDialog_, *link_, state_, hooks, nullptr);
    frame_.OpenChild(dialog);
  }));
}

void Application::WireExport() {
  chooseExportFile_ = [this] { return AskExportFileName(&frame_, state_.Build.Switches); };
  frame_.WireMenu("mnu_Export", [this] { ExportImage(*link_, state_, true, true, chooseExportFile_); });
}

void Application::WireTerminals() {
  frame_.WireMenu("mnu_dialoga", [this] {
    OpenLoaded(frame_, terminal_, [this] {
      return new frm_dialoga(*link_, state_.Device.Registers, settingsFolder_, state_.Texts);
    });
  });
  frame_.WireMenu("mnu_MultiSock", [this] {
    OpenLoaded(frame_, multiConnection_, [this] { return new MultiSock(ui_, state_.Texts); });
  });
}

void Application::WireVariablesEditor() {
  frame_.WireMenu("mnu_Format", [this] { OpenVariablesEditor(); });
}

frm_variabili* Application::OpenVariablesEditor() {
  OpenLoaded(frame_, variablesEditor_, [this] {
    auto* editor = new frm_variabili(state_, ui_);
    editor->SetPresetHandlers([this] { AskSetSystemVar(state_, ui_); },
                              [this] { SetRQVar(state_, ui_); });
    return editor;
  });
  return variablesEditor_;
}

void Application::WireDisplayImages() {
  // Not waited for: the dialog works beside the other windows. A closed one opens afresh.
  frame_.WireMenu("mnu_images", [this] {
    OpenLoaded(frame_, imageDialog_, [this] { return new Input_Img(state_.Project, state_.Texts, ui_); });
  });
}

Input_Img* Application::imageDialog() { return imageDialog_; }

void Application::WireModule7010() {
  frame_.WireMenu("mnu_coll_7010", [this] {
    OpenLoaded(frame_, module7010_, [this] { return new ConfZLV7010(*link_); });
  });
}

ConfZLV7010* Application::module7010Dialog() { return module7010_; }

void Application::WireDisplayDesigner() {
  frame_.WireMenu("mnu_display", [this] {
    OpenLoaded(frame_, designer_, [this] {
      return new frm_display(state_.Project, state_.Editor.ProjectModified, state_.Texts, ui_);
    });
  });
}

frm_display* Application::designer() { return designer_; }

void Application::WireFactoryTools() {
  frame_.WireMenu("mnu_collMTR700", [this] {
    OpenLoaded(frame_, meterReader_, [this] { return new frm_MTR700(*link_, MeterSettings{}); });
  });
  frame_.WireMenu("mnu_mac", [this] {
    OpenLoaded(frame_, macList_, [this] { return new frm_LettMAC(*link_, MacSettings{}); });
  });
  frame_.WireMenu("mnu_FTP", [this] {
    OpenLoaded(frame_, ftpViewer_, [this] {
      frm_FTP::Hooks hooks;
      hooks.appDataFolder = [this] { return GetAppDataFolder(&ui_); };
      FtpSettings ftp;
      ftp.url = FactorySettings(settingsFolder_).Value(kFtpUrlKey);
      return new frm_FTP(ui_, ftp, std::move(hooks));
    });
  });
}

void Application::WireNetworkDeviceTest() {
  frame_.WireMenu("mnu_coll_RQAC", [this] {
    OpenLoaded(frame_, networkDeviceTest_, [this] {
      return new frm_coll_RQAC(*link_, state_.Device.Registers, RqacSettingsFrom(FactorySettings(settingsFolder_)),
                               frm_coll_RQAC::Hooks{});
    });
  });
}

void Application::WireConfig() {
  // Tools > "Config" opens and reads; the factory entry only opens.
  const auto open = [this] {
    OpenLoaded(frame_, config_, [this] { return new frm_Config2(state_, *link_); });
    config_->SetModello = state_.CurrentDeviceType().Name;
  };
  frame_.WireMenu("mnu_3000", [this, open] {
    open();
    config_->cmd_read_Click(0);
  });
  frame_.WireMenu("mnu_config2", open);
}

frm_Config2* Application::configDialog() { return config_; }

void Application::WireTables() {
  tablesSession_ = std::make_unique<TablesSession>();
  frame_.WireMenu("mnu_Tables", [this] { OpenTables(); });
}

Input_Tab* Application::OpenTables() {
  OpenLoaded(frame_, tables_, [this] {
    return new Input_Tab(state_.Project, state_.Editor.ProjectModified, *tablesSession_, state_.Texts, ui_);
  });
  return tables_;
}

std::optional<int> Application::ChooseTable(int position) {
  tablesSession_->TabAttiva = position;
  // An open window becomes the picker: opened again on the block dialog's table.
  if (tables_) tables_->Form_Load();
  QPointer<Input_Tab> window = OpenTables();
  bool closed = false;
  window->SetOnClosed([&closed] { closed = true; });
  // A second Set click meanwhile takes the close notice over: a hidden window ends this wait too.
  const auto ended = [&closed, &window] { return closed || !window || window->isHidden(); };
  while (!ended()) ui_.WaitUntil(ui_.Now() + std::chrono::seconds(1), ended);
  if (window) window->SetOnClosed(nullptr);
  return tablesSession_->TabAttiva;
}

Input_Tab* Application::tablesWindow() { return tables_; }

void Application::WireScheduler() {
  frame_.WireMenu("mnu_scheduler", [this] {
    OpenLoaded(frame_, scheduler_, [this] {
      SchedulerHooks hooks;
      hooks.pickVariables = [this](std::function<void()> closed) {
        OpenVariablesEditor()->BeginPicker(std::move(closed));
      };
      hooks.editValue = [this](const std::string& text) { return EditValue(text); };
      return new frm_scheduler(state_, ui_, std::move(hooks));
    });
  });
}

frm_scheduler* Application::scheduler() { return scheduler_; }

void Application::WireEeprom() {
  hexImage_ = std::make_unique<HexImage>();
  frame_.WireMenu("mnu_eeprom", [this] {
    OpenLoaded(frame_, eepromDialog_, [this] { return new frm_eeprom(*link_, *hexImage_); });
  });
}

frm_eeprom* Application::eepromDialog() { return eepromDialog_; }

void Application::WireModule3011() {
  frame_.WireMenu("mnu_config_3011", [this] {
    OpenLoaded(frame_, module3011_, [this] { return new ConfZLV3011(*link_, state_.Device); });
  });
}

ConfZLV3011* Application::module3011Dialog() { return module3011_; }

void Application::WireBench() {
  frame_.WireMenu("mnu_coll_3011", [this] {
    if (!benchSession_) {
      benchSession_ = std::make_unique<BenchSession>(*link_, state_.Device, state_.Texts, settingsFolder_,
                                                     FactoryTypeChange());
    }
    OpenLoaded(frame_, benchWindow_, [this] { return new coll3011(benchSession_->Bench); });
  });
}

coll3011* Application::benchWindow() { return benchWindow_; }

// The factory tools' identifications change the type through its one owner, which keeps the
// project through the change and tells the windows, as at a connect.
ApplyDeviceType Application::FactoryTypeChange() {
  return [this](int row) { ChangeDeviceType(state_, row); };
}

void Application::WireControllerTest() {
  frame_.WireMenu("mnu_coll", [this] {
    OpenLoaded(frame_, controllerTestWindow_, [this] {
      return new frm_collaudo(*link_, state_.Device, state_.Texts, settingsFolder_, FactoryTypeChange());
    });
  });
}

frm_collaudo* Application::controllerTestWindow() { return controllerTestWindow_; }

void Application::WireLink() {
  settings_ = new frm_Settings(state_, *link_, settingsFolder_, &frame_);
  settings_->folderProblem = settingsFolderProblem_;
  settings_->hide();
  settings_->setLanguage = [this](std::uint8_t language) { SetLanguage(state_, frame_, language); };
  // OK moves the link: it ends the loops on it and waits for them, as for a sequence.
  ShowWaitingInTitle(*settings_, link_->Commands(), QString::fromStdString(state_.Texts.UiText[kWaitingForLinkText]));
  settings_->whenLinkFree = [this](std::function<void()> apply, std::function<bool()> wanted) {
    frame_.RunWhenFree(std::move(apply), true, std::move(wanted), settings_,
                       settings_->windowTitle().toStdString() + ": OK");
  };
  // The identification may have changed the type: the status bar and the menus that follow
  // it are refreshed with the register rows.
  settings_->redraw = [this] {
    ShowRegisters();
    frame_.AggiornaStato();
  };
  const auto openSettings = [this](frm_Settings::Page page) {
    return [this, page] {
      settings_->Open(page);
      frame_.OpenChild(settings_);
    };
  };
  frame_.WireMenu("mnu_controller", openSettings(frm_Settings::Page::Controller));
  frame_.WireMenu("mnu_workspace", openSettings(frm_Settings::Page::Workspace));
}

void Application::WireDebugger() {
  DebugHooks hooks;
  hooks.refreshRegisters = [this] { registri_->AggiornaRegistri_new(true); };
  hooks.showRung = [this](int rung) {
    programEditor_->RowsChanged();
    Program* view = programEditor_->View();
    if (view && rung > 0) view->ShowRung(rung);
  };
  hooks.askProgramModified = [this] { return AskProgramModified(); };
  debugger_ = std::make_unique<Debugger>(*link_, state_, std::move(hooks));

  // One exchange at a time: a click made while one waits runs when it is over. A sequence (a
  // download, a memory transfer, a configuration write, a bench procedure) counts as one long
  // exchange: a controller command in its frame pauses would run, halt or step a program that
  // is half written, and a reconnect would send the rest to another device.
  frame_.SetClickBusyCheck(
      [this] { return link_->Engaged() || (downloadDialog_ && downloadDialog_->Running()); });
  // A command that moves the link waits for the loops on it as well, and ends them: a loop's
  // next pass would otherwise read the new device, or keep the old link open under it.
  frame_.SetMoveBusyCheck([this] { return LinkMoveWaits(*link_); });
  settings_->readDebugMode = [this] { return ReadDebugMode(*link_); };
  settings_->readRunState = [this] { ReadRunState(*link_); };

  // A type the connect finds is told to the windows by its owner.
  frame_.WireToolbar("connect", [this] { return debugger_->Connect(); }, true);
  frame_.WireToolbar("disconnect", [this] { return debugger_->Disconnect(); }, true);
  frame_.WireToolbar("debug", [this] { return debugger_->Debug(); });
  frame_.WireToolbar("release", [this] { return debugger_->Release(); });
  frame_.WireToolbar("run", [this] { return debugger_->Run(); });
  frame_.WireToolbar("runBr", [this] { return debugger_->RunToBreak(); });
  frame_.WireToolbar("pause", [this] { return debugger_->Pause(); });
  frame_.WireToolbar("step", [this] { return debugger_->Animate(); });
  frame_.WireToolbar("stop", [this] { return debugger_->Stop(); });
}

MismatchAnswer Application::AskProgramModified() {
  if (askProgramModified_) return askProgramModified_();
  QMessageBox box(QMessageBox::Warning, kProgramModifiedTitle, kProgramModifiedText,
                  QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, &frame_);
  switch (ExecMessageBox(box)) {
    case QMessageBox::Ignore: return MismatchAnswer::Ignore;
    case QMessageBox::Retry: return MismatchAnswer::Retry;
    default: return MismatchAnswer::Abort;
  }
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
    Program* view = programEditor_->OpenProgramView();
    programEditor_->RowsChanged();
    if (view) view->LayoutProgramView(0);
  };
  hooks.rungKeysChanged = [this] { AfterRungCommand(); };
  // The other windows follow the project's tables through their notice.
  hooks.closeWindows = [this] {
    // Closing the frame's sub-window would ask the view's "Close Project?" once more: the view
    // closes without it and its sub-window is only hidden, to be shown again by the next project.
    Program* view = programEditor_->View();
    if (!view) return;
    view->CloseWithoutAsking();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(view->parentWidget())) sub->hide();
  };
  lifecycle_ = std::make_unique<ProjectLifecycle>(state_, ui_, *storage_, std::move(hooks));
  // After an open the tables get their placement, the pages their page programs and the tasks
  // their compiled bytes.
  lifecycle_->SetRecompileAfterOpen([](AppState& state, Ui&, const OpenedParts& read) {
    if (read.tables) LayoutTables(state.Project);
    if (read.pages) CompilaOggetti(state.Project);
    if (read.tasks) CompileTasks(state.Project, state.CurrentDeviceType());
  });

  const auto newProject = [this] { lifecycle_->NewProject(); };
  const auto openProject = [this] { lifecycle_->OpenProject(); };
  const auto saveProject = [this] { lifecycle_->SaveProject(); };
  frame_.WireMenu("mnu_new", newProject);
  frame_.WireMenu("mnu_openProj", openProject);
  frame_.WireMenu("mnu_saveAs", saveProject);
  frame_.WireMenu("mnu_close", [this] { lifecycle_->CloseProject(); });
  frame_.WireToolbar("proj_new", Refreshing(newProject));
  frame_.WireToolbar("proj_open", Refreshing(openProject));
  frame_.WireToolbar("proj_save", Refreshing(saveProject));
  frame_.SetCloseHandler([this] { return lifecycle_->SaveProject(); });
}

}  // namespace qvr
