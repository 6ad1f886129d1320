#include "factory/ftp_window.h"

#include <QDesktopServices>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qvr {

frm_FTP::frm_FTP(Ui& ui, const FtpSettings& settings, Hooks hooks, QWidget* parent)
    : QWidget(parent), ui_(ui), settings_(settings), hooks_(std::move(hooks)) {
  setWindowTitle("Form1");
  if (!hooks_.openUrl) hooks_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  list_ = new QListWidget;
  list1_ = new QPushButton("Command1");
  auto* open = new QPushButton("Command2");
  connect(list1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(open, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(&lister_, &FtpLister::finished, this, &frm_FTP::OnListing);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addWidget(list1_);
  layout->addWidget(open);
}

void frm_FTP::Command1_Click() {
  if (lister_.Running()) return;
  const QUrl url(QString::fromStdString(settings_.url));
  const QString problem = FtpUrlProblem(url);
  if (!problem.isEmpty()) {
    ui_.ShowMessage(kFtpFailedText + problem.toStdString(), MessageIcon::Critical);
    return;
  }
  lister_.Start(url, settings_.timeout);
  id_ = "DIR";
  // One listing at a time: the button waits for this one to end.
  list1_->setEnabled(false);
  list_->clear();
  list_->addItem("Directory/");
  list_->addItem("../");
}

void frm_FTP::OnListing(bool ok, const QByteArray& listing, const QString& error) {
  id_.clear();
  list1_->setEnabled(true);
  if (!ok) {
    ui_.ShowMessage(kFtpFailedText + error.toStdString(), MessageIcon::Critical);
    return;
  }
  for (const std::string& item : FtpListingItems(std::string_view(listing.constData(), static_cast<std::size_t>(listing.size())))) {
    list_->addItem(QString::fromStdString(item));
  }
}

void frm_FTP::Command2_Click() {
  const std::filesystem::path folder = hooks_.appDataFolder ? hooks_.appDataFolder() : std::filesystem::path{};
  const std::filesystem::path file = folder.empty() ? std::filesystem::path(kExportFileName) : folder / kExportFileName;
  if (!hooks_.openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())))) {
    ui_.ShowMessage(kExportOpenFailedText + file.string(), MessageIcon::Exclamation);
  }
}

}  // namespace qvr
