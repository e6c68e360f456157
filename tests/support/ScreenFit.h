#pragma once

#include <QAbstractButton>
#include <QMargins>
#include <QSize>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvn::test {

// The work area of a 1366x768 screen above a taskbar of 40 pixels, less a
// window's title bar and borders.
inline QSize RoomOfA1366x768Screen()
{
    return QSize(1366, 728).shrunkBy(QMargins(4, 30, 4, 4));
}

// Whether a window fits that room: at the size it opens with (fresh, a
// window of its class not shown yet) and at the smallest it can be made
// (opened, the window as shown); and whether it can be resized.
inline ::testing::AssertionResult FitsA1366x768Screen(const QWidget& fresh, const QWidget& opened)
{
    const QSize room = RoomOfA1366x768Screen();
    auto fits = [&](QSize s) { return s.boundedTo(room) == s; };
    if (!fits(fresh.size()))
        return ::testing::AssertionFailure() << "opens at " << fresh.width() << "x" << fresh.height();
    if (!fits(opened.minimumSize()))
        return ::testing::AssertionFailure()
            << "shrinks no further than " << opened.minimumWidth() << "x" << opened.minimumHeight();
    if (opened.minimumSize() == opened.maximumSize())
        return ::testing::AssertionFailure() << "cannot be resized";
    return ::testing::AssertionSuccess();
}

// Whether a window of a fixed size (a message box, the About box) fits
// that room, every button it shows inside it.
inline ::testing::AssertionResult ShownWholeOnA1366x768Screen(const QWidget& window)
{
    if (window.size().boundedTo(RoomOfA1366x768Screen()) != window.size())
        return ::testing::AssertionFailure() << "is " << window.width() << "x" << window.height();
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisibleTo(&window)
            && !window.rect().contains(QRect(b->mapTo(&window, QPoint(0, 0)), b->size())))
            return ::testing::AssertionFailure() << "cuts its button " << b->text().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace tvn::test
