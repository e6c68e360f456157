#pragma once

#include <QMargins>
#include <QSize>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvn::test {

// Whether a window fits the work area of a 1366x768 screen above a taskbar
// of 40 pixels, with a title bar and borders: at the size it opens with
// (fresh, a window of its class not shown yet) and at the smallest it can
// be made (opened, the window as shown); and whether it can be resized.
inline ::testing::AssertionResult FitsA1366x768Screen(const QWidget& fresh, const QWidget& opened)
{
    const QSize room = QSize(1366, 728).shrunkBy(QMargins(4, 30, 4, 4));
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

} // namespace tvn::test
