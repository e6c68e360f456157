#pragma once

#include "common/acrA4_Base.h"
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tvn::report {
class PageSink;
}

namespace tvn::claimout {

// The benefit-management sheet (給付管理票, 様式第十一) of one usage voucher,
// A4 portrait: the insured person, care level, limit and its period and the
// care-plan office from the voucher and the sheet's header, then one line
// per office and service type of the sheet (present_mng, class "1" then
// "2"; each class on pages of its own), 17 lines a page over a grid of the
// empty ones, and the page's subtotals of designated and base-standard
// services.
class rptServiceBenefit : public tvn::acrA4_Base {
public:
    // Layout in twips.
    static constexpr double kLineHeight = 453;
    static constexpr int kLinesPerPage = 17;
    static constexpr double kHeaderHeight = 5400;
    // The footer begins where the 17th line ends.
    static constexpr double kFooterHeight = 1749;

    rptServiceBenefit();

    // Reads the sheet of the voucher generalID on db and binds the design to
    // its lines. False when the voucher has no line of class "1" or "2"
    // (nothing prints). Throws dao::Error when the rows cannot be read.
    bool PRsvc3Exec(dao::Database& db, qint32 generalID);

    // The report's Tag: the title of its month, "給付管理票（平成27年 3月分）".
    QString tag;

private:
    void build();
    void resetHeader();
    void drawEmptyLines();

    double designated_ = 0; // subtotal of the page's class, units
    double baseStandard_ = 0;
    int linesOnPage_ = 0;
    std::vector<double> columnX_; // the 21 column lines of a line
};

struct PMSheetPrint {
    int pages = 0; // -1: the sheets could not be read (fault)
    QStringList printedKeys; // the keys whose sheet printed pages
    QString fault;
};
// PrintPMSheets: the sheet of each key (a voucher id) in order, its pages
// handed to sink, read through a read-only connection of its own. A key
// whose sheet has no line prints nothing.
PMSheetPrint PrintPMSheets(const QStringList& keys, report::PageSink& sink);

} // namespace tvn::claimout
