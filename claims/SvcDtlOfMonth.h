#pragma once

#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "svccode/SvcDtlLines.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tvn::claims {

// The svc_dtl rows of a patient's month as the fixing run's conversion has
// just written them, handed to the claim builders of every own office so
// that the headers, lines and totals do not read them back: the run made
// the month's rows itself, from an emptied month, inside the transaction of
// a file it holds for itself, so the rows are exactly the lines written.
// Each row holds its values as the table gives them back (a text left empty
// is stored as null and read as ""; the units go through the column's
// floating-point number), its row id, and the flags and remark the builders
// change, which they change here as they write them to the table.
//
// The selections answer what the builders' queries over svc_dtl answer:
// the rows of the month (first <= svc_date < next) at the office, compared
// as the columns compare (provider, type and code without regard to the
// case of ASCII letters), in the queries' order; rows equal in every key
// come in row-id order, as SQLite's sort keeps the order its index scan
// (patient, date, row id) reads them in.
class SvcDtlOfMonth {
public:
    struct Row {
        qint64 rowid = 0;
        tvn::DateTime svcDate;
        QString pvdNo;
        QString svcTypeCd;
        QString svcCd;
        tvn::Currency svcPts;
        QString comment;
        QString lmFlg;
        std::array<bool, 3> pub {}; // pub1_flg .. pub3_flg are 1
    };

    // Takes the lines the conversion added to the patient's month (added
    // complete) for the builders of that month; with lines not complete it
    // holds none and the builders read the table.
    SvcDtlOfMonth(const QDate& month, svccode::AddedSvcDtlLines&& added);

    // Whether rows are held for the builders of this month.
    bool held(const QDate& month) const;

    // WHERE svc_type_cd IN (types) AND pvd_no=? ... ORDER BY svc_cd, svc_pts,
    // svc_date (the claim header's group).
    std::vector<Row*> headerRows(const QStringList& types, const QString& pvdNo);
    // WHERE pvd_no=? ... ORDER BY svc_type_cd, svc_cd, svc_pts, svc_date (the
    // claim's lines).
    std::vector<Row*> claimRows(const QString& pvdNo);
    // WHERE pvd_no=? AND svc_type_cd=? ... ORDER BY svc_date, svc_cd (a
    // type's service days).
    std::vector<Row*> dayRows(const QString& pvdNo, const QString& type);

private:
    std::vector<Row*> ofOffice(const QString& pvdNo);

    bool held_ = false;
    QDate first_;
    std::vector<Row> rows_; // the month's rows, in row-id order
};

} // namespace tvn::claims
