/*
 * Works out a design's paper size and answers the list of installed printers: the tests' list
 * first, then the query's, else an empty one.
 */
#include "platform/report/Printer.h"
#include "platform/types/Seams.h"

namespace tvn::report {

namespace {
// Built on first use, so the order of static initialisation does not matter.
std::optional<QStringList>& printersOverride()
{
    static std::optional<QStringList> names;
    return names;
}
PrinterQuery query = nullptr; // constant-initialised: safe before main
const SeamReset resetPrinters([] { printersOverride().reset(); });
} // namespace

QSizeF Printer::pageSize() const
{
    QSizeF s = paperSize == PaperUser ? QSizeF(paperWidth, paperHeight) : QSizeF(kA4Width, kA4Height);
    // Only upright paper is turned: 100 x 200 becomes 200 x 100, while 200 x 100 stays.
    if (orientation == OrientLandscape && s.width() < s.height())
        s.transpose();
    return s;
}

QStringList installedPrinters()
{
    if (printersOverride())
        return *printersOverride();
    return query ? query() : QStringList();
}

void setPrinterQuery(PrinterQuery q)
{
    query = q;
}

void setInstalledPrintersForTests(std::optional<QStringList> names)
{
    printersOverride() = std::move(names);
}

} // namespace tvn::report
