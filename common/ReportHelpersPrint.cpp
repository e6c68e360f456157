/*
 * Sets font sizes in a report, either through a fixed table for all controls or by trying ever
 * smaller sizes until one field's text fits. Both fitting functions measure with the report's
 * canvas, whose font they overwrite and do not restore; in the field they change the size alone.
 * Each size is computed afresh from startSize, so rounding errors do not add up.
 */
#include "common/ReportHelpersPrint.h"

#include <cmath>

namespace tvn {

namespace {

// A size of a search series, kept to its decimal steps (9 - 3 x 0.1 is 8.7,
// not 8.700000000000001).
double seriesSize(double start, int k, double step)
{
    return std::round((start - k * step) * 1000.0) / 1000.0;
}

} // namespace

void AdjustReportFontSize(tvn::report::Report& report)
{
    // No printed size is itself a design size, so a second call on the same report changes
    // nothing.
    static constexpr struct {
        double design;
        double printed;
    } sizes[] = { { 7, 6.75 }, { 8.5, 8.25 }, { 10, 9.75 }, { 11.5, 11.25 }, { 13, 12.75 }, { 14.5, 14.25 },
        { 16, 15.75 } };
    for (tvn::report::Section* section : report.sections()) {
        for (const auto& control : section->controls()) {
            tvn::report::Font* font = control->font();
            if (!font)
                continue;
            for (const auto& s : sizes) {
                if (std::abs(font->size - s.design) < 1e-9) {
                    font->size = s.printed;
                    break;
                }
            }
        }
    }
}

void FitFontToWidth(tvn::report::Report& report, tvn::report::TextControl& field, double startSize)
{
    tvn::report::Canvas& canvas = report.canvas();
    canvas.font = field.fontValue;
    const double width = std::round(field.width);
    const double height = std::round(field.height);
    for (int k = 0;; ++k) {
        const double size = seriesSize(startSize, k, 0.1);
        canvas.font.size = size;
        // The 5 pt test ends the loop when nothing fits: from 6 the sizes run 6, 5.9 ... 5, and 5
        // is kept.
        if (canvas.measureText(field.text, width).height() <= height || size <= 5) {
            field.fontValue.size = size;
            return;
        }
    }
}

void FitFontToBox(tvn::report::Report& report, tvn::report::TextControl& field, double startSize)
{
    tvn::report::Canvas& canvas = report.canvas();
    canvas.font = field.fontValue;
    const double width = std::round(field.width);
    const double height = std::round(field.height);
    for (int k = 0;; ++k) {
        const double size = seriesSize(startSize, k, 0.5);
        canvas.font.size = size;
        const QSizeF line = canvas.measureText(field.text);
        // Looks one step ahead to stop before zero: from 9 the last possible size is 0.5.
        const bool last = seriesSize(startSize, k + 1, 0.5) <= 0;
        // Once at 5 pt or less, a line that is low enough is accepted even if it is still too
        // wide.
        if (line.width() <= width || (size <= 5 && line.height() <= height) || last) {
            field.fontValue.size = size;
            return;
        }
    }
}

} // namespace tvn
