#include "app/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "model/language_texts.h"

namespace qvr {

void FollowLanguageInQt(std::uint8_t language) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  // One translator for the run, owned by the application and loaded the first time Italian is
  // wanted; installed at most once, as Qt would otherwise list it twice and a single removal
  // would leave it in force.
  static QPointer<QTranslator> italian;
  static bool installed = false;
  if (!italian) installed = false;
  if (language != LangItalian) {
    if (installed) QCoreApplication::removeTranslator(italian);
    installed = false;
    return;
  }
  if (installed) return;
  if (!italian) {
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Italian), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      delete translator;
      return;
    }
    italian = translator;
  }
  installed = QCoreApplication::installTranslator(italian);
}

}  // namespace qvr
