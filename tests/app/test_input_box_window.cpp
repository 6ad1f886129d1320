#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/input_box.h"
#include "app/principale.h"
#include "app/startup.h"
#include "link/link_connection.h"
#include "link/link_fixture.h"
#include "link/memory_transport.h"
#include "support/recording_ui.h"

// Input_Box as a window of the frame: what it shows, the bit buttons, the type list, Enter,
// OK and Annulla, with the device on a link whose socket lives in memory.
namespace qvr {
namespace {

using test::Bytes;
using test::Hex;
using test::WithHeader;

class InputBoxWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    StartUpState(state, BuildSwitches{}, {});  // row 48: first user register 45, node 10
    auto f = std::make_unique<MemoryTransportFactory>();
    factory = f.get();
    link = std::make_unique<ModbusLink>(state.Link, state.StopFlag, ui, state.Texts, std::move(f));
    link->SetTcpPreSendDelay({});
    frame = std::make_unique<Principale>(state);
    frame->show();
  }

  void Connect() {
    state.Link.Connection.IpAddress = "127.0.0.1";
    ConnectLink(*link);
    ASSERT_TRUE(state.Link.Connection.Connected);
    socket = factory->last;
  }

  // The table's value as the device in force gave it.
  void Held(int reg, std::int32_t value) { SetDeviceValue(Reg(reg), value, link->ConnectCount()); }

  Input_Box& OpenRegister(int reg, std::int32_t value, std::uint8_t format) {
    Held(reg, value);
    Reg(reg).Format = format;
    if (!box) box = new Input_Box(state, *link);
    EXPECT_TRUE(box->EditRegister(reg, [this] { ++closedCalls; }));
    frame->OpenChild(box);
    return *box;
  }

  Input_Box& OpenValue(const std::string& text) {
    if (!box) box = new Input_Box(state, *link);
    EXPECT_TRUE(box->EditValue(text, [this](const std::string& result) { results.push_back(result); }));
    frame->OpenChild(box);
    return *box;
  }

  bool Closed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing hides the one window for the next request.
    return !box.isNull() && !box->IsActive() && !box->isVisible() && !box->parentWidget()->isVisible();
  }

  // Every request sent, without its 6-byte header.
  std::vector<Bytes> Sent() const {
    std::vector<Bytes> out;
    if (!socket) return out;
    for (const Bytes& frameBytes : socket->written) out.emplace_back(frameBytes.begin() + 6, frameBytes.end());
    return out;
  }
  void Answer(const char* reply) { socket->QueueReply(WithHeader(Hex(reply))); }

  RegisterRecord& Reg(int i) { return state.Device.Registers[static_cast<std::size_t>(i)]; }
  QString Value() const { return box->Testo(1)->text(); }
  bool BitSet(int i) const {
    const QPushButton* b = box->BitButton(i);
    const bool one = b->text() == "1";
    // "1" on red, "0" on white.
    EXPECT_TRUE(b->styleSheet().contains(one ? "#ff0000" : "#ffffff")) << i;
    return one;
  }
  void ClickBit(int i) { QTest::mouseClick(box->BitButton(i), Qt::LeftButton); }

  AppState state;
  test::RecordingUi ui;
  MemoryTransportFactory* factory = nullptr;
  MemoryTransport* socket = nullptr;
  std::unique_ptr<ModbusLink> link;
  std::unique_ptr<Principale> frame;
  QPointer<Input_Box> box;
  int closedCalls = 0;
  std::vector<std::string> results;
};

