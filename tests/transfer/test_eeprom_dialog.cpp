// The device memory dialog offscreen against a controller in memory: the single value read and
// written, the fields kept in step, its refusals, the file half end to end, and the factory
// menu item that opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shown_frame_fixture.h"
#include "support/factory_on_simulator.h"
#include "support/typed_numbers.h"
#include "support/typed_text.h"
#include "support/user_number.h"
#include "transfer/eeprom_dialog.h"
#include "transfer_fixture.h"

namespace qvr::test {
namespace {

class EepromDialogFixture : public TransferFixture {
 protected:
  EepromDialogFixture() {
    dialog = std::make_unique<frm_eeprom>(*link, image);
    dialog->show();
    device->pdus.clear();
  }

  QString Byte(int i) const { return dialog->txt_valoreByte(i)->text(); }
  std::string Path(const char* leaf) const { return QDir(dir.path()).filePath(leaf).toStdString(); }

  HexImage image;
  std::unique_ptr<frm_eeprom> dialog;
  QTemporaryDir dir;
};

TEST_F(EepromDialogFixture, OpensWithItsGroupsAndDefaults) {
  EXPECT_EQ(dialog->windowTitle(), "Memory");
  EXPECT_TRUE(dialog->Option3(0)->isChecked());
  EXPECT_TRUE(dialog->Option2(0)->isChecked());
  EXPECT_FALSE(dialog->Option2(2)->isEnabled());  // Float
  EXPECT_TRUE(dialog->Option1(0)->isChecked());
  EXPECT_EQ(dialog->Text1()->text(), "0");
  EXPECT_EQ(dialog->Text2()->text(), "65000");
  EXPECT_EQ(dialog->txt_start()->text(), "0");
  EXPECT_TRUE(dialog->txt_valoreByte(0)->isEnabled());
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(dialog->txt_valoreByte(i)->isEnabled());
  EXPECT_EQ(dialog->Command(1)->text(), "Leggi");
  EXPECT_EQ(dialog->Command(4)->text(), "Scrivi");
  EXPECT_EQ(dialog->Command(3)->text(), "Leggi EEprom");
  EXPECT_EQ(dialog->Command(5)->text(), "Scrivi EEprom");
  EXPECT_EQ(dialog->Command(2)->text(), "Clear EEprom");
}

TEST_F(EepromDialogFixture, DecimalAndByteFieldsFollowEachOther) {
  dialog->Option2(1)->click();  // Int
  EXPECT_TRUE(dialog->txt_valoreByte(1)->isEnabled());
  EXPECT_FALSE(dialog->txt_valoreByte(2)->isEnabled());
  dialog->txt_valore()->setText("258");
  EXPECT_EQ(Byte(0), "2");
  EXPECT_EQ(Byte(1), "1");
  dialog->txt_valoreByte(1)->setText("3");
  EXPECT_EQ(dialog->txt_valore()->text(), "770");
  EXPECT_EQ(Byte(1), "3");

  dialog->Option2(3)->click();  // Long
  dialog->txt_valore()->setText("4294967295");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Byte(i), "255");

