#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "app/principale.h"

class QLabel;
class QPushButton;

namespace qvr {

// The maker's lines, fixed when the program is built.
inline constexpr std::array<const char*, 4> kMakerLines = {
    "Zelvora S.r.l.",
    "Via dell'Artigianato 14, 40057 Granarolo (BO), Italy",
    "Tel. +39 051 000 0000",
    "Fax +39 051 000 0001",
};
inline constexpr const char* kMakerWebAddress = "https://www.zelvora.example";

// Desktop system-information programs, tried in this order.
inline constexpr std::array<const char*, 6> kSysInfoPrograms = {
    "gnome-system-monitor", "kinfocenter", "hardinfo", "mate-system-monitor", "xfce4-taskmanager", "lxtask",
};
inline constexpr const char* kSysInfoMissing = "Le informazioni sul sistema non sono attualmente disponibili.";

// The first program of kSysInfoPrograms that `find` locates (a full path), or empty.
QString FindSysInfoProgram(const std::function<QString(const QString&)>& find);

// "Version: ", the version text of the string table and the build letter, nothing between.
QString VersionLine(const std::string& buildLetter);

// frmAbout: name, maker, version, the web link and a system-information button; not modal.
class frmAbout : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  explicit frmAbout(const AppState& state, QWidget* parent = nullptr);

  // The texts are fixed; a language change leaves them as they are.
  void SetRes() override;
  // Starts the desktop's system-information program, or says it is not available.
  void StartSysInfo();

  // The desktop services the box uses; tests replace them.
  std::function<QString(const QString& program)> findExecutable;
  std::function<bool(const QString& path)> startProgram;
  std::function<void(const QString& url)> openUrl;
  std::function<void(const QString& text)> showMessage;

 private:
  const AppState& state_;
  QLabel* lblTitle_;
  QLabel* labelInfo_;
  QLabel* lblVersion_;
  QLabel* label1_;
  QPushButton* cmdOK_;
  QPushButton* cmdSysInfo_;
};

}  // namespace qvr