TEST_F(InputBoxWindow, CaptionsAndTypesInBothLanguages) {
  OpenRegister(100, 0, FmtHex);
  struct Case {
    std::uint8_t language;
    const char* title;
    const char* label;
    const char* value;
    const char* type;
  } cases[] = {
      {LangItalian, "Imposta Registro", "Nome", "Valore", "Tipo"},
      {LangEnglish, "Set Register", "Name", "Value", "Type"},
  };
  const QStringList types = {"uInt", "Int", "uLong", "Long", "Float", "K_Flt",
                             "K_Long", "Hex", "ASCII", "Bin", "String (Ram)"};
  const QList<int> codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13};
  for (const Case& c : cases) {
    SetLanguage(state, *frame, c.language);
    EXPECT_EQ(box->windowTitle(), c.title);
    EXPECT_EQ(box->Label1(0)->text(), c.label);
    EXPECT_EQ(box->Label1(1)->text(), c.value);
    EXPECT_EQ(box->Label1(3)->text(), c.type);
    EXPECT_EQ(box->OkButton()->text(), "OK");
    EXPECT_EQ(box->CancelButton()->text(), "Annulla");
    ASSERT_EQ(box->Combo1()->count(), types.size());
    for (int i = 0; i < types.size(); ++i) {
      EXPECT_EQ(box->Combo1()->itemText(i), types[i]);
      EXPECT_EQ(box->Combo1()->itemData(i).toInt(), codes[i]);
    }
    // The open register keeps its type through the refill.
    EXPECT_EQ(box->Combo1()->currentText(), "Hex");
  }
}

TEST_F(InputBoxWindow, HexRegisterShowsItsValueAndBits) {
  Connect();
  OpenRegister(30, 255, FmtHex);
  EXPECT_EQ(box->Label1(2)->text(), "%R30");
  EXPECT_EQ(Value(), "00FF");
  EXPECT_EQ(box->Combo1()->currentText(), "Hex");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(BitSet(i), i < 8) << i;
  EXPECT_TRUE(box->BitPanel(0)->isVisible());
  EXPECT_FALSE(box->BitPanel(1)->isVisible());
  // A system register's label cannot be edited; a user register's can.
  EXPECT_FALSE(box->Testo(0)->isEnabled());
  OpenRegister(45, 0, FmtUInt);
  EXPECT_TRUE(box->Testo(0)->isEnabled());
}

TEST_F(InputBoxWindow, LongPairShowsBothPanels) {
  Connect();
  Held(51, 2);
  OpenRegister(50, 1, FmtLong);
  EXPECT_EQ(Value(), "131073");
  EXPECT_TRUE(box->BitPanel(1)->isVisible());
  EXPECT_TRUE(BitSet(0));
  EXPECT_TRUE(BitSet(17));
  EXPECT_FALSE(BitSet(16));
}

TEST_F(InputBoxWindow, BitButtonsAndTypePicks) {
  OpenRegister(60, 0, FmtUInt);
  ClickBit(15);
  EXPECT_EQ(Value(), "32768");
  EXPECT_TRUE(BitSet(15));
  ClickBit(15);
  EXPECT_EQ(Value(), "0");
  EXPECT_FALSE(BitSet(15));

  // Picking a type shows both panels; bit 16 then counts.
  box->Combo1()->setFocus();
  QTest::keyClick(box->Combo1(), Qt::Key_Down);
  EXPECT_EQ(box->Combo1()->currentText(), "Int");
  EXPECT_TRUE(box->BitPanel(1)->isVisible());
  ClickBit(0);
  ClickBit(16);
  EXPECT_EQ(Value(), "65537");
}

TEST_F(InputBoxWindow, EnterActsAsOk) {
  Connect();
  struct Case {
    const char* where;
    std::function<QWidget*(Input_Box&)> widget;
  } cases[] = {
      {"value field", [](Input_Box& b) { return b.Testo(1); }},
      {"label field", [](Input_Box& b) { return b.Testo(0); }},
      {"type list", [](Input_Box& b) { return b.Combo1(); }},
      {"bit button", [](Input_Box& b) { return b.BitButton(3); }},
  };
  for (const Case& c : cases) {
    socket->written.clear();
    closedCalls = 0;
    state.Editor.ProjectModified = false;
    OpenRegister(100, 0, FmtUInt);
    box->Testo(1)->clear();
    QTest::keyClicks(box->Testo(1), "1234");
    Answer("0A 06 00 64 04 D2");
    QTest::keyClick(c.widget(*box), Qt::Key_Return);
    EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 06 00 64 04 D2")}) << c.where;
    EXPECT_EQ(Reg(100).Value, 1234) << c.where;
    EXPECT_EQ(closedCalls, 1) << c.where;
    EXPECT_TRUE(state.Editor.ProjectModified) << c.where;
    EXPECT_TRUE(Closed()) << c.where;
  }
}