  dialog->Option2(0)->click();  // Byte: 300 shows 44, the decimal keeps 300
  dialog->txt_valore()->setText("300");
  EXPECT_EQ(Byte(0), "44");
  EXPECT_EQ(dialog->txt_valore()->text(), "300");
}

TEST_F(EepromDialogFixture, LeggiShowsTheValueAndAFailedOneKeepsTheFields) {
  auto memory = device->slave.Memory();
  memory[0x20] = 0x02;
  memory[0x21] = 0x01;
  dialog->Option2(1)->click();
  dialog->txt_start()->setText("32");
  dialog->Command(1)->click();
  EXPECT_EQ(dialog->txt_valore()->text(), "258");
  EXPECT_EQ(Byte(0), "2");
  EXPECT_EQ(Byte(1), "1");
  EXPECT_TRUE(dialog->lbl_status()->text().isEmpty());

  // The next read gets no answer: the fields keep 258 and the window says so.
  memory[0x20] = 0x09;
  device->silent = {device->requests + 1};
  dialog->Command(1)->click();
  EXPECT_EQ(dialog->txt_valore()->text(), "258");
  EXPECT_EQ(Byte(0), "2");
  EXPECT_EQ(dialog->lbl_status()->text(), "Read failed");
}

TEST_F(EepromDialogFixture, ScriviWritesTheFormatsBytesAndRefusesWhatItCannotCarry) {
  dialog->txt_start()->setText("256");
  dialog->Option2(1)->click();
  dialog->txt_valore()->setText("258");
  dialog->Command(4)->click();
  EXPECT_EQ(device->DeviceBytes(256, 3), (Bytes{2, 1, 0}));

  struct Case {
    const char* name;
    int format;
    const char* decimal;
    int byteField;  // -1: none typed
    const char* byteText;
    const char* address;
    std::string message;
  };
  const Case cases[] = {
      {"Byte 300", 0, "300", -1, "", "256", "Valore decimale: 300 (-128..255)"},
      {"byte field 256", 0, "0", 0, "256", "256", "L: 256 (0..255)"},
      {"Int 70000", 1, "70000", -1, "", "256", "Valore decimale: 70000 (-32768..65535)"},
      {"address past 16 bits", 0, "5", -1, "", "65536", "Registro: 65536 (0..65535)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->Option2(c.format)->click();
    dialog->txt_valore()->setText(c.decimal);
    if (c.byteField >= 0) dialog->txt_valoreByte(c.byteField)->setText(c.byteText);
    dialog->txt_start()->setText(c.address);
    device->pdus.clear();
    ui.messages.clear();
    dialog->Command(4)->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], c.message);
    EXPECT_TRUE(device->pdus.empty());
  }

  // With Flash chosen "Scrivi" is disabled; "Leggi" takes a 24-bit address.
  dialog->Option3(1)->click();
  EXPECT_FALSE(dialog->Command(4)->isEnabled());
  dialog->Option3(0)->click();
  EXPECT_TRUE(dialog->Command(4)->isEnabled());
}

// Memory 0..65000 saved, cleared and written back from the file.
TEST_F(EepromDialogFixture, SaveClearAndWriteBackRestoresTheMemory) {
  auto memory = device->slave.Memory();
  for (std::size_t a = 0; a < memory.size(); ++a) memory[a] = static_cast<std::uint8_t>(a * 31 + 7);
  const Bytes before = device->DeviceBytes(0, 65024);
  const std::string file = Path("memory.hex");
  dialog->SetSaveFilePicker([&](QWidget*) { return file; });
  dialog->SetOpenFilePicker([&](QWidget*) { return file; });

  std::vector<bool> enabledWhileRunning;
  ui.onWait = [&] {
    if (dialog->Running()) {
      for (int n = 1; n <= 5; ++n) enabledWhileRunning.push_back(dialog->Command(n)->isEnabled());
    }
  };
  dialog->Command(3)->click();
  EXPECT_EQ(ui.log.back(), "Upload Successful");
  dialog->Command(2)->click();
  EXPECT_EQ(device->DeviceBytes(512, 512), Bytes(512, 0xFF));
  EXPECT_EQ(device->DeviceBytes(0, 512), Bytes(before.begin(), before.begin() + 512));
  dialog->Command(5)->click();
  EXPECT_EQ(ui.log.back(), "Download Successful");
  EXPECT_EQ(device->DeviceBytes(0, 65024), before);
  EXPECT_EQ(dialog->ProgressBar1()->value(), 100);

  ASSERT_FALSE(enabledWhileRunning.empty());
  EXPECT_EQ(std::count(enabledWhileRunning.begin(), enabledWhileRunning.end(), true), 0);
  EXPECT_TRUE(dialog->Command(3)->isEnabled());
}

TEST_F(EepromDialogFixture, FileRangeFieldsAreCheckedBeforeAnyFrame) {
  struct Case {
    const char* from;
    const char* to;
    std::string message;
  };
  const Case cases[] = {
      {"abc", "10", "da: abc (0..65535)"},
      {"0", "70000", "a: 70000 (0..65535)"},
      {"600", "500", "a: 500 (below da 600)"},
  };
  for (const Case& c : cases) {
    dialog->Text1()->setText(c.from);
    dialog->Text2()->setText(c.to);
    for (int n : {2, 3, 5}) {
      ui.messages.clear();
      dialog->Command(n)->click();
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0], c.message);
    }
  }
  EXPECT_TRUE(device->pdus.empty());
}

