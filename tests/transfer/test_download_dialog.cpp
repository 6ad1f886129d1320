#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "transfer/download_dialog.h"
#include "transfer_fixture.h"

// frm_Download: its boxes as the device type sets them, and "Download" running the sequence
// with the progress bar moving, then closing the dialog.
namespace qvr::test {
namespace {

class DownloadDialogTest : public TransferFixture {
 protected:
  DownloadDialogTest() {
    // Each on must be matched by an off for the depth to return to 0; a leftover value means a
    // step left the busy pointer on.
    ui.onBusy = [this](bool busy) { busyDepth += busy ? 1 : -1; };
  }

  DownloadHooks Hooks(int size) {
    DownloadHooks h;
    // Fills the image with 1, 2, 3 and so on, wrapping at 8 bits: with size 300, index 254 holds
    // 255, index 255 holds 0 and index 299 holds 44. `size` is captured by value because the hook
    // runs after `Hooks` has returned.
    h.compile = [size](AppState& s, Ui&) {
      auto& image = s.Compiler.ControllerImage;
      for (int k = 0; k < size; ++k) image[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + 1);
      s.Compiler.CompileErrorCount = 0;
      return static_cast<std::int32_t>(size);
    };
    // The bar is read inside the hook, so `bar` equals `progress` only if the widget already shows
    // the new value when the hook is called.
    h.view.setProgress = [this](int v) {
      progress.push_back(v);
      if (dialog) bar.push_back(dialog->Barra()->value());
      if (!ui.busy) progressWhileIdle = true;
    };
    return h;
  }

  // No event loop runs between a test's steps, so a pending deferred delete would stay queued; the
  // null receiver delivers it for all objects.
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Turns null by itself when the dialog is destroyed, which is how the tests see the deletion.
  QPointer<frm_Download> dialog;
  std::vector<int> progress;
  std::vector<int> bar;
  int busyDepth = 0;
  bool progressWhileIdle = false;
};

TEST_F(DownloadDialogTest, ShowsTheStepsWithTheirCaptionsAndStartingStates) {
  UseRow(kRowUsb32);
  dialog = ShowDownloadDialog(dialog, *link, state, {}, nullptr);
  ASSERT_TRUE(dialog);
  struct Box {
    QCheckBox* box;
    const char* name;
    const char* caption;
    bool checked;
    bool enabled;
  };
  const std::vector<Box> boxes = {
      {dialog->chk_download(), "chk_download", "Application", true, true},
      {dialog->chk_var(), "chk_var", "Variables", true, true},
      {dialog->chk_str(), "chk_str", "Strings", true, true},
      {dialog->chk_sms(), "chk_sms", "SMS", false, false},
      {dialog->chk_Verify(), "chk_Verify", "Verify", false, true},
      {dialog->chk_Clear(), "chk_Clear", "Clear Register Memory", false, true},
      {dialog->chk_run(), "chk_run", "Run after Download", false, true},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.box->objectName(), b.name);
    EXPECT_EQ(b.box->text(), b.caption);
    EXPECT_EQ(b.box->isChecked(), b.checked);
    EXPECT_EQ(b.box->isEnabled(), b.enabled);
    EXPECT_TRUE(b.box->isVisible());
  }
  EXPECT_EQ(dialog->Barra()->minimum(), 1);
  EXPECT_EQ(dialog->Barra()->maximum(), 101);
  EXPECT_EQ(dialog->Barra()->value(), 1);
  EXPECT_TRUE(dialog->cmdDownload()->isVisible());
  EXPECT_EQ(dialog->cmdDownload()->text(), "Download");