TEST_F(InputBoxWindow, OkWritesByType) {
  Connect();
  struct Case {
    std::uint8_t format;
    const char* text;
    std::vector<const char*> frames;  // sent and echoed by the device
  } cases[] = {
      {FmtUInt, "1234", {"0A 06 00 64 04 D2"}},
      {FmtInt, "-1", {"0A 06 00 64 FF FF"}},
      {FmtBin, "5abc", {"0A 06 00 64 00 05"}},
      {FmtHex, "FF", {"0A 06 00 64 FF 00"}},
      {FmtFloat, "1.5", {"0A 06 00 64 00 00", "0A 06 00 65 3F C0"}},
      {FmtLong, "131073", {"0A 10 00 64 00 02 04 00 02 00 01"}},
      {FmtKFlt, "3", {}},
      {FmtStringRam, "x", {}},
  };
  for (const Case& c : cases) {
    socket->written.clear();
    OpenRegister(100, 0, c.format);
    std::vector<Bytes> expected;
    for (const char* f : c.frames) {
      // A write of several registers is answered with its address and count.
      const Bytes sent = Hex(f);
      Answer(sent[1] == 0x10 ? "0A 10 00 64 00 02" : f);
      expected.push_back(sent);
    }
    // The text typed reaches the model only through an edit.
    box->Testo(1)->clear();
    QTest::keyClicks(box->Testo(1), c.text);
    QTest::mouseClick(box->OkButton(), Qt::LeftButton);
    EXPECT_EQ(Sent(), expected) << c.text;
    EXPECT_EQ(Reg(100).Format, c.format) << c.text;
    EXPECT_TRUE(Closed());
  }
}

