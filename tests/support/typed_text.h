#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QString>
#include <QTest>

namespace qvr::test {

// `text` typed into `box` in place of what it holds, as a user would: everything selected and
// deleted, then the keys, or, for characters no key types (full-width digits), the input
// method's commit. Each step is an edit the box hears (textEdited), an empty text too.
inline void TypeInto(QLineEdit* box, const QString& text) {
  box->setFocus();
  QTest::keySequence(box, QKeySequence::SelectAll);
  QTest::keyClick(box, Qt::Key_Backspace);
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClicks(box, QString(c));
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(QString(c));
      QApplication::sendEvent(box, &commit);
    }
  }
}

}  // namespace qvr::test
