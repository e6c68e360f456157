#pragma once

#include <QPixmap>
#include <QSize>

namespace tvn::app {

// The pictures built into the program (drawn, so no image files ship):
// the splash picture, and the main menu's About picture in its normal and
// pressed state with the second picture of its animation.
QPixmap builtInSplashPicture();
QPixmap aboutPicture(bool pressed);
QPixmap secondAboutPicture();
// The About box's background in its three states ("forward", "down",
// "laught"): 420x230 pixels, or as large as size where that is larger.
QPixmap aboutBoxPicture(const QString& name, QSize size = {});

} // namespace tvn::app