// "uLong" shows the pair without a sign and takes 0 .. 4294967295; beyond it nothing is sent and
// the user is told. "Long" keeps its sign.
TEST_F(InputBoxWindow, UnsignedPairShowsAndWritesTheWholeRange) {
  Connect();
  Held(101, 0xFFFF);
  OpenRegister(100, 0xFFFF, FmtULong);
  EXPECT_EQ(Value(), "4294967295");
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(BitSet(i)) << i;
  box->Cancel();
  Held(101, 0xFFFF);
  OpenRegister(100, 0xFFFF, FmtLong);
  EXPECT_EQ(Value(), "-1");
  box->Cancel();

  struct Case {
    std::uint8_t format;
    const char* text;
    const char* frame;  // sent and answered; none when refused
  } cases[] = {
      {FmtULong, "4294967295", "0A 10 00 64 00 02 04 FF FF FF FF"},
      {FmtULong, "2147483648", "0A 10 00 64 00 02 04 80 00 00 00"},
      {FmtULong, "4294967296", nullptr},
      {FmtULong, "-1", nullptr},
      {FmtLong, "-1", "0A 10 00 64 00 02 04 FF FF FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    socket->written.clear();
    ui.messages.clear();
    OpenRegister(100, 0, c.format);
    if (c.frame) Answer("0A 10 00 64 00 02");
    box->Testo(1)->clear();
    QTest::keyClicks(box->Testo(1), c.text);
    QTest::mouseClick(box->OkButton(), Qt::LeftButton);
    if (c.frame) {
      EXPECT_EQ(Sent(), std::vector<Bytes>{Hex(c.frame)});
      EXPECT_TRUE(ui.messages.empty());
    } else {
      EXPECT_TRUE(Sent().empty());
      EXPECT_EQ(ui.messages, std::vector<std::string>{"Value out of range"});
    }
    EXPECT_EQ(Reg(100).Format, c.format);
    EXPECT_TRUE(Closed());
  }
}

TEST_F(InputBoxWindow, AsciiWriteLeavesTextFormatsAfterTheFirst) {
  Connect();
  OpenRegister(100, 0, FmtAscii);
  box->Testo(1)->clear();
  QTest::keyClicks(box->Testo(1), "AB");
  Answer("0A 10 00 64 00 02");
  QTest::mouseClick(box->OkButton(), Qt::LeftButton);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 10 00 64 00 02 04 41 42 00 00")});
  EXPECT_EQ(Reg(100).Format, FmtAscii);
  EXPECT_EQ(Reg(101).Format, FmtStringRam);
}

// Opened while not connected the box offers no value: the table's is of a device since left.
TEST_F(InputBoxWindow, OkWhileNotConnectedStoresOnlyLabelAndType) {
  OpenRegister(100, 7, FmtUInt);
  EXPECT_EQ(Value(), "");
  QTest::keyClicks(box->Testo(0), "Pump");
  box->Testo(1)->clear();
  QTest::keyClicks(box->Testo(1), "99");
  box->Combo1()->setFocus();
  QTest::keyClick(box->Combo1(), Qt::Key_Down);  // "Int"
  QTest::mouseClick(box->OkButton(), Qt::LeftButton);
  EXPECT_EQ(Reg(100).Label, "Pump");
  EXPECT_EQ(Reg(100).Format, FmtInt);
  EXPECT_EQ(Reg(100).Value, 7);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.log.empty());
  EXPECT_EQ(factory->last, nullptr);  // no link was ever made
  EXPECT_TRUE(state.Editor.ProjectModified);
  EXPECT_TRUE(Closed());
}

TEST_F(InputBoxWindow, AnnullaWritesNothingButMarksTheProject) {
  Connect();
  Reg(100).Label = "Old";
  OpenRegister(100, 7, FmtUInt);
  QTest::keyClicks(box->Testo(0), "New");
  QTest::keyClicks(box->Testo(1), "5");
  QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Reg(100).Label, "Old");
  EXPECT_EQ(Reg(100).Value, 7);
  EXPECT_TRUE(state.Editor.ProjectModified);
  EXPECT_EQ(closedCalls, 1);
  EXPECT_TRUE(Closed());
}

TEST_F(InputBoxWindow, FormatsTheListDoesNotOffer) {
  OpenRegister(100, 0, FmtStringRam);
  EXPECT_EQ(box->Combo1()->currentIndex(), 10);
  box->Cancel();
  OpenRegister(101, 0, FmtDate);
  EXPECT_EQ(box->Combo1()->currentIndex(), -1);
  box->Ok();
  EXPECT_EQ(Reg(101).Format, FmtDate);
}

TEST_F(InputBoxWindow, ValueInput) {
  OpenValue("5");
  EXPECT_FALSE(box->Combo1()->isVisible());
  EXPECT_FALSE(box->Testo(0)->isVisible());
  EXPECT_FALSE(box->Label1(0)->isVisible());
  EXPECT_FALSE(box->Label1(2)->isVisible());
  EXPECT_FALSE(box->Label1(3)->isVisible());
  EXPECT_TRUE(box->Testo(1)->isVisible());
  EXPECT_TRUE(box->BitPanel(0)->isVisible());
  EXPECT_TRUE(box->BitPanel(1)->isVisible());
  EXPECT_EQ(Value(), "5");
  for (int i = 0; i < 32; ++i) EXPECT_EQ(BitSet(i), i == 0 || i == 2) << i;

  ClickBit(1);
  QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
  EXPECT_EQ(results, std::vector<std::string>{"5"});  // unchanged on Annulla
  EXPECT_TRUE(Closed());

  OpenValue("5");
  ClickBit(1);
  EXPECT_EQ(Value(), "7");
  QTest::keyClick(box->Testo(1), Qt::Key_Enter);
  EXPECT_EQ(results, (std::vector<std::string>{"5", "7"}));
  EXPECT_TRUE(Closed());

  OpenValue("65536");
  ClickBit(31);
  QTest::mouseClick(box->OkButton(), Qt::LeftButton);
  EXPECT_EQ(results.back(), "2147549184");
}

