#pragma once

#include "platform/report/Page.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>

namespace tvn::report {

// Draws a page. The painter's unit must be the twip (scale the device by
// dpi / 1440 first); the page's top left corner is at (0, 0). The one path
// that preview, printer and PDF share.
void paintPage(const Page& page, QPainter& painter);

// The paper of a page for a printer or PDF writer: its size, its
// orientation, no margins (the page model holds them).
QPageLayout pageLayoutOf(const Page& page);

} // namespace tvn::report
