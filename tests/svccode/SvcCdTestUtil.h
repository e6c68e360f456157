#pragma once

#include "svccode/SvcCdResult.h"
#include "svccode/SvcDtl.h"

#include <QString>
#include <QStringList>
#include <string>

namespace tvn::svccode::test {

// A home-visit nursing record with every flag "1": station, nurse,
// 30 minutes to 1 hour, normal time, one staff. Indexes 16 and 18 stay empty.
inline SvcDtl NurseVisit()
{
    SvcDtl d;
    for (int i = 1; i <= 20; ++i)
        d.set(i, QStringLiteral("1"));
    d.set(3, QStringLiteral("2")).set(16, QString()).set(18, QString());
    return d;
}

// "idx=value,idx=value" applied on top of a record.
inline SvcDtl With(SvcDtl d, const char* changes)
{
    for (const QString& c : QString::fromUtf8(changes).split(u',', Qt::SkipEmptyParts)) {
        const auto kv = c.split(u'=');
        d.set(kv[0].trimmed().toInt(), kv.value(1).trimmed());
    }
    return d;
}

// The entries of a result as text: "code:units" separated by blanks.
inline std::string Codes(const SvcCdResult& r)
{
    QStringList parts;
    for (int i = 0; i < r.cnt; ++i)
        parts << r.SvcCd[i] + u':' + r.SvcPts[i].toString();
    return parts.join(u' ').toStdString();
}

// One entry in full: "code units term limit mng tr cmt name" joined by "|".
inline std::string Entry(const SvcCdResult& r, int i)
{
    return QStringList { r.SvcCd[i], r.SvcPts[i].toString(), r.CalcTerm[i], r.CalcLimit[i], r.LimitMng[i],
        r.TrFlg[i], r.Cmt[i], r.sSvcNm[i] }
        .join(u'|')
        .toStdString();
}

} // namespace tvn::svccode::test