TEST_F(InputBoxWindow, CloseBoxEndsTheRequest) {
  OpenValue("12");
  box->parentWidget()->close();
  EXPECT_EQ(results, std::vector<std::string>{"12"});
  EXPECT_TRUE(Closed());
  state.Editor.ProjectModified = false;
  OpenRegister(100, 0, FmtUInt);
  box->Dismiss();  // the register window repainting its rows
  EXPECT_EQ(closedCalls, 1);
  EXPECT_FALSE(state.Editor.ProjectModified);
  EXPECT_TRUE(Closed());
}

// The main window closing hides the dialog without closing it: the caller waiting for the
// answer is released all the same, and nothing is written.
TEST_F(InputBoxWindow, HidingTheMainWindowEndsTheRequest) {
  OpenValue("12");
  QTest::keyClicks(box->Testo(1), "3");
  frame->hide();
  EXPECT_EQ(results, std::vector<std::string>{"12"});
  EXPECT_FALSE(box->IsActive());

  frame->show();
  Connect();
  state.Editor.ProjectModified = false;
  OpenRegister(100, 0, FmtUInt);
  QTest::keyClicks(box->Testo(1), "9");
  frame->hide();
  EXPECT_EQ(closedCalls, 1);
  EXPECT_FALSE(box->IsActive());
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(state.Editor.ProjectModified);

  // Minimising or hiding the dialog's own frame inside a visible main window is not an end.
  frame->show();
  OpenValue("5");
  box->parentWidget()->showMinimized();
  EXPECT_TRUE(box->IsActive());
  box->Ok();
  EXPECT_EQ(results, (std::vector<std::string>{"12", "5"}));
}

TEST_F(InputBoxWindow, ANewRequestReplacesTheOpenOne) {
  Connect();
  OpenRegister(100, 0, FmtUInt);
  QTest::keyClicks(box->Testo(1), "9");
  OpenRegister(101, 0, FmtUInt);  // the register window is clicked again meanwhile
  EXPECT_EQ(closedCalls, 1);
  EXPECT_EQ(box->Label1(2)->text(), "%R101");
  EXPECT_EQ(Value(), "0");
  box->Testo(1)->clear();
  QTest::keyClicks(box->Testo(1), "3");
  Answer("0A 06 00 65 00 03");
  box->Ok();
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 06 00 65 00 03")});
  EXPECT_EQ(closedCalls, 2);

  // A value request replaces a register request the same way.
  OpenRegister(102, 0, FmtUInt);
  OpenValue("4");
  EXPECT_EQ(closedCalls, 3);
  box->Ok();
  EXPECT_EQ(results, std::vector<std::string>{"4"});
}

TEST_F(InputBoxWindow, NothingReplacesTheRegisterWhileOkWrites) {
  Connect();
  link->SetTcpPreSendDelay(std::chrono::milliseconds(10));  // a wait before the request
  OpenRegister(100, 0, FmtUInt);
  QTest::keyClicks(box->Testo(1), "8");
  Answer("0A 06 00 64 00 08");
  int waits = 0;
  ui.onWait = [&] {
    if (++waits > 1) return;
    EXPECT_FALSE(box->EditRegister(200, [] {}));
    EXPECT_FALSE(box->EditValue("1", [](const std::string&) {}));
    box->Dismiss();
    box->Cancel();
    box->parentWidget()->close();
    EXPECT_FALSE(Closed());
    EXPECT_EQ(box->model().indice(), 100);
  };
  box->Ok();
  ui.onWait = nullptr;
  EXPECT_GE(waits, 1);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Hex("0A 06 00 64 00 08")});
  EXPECT_EQ(closedCalls, 1);
  EXPECT_TRUE(Closed());
}

