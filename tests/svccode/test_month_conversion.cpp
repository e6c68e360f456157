#include "svccode/Conv2SvcDtl.h"
#include "svccode/SvcRecordRow.h"
#include "tests/svccode/MonthFixture.h"

#include <sqlite3.h>

namespace tvn::test {
namespace {

struct Visit {
    const char* day; // "yyyy-mm-dd"
    const char* type;
    const char* dtl;
    QString pvd;
};

struct MonthCase {
    const char* name;
    const char* nursStat; // decided for the whole year around the month
    QDate month;
    std::vector<Visit> visits;
    QStringList lines; // "dd pvd type code std_pts dis_rate svc_pts CT CL lm_flg"
};

class MonthConversion : public SvcCdDbTest { };

// Every month through the fixing's call: svc_dtl from the confirmed results,
// stopping on an undecided care level.
TEST_F(MonthConversion, MonthsOfTheFixing)
{
    const QDate may15(2015, 5, 1);
    const MonthCase cases[] = {
        // The emergency addition stays once in the month; the same-building
        // markers become one 10 % reduction over the visits, which then is
        // part of the base of the 15 % special-area addition.
        { "nurse_emergency_same_building_special_area", "21", may15,
            { { "2015-05-07", "13", "5=2,14=2", P1 }, { "2015-05-14", "13", "5=2,14=2", P1 },
                { "2015-05-21", "13", "14=2", P1 } },
            SvcCdDbTest::expected({
                "01 1310000001 13 134111 - - -245 M 1 1", // 2448 x -0.10 = -244.8
                "01 1310000001 13 138000 - - 330 M 1 1", // (2448 - 245) x 0.15 = 330.45
                "07 1310000001 13 131211 816 0 816 - - -",
                "07 1310000001 13 133100 574 0 574 M 1 1",
                "14 1310000001 13 131211 816 0 816 - - -",
                "21 1310000001 13 131211 816 0 816 - - -",
            }) },
        // The full-month code carries its units once; the daily code stays
        // once a day; the 10 % small-office addition goes by category.
        { "periodic_patrol", "23", may15,
            { { "2015-05-02", "13", "1=3,18=1", P3 }, { "2015-05-09", "13", "1=3,18=1", P3 },
                { "2015-05-16", "13", "1=3,18=1", P3 }, { "2015-05-23", "13", "1=3,18=2", P3 },
                { "2015-05-23", "13", "1=3,18=2", P3 } },
            SvcCdDbTest::expected({
                "01 13'0000003 13 138101 - - 294 M 1 1", // 2935 x 0.10 = 293.5
                "01 13'0000003 13 138102 - - 10 M 1 1", // 97 x 0.10 = 9.7
                "02 13'0000003 13 133111 2935 0 2935 D 1 -",
                "09 13'0000003 13 133111 2935 0 0 D 1 -",
                "16 13'0000003 13 133111 2935 0 0 D 1 -",
                "23 13'0000003 13 133112 97 0 97 D 1 -",
            }) },
        // A support level takes the preventive codes; the discount is the
        // office's type-13 one; the hilly-area markers become one 5 % line
        // over the discounted units.
        { "support_level_hilly_area_discount", "13", may15,
            { { "2015-05-11", "13", "9=2", P4 }, { "2015-05-18", "13", "9=2", P4 } },
            SvcCdDbTest::expected({
                "01 1310000004 63 638110 - - 75 M 1 1", // 1496 x 0.05 = 74.8
                "11 1310000004 63 631211 787 5 748 - - -", // 787 x 0.95 = 747.65
                "18 1310000004 63 631211 787 5 748 - - -",
            }) },
        { "discount", "22", may15, { { "2015-05-08", "13", "", P2 } },
            SvcCdDbTest::expected({ "08 1310000002 13 131211 816 10 734 - - -" }) }, // 734.4
        // In-home management before 2012: one "31111" line per value of
        // detail 1, at most two "T" lines of a code.
        { "old_in_home_management", "21", QDate(2011, 5, 1),
            { { "2011-05-02", "31", "1=2,3=1", P1 }, { "2011-05-03", "31", "1=1,2=1", P1 },
                { "2011-05-04", "31", "1=5,2=1", P1 }, { "2011-05-09", "31", "1=2,3=1", P1 },
                { "2011-05-10", "31", "1=1,2=1", P1 }, { "2011-05-16", "31", "1=2,3=1", P1 } },
            SvcCdDbTest::expected({
                "02 1310000001 31 311121 550 0 550 T 2 -",
                "03 1310000001 31 311111 940 0 940 M 1 -",
                "04 1310000001 31 311111 940 0 940 M 1 -",
                "09 1310000001 31 311121 550 0 550 T 2 -",
            }) },
        { "uncertified_month", "01", may15, { { "2015-05-08", "13", "", P4 } }, {} },
    };
    qint32 pat = 0;
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++pat;
        addCare(pat, c.nursStat, qPrintable(c.month.addMonths(-1).toString(Qt::ISODate)),
            qPrintable(c.month.addMonths(6).toString(Qt::ISODate)));
        for (const Visit& v : c.visits)
            addVisit(pat, v.day, v.type, v.dtl, v.pvd);
        SvcCdFaults faults;
        EXPECT_EQ(Conv2SvcDtl(pat, DateTime::fromDate(c.month.addDays(9)), QString(), std::nullopt, true,
                      SvcDtlTable::SvcDtl, true, &faults),
            QString());
        EXPECT_TRUE(faults.empty());
        EXPECT_EQ(lines(SvcDtlTable::SvcDtl, pat), c.lines);
        // Every converted row is marked fixed, with or without lines.
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE pat_id=? AND fixed<>0"),
            dao::dbOpenSnapshot, 0, { pat });
        EXPECT_EQ(rs->value(0).toInt(), qint64(c.visits.size()));
    }
}