// Every number box reads a number as the desktop does: a text that could mean two numbers there
// ("0,75" where the decimal separator is a point, "10.000" where it is a comma) is refused and
// named before any frame, and "Leggi" and "Scrivi" go to the address typed.
TEST_F(EepromDialogFixture, NumberBoxesRefuseATextThatCouldMeanTwoNumbers) {
  auto memory = device->slave.Memory();
  memory[10000] = 0x2A;
  test::TypeInto(dialog->txt_start(), "10000");
  dialog->Command(1)->click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(dialog->txt_valore()->text(), "42");
  test::TypeInto(dialog->txt_start(), "2500");
  test::TypeInto(dialog->txt_valore(), "7");
  dialog->Command(4)->click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(device->DeviceBytes(2500, 1), (Bytes{7}));

  struct Box {
    QLineEdit* box;
    std::vector<int> commands;
    const char* named;  // the field and the text, then this
  };
  const Box boxes[] = {
      {dialog->txt_start(), {1, 4}, " (0..65535)"},
      {dialog->txt_valore(), {4}, " (-128..255)"},
      {dialog->Text1(), {2, 3, 5}, " (0..65535)"},
      {dialog->Text2(), {2, 3, 5}, " (0..65535)"},
  };
  const char* names[] = {"Registro", "Valore decimale", "da", "a"};
  for (std::size_t b = 0; b < std::size(boxes); ++b) {
    for (const char* text : TwoNumberTexts()) {
      SCOPED_TRACE(std::string(names[b]) + " \"" + text + "\"");
      test::TypeInto(dialog->txt_start(), "2500");
      test::TypeInto(dialog->txt_valore(), "7");
      test::TypeInto(dialog->Text1(), "0");
      test::TypeInto(dialog->Text2(), "511");
      test::TypeInto(boxes[b].box, QString::fromLatin1(text));
      for (int n : boxes[b].commands) {
        ui.messages.clear();
        device->pdus.clear();
        dialog->Command(n)->click();
        EXPECT_EQ(ui.messages, std::vector<std::string>{std::string(names[b]) + ": " + text + boxes[b].named})
            << "command " << n;
        EXPECT_TRUE(device->pdus.empty()) << "command " << n;
      }
    }
  }

  // A byte box rewrites itself from the decimal box at each key (three characters at most, a
  // text that is no byte counting 0): what "Scrivi" writes is the byte it shows once typed,
  // rounded (halves to even). "1," is no number where the separator is a point, "1" where it is
  // a comma; a point is a decimal point on either desktop.
  struct ByteCase {
    const char* typed;
    const char* shown;
    std::optional<std::uint8_t> written;  // nothing: refused
  };
  const bool decimalComma = QLocale().decimalPoint() == QLatin1String(",");
  std::vector<ByteCase> byteCases = {
      {"10.000", "10.", 10}, {"2.500", "2.5", 2}, {"1.234,5", "1.2", 1}, {"200", "200", 200},
  };
  if (decimalComma) {
    byteCases.insert(byteCases.end(), {{"1,5", "2", 2}, {"0,75", "00,", 0}, {"19,000", "19,", 19}});
  } else {
    byteCases.insert(byteCases.end(), {{"1,5", "5", 5}, {"0,75", "00,", std::nullopt}, {"19,000", "000", 0}});
  }
  for (const ByteCase& c : byteCases) {
    SCOPED_TRACE(std::string("L \"") + c.typed + "\"");
    test::TypeInto(dialog->txt_start(), "2500");
    test::TypeInto(dialog->txt_valore(), "7");
    test::TypeInto(dialog->txt_valoreByte(0), QString::fromLatin1(c.typed));
    EXPECT_EQ(dialog->txt_valoreByte(0)->text(), c.shown);
    ui.messages.clear();
    device->pdus.clear();
    dialog->Command(4)->click();
    if (c.written) {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(device->DeviceBytes(2500, 1), (Bytes{*c.written}));
    } else {
      EXPECT_EQ(ui.messages, std::vector<std::string>{std::string("L: ") + c.shown + " (0..255)"});
      EXPECT_TRUE(device->pdus.empty());
    }
  }
}

