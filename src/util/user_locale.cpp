/*
 * Asks Qt's default locale for the number separators at each call, so a changed default takes
 * effect with the next call.
 */
#include "util/user_locale.h"

#include <QLocale>

namespace qvr {

char UserDecimalPoint() {
  const QString point = QLocale().decimalPoint();
  if (point.size() == 1 && point[0].unicode() < 0x80) return static_cast<char>(point[0].unicode());
  return '.';
}

std::string UserGroupMark() { return QLocale().groupSeparator().toStdString(); }

NumberSeparators UserSeparators() { return {UserDecimalPoint(), UserGroupMark()}; }

}  // namespace qvr