TEST_F(MonthConversion, LinesCarryTheVisitTimesAndTheRemark)
{
    addCare(1, "23", "2015-04-01", "2016-03-31");
    addVisit(1, "2015-05-09", "13", "1=3,18=3", P2);
    ASSERT_EQ(Conv2SvcDtl(1, DateTime::fromDate(QDate(2015, 5, 1)), QString(), std::nullopt, false,
                  SvcDtlTable::SvcDtl, true),
        QString());
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT svc_cd, start_time, end_time, comment, pub1_flg, "
                       "pub2_flg, pub3_flg FROM svc_dtl WHERE pat_id=1 AND svc_cd='133112'"),
        dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value(1).toDate()->time(), QTime(9, 30));
    EXPECT_EQ(rs->value(2).toDate()->time(), QTime(10, 30));
    EXPECT_EQ(rs->value(3).toString(), QStringLiteral("09"));
    for (int i = 4; i <= 6; ++i)
        EXPECT_EQ(rs->value(i).toInt(), 0);

    // A time that cannot be read ends the run with a message naming it.
    exec(QStringLiteral("UPDATE t_svc_result SET start_time='9時半'"));
    conn->Execute(QStringLiteral("DELETE FROM svc_dtl"));
    EXPECT_EQ(Conv2SvcDtl(1, DateTime::fromDate(QDate(2015, 5, 1)), QString(), std::nullopt, false,
                  SvcDtlTable::SvcDtl, true),
        QStringLiteral("時刻「9時半」を読めません。サービスの時刻を確かめてください。"));
    EXPECT_TRUE(lines(SvcDtlTable::SvcDtl, 1).isEmpty());
}

