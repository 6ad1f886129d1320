#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "model/device_table.h"
#include "resources/string_table.h"
#include "scheduler/tasks.h"
#include "support/bytes.h"
#include "support/return_rung.h"
#include "transfer/export_image.h"
#include "transfer_fixture.h"

// The export image file: header and region bytes worked out by hand from the file layout, the
// file replaced whole, and every way the export stops without a file.
namespace qvr::test {
namespace {

constexpr std::uint8_t kStale = 0xEE;  // mirror content the file must not carry
constexpr int kLayoutBLength = 65281;   // up to 0xFFFF, plus the last zero word's extra byte
constexpr int kLayoutALength = 61184;   // up to 0xEFFF

// File offset of device address `a` behind the 256-byte header.
constexpr std::size_t At(int address) { return static_cast<std::size_t>(address - 512 + 256); }

class ExportImageTest : public TransferFixture {
 protected:
  ExportImageTest() {
    const StringTable& table = StringTable::BuiltIn();
    for (int k = 0; k < kUiTextCount; ++k) {
      if (auto text = table.Find(2000 + k)) state.Texts.UiText[static_cast<std::size_t>(k)] = *text;
    }
    state.Build.AppVersion = "1.8";
    state.Build.BuildLetter = "l";
    std::fill(state.Device.DeviceMemory.begin(), state.Device.DeviceMemory.end(), kStale);
    test::OneReturnRung(state.Project.Programs[0]);
    path = dir.filePath("plant.dzr").toStdString();
  }

  void UseCustomerEdition() {
    state.Build.Switches.EditionCustomerRQ = true;
    state.Device.DeviceTypes = BuildDeviceTable(state.Texts.ModelNames, state.Build.Switches);
  }

  bool Export(bool header = true, bool regions = true) {
    return ExportImage(*link, state, header, regions, [this] { return path; });
  }

  Bytes FileBytes() const {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    return Bytes(data.begin(), data.end());
  }

  bool Logged(const std::string& line) const { return std::find(ui.log.begin(), ui.log.end(), line) != ui.log.end(); }
  // In the fixture's language, Italian.
  std::vector<std::string> LeftOutLines() const {
    std::vector<std::string> out;
    for (const std::string& l : ui.log) {
      if (l.rfind("Esclus", 0) == 0 || l.rfind("Nel file le variabili", 0) == 0) out.push_back(l);
    }
    return out;
  }

  QTemporaryDir dir;
  std::string path;
};

struct CaseName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& p) const {
    return p.param.name;
  }
};

Bytes Slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count));
}
bool AllZero(const Bytes& b, std::size_t from, std::size_t to) {
  return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::uint8_t v) { return v == 0; });
}

struct HeaderCase {
  const char* name;
  bool customer;
  Bytes listed;  // bytes 0 .. 8 + 8 x regions - 1
  std::uint8_t crcLo, crcHi;
};

// The parameter base first: behind the large fixture its offset is too far for the vptr check.
class ExportHeader : public ::testing::WithParamInterface<HeaderCase>, public ExportImageTest {};

// Magic, version "1.8" and letter "l", the listed regions low byte first, CRC-16/MODBUS of
// bytes 0..125 at 126 (low) and 127 (high).
INSTANTIATE_TEST_SUITE_P(
    Editions, ExportHeader,
    ::testing::Values(
        HeaderCase{"Default",
                   false,
                   {0x44, 0x45, 0x56, 0x5A, 0x52, 0x31, 0x38, 0x6C, 0x00, 0x02, 0x00, 0x00, 0x03, 0x18, 0x00, 0x00,
                    0xFF, 0x1D, 0x00, 0x00, 0xFF, 0x25, 0x00, 0x00, 0x00, 0x8C, 0x00, 0x00, 0x1F, 0x9C, 0x00, 0x00,
                    0x00, 0x9E, 0x00, 0x00, 0xFF, 0xAD, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0xFF, 0xC7, 0x00, 0x00},
                   0xAA,
                   0x6D},
        HeaderCase{"Customer",
                   true,
                   {0x44, 0x45, 0x56, 0x4B, 0x51, 0x31, 0x38, 0x6C, 0x00, 0x02, 0x00, 0x00, 0xF0, 0x1D, 0x00, 0x00,
                    0xFF, 0x1D, 0x00, 0x00, 0xFF, 0x3D, 0x00, 0x00, 0x00, 0xD0, 0x00, 0x00, 0xFF, 0xEF, 0x00, 0x00},
                   0xF3,
                   0x5C}),
    CaseName());

