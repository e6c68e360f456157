#include "claims/NpbSpTr.h"

#include "claims/NpbForms.h"
#include "common/TextUtil.h"
#include "db/DbSession.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <array>
#include <optional>

namespace tvn::claims {

// Helpers of this file (a name of its own: the folder builds as one unit).
namespace sptr {
namespace {

constexpr int kItems = 33; // treatment items of a results row's flags
constexpr int kKinds = 4; // treatment kinds of the claim
constexpr int kSlots = 3; // public-expense slots of the claim header
constexpr int kRemarks = 20; // remark lines of the claim row
constexpr int kRecNo = 99;

// One treatment item of the master and what the month has used of it.
struct Item {
    bool known = false;
    int kind = 0;
    qint64 pts = 0;
    QString name;
    QString term; // "M", "W", "D" in upper case; anything else has no period
    qint64 limit = 0; // greatest count of the month; 0 for none
    qint64 count = 0; // given in the month
    std::optional<int> lastKey; // period of its last counted use
    int usesInPeriod = 0;
};

// Week of the year: weeks begin on Sunday, and week 1 is the week that
// holds 1 January.
int weekOfYear(const QDate& d)
{
    const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7; // Sunday 0 .. Saturday 6
    return (d.dayOfYear() - 1 + jan1) / 7 + 1;
}

int periodKey(const QString& term, const QDate& d)
{
    if (term == u"M")
        return d.month();
    if (term == u"W")
        return weekOfYear(d);
    if (term == u"D")
        return d.day();
    return -1;
}

// The flags of a results row: one character per item, optionally after a
// number n and "!", n + 1 being the count of item 13 that day.
struct DayFlags {
    QString flags;
    qint64 item13Count = 1;
};

DayFlags readFlags(const QString& dtl09)
{
    DayFlags out;
    const qsizetype mark = dtl09.indexOf(u'!');
    if (mark < 0) {
        out.flags = dtl09;
    } else {
        out.item13Count = WholeNumber<qint64>(Val(dtl09.left(mark))).value_or(0) + 1;
        out.flags = dtl09.mid(mark + 1);
    }
    return out;
}

bool given(const QString& flags, int item)
{
    if (item > flags.size())
        return false;
    const QChar c = flags.at(item - 1);
    return c >= u'1' && c <= u'9';
}

QString remark(int item, const Item& it)
{
    return ToWide(QStringLiteral("＠%1 %2 %3×%4")
                      .arg(item, 2, 10, QLatin1Char('0'))
                      .arg(it.name)
                      .arg(it.pts)
                      .arg(it.count));
}

BuildResult build(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& first)
{

    std::array<Item, kItems + 1> items {};
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT * FROM m_tr_svc23 ORDER BY tr_id"), dao::dbOpenSnapshot, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            const qint64 id = rs->value(QStringLiteral("tr_id")).toInt();
            if (id < 1 || id > kItems)
                continue;
            Item& it = items[id];
            it.known = true;
            it.kind = int(rs->value(QStringLiteral("tr_type_id")).toInt());
            it.pts = rs->value(QStringLiteral("tr_pts")).toInt();
            it.name = rs->value(QStringLiteral("tr_nm")).toString();
            it.term = rs->value(QStringLiteral("calc_term")).toString().trimmed().toUpper();
            it.limit = rs->value(QStringLiteral("calc_limit")).toInt();
        }
    }