TEST_F(MonthConversion, UndecidedCareLevelStopsTheFixingOnly)
{
    // Decided up to the 14th; a change of level pending from the 15th.
    addCare(1, "21", "2015-04-01", "2015-05-14");
    addCare(1, "23", "2015-05-15", "2016-03-31", "2");
    addVisit(1, "2015-05-07", "13", "", P4);
    addVisit(1, "2015-05-20", "13", "", P4);
    addVisit(1, "2015-05-27", "13", "", P4);
    const DateTime may = DateTime::fromDate(QDate(2015, 5, 1));

    EXPECT_EQ(Conv2SvcDtl(1, may, QString(), std::nullopt, true, SvcDtlTable::SvcDtl, true),
        QStringLiteral("要介護度未確定 (05月20日)"));
    EXPECT_EQ(lines(SvcDtlTable::SvcDtl, 1), expected({ "07 1310000004 13 131211 816 5 775 - - -" }));
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT plan_date FROM t_svc_result WHERE pat_id=1 AND fixed<>0"),
        dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value(0).toDate()->date(), QDate(2015, 5, 7));
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_FALSE(db::ClaimConnectionOpen());

    // The voucher converts every day and marks nothing.
    conn->Execute(QStringLiteral("UPDATE t_svc_result SET fixed=False"));
    EXPECT_EQ(
        Conv2SvcDtl(1, may, QString(), SvcSourceTable::Results, false, SvcDtlTable::TempR, false), QString());
    EXPECT_EQ(lines(SvcDtlTable::TempR, 1),
        expected({ "07 1310000004 13 131211 816 5 775 - - -", "20 1310000004 13 131211 816 5 775 - - -",
            "27 1310000004 13 131211 816 5 775 - - -" }));
    rs = conn->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE fixed<>0"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toInt(), 0);
}

