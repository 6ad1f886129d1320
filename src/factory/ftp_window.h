#pragma once

#include <QUrl>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "factory/ftp_client.h"
#include "model/ui.h"

class QListWidget;
class QPushButton;

namespace qvr {

// `frm_FTP`: lists the top directory of the factory FTP account and opens "export.txt".
class frm_FTP : public QWidget {
  Q_OBJECT
 public:
  struct Hooks {
    // The folder "export.txt" lives in; empty when there is none.
    std::function<std::filesystem::path()> appDataFolder;
    // Opens a file with its associated program (QDesktopServices by default).
    std::function<bool(const QUrl&)> openUrl;
  };

  frm_FTP(Ui& ui, const FtpSettings& settings, Hooks hooks, QWidget* parent = nullptr);

  void Command1_Click();
  void Command2_Click();

  // "DIR" while a listing is awaited, empty otherwise.
  const QString& ID() const { return id_; }
  QListWidget* ListView1() const { return list_; }
  QPushButton* Command1() const { return list1_; }

 private:
  void OnListing(bool ok, const QByteArray& listing, const QString& error);

  Ui& ui_;
  FtpSettings settings_;
  Hooks hooks_;
  FtpLister lister_;
  QString id_;
  QListWidget* list_;
  QPushButton* list1_;
};

inline constexpr const char* kFtpFailedText = "Errore FTP: ";
inline constexpr const char* kExportFileName = "export.txt";
// Followed by the file's path.
inline constexpr const char* kExportOpenFailedText = "Impossibile aprire ";

}  // namespace qvr
