// The factory tools identify the unit they reach and may change the device type: through the
// program's windows against the simulator on a pseudo-terminal, a set made on a "9AB2" keeps its
// strings, text blocks and register labels when the I/O-module bench or the controller test
// takes the type to a smaller one, and an open editor of those strings follows the type.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/settings.h"
#include "factory/controller_test_window.h"
#include "factory/factory_settings.h"
#include "factory/io_module_bench_window.h"
#include "instrument_sim.h"
#include "link/link_connection.h"
#include "project/project_lifecycle.h"
#include "registers/variables_editor.h"
#include "support/factory_program.h"
#include "support/file_bytes.h"
#include "support/message_box_watch.h"
#include "support/simulator.h"

namespace qvr::test {
namespace {

constexpr int kSetStrings = 128;  // a "9AB2"'s
constexpr int kSetBlocks = 32;
constexpr int kSetRegisterRecords = 1281;  // registers 0..1280
constexpr int kFirstLabel = 1100;
constexpr int kLastLabel = 1200;

// The factory edition started on a "9AB2" from its settings file, its project files and factory
// settings in a temporary folder; Save As writes the set `saveName` names.
class FactoryTypeChange : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Simulator::SocatAvailable()) GTEST_SKIP() << "socat is not installed";
    ASSERT_TRUE(dir.isValid());
    // Language 1 (English), type code "9AB2", the rest as a first start leaves it.
    std::ofstream(Folder() / kSettingsFileName, std::ios::binary) << "1\r\n9AB2\r\n";
    factory = std::make_unique<FactorySettings>(Folder());
  }

  void TearDown() override {
    if (program) {
      state.StopFlag = true;
      DisconnectLink(program->link());
    }
  }

  std::filesystem::path Folder() const { return dir.path().toStdString(); }
  std::string Path(const std::string& leaf) const { return (Folder() / leaf).string(); }

  void StartProgram() {
    program = StartFactoryProgram(state, Folder());
    ASSERT_EQ(state.CurrentDeviceType().Code, "9AB2");
    program->projectLifecycle().Hooks().askSaveName = [this] { return saveName; };
  }

  // Project > New, every string and text block of the type filled and labels on the registers
  // %R1100..%R1200, as the register edit dialog stores them; Save As "before".
  void MakeFullSet() {
    program->frame().MenuItem("mnu_new")->trigger();
    for (int s = 0; s < kSetStrings; ++s)
      state.Project.StringTable[static_cast<std::size_t>(s)].Text = "S" + std::to_string(s);
    for (int b = 0; b < kSetBlocks; ++b) {
      TextBlock& block = state.Project.TextBlocks[static_cast<std::size_t>(b)];
      block.Description = "B" + std::to_string(b);
      block.Text = "line " + std::to_string(b);
    }
    for (int r = kFirstLabel; r <= kLastLabel; ++r)
      state.Device.Registers[static_cast<std::size_t>(r)].Label = "L" + std::to_string(r);
    SaveAs("before.prj");
  }

  void SaveAs(const char* name) {
    saveName = Path(name);
    program->frame().MenuItem("mnu_saveAs")->trigger();
  }

  // The set saved as `base` holds all that the "9AB2" showed: one line per string, per block its
  // head with the description, its text line and "</TEXT>", and a label and a format line for
  // each register 0..1280, the typed labels in place.
  void ExpectFullSet(const std::string& base) {
    std::string strings;
    for (int s = 0; s < kSetStrings; ++s) strings += "S" + std::to_string(s) + "\r\n";
    EXPECT_EQ(ReadFileBytes(Path(base + ".str")), strings);
    std::string blocks;
    for (int b = 0; b < kSetBlocks; ++b) {
      blocks += "<TEXT>B" + std::to_string(b) + "\r\nline " + std::to_string(b) + "\r\n</TEXT>\r\n";
    }
    EXPECT_EQ(ReadFileBytes(Path(base + ".blk")), blocks);
    const QStringList lst = QString::fromStdString(ReadFileBytes(Path(base + ".lst"))).split("\r\n");
    ASSERT_EQ(lst.size(), 2 * kSetRegisterRecords + 1);
    for (int r = kFirstLabel; r <= kLastLabel; ++r) EXPECT_EQ(lst[2 * r], "L" + QString::number(r)) << r;
  }

  // The controller test's program file, as the factory keeps it beside the settings.
  void WriteTestProgram() const {
    const auto path = Folder() / kTestProgramFile;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kTestProgramValues; ++i) out << " 0\r\n";
  }
  // Collaudo, the "Init" sequence with only its step "RS232 @ 10V", which identifies the unit
  // under test; the operator's prompts (supply by hand, INIT switch) are answered OK. What the
  // message boxes said.
  std::vector<std::string> RunIdentificationStep() {
    program->frame().MenuItem("mnu_coll")->trigger();
    frm_collaudo* window = program->controllerTestWindow();
    EXPECT_NE(window, nullptr);
    if (!window) return {};
    window->chk_controlli(0)->setChecked(true);
    window->chk_controlli(1)->setChecked(false);
    for (int s = 0; s < kControllerTestSteps; ++s) window->chk_collaudo(s)->setChecked(s == 1);
    MessageBoxWatch boxes({QMessageBox::Ok});
    window->cmd_start()->click();
    return boxes.Texts();
  }

  QTemporaryDir dir;
  std::unique_ptr<FactorySettings> factory;
  AppState state;
  std::unique_ptr<Application> program;  // goes before the state it works on
  std::string saveName;
};