TEST_F(MonthConversion, TempFlagChoosesTheSourceRows)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    addVisit(1, "2015-05-07", "13", "", P1, "t_svc_result");
    addVisit(1, "2015-05-08", "13", "", P1, "t_svc_result", "$");
    addVisit(1, "2015-05-09", "13", "", P1, "t_monthly_svc_plan", "0");
    addVisit(1, "2015-05-10", "13", "", P1, "t_monthly_svc_plan", "$");
    addVisit(1, "2015-05-11", "13", "", P1, "t_monthly_svc_plan", "A");
    // A temp flag that would end the SQL text is a value like any other.
    addVisit(1, "2015-05-12", "13", "", P1, "t_monthly_svc_plan", "'");
    const DateTime may = DateTime::fromDate(QDate(2015, 5, 1));
    struct Case {
        const char* name;
        QString tempFlg;
        std::optional<SvcSourceTable> source;
        QStringList days;
    };
    const Case cases[] = {
        { "fixing_ignores_the_flag", QStringLiteral("$"), std::nullopt, { "07" } },
        { "results_by_flag", QStringLiteral("$"), SvcSourceTable::Results, { "08" } },
        { "results_confirmed", QString(), SvcSourceTable::Results, { "07" } },
        { "plan_confirmed", QString(), SvcSourceTable::MonthlyPlan, { "09" } },
        { "plan_estimate", QStringLiteral("$"), SvcSourceTable::MonthlyPlan, { "10" } },
        { "plan_pattern", QStringLiteral("A"), SvcSourceTable::MonthlyPlan, { "11" } },
        { "quote", QStringLiteral("'"), SvcSourceTable::MonthlyPlan, { "12" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn->Execute(QStringLiteral("DELETE FROM svc_dtl_temp_p"));
        EXPECT_EQ(Conv2SvcDtl(1, may, c.tempFlg, c.source, false, SvcDtlTable::TempP, false), QString());
        QStringList days;
        for (const QString& l : lines(SvcDtlTable::TempP, 1))
            if (l.contains(u"131211"))
                days << l.left(2);
        EXPECT_EQ(days, c.days);
    }
}

// The calculation units hold over lines already in the month as well: "W"
// keeps one line a week for at most CL weeks, "M" the CL earliest lines,
// "D" one line a day, "T" CL lines, an empty CL no limit.
TEST_F(MonthConversion, EnforcementPass)
{
    struct Line {
        const char* code;
        int day;
        const char* ct;
        const char* cl;
    };
    const Line present[] = {
        { "139001", 3, "W", "2" }, // Sunday 3 May: week 19
        { "139001", 5, "W", "2" }, // same week
        { "139001", 12, "W", "2" }, // week 20
        { "139001", 19, "W", "2" }, // week 21: third week, dropped
        { "139002", 4, "M", "2" }, { "139002", 11, "M", "2" }, { "139002", 18, "M", "2" },
        { "139003", 6, "D", "" }, { "139003", 6, "D", "" }, { "139003", 7, "D", "" },
        { "139004", 1, "T", "1" }, { "139004", 2, "T", "1" }, { "139005", 1, "M", "" },
        { "139005", 2, "M", "" }, { "139006", 9, "w", "" }, // Saturday 9 May, week 19
        { "139006", 10, "w", "" }, // Sunday 10 May, week 20
    };
    for (const Line& l : present)
        exec(QStringLiteral("INSERT INTO svc_dtl_temp_p (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, "
                            "svc_pts, CT, CL) VALUES (1, ?, ?, '13', ?, 1, ?, ?)"),
            { Value(DateTime::fromDate(QDate(2015, 5, l.day))), P4, text(l.code), text(l.ct),
                l.cl[0] ? text(l.cl) : Value() });
    ASSERT_EQ(Conv2SvcDtl(1, DateTime::fromDate(QDate(2015, 5, 1)), QStringLiteral("$"),
                  SvcSourceTable::MonthlyPlan, false, SvcDtlTable::TempP, false),
        QString());
    QStringList kept;
    for (const QString& l : lines(SvcDtlTable::TempP, 1))
        kept << l.section(u' ', 3, 3) + u'@' + l.left(2);
    kept.sort();
    EXPECT_EQ(kept,
        expected({ "139001@03", "139001@12", "139002@04", "139002@11", "139003@06", "139003@07", "139004@01",
            "139005@01", "139005@02", "139006@09", "139006@10" }));
}

// The lines of a table in the order they were written, with their times.
QStringList writtenLines(dao::Database& conn, SvcDtlTable table, qint32 pat)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql
        = "SELECT svc_date, pvd_no, svc_type_cd, svc_cd, std_pts, dis_rate, svc_pts, CT, CL, "
          "lm_flg, start_time, end_time, comment, form_id FROM "
        + SvcDtlTableName(table).toLatin1() + " WHERE pat_id=? AND svc_cd<>'119999' ORDER BY rowid";
    EXPECT_EQ(sqlite3_prepare_v2(conn.handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_int(st, 1, pat);
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << (sqlite3_column_type(st, i) == SQLITE_NULL
                    ? QStringLiteral("-")
                    : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        out << cells.join(u' ');
    }
    sqlite3_finalize(st);
    return out;
}

// A month without stored lines is completed in memory (calculation units,
// then the additions) and only the lines that stay are written; a month
// holding lines already is completed in the table. Both end with the same
// lines, written in the same order: visits of one code on one day keep the
// first converted, additions come in the order of their codes' first lines.
TEST_F(MonthConversion, AMonthCompletedInMemoryEndsAsOneCompletedInTheTable)
{
    struct Case {
        const char* name;
        const char* nursStat;
        std::vector<Visit> visits;
    };
    // More lines than one statement writes.
    std::vector<QByteArray> days;
    days.reserve(18);
    std::vector<Visit> many;
    for (int day = 1; day <= 18; ++day) {
        days.push_back(QStringLiteral("2015-05-%1").arg(day, 2, 10, QLatin1Char('0')).toLatin1());
        many.push_back({ days.back().constData(), "13", day % 3 ? "14=2" : "5=2", P1 });
        many.push_back({ days.back().constData(), "13", "9=2", P4 });
    }
    const Case cases[] = {
        { "emergency_same_building_special_area", "21",
            { { "2015-05-07", "13", "5=2,14=2", P1 }, { "2015-05-14", "13", "5=2,14=2", P1 },
                { "2015-05-21", "13", "14=2", P1 }, { "2015-05-21", "13", "9=2", P2 } } },
        // Three offices' daily patrol codes on one day: the first converted
        // (P3, whose number sorts first) stays.
        { "patrol_of_two_offices_on_one_day", "23",
            { { "2015-05-02", "13", "1=3,18=1", P3 }, { "2015-05-23", "13", "1=3,18=2,9=2", P4 },
                { "2015-05-23", "13", "1=3,18=2", P1 }, { "2015-05-23", "13", "1=3,18=2", P3 },
                { "2015-05-09", "13", "1=3,18=1,14=2", P3 } } },
        { "support_level_hilly_area_discount", "13",
            { { "2015-05-11", "13", "9=2", P4 }, { "2015-05-18", "13", "9=2,14=3", P4 } } },
        { "old_in_home_management", "21",
            { { "2015-05-02", "31", "1=2,3=1", P1 }, { "2015-05-03", "31", "1=1,2=1", P1 },
                { "2015-05-09", "31", "1=2,3=1", P1 }, { "2015-05-16", "31", "1=2,3=1", P1 } } },
        { "two_offices_every_day", "22", many },
    };
    const DateTime may = DateTime::fromDate(QDate(2015, 5, 1));
    qint32 pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++pat;
        addCare(pat, c.nursStat, "2015-04-01", "2016-03-31");
        for (const Visit& v : c.visits)
            addVisit(pat, v.day, v.type, v.dtl, v.pvd, "t_monthly_svc_plan", "$");
        ASSERT_EQ(Conv2SvcDtl(pat, may, QStringLiteral("$"), SvcSourceTable::MonthlyPlan, false,
                      SvcDtlTable::TempR, false),
            QString());
        // A line of another type and its own code changes nothing of the month's passes.
        exec(QStringLiteral("INSERT INTO svc_dtl_temp_p (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, "
                            "svc_pts) VALUES (?, ?, '9999999999', '11', '119999', 1)"),
            { pat, date("2015-05-05") });
        ASSERT_EQ(Conv2SvcDtl(pat, may, QStringLiteral("$"), SvcSourceTable::MonthlyPlan, false,
                      SvcDtlTable::TempP, false),
            QString());
        const QStringList inMemory = writtenLines(*conn, SvcDtlTable::TempR, pat);
        EXPECT_FALSE(inMemory.isEmpty());
        EXPECT_EQ(inMemory, writtenLines(*conn, SvcDtlTable::TempP, pat));
    }
}

// A database failure ends the run with its description, and the run leaves
// the lines as they were: a missing discount column is not "no discount".
TEST_F(MonthConversion, FailureEndsTheRunAndKeepsNothing)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    addVisit(1, "2015-05-07", "13", "", P1);
    addVisit(1, "2015-05-08", "13", "", P2);
    conn->TableDefs()[QStringLiteral("m_pvd")].Fields().Delete(QStringLiteral("reduce13"));
    const QString message = Conv2SvcDtl(
        1, DateTime::fromDate(QDate(2015, 5, 1)), QString(), std::nullopt, true, SvcDtlTable::SvcDtl, true);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(lines(SvcDtlTable::SvcDtl, 1).isEmpty());
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE fixed<>0"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0).toInt(), 0);
    EXPECT_FALSE(db::ClaimConnectionOpen());
}

