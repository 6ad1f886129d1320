/*
 * Builds the about box and answers its two buttons and its web link. The constructor creates the
 * widgets, installs default desktop services in replaceable function members, connects the signals
 * and finally calls SetRes to fill in the texts. The handlers look those members up at the moment
 * of use, so a replacement made after construction takes effect, and an empty one is skipped.
 */
#include "app/about_box.h"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "app/qt_ui.h"
#include "resources/string_table.h"

namespace qvr {

namespace {

constexpr int kVersionTextId = 501;

QFrame* Line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

QString FindSysInfoProgram(const std::function<QString(const QString&)>& find) {
  for (const char* program : kSysInfoPrograms) {
    const QString path = find(program);
    // The first hit ends the search: with both kinfocenter and hardinfo installed but not
    // gnome-system-monitor, kinfocenter is returned.
    if (!path.isEmpty()) return path;
  }
  return {};
}

QString VersionLine(const std::string& buildLetter) {
  // A missing table entry counts as empty text, so the line still shows the prefix and the build
  // letter.
  const std::string version = StringTable::BuiltIn().Find(kVersionTextId).value_or("");
  return "Version: " + QString::fromStdString(version + buildLetter);
}

frmAbout::frmAbout(const AppState& state, QWidget* parent)
    : QWidget(parent),
      state_(state),
      lblTitle_(new QLabel(this)),
      labelInfo_(new QLabel(this)),
      lblVersion_(new QLabel(this)),
      label1_(new QLabel(this)),
      cmdOK_(new QPushButton(this)),
      cmdSysInfo_(new QPushButton(this)) {
  setObjectName("frmAbout");
  lblTitle_->setObjectName("lblTitle");
  labelInfo_->setObjectName("Label_info");
  lblVersion_->setObjectName("lblVersion");
  label1_->setObjectName("Label1");
  cmdOK_->setObjectName("cmdOK");
  cmdSysInfo_->setObjectName("cmdSysInfo");

  QFont title = lblTitle_->font();
  title.setPointSizeF(title.pointSizeF() * 1.6);
  title.setBold(true);
  lblTitle_->setFont(title);
  label1_->setTextFormat(Qt::RichText);
  label1_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // With this on, QLabel would open the link itself and not emit linkActivated, bypassing openUrl.
  label1_->setOpenExternalLinks(false);

  findExecutable = [](const QString& program) { return QStandardPaths::findExecutable(program); };
  startProgram = [](const QString& path) { return QProcess::startDetached(path, {}); };
  openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
  showMessage = [this](const QString& text) {
    QMessageBox box(QMessageBox::Information, QString(kProductName), text, QMessageBox::Ok, this);
    ExecMessageBox(box);
  };

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdSysInfo_);
  buttons->addStretch();
  auto* texts = new QVBoxLayout;
  texts->addWidget(lblTitle_);
  texts->addWidget(Line(this));
  texts->addWidget(labelInfo_);
  texts->addWidget(lblVersion_);
  texts->addWidget(label1_);
  texts->addWidget(Line(this));
  auto* layout = new QHBoxLayout(this);
  // The stretch of 1 gives spare width to the texts; the button column keeps its own.
  layout->addLayout(texts, 1);
  layout->addLayout(buttons);

  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    // The box lives in a child frame of the main window: closing that frame unloads both.
    if (parentWidget()) {
      parentWidget()->close();
    } else {
      close();
    }
  });
  connect(cmdSysInfo_, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
  connect(label1_, &QLabel::linkActivated, this, [this](const QString& url) {
    if (openUrl) openUrl(url);  // a failing link is not reported
  });
  // Needs the labels and buttons created above. Called from a constructor, it runs this class's
  // SetRes even for a derived object.
  SetRes();
}

void frmAbout::SetRes() {
  setWindowTitle(QString("About ") + kProductName);
  lblTitle_->setText(kProductName);
  QStringList info;
  for (const char* line : kMakerLines) info << line;
  labelInfo_->setText(info.join("\n"));
  lblVersion_->setText(VersionLine(state_.Build.BuildLetter));
  // The single arg call replaces both %1 marks, so target and visible text are the same address.
  label1_->setText(QString("<a href=\"%1\">%1</a>").arg(kMakerWebAddress));
  cmdOK_->setText("OK");
  cmdSysInfo_->setText("&System Info...");
}

void frmAbout::StartSysInfo() {
  const QString path = findExecutable ? FindSysInfoProgram(findExecutable) : QString();
  // A program that is found but fails to start falls through to the message; later names in the
  // list are not tried.
  if (!path.isEmpty() && startProgram && startProgram(path)) return;
  if (showMessage) showMessage(kSysInfoMissing);
}

}  // namespace qvr
