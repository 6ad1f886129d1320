#pragma once

#include <QLocale>
#include <QString>

namespace qvr::test {

// A number text as the program shows it on this desktop: its point becomes the decimal
// separator of the user's number settings (a comma on an Italian desktop).
inline QString UserNumber(const QString& text) {
  QString shown = text;
  return shown.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

}  // namespace qvr::test