TEST_P(ExportHeader, BytesOfTheHeader) {
  const HeaderCase& c = GetParam();
  if (c.customer) UseCustomerEdition();
  ASSERT_TRUE(Export());
  const Bytes file = FileBytes();
  ASSERT_GE(file.size(), 257u);
  EXPECT_EQ(Slice(file, 0, c.listed.size()), c.listed);
  EXPECT_TRUE(AllZero(file, c.listed.size(), 126));
  EXPECT_EQ(file[126], c.crcLo);
  EXPECT_EQ(file[127], c.crcHi);
  EXPECT_TRUE(AllZero(file, 128, 256));
  // The program's header byte 0: one instruction record.
  EXPECT_EQ(file[256], 1);
  // The mirror keeps the header it was built in.
  EXPECT_EQ(Slice(state.Device.DeviceMemory, 0, c.listed.size()), c.listed);
}

TEST(ExportFormats, BuildSwitchesChooseLayoutMagicAndExtension) {
  BuildSwitches plain;
  BuildSwitches brandB;
  brandB.EditionBrandB = true;
  BuildSwitches customer;
  customer.EditionCustomerRQ = true;
  EXPECT_EQ(ExportFormatFor(plain).Layout, ExportLayout::B);
  EXPECT_EQ(ExportFormatFor(plain).Magic, "DEVZR");
  EXPECT_EQ(ExportFormatFor(brandB).Layout, ExportLayout::B);
  EXPECT_EQ(ExportFormatFor(brandB).Magic, "DEVKQ");
  EXPECT_EQ(ExportFormatFor(customer).Layout, ExportLayout::A);
  EXPECT_EQ(ExportFormatFor(customer).Magic, "DEVKQ");
  EXPECT_EQ(ExportExtension(plain), ".dzr");
  EXPECT_EQ(ExportExtension(brandB), ".dkq");
  EXPECT_EQ(ExportExtension(customer), ".dzr");
}

// A project with something in every table, on the 32-byte-record USB controller.
class ExportLayouts : public ExportImageTest {
 protected:
  ExportLayouts() {
    ProjectTables& p = state.Project;
    p.VariableCount = 3;
    p.Variables[0].Location = 0x0123;
    p.Variables[0].Format = 1;
    p.Variables[0].Label = "Flow";
    p.StringTable[0].Text = "Hi";
    p.StringTable[128].Text = "Last";
    // Task 1 logs variables 1 and 2: the compile builds its header line from theirs.
    p.Variables[1].CsvHeader = "T";
    p.Variables[2].CsvHeader = "V";
    const DeviceType& type = state.CurrentDeviceType();
    AddTask(p, type, TaskButton::LoggerCsv);
    p.Tasks[1].ItemCount = 2;
    p.Tasks[1].Items[0] = 1;
    p.Tasks[1].Items[1] = 2;
    AddTask(p, type, TaskButton::Schedule);
    p.TextBlocks[8].Text = "Eight";
    p.TextBlocks[16].Text = "Sixteen";
  }
};