// Every connect starts a new device session, also one to the same address: an open register
// edit holds the value of the session before and closes, typed text and all, and nothing is
// sent. A value input holds no device's value and stays.
TEST_F(InputBoxWindow, AConnectClosesARegisterEditButNotAValueInput) {
  Connect();
  OpenRegister(100, 7, FmtUInt);
  ASSERT_EQ(Value(), "7");
  QTest::keyClicks(box->Testo(1), "1");
  DisconnectLink(*link);
  EXPECT_TRUE(box->IsActive());  // OK writes nothing while not connected
  Connect();
  EXPECT_EQ(closedCalls, 1);
  EXPECT_TRUE(Closed());
  box->Ok();
  EXPECT_TRUE(Sent().empty());

  OpenValue("5");
  Connect();
  EXPECT_TRUE(box->IsActive());
  box->Ok();
  EXPECT_EQ(results, std::vector<std::string>{"5"});
}

TEST_F(InputBoxWindow, ACallbackMayAskAgain) {
  OpenValue("1");
  box->EditValue("1", [this](const std::string& first) {
    results.push_back(first);
    EXPECT_TRUE(box->EditValue("2", [this](const std::string& second) { results.push_back(second); }));
  });
  box->Ok();
  EXPECT_FALSE(Closed());  // open for the second request
  EXPECT_TRUE(box->IsActive());
  EXPECT_EQ(Value(), "2");
  box->Ok();
  EXPECT_EQ(results, (std::vector<std::string>{"1", "1", "2"}));
  EXPECT_TRUE(Closed());
}

// One window serves both modes, and a type pick shows or hides the high bits: every request
// is laid out at its own size, whatever the window showed before. A value input shown first
// once left the register rows squashed to a few pixels.
TEST_F(InputBoxWindow, EachModeShowsAtItsOwnSize) {
  const auto expectOwnSize = [this](const char* step) {
    QCoreApplication::processEvents();
    const QSize wanted = box->sizeHint();
    EXPECT_GE(box->height(), wanted.height()) << step;
    EXPECT_LE(box->height(), wanted.height() + 4) << step;  // not left at a larger mode's height
    const QList<QWidget*> rows = {box->Label1(2), box->Testo(0), box->Testo(1), box->Combo1(),
                                  box->BitPanel(0), box->BitPanel(1), box->OkButton()};
    for (QWidget* row : rows) {
      if (!row->isVisible()) continue;
      EXPECT_GE(row->height(), row->sizeHint().height()) << step << " " << row->objectName().toStdString();
    }
  };
  OpenValue("5");
  expectOwnSize("value input first");
  box->Cancel();
  OpenRegister(30, 255, FmtHex);
  expectOwnSize("register edit after value input");
  box->Combo1()->setFocus();
  QTest::keyClick(box->Combo1(), Qt::Key_Down);  // a pick shows the high bits too
  ASSERT_TRUE(box->BitPanel(1)->isVisible());
  expectOwnSize("register edit after a type pick");
  box->Cancel();
  OpenRegister(30, 255, FmtHex);
  expectOwnSize("register edit after the high bits were shown");
  box->Cancel();
  OpenValue("5");
  expectOwnSize("value input after register edit");
  box->Cancel();
}

TEST_F(InputBoxWindow, RegistersOutsideTheTableAreRefused) {
  auto* standalone = new Input_Box(state, *link);
  box = standalone;
  EXPECT_FALSE(box->EditRegister(-1));
  EXPECT_FALSE(box->EditRegister(kRegisterEntries));
  EXPECT_TRUE(box->EditRegister(kRegisterEntries - 1));
  EXPECT_FALSE(box->BitPanel(1)->isVisibleTo(box));
  delete standalone;
}

}  // namespace
}  // namespace qvr
