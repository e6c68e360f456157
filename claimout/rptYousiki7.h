#pragma once

#include "common/acrA4_Base.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QString>
#include <optional>

namespace tvn::report {
class PageSink;
}

namespace tvn::claimout {

// The care-management statement (様式第七, 居宅介護支援介護給付費明細書), A4
// portrait: per month, insurer, public payer and office a header with the
// office's boxes and its unit price, then five patients a page, each value
// one character a box. Two designs share one layout: rptYousiki7 prints the
// values (txt boxes and mal ovals; with its frame also the captions and
// lines), rptYousiki7_frame only the empty form, whose page is laid under
// each page of the values.
class Yousiki7Layout : public tvn::acrA4_Base {
public:
    static constexpr double kHeaderHeight = 3700;
    static constexpr double kDetailHeight = 2400; // five fit on a page
    static constexpr double kRow = 400; // a row of the detail
    static constexpr double kWidth = 10200;

protected:
    explicit Yousiki7Layout(const QString& name);
    // Shows the values (txt boxes and mal ovals) and, with form, every
    // caption and line.
    void showParts(bool values, bool form);
};

class rptYousiki7 : public Yousiki7Layout {
public:
    rptYousiki7();

    // Binds the design to the rows of form_07 read on db: all months
    // (kensakuDate nullopt) grouped by month, insurer, payer and office, or
    // one month grouped by insurer, payer and office; the item numbers run
    // on from koubanStart through the run (koubanSw 1) or restart on every
    // page (0). withFrame prints the captions and lines too. Throws
    // dao::Error when the rows cannot be read.
    bool PRYousiki7Exec(
        dao::Database& db, std::optional<QDate> kensakuDate, int koubanSw, long koubanStart, bool WithFrame);

private:
    void fillHeader();
    void fillDetail();

    int koubanSw_ = 1;
    long kouban_ = 0;
    bool numberPending_ = false; // the formatted detail is a patient to number
};

class rptYousiki7_frame : public Yousiki7Layout {
public:
    rptYousiki7_frame();
    // Lays the empty form out with rows empty patients; its first page is
    // one empty form page.
    void MakeFrame(long rows);

protected:
    void fetchData(bool& eof) override;

private:
    long rows_ = 0;
    long fetched_ = 0;
};

struct Yousiki7Print {
    int pages = 0; // -1: the rows could not be read (fault)
    QString fault;
};
// The statements of form_07, all months, numbered through the run from 1,
// each page laid over the empty form and handed to sink; read through a
// read-only connection of its own.
Yousiki7Print RunYousiki7Reports(report::PageSink& sink);

// The amount of a statement line: the unit price (yen per unit, as the work
// row keeps it) times the units, truncated to whole yen.
qint64 Yousiki7Amount(const QString& unitPrice, qint64 units);

} // namespace tvn::claimout