// The boxes convert a number as the desktop does and round it (halves to even): an address
// "2500." (or "2500," where the decimal separator is a comma) or "2.5e3" is 2500, a value "6.6"
// is 7, a range from "512.4" to "1023." is blocks 16 to 31.
TEST_F(EepromDialogFixture, NumberBoxesTakeTheDesktopsNumbersRounded) {
  auto memory = device->slave.Memory();
  memory[2500] = 0x2A;
  TypeInto(dialog->txt_start(), UserNumber("2500."));
  dialog->Command(1)->click();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(dialog->txt_valore()->text(), "42");

  struct Case {
    QString address, value;
    std::uint8_t written;
  } cases[] = {
      {"2.5e3", UserNumber("6.6"), 7},
      {"+2500", "+1e2", 100},
      {UserNumber("2500.4"), UserNumber("8.5"), 8},
      {"2500.", "9.", 9},  // the keypad's point, on either desktop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.address + " " + c.value).toStdString());
    TypeInto(dialog->txt_start(), c.address);
    TypeInto(dialog->txt_valore(), c.value);
    ui.messages.clear();
    device->pdus.clear();
    dialog->Command(4)->click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(device->MemoryWrites(), (std::vector<std::pair<int, int>>{{2500, 1}}));
    EXPECT_EQ(device->DeviceBytes(2500, 1), (Bytes{c.written}));
  }

  TypeInto(dialog->Text1(), UserNumber("512.4"));
  TypeInto(dialog->Text2(), UserNumber("1023."));
  device->pdus.clear();
  ui.messages.clear();
  dialog->Command(2)->click();  // "Clear EEprom"
  EXPECT_TRUE(ui.messages.empty());
  const auto writes = device->MemoryWrites();
  ASSERT_EQ(writes.size(), 16u);
  EXPECT_EQ(writes.front(), (std::pair<int, int>{512, 32}));
  EXPECT_EQ(writes.back(), (std::pair<int, int>{992, 32}));
}

struct EepromMenuFixture : ShownProgramFixture {};

TEST_F(EepromMenuFixture, FactoryItemOpensTheDialogAndBringsItBack) {
  QAction* item = program->frame().MenuItem("mnu_eeprom");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(program->eepromDialog(), nullptr);
  item->trigger();
  frm_eeprom* dialog = program->eepromDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "Memory");
  dialog->Text2()->setText("600");
  item->trigger();
  EXPECT_EQ(program->eepromDialog(), dialog);
  EXPECT_EQ(dialog->Text2()->text(), "600");
}

// Tools > Memory of the factory program against the simulator: a range read to a file, cleared
// and written back from the file. Each transfer that succeeds ends with the bar at its end; a
// range of 100 blocks, whose last block alone would leave it at 99.
TEST(MemoryDialogOnSimulator, ATransferThatSucceedsEndsWithTheBarFull) {
  FactoryOnSimulator rig;
  ASSERT_TRUE(rig.program) << "the simulator did not start";
  rig.program->frame().Toolbar1_ButtonClick("connect");
  ASSERT_TRUE(rig.state.Link.Connection.Connected);
  rig.program->frame().MenuItem("mnu_eeprom")->trigger();
  frm_eeprom* dialog = rig.program->eepromDialog();
  ASSERT_NE(dialog, nullptr);
  // Addresses 512..3711: blocks 16..115.
  dialog->Text1()->setText("512");
  dialog->Text2()->setText("3711");
  const std::string file = rig.Path("range.hex");
  dialog->SetSaveFilePicker([&file](QWidget*) { return file; });
  dialog->SetOpenFilePicker([&file](QWidget*) { return file; });

  struct Transfer {
    const char* name;
    int button;
    const char* lastLine;
  };
  for (const Transfer& t :
       {Transfer{"read to a file", 3, "Upload Successful"}, Transfer{"clear", 2, "Download Successful"},
        Transfer{"write from the file", 5, "Download Successful"}}) {
    SCOPED_TRACE(t.name);
    dialog->Command(t.button)->click();
    const std::vector<std::string> lines = LogLines(*rig.program);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), t.lastLine);
    EXPECT_EQ(dialog->ProgressBar1()->value(), dialog->ProgressBar1()->maximum());
  }
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file)));
}

}  // namespace
}  // namespace qvr::test