TEST_F(ExportLayouts, LayoutBPutsEveryRegionAtItsOffsetAndZeroesTheRest) {
  ASSERT_TRUE(Export());
  const Bytes file = FileBytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kLayoutBLength));
  EXPECT_EQ(file[256], 1);                                    // program byte 0
  EXPECT_EQ(file[7423], 2);                                   // variable count - 1, at 0x1DFF
  EXPECT_EQ(Slice(file, 7424, 3), (Bytes{0x23, 0x01, 0x01}));  // record 0: location, format
  EXPECT_EQ(Slice(file, 35584, 3), (Bytes{'H', 'i', 0}));     // string 0 at 0x8C00
  EXPECT_EQ(Slice(file, 35584 + 128 * 32, 5), (Bytes{'L', 'a', 's', 't', 0}));
  EXPECT_EQ(Slice(file, 40192, 5), (Bytes{'T', ';', 'V', ';', 0}));  // task 1's header at 0x9E00
  EXPECT_EQ(Slice(file, 48896, 6), (Bytes{'E', 'i', 'g', 'h', 't', 0}));  // block 8 at 0xC000

  // The zero regions 1, 3, 5, 7 and 9, over a mirror full of stale bytes.
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{
           {0x1804, 0x1DFE}, {0x2600, 0x8BFF}, {0x9C20, 0x9DFF}, {0xAE00, 0xBFFF}, {0xC800, 0xFFFF}}) {
    EXPECT_TRUE(AllZero(file, At(from), At(to) + 1)) << std::hex << from;
  }
  EXPECT_EQ(file.back(), 0);
  EXPECT_EQ(ui.log.back(), "Export Successful");
  EXPECT_TRUE(Logged("ExportCSV Headers..."));
}

TEST_F(ExportLayouts, WithoutTheHeaderTheProgramStartsTheFile) {
  ASSERT_TRUE(Export(false, true));
  const Bytes file = FileBytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kLayoutBLength - 256));
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[0x1DFF - 512], 2);
  EXPECT_EQ(Slice(file, 0x8C00 - 512, 2), (Bytes{'H', 'i'}));
}

TEST_F(ExportLayouts, WithoutRegionsOnlyHeaderAndProgram) {
  ASSERT_TRUE(Export(true, false));
  const Bytes file = FileBytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(256 + 5634));
  EXPECT_EQ(file[256], 1);
  EXPECT_FALSE(Logged("Exporting Variables..."));
}

TEST_F(ExportLayouts, LayoutAWritesProgramVariablesAndUpperTextBlocksOnly) {
  UseCustomerEdition();
  state.Device.DeviceTypes[kRowUsb32].ProgramMaxSize = 5634;
  ASSERT_TRUE(Export());
  const Bytes file = FileBytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kLayoutALength));
  EXPECT_EQ(file[256], 1);
  EXPECT_EQ(file[At(0x1DFF)], 2);
  EXPECT_EQ(Slice(file, At(0x1E00), 3), (Bytes{0x23, 0x01, 0x01}));
  EXPECT_EQ(Slice(file, At(0xD000), 8), (Bytes{'S', 'i', 'x', 't', 'e', 'e', 'n', 0}));  // block 16
  // Between the written parts nothing but zeros: no strings, no headers, no block 8.
  EXPECT_TRUE(AllZero(file, At(0x200 + 5634), At(0x1DFF)));
  EXPECT_TRUE(AllZero(file, At(0x3E00), At(0xD000)));
  EXPECT_FALSE(Logged("Exporting Strings..."));
  EXPECT_TRUE(LeftOutLines().empty());
}

TEST_F(ExportLayouts, LayoutAWithTheLargeProgramAreaSaysTheVariablesCoverItsTop) {
  UseCustomerEdition();
  ASSERT_EQ(Type().ProgramMaxSize, 7664);
  ASSERT_TRUE(Export());
  const Bytes file = FileBytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kLayoutALength));
  // The file stays as laid out: the variable count stands where the program's top was.
  EXPECT_EQ(file[At(0x1DFF)], 2);
  EXPECT_EQ(LeftOutLines(), std::vector<std::string>{"Nel file le variabili coprono la parte alta del programma: 1DFF..1FEF"});
}