  // The toolbar key again brings the same dialog to the front.
  EXPECT_EQ(ShowDownloadDialog(dialog, *link, state, {}, nullptr), dialog.data());
  dialog->close();
  DeleteLater();
  EXPECT_FALSE(dialog);
}

TEST_F(DownloadDialogTest, TheDisplayControllersOfferNoVariablesAndOnlyTypesTakingTextTablesAStringsBox) {
  // `strings` is expected of the box being both visible and ticked; `variables` of its box being
  // ticked and enabled and of `Choices()`.
  struct Case {
    int row;
    bool variables;
    bool strings;
  };
  for (const Case& c : {Case{kRowQvr500, false, false}, Case{kRow9550AI, false, false}, Case{kRowZlv9000, true, false},
                        Case{kRowUsb16, true, true}, Case{kRowZlv9011Usb, true, true}, Case{kRowParvo, true, false}}) {
    SCOPED_TRACE(c.row);
    UseRow(c.row);
    frm_Download d(*link, state, {});
    // Needed before the visibility checks: `isVisible()` is false for a child of a window that is
    // not shown.
    d.show();
    EXPECT_EQ(d.chk_var()->isChecked(), c.variables);
    EXPECT_EQ(d.chk_var()->isEnabled(), c.variables);
    EXPECT_EQ(d.chk_str()->isVisible(), c.strings);
    EXPECT_EQ(d.chk_str()->isChecked(), c.strings);
    EXPECT_EQ(d.Choices().variables, c.variables);
  }
}

TEST_F(DownloadDialogTest, DownloadRunsTheTickedStepsMovesTheBarAndCloses) {
  UseRow(kRowZlv9000);
  // Gives the project variables, so their absence from the log cannot be put down to an empty
  // project.
  state.Project.VariableCount = 4;
  dialog = ShowDownloadDialog(dialog, *link, state, Hooks(300), nullptr);
  dialog->chk_var()->setChecked(false);
  dialog->chk_Verify()->setChecked(true);
  dialog->chk_run()->setChecked(true);
  QSignalSpy finished(dialog.data(), &frm_Download::finished);

  dialog->cmdDownload()->click();

  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).value<DownloadStep>(), DownloadStep::Done);
  // Ten program frames, then the ten of the read-back: the bar climbs to 101 twice.
  ASSERT_EQ(progress.size(), 22u);
  // The range stops before index 11, where the read-back's pass starts again from a lower value:
  // 22 reports are two passes of 11, indexes 0 to 10 and 11 to 21.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.begin() + 11));
  EXPECT_EQ(progress[10], 101);
  EXPECT_EQ(progress.back(), 101);
  EXPECT_EQ(bar, progress);
  EXPECT_EQ(busyDepth, 0);
  // The steps' own pointers nest inside the sequence's: on once, off once, on throughout.
  EXPECT_EQ(ui.busyChanges, (std::vector<bool>{true, false}));
  EXPECT_FALSE(progressWhileIdle);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Downloading Variables..."), 0);
  EXPECT_EQ(std::count(ui.log.begin(), ui.log.end(), "Verified ! -> OK"), 1);
  EXPECT_EQ(device->slave.RunState(), 255);
  DeleteLater();
  EXPECT_FALSE(dialog);
}

TEST_F(DownloadDialogTest, InsideTheMainWindowItsChildFrameGoesWithIt) {
  UseRow(kRowZlv9000);
  QMdiArea area;
  dialog = ShowDownloadDialog(dialog, *link, state, Hooks(40), nullptr);
  // `addSubWindow` wraps the dialog in a frame that becomes its parent, so deleting the dialog
  // alone would leave the frame behind.
  QPointer<QMdiSubWindow> frame = area.addSubWindow(dialog);
  frame->show();
  dialog->chk_var()->setChecked(false);

  dialog->cmdDownload()->click();
  DeleteLater();

  EXPECT_FALSE(dialog);
  EXPECT_FALSE(frame);  // no empty frame left in the main window
  EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(DownloadDialogTest, ClosingWithoutDownloadSendsNothing) {
  dialog = ShowDownloadDialog(dialog, *link, state, Hooks(40), nullptr);
  dialog->close();
  DeleteLater();
  EXPECT_FALSE(dialog);
  // The count covers opening as well: showing the dialog must not talk to the device either.
  EXPECT_EQ(device->requests, 0);
}

}  // namespace
}  // namespace qvr::test