// Collaudo > ZLV3011, START on a 3011 module (node 1 on the module port), and Yes to the bench's
// question whether to change to its type, which has no strings or text blocks.
TEST_F(FactoryTypeChange, TheBenchTypeQuestionKeepsTheSet) {
  std::vector<std::unique_ptr<InstrumentSim>> instruments;
  const std::pair<std::string_view, const char*> ports[] = {{kSwitchPortKey, "switch"},
                                                            {kMultimeterPortKey, "multimeter"},
                                                            {kSupplyPortKey, "supply"},
                                                            {kCalibratorPortKey, "calibrator"}};
  for (const auto& [key, kind] : ports) {
    instruments.push_back(InstrumentSim::Start(kind));
    ASSERT_TRUE(instruments.back()) << kind;
    factory->Set(key, instruments.back()->Device());
  }
  const std::unique_ptr<Simulator> module = Simulator::StartRtu({"--node", "1", "--type", "1330"});
  ASSERT_TRUE(module);
  factory->Set(kModuleLinkPortKey, module->MasterDevice());
  StartProgram();
  MakeFullSet();

  program->frame().MenuItem("mnu_coll_3011")->trigger();
  coll3011* bench = program->benchWindow();
  ASSERT_NE(bench, nullptr);
  bench->lst_device_Click(0);
  // No step ticked: START identifies the module and shuts the bench down.
  for (int row = 0; row < kBenchRows; ++row) bench->chk_coll(row)->setChecked(false);
  {
    MessageBoxWatch boxes({QMessageBox::Yes, QMessageBox::Ok});
    bench->cmd_start()->click();
    const std::vector<std::string> asked = boxes.Texts();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Found: "), std::string::npos);
    EXPECT_NE(asked[0].find("Change to "), std::string::npos);
    EXPECT_NE(asked[0].find("(Fw:1330) ?"), std::string::npos) << asked[0];
  }
  ASSERT_EQ(state.CurrentDeviceType().Code, "1330");
  // The status bar names the type in force at once, as after a connect.
  EXPECT_EQ(program->frame().StatusPanel(6), "ZLV3011");

  SaveAs("after.prj");
  ExpectFullSet("after");
}

// Collaudo, the "Init" sequence with its step "RS232 @ 10V": the unit under test on COM1 reports a
// "9040" (registers 0..1023, no strings, no text blocks), and the identification takes the type
// there without a question.
TEST_F(FactoryTypeChange, TheControllerTestIdentificationKeepsTheSet) {
  const std::unique_ptr<Simulator> unit = Simulator::StartRtu({"--nodes", "ctltest"});
  ASSERT_TRUE(unit);
  // The bench's unit reports 9, 0, 0, 0; this one is a "9040".
  unit->SelectNode(kUnitNode);
  unit->SetInput(2, 0x0400);
  factory->Set(kControllerTestComKeys[0], unit->MasterDevice());
  WriteTestProgram();
  StartProgram();
  MakeFullSet();

  const std::vector<std::string> said = RunIdentificationStep();
  for (const std::string& text : said) EXPECT_EQ(text.find("Change to "), std::string::npos) << text;
  EXPECT_EQ(program->controllerTestWindow()->Test().StepColour(1), kTestGreen);
  ASSERT_EQ(state.CurrentDeviceType().Code, "9040");
  EXPECT_EQ(program->frame().StatusPanel(6), "ZLV9000");

  SaveAs("after.prj");
  ExpectFullSet("after");
}

// The other way: the program started on a "9040" (no strings) with a project that holds a
// "9AB2"'s 128 strings, the variables editor open on its Strings tab. The controller test's unit
// reports a "9AB2": the open tab lists the project's 128 strings at once.
TEST_F(FactoryTypeChange, TheOpenStringsTabFollowsTheControllerTestToALargerType) {
  std::ofstream(Folder() / kSettingsFileName, std::ios::binary) << "1\r\n9040\r\n";
  const std::unique_ptr<Simulator> unit = Simulator::StartRtu({"--nodes", "ctltest"});
  ASSERT_TRUE(unit);
  unit->SelectNode(kUnitNode);
  unit->SetInput(1, 0x090A);  // "9A"
  unit->SetInput(2, 0x0B02);  // "B2"
  factory->Set(kControllerTestComKeys[0], unit->MasterDevice());
  WriteTestProgram();
  program = StartFactoryProgram(state, Folder());
  ASSERT_EQ(state.CurrentDeviceType().Code, "9040");
  program->frame().MenuItem("mnu_new")->trigger();
  for (int s = 0; s < kSetStrings; ++s)
    state.Project.StringTable[static_cast<std::size_t>(s)].Text = "S" + std::to_string(s);
  program->frame().MenuItem("mnu_Format")->trigger();
  auto* editor = program->frame().findChild<frm_variabili*>();
  ASSERT_NE(editor, nullptr);
  editor->TabStrip1()->setCurrentIndex(1);
  ASSERT_EQ(editor->LstStrings()->topLevelItemCount(), 0);

  RunIdentificationStep();
  ASSERT_EQ(state.CurrentDeviceType().Code, "9AB2");
  ASSERT_EQ(program->frame().findChild<frm_variabili*>(), editor);
  ASSERT_EQ(editor->LstStrings()->topLevelItemCount(), kSetStrings);
  EXPECT_EQ(editor->LstStrings()->topLevelItem(100)->text(1), "S100");
  EXPECT_FALSE(editor->StringsPage()->isHidden());
}

}  // namespace
}  // namespace qvr::test