// A project of 255 variables on the "9040", whose table takes 32 records of 16 bytes from
// 0x1E00: the file holds the count byte 31 at 0x1DFF and those 32 records, the log says that
// the project holds more, and no record 32 is built from 0x2000 on (its mirror bytes stay).
TEST_F(ExportImageTest, MoreVariablesThanTheTypeTakesExportTheTypesCount) {
  UseRow(kRowZlv9000);
  ASSERT_EQ(Type().MaxVariables, 32);
  ProjectTables& p = state.Project;
  p.VariableCount = 255;
  for (int i = 0; i < 255; ++i) {
    VariableRecord& v = p.Variables[static_cast<std::size_t>(i)];
    v.Location = 100;
    v.OutputFormat = "%+5.0f";
    v.Label = "Var" + std::to_string(i);
  }
  ASSERT_TRUE(Export());
  const Bytes file = FileBytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kLayoutBLength));
  EXPECT_EQ(file[At(0x1DFF)], 31);
  // Record 30 keeps six label characters under record 31, whose label runs on to 0x2009.
  const Bytes record30 = Join({{100, 0, 0}, Ascii("%+5.0f"), {0}, Ascii("Var30"), {0}});
  const Bytes record31 = Join({{100, 0, 0}, Ascii("%+5.0f"), {0}, Ascii("Var31"), Bytes(11, 0)});
  EXPECT_EQ(Slice(file, At(0x1FE0), 42), Join({record30, record31}));
  EXPECT_EQ(Slice(file, At(0x200A), 0x25FF - 0x200A + 1), Bytes(0x25FF - 0x200A + 1, kStale));
  // The fixture's texts are the Italian ones.
  EXPECT_TRUE(Logged(
      "Variabili: il tipo di dispositivo ne accetta 32 delle 255 del progetto; le altre sono tralasciate"));
  EXPECT_TRUE(LeftOutLines().empty());
  EXPECT_EQ(ui.log.back(), "Export Successful");
  EXPECT_EQ(p.VariableCount, 255);
}

struct LeftOutCase {
  const char* name;
  void (*setUp)(AppState&);
  std::vector<std::string> lines;
};

// The parameter base first: behind the large fixture its offset is too far for the vptr check.
class ExportLeftOut : public ::testing::WithParamInterface<LeftOutCase>, public ExportImageTest {};

// Layout B's text-block region holds blocks 8..11 only, its variable region records 0..63.
INSTANTIATE_TEST_SUITE_P(
    LayoutB, ExportLeftOut,
    ::testing::Values(
        LeftOutCase{"Nothing", [](AppState& s) { s.Project.TextBlocks[9].Text = "in"; }, {}},
        LeftOutCase{"TextInBlock3",
                    [](AppState& s) { s.Project.TextBlocks[3].Text = "lost"; },
                    {"Esclusi dal file: blocchi di testo 3"}},
        LeftOutCase{"BlocksBelowAndAbove",
                    [](AppState& s) {
                      for (int b : {0, 1, 2, 7, 8, 11, 12, 31}) s.Project.TextBlocks[static_cast<std::size_t>(b)].Text = "x";
                    },
                    {"Esclusi dal file: blocchi di testo 0..2, 7, 12, 31"}},
        LeftOutCase{"VariablesPast25FF",
                    [](AppState& s) { s.Project.VariableCount = 70; },
                    {"Esclusi dal file: variabili 64..69"}}),
    CaseName());

TEST_P(ExportLeftOut, TheLogNamesWhatTheFileLeavesOut) {
  GetParam().setUp(state);
  ASSERT_TRUE(Export());
  EXPECT_EQ(LeftOutLines(), GetParam().lines);
  EXPECT_EQ(ui.log.back(), "Export Successful");
  // Still left out: the file keeps its layout.
  EXPECT_TRUE(AllZero(FileBytes(), At(0xB000), At(0xC000)));
}

