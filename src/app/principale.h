#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QPointer>
#include <QVector>
#include <cstdint>

#include "model/app_state.h"

class QMdiSubWindow;

namespace qvr {

class LogWindow;

// A child window whose captions follow the language.
class LanguageAware {
 public:
  virtual ~LanguageAware() = default;
  virtual void SetRes() = 0;
};

// The program's frame: a multiple-document window holding every tool window.
class Principale : public QMainWindow {
  Q_OBJECT
 public:
  explicit Principale(AppState& state, QWidget* parent = nullptr);

  // The toolbar and designer pictures, in load order, under their keys.
  void LoadToolbarImages();
  const QVector<QPair<QString, QIcon>>& ImageList1() const { return imageList1_; }
  QIcon Image(const QString& key) const;

  void ShowFactoryMenus(bool visible);
  // Writes the language-dependent menu captions loaded into the state.
  void ApplyMenuCaptions();

  // Adds a tool window as a child of the frame (shown, in load order).
  QMdiSubWindow* AddChild(QWidget* child);
  // The log window, loaded first when it is not.
  LogWindow* Log();

  QMdiArea* mdiArea() const { return mdi_; }

 private:
  void BuildMenus();
  QAction* AddMenuAction(QMenu* menu, const char* name, const QString& caption);

  AppState& state_;
  QMdiArea* mdi_;
  QVector<QPair<QString, QIcon>> imageList1_;
  QMap<QString, QAction*> menuItems_;  // by control name, e.g. "mnu_log"
  QPointer<LogWindow> log_;
};

// Loads `language` and has every open window that shows language texts copy them, in the
// order the windows were loaded; a window that fails does not stop the others.
void SetLanguage(AppState& state, Principale& frame, std::uint8_t language);

}  // namespace qvr
