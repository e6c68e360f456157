#pragma once

#include "db/DbSession.h"
#include "svccode/SvcDtl.h"
#include "svccode/SvcDtlLines.h"
#include "svccode/modSvcCdConverter.h"
#include "tests/masters/MastersTest.h"
#include "tests/svccode/SvcCdTestUtil.h"

#include <QStringList>

namespace tvn::test {

using namespace tvn::svccode;

// Offices of the fixture: P1 the station, in a special area; P2 grants 10 %
// on type 13; P3 (its number holds an apostrophe) is a small office in a
// hilly and remote area; P4 grants 5 % on type 13.
inline const QString P1 = QStringLiteral("1310000001");
inline const QString P2 = QStringLiteral("1310000002");
inline const QString P3 = QStringLiteral("13'0000003");
inline const QString P4 = QStringLiteral("1310000004");

// The patient's lines of a table, by date, code and units: "dd pvd type
// code std_pts dis_rate svc_pts CT CL lm_flg", "-" for null.
inline QStringList svcDtlLines(dao::Database& conn, SvcDtlTable table, qint32 pat)
{
    auto rs = conn.OpenRecordset(QStringLiteral("SELECT svc_date, pvd_no, svc_type_cd, svc_cd, std_pts, "
                                                "dis_rate, svc_pts, CT, CL, lm_flg FROM %1 WHERE "
                                                "pat_id=? ORDER BY svc_date, svc_cd, svc_pts DESC")
                                     .arg(SvcDtlTableName(table)),
        dao::dbOpenSnapshot, 0, { pat });
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList cells { rs->value(0).toDate()->date().toString(QStringLiteral("dd")) };
        for (int i = 1; i < rs->fieldCount(); ++i) {
            const Value v = rs->value(i);
            cells << (v.isNull() ? QStringLiteral("-") : v.toString());
        }
        out << cells.join(u' ');
    }
    return out;
}

// A database with the four offices, a connection of its own for the
// fixture rows, and the service-code converters as at program start.
class SvcCdDbTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        modSvcCdConverter::ReleaseSvcCdConverters();
        addPvd(P1, "2", "1", Value(), "2");
        addPvd(P2, "1", "1", 10);
        addPvd(P3, "1", "3", Value());
        addPvd(P4, "1", "1", 5);
    }
    void TearDown() override
    {
        EXPECT_FALSE(db::ClaimConnectionOpen()) << "the shared connection was left open";
        modSvcCdConverter::ReleaseSvcCdConverters();
        MastersTest::TearDown();
    }

    void addPvd(const QString& no, const char* spArea, const char* hillySmall, const Value& reduce13,
        const char* self = "1")
    {
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, sp_area_flg, "
                            "svc13_chuusankantiiki, reduce13) VALUES (?, ?, ?, ?, ?, ?)"),
            { no, QStringLiteral("事業所") + no, text(self), text(spArea), text(hillySmall), reduce13 });
    }

    // A care level decided ("3") or pending ("2", a change) from..thru.
    void addCare(qint32 pat, const char* code, const char* from, const char* thru, const char* state = "3")
    {
        exec(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                            "change_apply, apply_type) VALUES (?, ?, ?, ?, ?, ?)"),
            { pat, text(code), date(from), date(thru), text(state),
                text(state == std::string("3") ? "2" : "3") });
    }

    // One recorded service of the day "yyyy-mm-dd": dtl applied on top of a
    // nurse's visit for type 13, on empty details for any other type.
    void addVisit(qint32 pat, const char* iso, const char* type, const char* dtl, const QString& pvd,
        const char* table = "t_svc_result", const char* tempFlg = nullptr)
    {
        const QDate d = QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
        const SvcDtl details
            = svccode::test::With(type == std::string("13") ? svccode::test::NurseVisit() : SvcDtl(), dtl);
        QString cols = QStringLiteral("pat_id, svc_y, svc_m, plan_date, temp_flg, svc_type_cd, pvd_no, "
                                      "start_time, end_time");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?");
        QList<Value> values { pat, d.year(), d.month(), date(iso), text(tempFlg), text(type), pvd,
            QStringLiteral("9:30"), QStringLiteral("10:30") };
        for (int i = 1; i <= SvcDtl::Count; ++i) {
            cols += QStringLiteral(", ") + SvcDtl::ColumnName(i);
            marks += QStringLiteral(", ?");
            values << (details.at(i).isEmpty() ? Value() : Value(details.at(i)));
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QString::fromLatin1(table), cols, marks),
            values);
    }

    QStringList lines(SvcDtlTable table, qint32 pat) { return svcDtlLines(*conn, table, pat); }

    static QStringList expected(std::initializer_list<const char*> rows)
    {
        QStringList out;
        for (const char* r : rows)
            out << QString::fromUtf8(r);
        return out;
    }
};

} // namespace tvn::test
