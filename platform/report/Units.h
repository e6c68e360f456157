#pragma once

namespace tvn::report {

// Every length of a page design is in twips: 1/1440 inch, 1/20 point.
constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerPoint = 20.0;
constexpr double kTwipsPerMm = kTwipsPerInch / 25.4;

// A4, 210 mm by 297 mm, in twips (portrait: width first).
constexpr double kA4Width = 210.0 * kTwipsPerMm; // 11905.512
constexpr double kA4Height = 297.0 * kTwipsPerMm; // 16837.795

// Line weights count in screen pixels of 1/96 inch, as the designs give them
// (1 is a thin rule, 2 a border): 15 twips each.
constexpr double kTwipsPerLineWeight = kTwipsPerInch / 96.0;

} // namespace tvn::report