// Every way the export stops: "Export Failed" and no file.
struct StopCase {
  const char* name;
  void (*setUp)(AppState&);
};

// The parameter base first: behind the large fixture its offset is too far for the vptr check.
class ExportStops : public ::testing::WithParamInterface<StopCase>, public ExportImageTest {};

INSTANTIATE_TEST_SUITE_P(
    Failures, ExportStops,
    ::testing::Values(StopCase{"EmptyProgram", [](AppState& s) { s.Project.Programs[0].RungCount = 0; }},
                      StopCase{"LabelError",
                               [](AppState& s) {
                                 Rung& r = s.Project.Programs[0].Rungs[1];
                                 r.TipoFunz = OpGoto;
                                 r.EncodedLength = 6;
                                 r.ArgTexts[4] = "nowhere";
                               }},
                      // More strings than the table holds: the strings step fails.
                      StopCase{"SerialiserFails",
                               [](AppState& s) { s.Device.DeviceTypes[kRowUsb32].StringCount = 200; }}),
    CaseName());

TEST_P(ExportStops, NoFileAndExportFailed) {
  GetParam().setUp(state);
  EXPECT_FALSE(Export());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
  EXPECT_EQ(ui.log.back(), "Export Failed");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(ui.busy);
}

TEST_F(ExportImageTest, ACancelledDialogLeavesOnlyTheFirstLine) {
  path.clear();
  EXPECT_FALSE(Export());
  EXPECT_EQ(ui.log, (std::vector<std::string>{"-- start --", "Exporting ..."}));
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
  EXPECT_FALSE(ui.busy);
}

TEST_F(ExportImageTest, ALongerFileIsReplacedWhole) {
  {
    QFile old(QString::fromStdString(path));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(70000, '\xFF'));
  }
  ASSERT_TRUE(Export());
  const Bytes file = FileBytes();
  ASSERT_EQ(file.size(), static_cast<std::size_t>(kLayoutBLength));
  EXPECT_EQ(file[255], 0);  // the header byte nothing writes
  EXPECT_TRUE(AllZero(file, 48, 126));
  EXPECT_TRUE(AllZero(file, At(0x200 + 5634), At(0x1DFF)));  // program area past the program
  EXPECT_TRUE(AllZero(file, At(0x2600), At(0x8C00)));
  EXPECT_TRUE(AllZero(file, At(0xC800), file.size()));
}

TEST_F(ExportImageTest, AFolderThatCannotBeWrittenFailsAndKeepsTheOldFile) {
  const QByteArray old(100, '\x5A');
  {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
  // A user who may write anyway (root) cannot show the failure.
  QFile probe(dir.filePath("probe"));
  const bool writable = probe.open(QIODevice::WriteOnly);
  if (writable) {
    probe.close();
    probe.remove();
  }
  const bool exported = writable ? true : Export();
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (writable) GTEST_SKIP() << "the folder stays writable for this user";

  EXPECT_FALSE(exported);
  EXPECT_EQ(ui.log.back(), "Export Failed");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].find("plant.dzr"), std::string::npos);
  EXPECT_EQ(ui.lastIcon, MessageIcon::Critical);
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), old);
  EXPECT_FALSE(ui.busy);
}

TEST_F(ExportImageTest, AFileThatCannotBeCreatedFails) {
  {
    QFile f(dir.filePath("plain"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Under a plain file no folder can be made, whoever runs the test.
  path = dir.filePath("plain/plant.dzr").toStdString();
  EXPECT_FALSE(Export());
  EXPECT_EQ(ui.log.back(), "Export Failed");
  ASSERT_EQ(ui.messages.size(), 1u);
  // The fixture's texts are Italian.
  EXPECT_EQ(ui.messages[0].rfind("Impossibile scrivere " + path + ": ", 0), 0u) << ui.messages[0];
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain"});
}

}  // namespace
}  // namespace qvr::test
