#pragma once

#include <QPixmap>

namespace tvn::app {

// The pictures built into the program (drawn, so no image files ship):
// the splash picture, and the main menu's About picture in its normal and
// pressed state with the second picture of its animation.
QPixmap builtInSplashPicture();
QPixmap aboutPicture(bool pressed);
QPixmap secondAboutPicture();
// The About box's background in its three states ("forward", "down", "laught").
QPixmap aboutBoxPicture(const QString& name);

} // namespace tvn::app
