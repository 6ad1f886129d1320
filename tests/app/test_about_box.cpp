/*
 * Tests the about box as the frame opens it: its texts, its system information button, its link
 * and its closing. The fixture opens the box on a bare frame, and the tests find its controls by
 * object name. Functions put into the box's hooks record what it would start, show or open, so no
 * outside program or browser runs.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/about_box.h"
#include "app/principale.h"
#include "app/shown_frame_fixture.h"

namespace qvr {
namespace {

struct AboutFixture : ShownFrameFixture {
  void SetUp() override {
    // The base makes `frame`, so it has to run first.
    ShownFrameFixture::SetUp();
    frame->ShowAbout();
    box = frame->About();
  }
  // `control` must name an existing label: findChild gives null for an unknown name, and the
  // result is dereferenced at once.
  QString Text(const char* control) const { return box->findChild<QLabel*>(control)->text(); }
  QPushButton* Button(const char* control) const { return box->findChild<QPushButton*>(control); }

  // Not owned here, and dangling once cmdOK has unloaded the box.
  frmAbout* box = nullptr;
};

TEST_F(AboutFixture, FixedTexts) {
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->objectName(), "frmAbout");
  EXPECT_EQ(box->windowTitle(), "About QVR Rovozozodiru");
  EXPECT_EQ(Text("lblTitle"), "QVR Rovozozodiru");
  EXPECT_EQ(Text("lblVersion"), "Version: 1.8l");
  EXPECT_EQ(Text("Label_info").split('\n').size(), 4);
  EXPECT_TRUE(Text("Label1").contains(kMakerWebAddress));
  EXPECT_EQ(Button("cmdOK")->text(), "OK");
  EXPECT_EQ(Button("cmdSysInfo")->text(), "&System Info...");
}

TEST_F(AboutFixture, VersionTakesTheBuildLetter) {
  EXPECT_EQ(VersionLine("l"), "Version: 1.8l");
  EXPECT_EQ(VersionLine("m"), "Version: 1.8m");
}

// The box is open during the switch to Italian and must keep its English texts.
TEST_F(AboutFixture, LanguageChangeLeavesTheTexts) {
  SetLanguage(*state, *frame, LangItalian);
  EXPECT_EQ(box->windowTitle(), "About QVR Rovozozodiru");
  EXPECT_EQ(Text("lblVersion"), "Version: 1.8l");
  EXPECT_EQ(Button("cmdSysInfo")->text(), "&System Info...");
}

TEST_F(AboutFixture, SystemInformationProgram) {
  struct Case {
    const char* name;
    // What the replaced search finds, from program name to path. The box asks by name, so the
    // order of entries here does not decide which program wins.
    std::map<QString, QString> installed;
    bool startSucceeds;
    QString started;
    bool message;
  };
  const Case cases[] = {
      {"FirstFoundIsStarted",
       {{"hardinfo", "tools/hardinfo"}, {"xfce4-taskmanager", "tools/xfce4-taskmanager"}},
       true, "tools/hardinfo", false},
      {"GnomeBeforeKde",
       {{"kinfocenter", "tools/kinfocenter"}, {"gnome-system-monitor", "tools/gnome-system-monitor"}},
       true, "tools/gnome-system-monitor", false},
      {"NoneInstalled", {}, true, "", true},
      {"StartFails", {{"lxtask", "tools/lxtask"}}, false, "tools/lxtask", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString started;
    QStringList messages;
    // The hooks refer to locals of this round, so each round sets all three again before it
    // clicks.
    box->findExecutable = [&](const QString& program) {
      const auto it = c.installed.find(program);
      return it == c.installed.end() ? QString() : it->second;
    };
    box->startProgram = [&](const QString& path) {
      // Recorded before the result is given, so the "StartFails" case still expects the path along
      // with the message.
      started = path;
      return c.startSucceeds;
    };
    box->showMessage = [&](const QString& text) { messages << text; };
    Button("cmdSysInfo")->click();
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(messages, c.message ? QStringList({"Le informazioni sul sistema non sono attualmente disponibili."})
                                  : QStringList());
  }
}

TEST_F(AboutFixture, WebLinkOpensTheMakersPage) {
  QStringList opened;
  box->openUrl = [&](const QString& url) { opened << url; };
  // The signal is emitted directly, which spares the test a mouse click on the drawn link.
  emit box->findChild<QLabel*>("Label1")->linkActivated(kMakerWebAddress);
  EXPECT_EQ(opened, QStringList({kMakerWebAddress}));
}

TEST_F(AboutFixture, OkUnloadsAndAboutLoadsAfresh) {
  // A QPointer turns null when its object is deleted, which the plain `box` pointer cannot show.
  QPointer<frmAbout> first = box;
  Button("cmdOK")->click();
  // No event loop runs in the test, so the deferred deletion is delivered by hand; without this
  // the box would still exist at the check below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  frame->MenuItem("mnu_About")->trigger();
  ASSERT_NE(frame->About(), nullptr);
  EXPECT_EQ(frame->About()->findChild<QLabel*>("lblVersion")->text(), "Version: 1.8l");
}

}  // namespace
}  // namespace qvr
