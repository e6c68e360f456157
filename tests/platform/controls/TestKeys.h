#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>

namespace tvn::test {

// Types text as key presses; characters beyond Latin-1 (kana, kanji) go as
// key events that carry only their text, as an input method's plain keys do.
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

} // namespace tvn::test