    std::array<qint64, kKinds + 1> kindPts {};
    bool anyResult = false;
    {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT plan_date, dtl08, dtl09 FROM t_svc_result WHERE "
                                                  "pat_id=? AND pvd_no=? AND plan_date>=? AND plan_date<? "
                                                  "AND svc_type_cd='23' ORDER BY plan_date"),
            dao::dbOpenSnapshot, dao::dbReadOnly,
            { patId, pvdNo, DateValue(first), DateValue(FirstOfNextMonth(first)) });
        for (; !rs->Eof(); rs->MoveNext()) {
            // A row whose dtl08 reads 2 is no stay with treatment.
            if (Val(rs->value(1).toString()) == 2)
                continue;
            anyResult = true;
            const QDate day = rs->value(0).toDate()->date();
            const DayFlags flags = readFlags(rs->value(2).toString());
            for (int i = 1; i <= kItems; ++i) {
                if (!given(flags.flags, i))
                    continue;
                Item& it = items[i];
                if (!it.known)
                    continue; // a flag of no item of the master
                const int key = periodKey(it.term, day);
                if (key == -1 || it.lastKey != key) {
                    it.usesInPeriod = 0;
                    it.lastKey = key;
                }
                if (++it.usesInPeriod > 1)
                    continue;
                if (it.limit != 0 && it.count >= it.limit)
                    continue;
                const qint64 m = i == 13 ? flags.item13Count : 1;
                it.count += m;
                if (it.kind >= 1 && it.kind <= kKinds)
                    kindPts[it.kind] += it.pts * m;
            }
        }
    }
    if (!anyResult)
        return {};

    auto header = db.OpenRecordset(QStringLiteral("SELECT pub1_flg, pub2_flg, pub3_flg FROM npb_base WHERE "
                                                  "pvd_no=? AND ym=? AND pat_id=? AND form_id='4'"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { pvdNo, DateValue(first), patId });
    if (header->Eof())
        return BuildResult::Problem(QStringLiteral("npbBase テーブルにデータがありません"));
    std::array<bool, kSlots + 1> slotUsed {};
    for (int j = 1; j <= kSlots; ++j)
        slotUsed[j] = header->value(j - 1).toDouble() > 0;
    header.reset();

    // The disease carries over from the patient's latest earlier claim at
    // this office.
    Value disease;
    {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT disease FROM npb_sp_tr WHERE pat_id=? AND pvd_no=? "
                                                  "AND ym<? ORDER BY ym DESC, rec_no"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { patId, pvdNo, DateValue(first) });
        if (!rs->Eof())
            disease = rs->value(0);
    }

    auto row = db.OpenRecordset(QStringLiteral("SELECT * FROM npb_sp_tr WHERE pat_id=? AND pvd_no=? AND ym=? "
                                               "ORDER BY rec_no"),
        dao::dbOpenDynaset, 0, { patId, pvdNo, DateValue(first) });
    if (row->Eof()) {
        row->AddNew();
        row->setValue(QStringLiteral("disease"), disease);
    } else {
        // A claim row of the month keeps its own disease.
        row->Edit();
    }
    row->setValue(QStringLiteral("pat_id"), patId);
    row->setValue(QStringLiteral("pvd_no"), pvdNo);
    row->setValue(QStringLiteral("ym"), DateValue(first));
    row->setValue(QStringLiteral("rec_no"), kRecNo);
    for (int k = 1; k <= kKinds; ++k) {
        row->setValue(QStringLiteral("tr%1_pts").arg(k), Value(kindPts[k]));
        for (int j = 1; j <= kSlots; ++j)
            row->setValue(
                QStringLiteral("pub%1_tr%2_pts").arg(j).arg(k), slotUsed[j] ? Value(kindPts[k]) : Value());
    }
    int line = 0;
    for (int i = 1; i <= kItems && line < kRemarks; ++i) {
        if (items[i].count <= 0)
            continue;
        const QString column = QStringLiteral("comment%1").arg(++line, 2, 10, QLatin1Char('0'));
        const int size = row->fieldInfo(row->fieldIndex(column)).Size;
        row->setValue(column, remark(i, items[i]).left(size > 0 ? size : 255));
    }
    // Remark lines of an earlier build of the month do not outlive it.
    while (line < kRemarks)
        row->setValue(QStringLiteral("comment%1").arg(++line, 2, 10, QLatin1Char('0')), Value());
    row->Update();
    return {};
}

} // namespace
} // namespace sptr

BuildResult Conv2NpbSpTr(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month)
{
    return Building([&] { return sptr::build(db, patId, pvdNo, FirstOfMonth(month)); });
}

} // namespace tvn::claims
