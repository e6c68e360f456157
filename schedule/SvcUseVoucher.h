#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tvn::schedule {

// One stored row by column name (lower case); a missing column reads null.
struct StoredRow {
    QHash<QString, tvn::Value> values;
    tvn::Value operator[](const QString& column) const { return values.value(column.toLower()); }
    bool isEmpty() const { return values.isEmpty(); }
};

// One service line of a voucher with its counts per day (index 0 = day 1).
struct SvcUseLine {
    qint32 conId = 0;
    tvn::Value timeFrom;
    tvn::Value timeTo;
    QString svcCon;
    QString pvdNm;
    std::array<int, 31> planned {};
    std::array<int, 31> results {};
};

// A stored voucher as its page design prints it.
struct SvcUseVoucher {
    StoredRow header; // empty when the voucher has no header row
    StoredRow limit; // the limit row of class "1"; empty when none
    // Lines with times first, then by start, end, office and code.
    std::vector<SvcUseLine> lines;
};

// Reads a voucher from the open database; throws dao::Error on failures.
SvcUseVoucher LoadSvcUseVoucher(dao::Database& db, qint32 svcUseId);

// The annex lines of a voucher as the annex prints them, each with the
// column group_cd: for the user's voucher ("U") every line in one group with
// an empty code; for the providers' voucher ("P") one group per provider
// (provider numbers in ascending order) holding the provider's own lines
// and, when the voucher has two or more providers, a closing line 9999
// "他事業所" / "他事業所合計" with the other providers' totals (left out
// when their cost is nil). Any other kind gives no lines. Ordered by group
// and line number. Throws dao::Error on failures.
std::vector<StoredRow> LoadAnnexLines(dao::Database& db, qint32 svcUseId, const QString& rpType);

// The print copy of a voucher's annex (svc_use_dtl_1_work, made by
// CreateSvcUseWork), ordered by group and line number. Throws dao::Error on
// failures.
std::vector<StoredRow> LoadAnnexWorkLines(dao::Database& db, qint32 svcUseId);

// The columns of an annex line, in table order, then group_cd.
QStringList AnnexLineColumns();

// "令和" + " " + era year + "年" + month + "月" [+ day + "日"], each number
// right-aligned in two places ("令和  2年 4月"); "" for a value that is no
// date.
QString EraYearMonthText(const tvn::Value& date);
QString EraDateText(const tvn::Value& date);

} // namespace tvn::schedule
