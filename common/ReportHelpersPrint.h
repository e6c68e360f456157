#pragma once

#include "platform/report/Report.h"

namespace tvn {

// Every page design calls this when its report starts: each control of each
// section whose font size is exactly 7, 8.5, 10, 11.5, 13, 14.5 or 16 points
// gets 6.75, 8.25, 9.75, 11.25, 12.75, 14.25 or 15.75; every other size
// stays. Controls without a font (lines, shapes, pictures) are passed over.
void AdjustReportFontSize(tvn::report::Report& report);

// Shrinks field's font until its text, wrapped at the field's width, is no
// taller than the field: the largest size of startSize, startSize - 0.1,
// startSize - 0.2 ... that fits, or the first size of the series that is
// 5 pt or less when none fits. Measured with the report's canvas; the
// field's width and height count as whole twips.
void FitFontToWidth(tvn::report::Report& report, tvn::report::TextControl& field, double startSize);

// The same search in steps of 0.5 pt with the text on one line: stops at the
// first size whose one-line width is not greater than the field's width, or
// at a size of 5 pt or less whose one-line height is not greater than the
// field's height. A field lower than one line of 5-pt text ends at the last
// size of the series above 0.
void FitFontToBox(tvn::report::Report& report, tvn::report::TextControl& field, double startSize);

} // namespace tvn