// A care-level history that cannot be read is no level: the visits would
// convert to no line at all, so the run fails and keeps nothing, whether it
// stops at undecided days or not.
TEST_F(MonthConversion, AnUnreadableCareLevelEndsTheRun)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    addVisit(1, "2015-05-07", "13", "", P1);
    conn->Execute(QStringLiteral("ALTER TABLE m_nurs_stat_hist RENAME TO away"));
    for (const bool checkDecision : { true, false }) {
        SCOPED_TRACE(checkDecision ? "fixing" : "voucher");
        const QString message = Conv2SvcDtl(1, DateTime::fromDate(QDate(2015, 5, 1)), QString(),
            checkDecision ? std::nullopt : std::optional(SvcSourceTable::Results), checkDecision,
            checkDecision ? SvcDtlTable::SvcDtl : SvcDtlTable::TempR, checkDecision);
        EXPECT_TRUE(message.contains(QStringLiteral("m_nurs_stat_hist"))) << message.toStdString();
        EXPECT_TRUE(lines(SvcDtlTable::SvcDtl, 1).isEmpty());
        EXPECT_TRUE(lines(SvcDtlTable::TempR, 1).isEmpty());
        EXPECT_FALSE(db::ClaimConnectionOpen());
    }
}

// The fixing holds the shared connection under its own name: the run joins
// it, writes inside the fixing's transaction and leaves the connection open
// for the claim builders, with nothing of its own left on it.
TEST_F(MonthConversion, JoinsTheFixingsHold)
{
    addCare(1, "21", "2015-04-01", "2016-03-31");
    addVisit(1, "2015-05-07", "13", "", P1);
    {
        const db::DbSession fixing = db::DbSession::Claim(QStringLiteral("MakeSvcDtlTable"));
        ASSERT_TRUE(fixing.ok());
        dao::Transaction tx(fixing.db());
        EXPECT_EQ(Conv2SvcDtl(1, DateTime::fromDate(QDate(2015, 5, 1)), QString(), std::nullopt, true,
                      SvcDtlTable::SvcDtl, true),
            QString());
        EXPECT_TRUE(db::ClaimConnectionOpen());
        EXPECT_EQ(db::ClaimHolders(), QStringList { QStringLiteral("MakeSvcDtlTable") });
        EXPECT_EQ(fixing.db().transactionLevel(), 1);
        tx.commit();
    }
    EXPECT_FALSE(db::ClaimConnectionOpen());
    EXPECT_EQ(lines(SvcDtlTable::SvcDtl, 1),
        expected({ "01 1310000001 13 138000 - - 122 M 1 1", "07 1310000001 13 131211 816 0 816 - - -" }));
}

