#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace tvn::test {

// For a look at a screen: with TVN_SHOT_DIR=/some/folder the window's
// picture is kept there as name.png.
inline void KeepShot(QWidget* w, const QString& name)
{
    const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
    if (!shots.isEmpty()) {
        QApplication::processEvents();
        w->grab().save(shots + QStringLiteral("/") + name + QStringLiteral(".png"));
    }
}

} // namespace tvn::test
