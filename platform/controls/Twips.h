#pragma once

#include <cmath>

namespace tvn::controls {

// Screen layouts are given in twips (1/1440 inch). Qt lays out in
// device-independent pixels of 1/96 inch and scales them for the screen
// itself, so one pixel is always 15 twips here.
inline constexpr int TwipsPerPixel = 15;

// Twips to pixels, rounded half away from zero.
inline int twipsToPixels(double twips)
{
    return int(std::lround(twips / TwipsPerPixel));
}
inline int pixelsToTwips(int pixels)
{
    return pixels * TwipsPerPixel;
}

} // namespace tvn::controls
