#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>

#include "app/app_data_folder.h"
#include "app/principale.h"
#include "app/qt_ui.h"
#include "debug/debug_loops.h"
#include "link/identification.h"
#include "model/app_state.h"

namespace qvr {

class DiskProjectStorage;
class Input_Box;
class Input_Img;
class ConfZLV7010;
class frm_display;
class Input_Tab;
class frm_scheduler;
struct TablesSession;
class ModbusLink;
class ProgramEditor;
class ProjectLifecycle;
class frm_Settings;
class frm_variabili;
class frm_Download;
class Registri;
class frm_watch;
class frm_dialoga;
class MultiSock;
class frm_Config2;
class frm_eeprom;
class coll3011;
class frm_collaudo;
struct BenchSession;
class frm_MTR700;
class frm_LettMAC;
class frm_FTP;
class frm_coll_RQAC;
struct HexImage;
class ConfZLV3011;

// The running program: the frame, its Ui and the tool windows' owners, wired to the menus and
// the toolbar. main builds one; a test can build one offscreen.
class Application {
 public:
  // Where the settings file lives; asked once the frame can show a message. Returns an empty
  // path to skip the file (tests), with `why` said when the folder could not be had.
  using SettingsFolder = std::function<std::filesystem::path(Ui&, AppDataFolderProblem& why)>;

  // Runs the start-up steps that need windows, after the state's start values.
  Application(AppState& state, const SettingsFolder& settingsFolder);
  ~Application();

  Principale& frame() { return frame_; }
  Ui& ui() { return ui_; }
  ProgramEditor& programEditor() { return *programEditor_; }
  ProjectLifecycle& projectLifecycle() { return *lifecycle_; }
  ModbusLink& link() { return *link_; }
  frm_Settings& settingsDialog() { return *settings_; }
  Input_Box& inputBox() { return *inputBox_; }
  Registri& registers() { return *registri_; }
  frm_watch& watch() { return *watch_; }
  Debugger& debugger() { return *debugger_; }
  // The download dialog while it is loaded, else null.
  frm_Download* downloadDialog();
  // The image dialog while it is open, else null.
  Input_Img* imageDialog();
  ConfZLV7010* module7010Dialog();
  // The page designer while it is open, else null.
  frm_display* designer();
  // The configuration dialog while it is open, else null.
  frm_Config2* configDialog();
  // The tables window while it is open, else null.
  Input_Tab* tablesWindow();
  // The scheduler while it is open, else null.
  frm_scheduler* scheduler();
  // The device memory dialog while it is open, else null.
  frm_eeprom* eepromDialog();
  // The 3011 module dialog while it is open, else null.
  ConfZLV3011* module3011Dialog();
  // The I/O-module bench window while it is loaded, else null.
  coll3011* benchWindow();
  // The controller test window while it is loaded, else null.
  frm_collaudo* controllerTestWindow();
  // Replaces the message box of run to break's "Program modified..." (tests answer it).
  void SetProgramModifiedQuestion(std::function<MismatchAnswer()> ask) { askProgramModified_ = std::move(ask); }
  // Replaces the save dialog of "Export" (tests answer it with a path, or "" to cancel).
  void SetExportFileChooser(std::function<std::string()> choose) { chooseExportFile_ = std::move(choose); }

 private:
  void WireProgramEditor();
  void WireRungCommands();
  void WireProjectLifecycle();
  void WireLink();
  void WireVariablesEditor();
  // The variables editor in front, loaded when needed.
  frm_variabili* OpenVariablesEditor();
  void WireDisplayImages();
  void WireDisplayDesigner();
  void WireTables();
  void WireScheduler();
  // The tables window in front, loaded when needed.
  Input_Tab* OpenTables();
  // The tables window as the block dialog's picker, waiting (events running) until it closes:
  // OK hands back its selection, any other close the block dialog's own `position`.
  std::optional<int> ChooseTable(int position);
  void WireRegisterWindows();
  void WireCompiler();
  void WireTerminals();
  void WireDebugger();
  void WireConfig();
  void WireExport();
  void WireEeprom();
  void WireModule3011();
  void WireModule7010();
  void WireBench();
  void WireControllerTest();
  ApplyDeviceType FactoryTypeChange();
  void WireFactoryTools();
  void WireNetworkDeviceTest();
  MismatchAnswer AskProgramModified();
  // A rung command ran: the rows, the paste and undo keys follow.
  void AfterRungCommand();
  // The rung command captioned `name` chosen now on rung `rung` (0: none selected), to run now
  // or once the link is free: on that rung, unless the project or the rung changed meanwhile,
  // in which case it is dropped and the user told.
  std::function<void()> ChooseRungCommand(const char* name, int rung, std::function<void(int rung)> command);
  // Wires the rung command captioned `name` to its menu item (when it has one) and toolbar key,
  // on the rung selected at the click.
  void WireRungCommand(const char* name, const char* menuItem, const char* key,
                       std::function<void(int rung)> command);
  // The register table in front, redrawn for the device type's rows.
  void ShowRegisters();
  // Value input through the input dialog, waiting (events running) until it closes.
  std::optional<std::string> EditValue(const std::string& text);

  AppState& state_;
  std::filesystem::path settingsFolder_;
  AppDataFolderProblem settingsFolderProblem_;  // why there is no settings folder, when one was wanted
  Principale frame_;
  QtUi ui_;
  std::unique_ptr<ModbusLink> link_;
  frm_Settings* settings_ = nullptr;  // children of the frame
  Input_Box* inputBox_ = nullptr;
  QPointer<frm_variabili> variablesEditor_;
  QPointer<frm_Download> downloadDialog_;
  QPointer<Input_Img> imageDialog_;
  QPointer<ConfZLV7010> module7010_;
  QPointer<frm_display> designer_;
  QPointer<frm_Config2> config_;
  QPointer<Input_Tab> tables_;
  QPointer<frm_scheduler> scheduler_;
  std::unique_ptr<TablesSession> tablesSession_;  // outlives the window's openings
  Registri* registri_ = nullptr;  // children of the frame, kept for the program's life
  frm_watch* watch_ = nullptr;
  QPointer<frm_dialoga> terminal_;
  QPointer<MultiSock> multiConnection_;
  QPointer<frm_eeprom> eepromDialog_;
  std::unique_ptr<BenchSession> benchSession_;  // made at the first opening; its ports stay open
  QPointer<coll3011> benchWindow_;
  QPointer<frm_collaudo> controllerTestWindow_;
  QPointer<frm_MTR700> meterReader_;
  QPointer<frm_LettMAC> macList_;
  QPointer<frm_FTP> ftpViewer_;
  QPointer<frm_coll_RQAC> networkDeviceTest_;
  std::unique_ptr<HexImage> hexImage_;  // the EEPROM transfers' buffer, kept while the program runs
  QPointer<ConfZLV3011> module3011_;
  std::unique_ptr<ProgramEditor> programEditor_;
  // Counts the projects replaced (New, Open) or closed: a rung command chosen in one never runs
  // in another.
  std::uint64_t projectsReplaced_ = 0;
  ProjectNotice::Subscription projectReplaced_;
  std::unique_ptr<DiskProjectStorage> storage_;
  std::unique_ptr<ProjectLifecycle> lifecycle_;
  std::unique_ptr<Debugger> debugger_;
  std::function<MismatchAnswer()> askProgramModified_;
  std::function<std::string()> chooseExportFile_;
};

}  // namespace qvr
