#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace tvn::test {

// For a look at a screen: with TVN_SHOT_DIR=/some/folder the window's
// picture is kept there as name.png, and on a real display (run under
// Xvfb with QT_QPA_PLATFORM=xcb) the whole screen as name_screen.png.
inline void KeepShot(QWidget* w, const QString& name)
{
    const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
    if (shots.isEmpty())
        return;
    QApplication::processEvents();
    w->grab().save(shots + QStringLiteral("/") + name + QStringLiteral(".png"));
    if (QGuiApplication::platformName() == u"xcb")
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(shots + QStringLiteral("/") + name + QStringLiteral("_screen.png"));
}

} // namespace tvn::test