// A claim run reads an office's discount and the offices of the area
// additions once for all its patients, and again when another connection has
// changed the file meanwhile.
TEST_F(MonthConversion, AClaimRunReadsTheOfficesAgainAfterAChangeBesideIt)
{
    for (const qint32 pat : { 1, 2 }) {
        addCare(pat, "22", "2015-04-01", "2016-03-31");
        addVisit(pat, "2015-05-08", "13", "", P2);
    }
    const auto convert = [](qint32 pat) {
        return Conv2SvcDtl(pat, DateTime::fromDate(QDate(2015, 5, 1)), QString(), std::nullopt, true,
            SvcDtlTable::SvcDtl, true);
    };
    {
        const db::DbSession fixing = db::DbSession::Claim(QStringLiteral("MakeSvcDtlTable"));
        ASSERT_TRUE(fixing.ok());
        EXPECT_EQ(convert(1), QString());
        exec(QStringLiteral("UPDATE m_pvd SET reduce13=20, sp_area_flg='2' WHERE pvd_no=?"), { P2 });
        EXPECT_EQ(convert(2), QString());
    }
    EXPECT_EQ(lines(SvcDtlTable::SvcDtl, 1), expected({ "08 1310000002 13 131211 816 10 734 - - -" }));
    EXPECT_EQ(lines(SvcDtlTable::SvcDtl, 2),
        expected({
            "01 1310000002 13 138000 - - 98 M 1 1", // 653 x 0.15 = 97.95
            "08 1310000002 13 131211 816 20 653 - - -", // 816 x 0.80 = 652.8
        }));
}

// Each visit takes the patient's care level of its day from the masters: a
// support level from the 15th turns the visits from then on into the
// preventive codes.
TEST_F(MonthConversion, EachVisitTakesTheCareLevelOfItsDay)
{
    addCare(1, "21", "2015-04-01", "2015-05-14");
    addCare(1, "13", "2015-05-15", "2016-03-31");
    for (const char* day : { "2015-05-14", "2015-05-15" })
        addVisit(1, day, "13", "", P2);
    EXPECT_EQ(Conv2SvcDtl(1, DateTime::fromDate(QDate(2015, 5, 1)), QString(), std::nullopt, true,
                  SvcDtlTable::SvcDtl, true),
        QString());
    EXPECT_EQ(lines(SvcDtlTable::SvcDtl, 1),
        expected({
            "14 1310000002 13 131211 816 10 734 - - -", // 816 x 0.90 = 734.4
            "15 1310000002 63 631211 787 10 708 - - -", // 787 x 0.90 = 708.3
        }));
}

} // namespace
} // namespace tvn::test
