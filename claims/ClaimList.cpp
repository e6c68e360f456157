/*
 * Collects the statements of one patient's month into a single sorted list, and translates form
 * ids and months to and from the texts shown for them. ReadClaimChooser looks the patient up
 * first, then reads both kinds of statement with one query, turns each record into display values
 * and sorts by those. The functions share no state, so the label and month helpers can be called
 * alone.
 */
#include "claims/ClaimList.h"

#include "claims/NpbForms.h"
#include "common/DbHelpers.h"
#include "common/Wareki.h"
#include "platform/types/DateTime.h"
#include "platform/types/VbFormat.h"

#include <algorithm>

namespace tvn::claims {

namespace {
QString chooserText(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}
} // namespace

QString NpbFormLabel(const QString& formId)
{
    // ok is not consulted: a text that is no number converts to 0 and ends in the default, as 5
    // does.
    bool ok = false;
    switch (formId.trimmed().toInt(&ok)) {
    case 1:
        return QStringLiteral("2");
    case 2:
        return QStringLiteral("3");
    case 3:
        return QStringLiteral("4");
    case 4:
        return QStringLiteral("5");
    case 6:
        return QStringLiteral("2-2");
    default:
        return {};
    }
}

QString FormIdOfLabel(const QString& label)
{
    // Tested before the conversion, since "2-2" is no number and would come back as "".
    if (label == u"2-2")
        return QStringLiteral("6");
    bool ok = false;
    const int n = label.toInt(&ok);
    if (!ok || n < 2 || n > 5)
        return {};
    return QString::number(n - 1);
}

QString ClaimMonthText(const QDate& month)
{
    return FormatWareki(month, QStringLiteral("gee年mm月"));
}

std::optional<QDate> ReadClaimMonth(const QString& text)
{
    // Adding the day makes a full date of the text: "R07年04月" is read as "R07年04月01日".
    const std::optional<DateTime> d = vbDateFromText(QString(text + QStringLiteral("01日")));
    if (!d)
        return std::nullopt;
    return d->date();
}

ClaimChooserList ReadClaimChooser(dao::Database& db, qint32 patId, const QDate& month)
{
    ClaimChooserList list;
    {
        dao::RecordsetPtr rs
            = db.OpenRecordset(QStringLiteral("SELECT pat_nm, pat_cd FROM m_insd WHERE pat_id=?"),
                dao::dbOpenForwardOnly, dao::dbReadOnly, { patId });
        if (rs->Eof())
            return list;
        list.patientFound = true;
        list.patLabel = QStringLiteral("利用者名: ") + chooserText(rs->value(0));
        const QString patCd = chooserText(rs->value(1));
        if (!patCd.isEmpty())
            list.patLabel += QStringLiteral(" (ID:") + patCd + u')';
    }
    const Value ym = MonthToDbValue(month);
    // med tells the halves of the union apart, and the constants 0 and '' fill the column the
    // other half lacks. pvd_no comes from m_pvd, so an unregistered office leaves it null but
    // keeps its statement.
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT p.pvd_no, p.pvd_nm, b.ym, b.form_id, 0 AS id, 0 AS med "
                       "FROM npb_base AS b LEFT JOIN m_pvd AS p ON b.pvd_no = p.pvd_no "
                       "WHERE b.pat_id=? AND b.ym=? "
                       "UNION ALL "
                       "SELECT p.pvd_no, p.pvd_nm, w.f02, '', w.id, 1 AS med "
                       "FROM print_work01 AS w LEFT JOIN m_pvd AS p ON w.pvd_no = p.pvd_no "
                       "WHERE w.f00=? AND w.f02=?"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { patId, ym, patId, ym });
    for (; !rs->Eof(); rs->MoveNext()) {
        ClaimChooserRow r;
        r.pvdNo = chooserText(rs->valueRef(0));
        r.pvdNm = chooserText(rs->valueRef(1));
        const std::optional<QDate> d = DbValueToDate(rs->valueRef(2));
        r.month = FirstOfMonth(d && d->isValid() ? *d : month);
        const bool med = rs->valueRef(5).toInt() == 1;
        r.formLabel = med ? QStringLiteral("医") : NpbFormLabel(chooserText(rs->valueRef(3)));
        r.statementId = med ? qint32(rs->valueRef(4).toInt()) : 0;
        list.rows.push_back(std::move(r));
    }
    // The order of the list is the order of its texts: month, office, form
    // ("2" < "2-2" < "3" < "4" < "5" < "医").
    std::stable_sort(
        list.rows.begin(), list.rows.end(), [](const ClaimChooserRow& a, const ClaimChooserRow& b) {
            // Rows equal in month, office and label stay in the order read.
            const QString am = ClaimMonthText(a.month), bm = ClaimMonthText(b.month);
            if (am != bm)
                return am < bm;
            if (a.pvdNo != b.pvdNo)
                return a.pvdNo < b.pvdNo;
            return a.formLabel < b.formLabel;
        });
    return list;
}

} // namespace tvn::claims
