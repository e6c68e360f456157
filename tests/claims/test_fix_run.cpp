#include "claims/FixRun.h"
#include "claims/NpbBase.h"
#include "claims/NpbSum.h"
#include "claims/PubExpsOfMonth.h"
#include "claims/SvcDtlOfMonth.h"
#include "masters/clsPubExp.h"
#include "tests/claims/ClaimFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/OtherPc.h"
#include "tests/support/OtherProcess.h"
#include "tests/support/TempStore.h"

#include <random>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::claims;
using namespace tvn::test;

namespace {

// The progress window and the list of a run, as text.
struct Progress : FixProgress {
    QString text;
    std::vector<int> fixedRows;
    std::function<void()> onFirstWrite;
    void write(const QString& t) override
    {
        if (onFirstWrite)
            std::exchange(onFirstWrite, nullptr)();
        text += t;
    }
    void fixed(int row) override { fixedRows.push_back(row); }
    QStringList lines() const { return text.split(QStringLiteral("\r\n")); }
};

const QDate kFeb2019(2019, 2, 1);

class FixRun : public ClaimTest {
protected:
    // Patient 1: care level 3 all month, three type-13 visits at OWN.
    void SetUp() override
    {
        ClaimTest::SetUp();
        addPatient(1, "0123456789", 90);
        addCare(1, "23", "2018-04-01", "2020-03-31");
        for (const char* day : { "2019-02-05", "2019-02-12", "2019-02-19" })
            addVisit(1, day, "13", "", OWN);
    }

    FixTarget target(qint32 pat, int row = 0, const QDate& month = kFeb2019)
    {
        return { row, pat, month, QStringLiteral("山田花子"),
            QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')) };
    }

    void setState(qint32 pat, const char* type, const char* state)
    {
        exec(QStringLiteral(
                 "INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES (?, ?, ?, ?)"),
            { pat, date("2019-02-01"), text(type), text(state) });
    }

    QStringList states(qint32 pat)
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("report_type, reported_stat"),
            QStringLiteral("pat_id=?"), { pat }, QStringLiteral("report_type"));
    }

    // Every row the fixing writes for the patient's month: the
    // long-term-care claim and the medical statements with their items and
    // receipts, but for the ids and receipt numbers that each fixing gives
    // anew (those are in numbers).
    QStringList claimData(qint32 pat)
    {
        QStringList out;
        const QString month = QStringLiteral("ym=?");
        out << rows(QStringLiteral("svc_dtl"), QStringLiteral("svc_date, pvd_no, svc_cd, svc_pts, pub1_flg"),
            QStringLiteral("pat_id=?"), { pat }, QStringLiteral("svc_date, svc_cd"));
        out << rows(QStringLiteral("npb_base"), QStringLiteral("pvd_no, form_id, nurs_stat, pub1_flg"),
            QStringLiteral("pat_id=? AND ") + month, { pat, date("2019-02-01") },
            QStringLiteral("pvd_no, form_id"));
        out << rows(QStringLiteral("npb_dtl"),
            QStringLiteral("pvd_no, svc_cd, pts, times, svc_pts, pvd_day_list"),
            QStringLiteral("pat_id=? AND ") + month, { pat, date("2019-02-01") },
            QStringLiteral("pvd_no, svc_cd"));
        out << rows(QStringLiteral("npb_sum"),
            QStringLiteral("pvd_no, svc_type_cd, svc_days, ins_pts, ins_unit_price, ins_claim, pat_share"),
            QStringLiteral("pat_id=? AND ") + month, { pat, date("2019-02-01") }, QStringLiteral("pvd_no"));
        out << rows(QStringLiteral("npb_nah"), QStringLiteral("pvd_no"),
            QStringLiteral("pat_id=? AND svc_ym=?"), { pat, date("2019-02-01") });
        out << rows(QStringLiteral("print_work01"), QStringLiteral("pvd_no, f73, f84, f94"),
            QStringLiteral("pat_id=?"), { pat }, QStringLiteral("id"));
        out << rows(QStringLiteral("med_meisai m INNER JOIN print_work01 p ON m.id=p.id"),
            QStringLiteral("p.pvd_no, m.itemid, m.itemvalue"), QStringLiteral("p.pat_id=?"), { pat },
            QStringLiteral("p.id, m.itemid"));
        out << rows(QStringLiteral("t_med_bill_header"), QStringLiteral("pvd_no, kingaku11, svc_days_list"),
            QStringLiteral("pat_id=?"), { pat }, QStringLiteral("mbid"));
        out << rows(QStringLiteral("t_med_bill_detail"), QStringLiteral("item_name, suuryou, kingaku"),
            QStringLiteral("pat_id=?"), { pat }, QStringLiteral("mbid, line_no"));
        return out;
    }

    // The statements' ids and the receipts' keys, numbers and statements.
    QStringList numbers(qint32 pat)
    {
        return rows(QStringLiteral("print_work01"), QStringLiteral("id"), QStringLiteral("pat_id=?"), { pat },
                   QStringLiteral("id"))
            + rows(QStringLiteral("t_med_bill_header"), QStringLiteral("mbid, bill_no, meisaishoid"),
                QStringLiteral("pat_id=?"), { pat }, QStringLiteral("mbid"));
    }

    // The tables the fixing writes, emptied.
    void emptyClaimTables()
    {
        dao::Transaction tx(*conn);
        for (const char* t : { "svc_dtl", "npb_base", "npb_dtl", "npb_sum", "npb_nah", "t_report_printed",
                 "print_work01", "med_meisai", "t_med_bill_header", "t_med_bill_detail" })
            exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        tx.commit();
    }

    // A medical insurance for the whole month and two medical visits at OWN.
    void addMedicalVisits(qint32 pat)
    {
        addMedIns("2018-04-01", nullptr, "06130012", pat);
        for (const char* day : { "2019-02-08", "2019-02-15" })
            medVisit(day, pat);
    }

    // The database refuses a statement from now on (a trigger that aborts).
    void refuse(const char* trigger)
    {
        ASSERT_EQ(sqlite3_exec(conn->handle(), trigger, nullptr, nullptr, nullptr), SQLITE_OK) << trigger;
    }
};

const QString kRolledBack = QStringLiteral("→データベースのエラーのため、この月の実績確定を取り消しました");

// A patient's month through every own office: the progress window line for
// line, the list's mark, the claim data of the office with services and the
// report states after the run; running it again gives the same tables.
TEST_F(FixRun, FixesTheMonthOfEachOwnOfficeAndSaysSo)
{
    setState(1, "RESULT", "3");
    setState(1, "MedRSLT", "2");
    setState(1, "SvcUse", "1");
    Progress progress;
    EXPECT_FALSE(CalCResult({ target(1, 4) }, progress).isFault());
    EXPECT_EQ(progress.lines(),
        QStringList({
            QStringLiteral("■ 山田花子(0001) の 平成31年2月 の 実績を集計します"),
            QStringLiteral("事業所 事業所1310000001 (1310000001) の実績を集計します"),
            QStringLiteral("→介護保険分：[サービス実績なし]"),
            QStringLiteral("→医療保険分：[サービス実績なし]"),
            QStringLiteral("事業所 訪問看護ステーション本店 (1370000001) の実績を集計します"),
            QStringLiteral("→介護保険分：[確定しました]"),
            QStringLiteral("→医療保険分：[サービス実績なし]"),
            QString(),
            QString(),
        }));
    EXPECT_EQ(progress.fixedRows, std::vector<int>({ 4 }));
    // "MedRSLT" set back to 0, "RESULT" fixed for the office, "SvcUse" gone
    // (no care plan made here); nothing was created for "MedINSD".
    EXPECT_EQ(states(1), QStringList({ QStringLiteral("MedRSLT 0"), QStringLiteral("RESULT 1") }));

    const QStringList first = claimData(1);
    EXPECT_EQ(rows(QStringLiteral("npb_base"), QStringLiteral("pvd_no, form_id"), QStringLiteral("pat_id=1")),
        QStringList({ OWN + QStringLiteral(" 1") }));
    EXPECT_FALSE(
        rows(QStringLiteral("npb_sum"), QStringLiteral("ins_claim"), QStringLiteral("pat_id=1")).isEmpty());
    EXPECT_EQ(
        rows(QStringLiteral("t_svc_result"), QStringLiteral("DISTINCT fixed"), QStringLiteral("pat_id=1")),
        QStringList({ QStringLiteral("True") }));

    Progress again;
    EXPECT_FALSE(CalCResult({ target(1, 4) }, again).isFault());
    EXPECT_EQ(again.text, progress.text);
    EXPECT_EQ(claimData(1), first);
}

// The fixing sets the month's medical states back to 0 from every state a
// row can stand at; the state it came from is kept as the one to go back to,
// unless the row stood at 2 or 4 (a print or output under way), whose own
// state to go back to stays. Patients 1 to 7, one state each; none has a
// medical visit, so nothing writes the two states again.
TEST_F(FixRun, FixingSetsTheMedicalStatesBackAndKeepsWhereEachCameFrom)
{
    struct Case {
        const char* state; // nullptr: no state
        const char* kept; // old_reported_stat after the run (nullptr: none)
    };
    const Case cases[] = { { "0", "0" }, { "1", "1" }, { "2", "7" }, { "3", "3" }, { "4", "7" },
        { nullptr, nullptr }, { "x", "x" } };
    std::vector<FixTarget> run;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const qint32 pat = 11 + i;
        addPatient(pat, "0123456789", 90);
        for (const char* type : { "MedRSLT", "MedINSD" })
            exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat, "
                                "old_reported_stat) VALUES (?, ?, ?, ?, '7')"),
                { pat, date("2019-02-01"), text(type), text(cases[i].state) });
        // Another month keeps its states.
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat, "
                            "old_reported_stat) VALUES (?, ?, 'MedRSLT', '3', '7')"),
            { pat, date("2019-03-01") });
        run.push_back(target(pat));
    }
    Progress progress;
    EXPECT_FALSE(CalCResult(run, progress).isFault()) << progress.text.toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const qint32 pat = 11 + i;
        const QString kept = cases[i].kept ? QString::fromLatin1(cases[i].kept) : QStringLiteral("-");
        EXPECT_EQ(rows(QStringLiteral("t_report_printed"),
                      QStringLiteral("report_type, ym, reported_stat, old_reported_stat"),
                      QStringLiteral("pat_id=?"), { pat }, QStringLiteral("ym, report_type")),
            QStringList({ QStringLiteral("MedINSD 2019-02-01 0 ") + kept,
                QStringLiteral("MedRSLT 2019-02-01 0 ") + kept, QStringLiteral("MedRSLT 2019-03-01 3 7") }))
            << "state " << (cases[i].state ? cases[i].state : "none");
    }
}

// The run reads a patient-month's care levels and public expenses once and
// hands them to the conversion and to the claim of every own office: a
// patient of public assistance alone (rate 0, public expense 1201 with a
// fixed share) whose care level changes within the month, with visits at
// both own offices, gets the claims that the headers and totals build when
// each reads the patient's rows itself.
TEST_F(FixRun, TheMonthsCareLevelsAndPublicExpensesServeTheClaimOfEveryOffice)
{
    addPatient(2, "H123456789", 0);
    addCare(2, "12", "2018-04-01", "2019-02-14");
    addCare(2, "23", "2019-02-15", "2020-03-31");
    addPubExp(2, 1201, "2018-04-01", nullptr, Value(300));
    exec(QStringLiteral("UPDATE m_pvd SET area_type='3', area_type_old='3' WHERE pvd_no=?"), { P1 });
    for (const char* day : { "2019-02-05", "2019-02-19" }) {
        addVisit(2, day, "13", "", OWN);
        addVisit(2, day, "13", "", P1);
    }
    Progress progress;
    ASSERT_FALSE(CalCResult({ target(2) }, progress).isFault());
    EXPECT_EQ(progress.lines().count(QStringLiteral("→介護保険分：[確定しました]")), 2)
        << progress.text.toStdString();
    const QStringList headers = rows(QStringLiteral("npb_base"),
        QStringLiteral("pvd_no, form_id, nurs_stat, pub1_type_cd, pub1_rate"), QStringLiteral("pat_id=2"), {},
        QStringLiteral("pvd_no, form_id"));
    EXPECT_EQ(headers,
        QStringList({ P1 + QStringLiteral(" 1 23 1201 100"), P1 + QStringLiteral(" 6 23 1201 100"),
            OWN + QStringLiteral(" 1 23 1201 100"), OWN + QStringLiteral(" 6 23 1201 100") }));
    const QStringList run = claimData(2);

    // The headers and totals of each office built again, each reading the
    // care levels and public expenses itself.
    exec(QStringLiteral("DELETE FROM npb_base WHERE pat_id=2"));
    exec(QStringLiteral("DELETE FROM npb_sum WHERE pat_id=2"));
    exec(QStringLiteral("UPDATE svc_dtl SET pub1_flg=NULL, pub2_flg=NULL, pub3_flg=NULL WHERE pat_id=2"));
    for (const QString& office : { P1, OWN }) {
        ASSERT_TRUE(Conv2NpbBaseForms(ClaimRun(), 2, office, kFeb2019).built());
        ASSERT_TRUE(Conv2NpbSum(ClaimRun(), 2, office, kFeb2019).built());
    }
    EXPECT_EQ(claimData(2), run);
    // The fixed share is charged once per claim, on its first service type.
    EXPECT_EQ(rows(QStringLiteral("npb_sum"), QStringLiteral("pvd_no, svc_type_cd, pub1_share"),
                  QStringLiteral("pat_id=2"), {}, QStringLiteral("pvd_no, svc_type_cd")),
        QStringList({ P1 + QStringLiteral(" 13 300"), P1 + QStringLiteral(" 63 0"),
            OWN + QStringLiteral(" 13 300"), OWN + QStringLiteral(" 63 0") }));
}

// The run hands the service lines its conversion wrote to the claim
// builders of every office instead of their reading svc_dtl back: the
// claims, the lines' public-expense flags and the remarks the totals empty
// are those the builders make when each reads the rows itself. A varied
// month at five own offices: visits at offices with a discount, in a
// special or hilly area, periodic patrol with its daily-prorated code,
// preventive (type 63) lines, same-building and emergency additions, two
// visits on one day, a care level changing mid-month, public expenses
// covering part of the month, and a patient of public assistance alone.
TEST_F(FixRun, TheHandedServiceLinesBuildTheClaimsTheTableWouldGive)
{
    exec(QStringLiteral("UPDATE m_pvd SET pvd_self_flg='2', area_type='3', area_type_old='3'"));
    struct V {
        qint32 pat;
        const char* day;
        const char* dtl;
        const QString& pvd;
    };
    const V visits[] = { { 2, "2019-02-07", "5=2,14=2", P1 }, { 2, "2019-02-14", "5=2,14=2", P1 },
        { 2, "2019-02-21", "14=2", P1 }, { 2, "2019-02-08", "", P2 }, { 2, "2019-02-08", "", P2 },
        { 2, "2019-02-22", "", OWN }, { 3, "2019-02-02", "1=3,18=1", P3 },
        { 3, "2019-02-09", "1=3,18=1", P3 }, { 3, "2019-02-16", "1=3,18=1", P3 },
        { 3, "2019-02-23", "1=3,18=2", P3 }, { 3, "2019-02-23", "1=3,18=2", P3 },
        { 4, "2019-02-11", "9=2", P4 }, { 4, "2019-02-18", "9=2", P4 }, { 4, "2019-02-25", "", OWN },
        { 5, "2019-02-05", "", OWN }, { 5, "2019-02-19", "", P1 }, { 5, "2019-02-26", "", P1 } };
    addPatient(2, "0123456782", 90);
    addCare(2, "21", "2018-04-01", "2020-03-31");
    addPubExp(2, 1201, "2019-02-12", "2019-03-31");
    addPatient(3, "0123456783", 90);
    addCare(3, "23", "2018-04-01", "2020-03-31");
    addPatient(4, "0123456784", 90);
    addCare(4, "13", "2018-04-01", "2019-02-20");
    addCare(4, "21", "2019-02-21", "2020-03-31");
    addPatient(5, "H123456785", 0);
    addCare(5, "22", "2018-04-01", "2020-03-31");
    addPubExp(5, 1201, "2018-04-01", nullptr, Value(300));
    for (const V& v : visits)
        addVisit(v.pat, v.day, "13", v.dtl, v.pvd);
    std::vector<FixTarget> run;
    for (qint32 pat = 1; pat <= 5; ++pat)
        run.push_back(target(pat, pat));

    // Every row of the tables the builders write, in the order written, but
    // for the ids each building gives anew.
    const auto tables = [&] {
        QStringList out;
        for (const char* t :
            { "svc_dtl", "npb_base", "npb_dtl", "npb_sum", "npb_sp_tr", "t_report_printed" }) {
            QStringList columns;
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(conn->handle(), (std::string("SELECT * FROM ") + t).c_str(), -1, &st, nullptr);
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                if (const QString name = QString::fromUtf8(sqlite3_column_name(st, i)); name != u"id")
                    columns << name;
            sqlite3_finalize(st);
            out << QString::fromLatin1(t);
            out << rows(QString::fromLatin1(t), columns.join(QStringLiteral(", ")), QStringLiteral("1=1"), {},
                QStringLiteral("rowid"));
        }
        return out;
    };
    Progress progress;
    ASSERT_FALSE(CalCResult(run, progress).isFault()) << progress.text.toStdString();
    const QStringList handed = tables();
    // The run built the claims at every office with visits, flags and the
    // emptied remark of the daily-prorated line among them.
    for (const QString& office : { P1, P2, P3, P4, OWN })
        EXPECT_FALSE(
            rows(QStringLiteral("npb_dtl"), QStringLiteral("pat_id"), QStringLiteral("pvd_no=?"), { office })
                .isEmpty())
            << office.toStdString();
    EXPECT_FALSE(
        rows(QStringLiteral("svc_dtl"), QStringLiteral("pat_id"), QStringLiteral("pub1_flg=1")).isEmpty());
    EXPECT_FALSE(
        rows(QStringLiteral("svc_dtl"), QStringLiteral("pat_id"), QStringLiteral("pub1_flg=0")).isEmpty());

    // The same months built again, each builder reading svc_dtl itself,
    // from the report states the run began with (none).
    exec(QStringLiteral("DELETE FROM t_report_printed"));
    {
        ClaimRun session;
        db::DbSession& s = session;
        dao::Transaction tx(s.db());
        for (const FixTarget& t : run) {
            masters::NursStatMonth levels;
            ASSERT_EQ(Answer(MakeSvcDtlTable(s, t.patId, t.month, levels)), QString());
            PubExpsOfMonth pubExps(t.patId, t.month);
            for (const QString& office : { P1, P2, P3, P4, OWN })
                ASSERT_FALSE(MakeSvcRecord(s, t.patId, office, t.month, levels, pubExps).failed());
        }
        tx.commit();
    }
    EXPECT_EQ(tables(), handed);
}

// The handed rows answer each builder's query as svc_dtl does, row for row
// and in its order, for lines that tie on every key, codes, types and
// offices that differ only in the case of a letter, empty texts (stored as
// null), units with a fraction, and days with a time or outside the month:
// the lines are written as the run's conversion writes them (with their row
// ids) and each selection is compared with the query over the table.
TEST_F(FixRun, TheHandedLinesAnswerTheBuildersQueriesAsTheTableDoes)
{
    std::mt19937 random(55);
    const auto pick = [&](std::initializer_list<const char*> from) {
        return QString::fromLatin1(from.begin()[random() % from.size()]);
    };
    const DateTime month = DateTime::fromDate(QDate(2019, 2, 1));
    std::vector<svccode::SvcDtlLine> lines;
    for (int i = 0; i < 400; ++i) {
        svccode::SvcDtlLine l;
        l.patId = 9;
        const int day = int(random() % 31) - 1; // from the last day of January to 2 March
        l.svcDate = month.addDays(day).addSeconds(random() % 4 == 0 ? 3600 * 9 : 0);
        l.pvdNo = pick({ "1370000001", "1370000001", "137000000a", "137000000A", "" });
        l.svcTypeCd = pick({ "13", "13", "63", "1a", "1A", "31", "" });
        l.svcCd = pick({ "131211", "131211", "13111a", "13111A", "133112", "631211", "138000", "" });
        l.svcPts = Currency::fromRaw(qint64(random() % 5) * 5000 - 10000);
        l.comment = pick({ "", "x", "y" });
        l.lmFlg = pick({ "", "1" });
        lines.push_back(std::move(l));
    }
    svccode::AddedSvcDtlLines added { true, lines, {} };
    {
        dao::Transaction tx(*conn);
        svccode::AddSvcDtlLines(*conn, svccode::SvcDtlTable::SvcDtl, lines, &added.rowids);
        tx.commit();
    }
    SvcDtlOfMonth handed(month.date(), std::move(added));
    ASSERT_TRUE(handed.held(month.date()));
    const auto ids = [](const std::vector<SvcDtlOfMonth::Row*>& rows) {
        QStringList out;
        for (const SvcDtlOfMonth::Row* r : rows)
            out << QString::number(r->rowid) + u' ' + r->svcDate.toIso() + u' ' + r->svcCd + u' '
                    + r->svcPts.toString() + u' ' + r->comment;
        return out;
    };
    // The rows a builder's query reads, its values as it reads them.
    const auto query = [&](const QString& where, const QString& order, const QList<Value>& params) {
        QStringList out;
        for (auto rs = conn->OpenRecordset(
                 QStringLiteral(
                     "SELECT rowid, svc_date, svc_cd, svc_pts, comment FROM svc_dtl WHERE pat_id=9 "
                     "AND svc_date>=? AND svc_date<? AND %1 ORDER BY %2")
                     .arg(where, order),
                 dao::dbOpenSnapshot, 0, params);
             !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toString() + u' ' + rs->value(1).toDate()->toIso() + u' '
                    + rs->value(2).toString() + u' ' + rs->value(3).toCurrency().toString() + u' '
                    + rs->value(4).toString();
        return out;
    };
    const Value first(month), next(month.addMonths(1));
    for (const char* office : { "1370000001", "137000000A", "" }) {
        SCOPED_TRACE(office);
        const QString pvd = QString::fromLatin1(office);
        EXPECT_EQ(ids(handed.headerRows({ QStringLiteral("13"), QStringLiteral("1A") }, pvd)),
            query(QStringLiteral("svc_type_cd IN ('13', '1A') AND pvd_no=?"),
                QStringLiteral("svc_cd, svc_pts, svc_date"), { first, next, pvd }));
        EXPECT_EQ(ids(handed.claimRows(pvd)),
            query(QStringLiteral("pvd_no=?"), QStringLiteral("svc_type_cd, svc_cd, svc_pts, svc_date"),
                { first, next, pvd }));
        for (const char* type : { "13", "1A", "31" })
            EXPECT_EQ(ids(handed.dayRows(pvd, QString::fromLatin1(type))),
                query(QStringLiteral("pvd_no=? AND svc_type_cd=?"), QStringLiteral("svc_date, svc_cd"),
                    { first, next, pvd, text(type) }))
                << type;
    }
}

// With a row of svc_dtl at the largest row id SQLite numbers new rows at
// random, so the run cannot know the ids of the lines it writes: the
// builders read the lines back, and the public-expense flags land on the
// lines of the days the public expense covers, as without that row.
TEST_F(FixRun, WithoutRoomAboveTheHighestRowIdTheBuildersReadTheirLines)
{
    addPatient(2, "0123456782", 90);
    addCare(2, "23", "2018-04-01", "2020-03-31");
    addPubExp(2, 1201, "2019-02-12", "2019-03-31");
    for (const char* day : { "2019-02-05", "2019-02-12", "2019-02-19", "2019-02-26" })
        addVisit(2, day, "13", "", OWN);
    Progress first;
    ASSERT_FALSE(CalCResult({ target(2) }, first).isFault());
    const QStringList handed = claimData(2);
    EXPECT_EQ(rows(QStringLiteral("svc_dtl"), QStringLiteral("svc_date, pub1_flg"),
                  QStringLiteral("pat_id=2"), {}, QStringLiteral("svc_date")),
        QStringList({ QStringLiteral("2019-02-05 0"), QStringLiteral("2019-02-12 1"),
            QStringLiteral("2019-02-19 1"), QStringLiteral("2019-02-26 1") }));

    exec(QStringLiteral("INSERT INTO svc_dtl (rowid, pat_id, svc_date) VALUES (9223372036854775807, 99, ?)"),
        { date("2019-01-01") });
    Progress again;
    ASSERT_FALSE(CalCResult({ target(2) }, again).isFault());
    EXPECT_EQ(again.text, first.text);
    EXPECT_EQ(claimData(2), handed);
}

// Each target's month is named in the era calendar of that month, also when
// the run's targets are of several months (across a change of era).
TEST_F(FixRun, EachTargetsMonthIsNamedInItsEra)
{
    Progress progress;
    EXPECT_FALSE(
        CalCResult({ target(1, 0), target(1, 1, QDate(2019, 5, 1)), target(1, 2) }, progress).isFault());
    QStringList heads;
    for (const QString& line : progress.lines())
        if (line.startsWith(u'■'))
            heads << line;
    EXPECT_EQ(heads,
        QStringList({ QStringLiteral("■ 山田花子(0001) の 平成31年2月 の 実績を集計します"),
            QStringLiteral("■ 山田花子(0001) の 令和1年5月 の 実績を集計します"),
            QStringLiteral("■ 山田花子(0001) の 平成31年2月 の 実績を集計します") }));
}

// Problems of a patient or an office are written where they happen and the
// run goes on with the next patient.
TEST_F(FixRun, ProblemsAreWrittenAndTheRunGoesOn)
{
    // Public assistance only, but with a benefit rate.
    addPatient(2, "H123456789", 90);
    addCare(2, "23", "2018-04-01", "2020-03-31");
    addVisit(2, "2019-02-05", "13", "", OWN);
    // No care level in the month: no service codes.
    addPatient(3, "0000000003", 90);
    addVisit(3, "2019-02-05", "13", "", OWN);

    Progress progress;
    EXPECT_FALSE(CalCResult({ target(2, 0), target(3, 1), target(1, 2) }, progress).isFault());
    const QString seiho = QStringLiteral("→介護保険分：生保単独なのに給付率が0%ではないので集計できません");
    const QStringList lines = progress.lines();
    EXPECT_EQ(lines.count(seiho), 2) << progress.text.toStdString();
    // Patient 3 at both offices, patient 1 at the office without services.
    EXPECT_EQ(lines.count(QStringLiteral("→介護保険分：[サービス実績なし]")), 3)
        << progress.text.toStdString();
    EXPECT_EQ(progress.fixedRows, std::vector<int>({ 2 }));
    EXPECT_TRUE(rows(QStringLiteral("npb_base"), QStringLiteral("pat_id"), QStringLiteral("pat_id IN (2, 3)"))
                    .isEmpty());
}

// A benefit rate outside 0 to 100 %, of the patient or of the month's care
// level, makes no long-term-care claim at any own office and is told, the
// rate named; the patient beside it is fixed, as is one at 100 %.
TEST_F(FixRun, ARateOutsideZeroToHundredMakesNoClaimAndIsTold)
{
    addPatient(2, "0123456780", 90);
    addCare(2, "23", "2018-04-01", "2020-03-31");
    addVisit(2, "2019-02-05", "13", "", OWN);
    struct Case {
        int patient;
        Value care;
        const char* told; // nullptr: fixed
    };
    const Case cases[] = {
        { 150, Value(), "給付率が150%で、0%から100%の範囲にないため集計できません" },
        { 90, 150, "要介護認定の給付率が150%で、0%から100%の範囲にないため集計できません" },
        { 90, -10, "要介護認定の給付率が-10%で、0%から100%の範囲にないため集計できません" },
        { 100, 100, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told ? c.told : "fixed");
        exec(QStringLiteral("UPDATE m_insd SET ins_rate=? WHERE pat_id=2"), { c.patient });
        exec(QStringLiteral("UPDATE m_nurs_stat_hist SET ins_rate=? WHERE pat_id=2"), { c.care });
        Progress progress;
        EXPECT_FALSE(CalCResult({ target(1, 0), target(2, 1) }, progress).isFault());
        const int fixedOffices = int(
            rows(QStringLiteral("npb_base"), QStringLiteral("DISTINCT pvd_no"), QStringLiteral("pat_id=2"))
                .size());
        if (c.told) {
            EXPECT_EQ(progress.lines().count(QStringLiteral("→介護保険分：") + QString::fromUtf8(c.told)), 2)
                << progress.text.toStdString();
            EXPECT_EQ(progress.fixedRows, std::vector<int>({ 0 }));
            EXPECT_EQ(fixedOffices, 0);
        } else {
            EXPECT_EQ(progress.fixedRows, std::vector<int>({ 0, 1 })) << progress.text.toStdString();
            EXPECT_EQ(fixedOffices, 1);
        }
        EXPECT_FALSE(
            rows(QStringLiteral("npb_sum"), QStringLiteral("pat_id"), QStringLiteral("pat_id=1")).isEmpty());
    }
}

// Each patient's month has a savepoint; their statement journals stay in
// memory while the run lasts, rather than in temporary files on disk, and
// afterwards the connection is back to its own setting.
TEST_F(FixRun, TheRunKeepsItsSavepointJournalsInMemoryWhileItLasts)
{
    const db::DbSession lookup = db::DbSession::Claim(QString()); // the connection the run joins
    ASSERT_TRUE(lookup.ok());
    EXPECT_EQ(TempStoreOf(lookup.db()), 0);
    int during = -1;
    Progress progress;
    progress.onFirstWrite = [&] { during = TempStoreOf(lookup.db()); };
    EXPECT_FALSE(CalCResult({ target(1, 4) }, progress).isFault());
    EXPECT_EQ(progress.fixedRows, std::vector<int>({ 4 }));
    EXPECT_EQ(during, 2);
    EXPECT_EQ(TempStoreOf(lookup.db()), 0);
}

TEST_F(FixRun, WithoutOfficesNothingIsFixed)
{
    exec(QStringLiteral("DELETE FROM m_pvd"));
    Progress progress;
    EXPECT_FALSE(CalCResult({ target(1) }, progress).isFault());
    EXPECT_EQ(progress.lines().mid(1, 2),
        QStringList({ QStringLiteral("→実績確定ができませんでした"),
            QStringLiteral("　事業所の情報が見つかりません") }));
    EXPECT_TRUE(progress.fixedRows.empty());
}

// While the run lasts the file is the run's: another workstation's write is
// refused, and goes through once the run has ended.
TEST_F(FixRun, AnotherWorkstationWaitsForTheRun)
{
    qint64 during = 0;
    Progress progress;
    progress.onFirstWrite = [&] {
        during = ChangeOnOtherPc(dbPath, QStringLiteral("UPDATE m_insd SET pat_nm='other' WHERE pat_id=1"));
    };
    EXPECT_FALSE(CalCResult({ target(1) }, progress).isFault());
    EXPECT_EQ(during, -1);
    EXPECT_FALSE(db::ClaimConnectionOpen());
    EXPECT_EQ(ChangeOnOtherPc(dbPath, QStringLiteral("UPDATE m_insd SET pat_nm='other' WHERE pat_id=1")), 1);
}

// The database refuses one statement of the second patient's month, in
// each step of the run in turn, in the long-term-care half and in the
// medical half (each patient has visits of both at the office): that month is
// rolled back to what it was (nothing of the new month stays, neither of the
// claim nor of the statements and receipts, and the report states are as
// before), the progress window and the run's fault say so, and the months of
// the other patients are fixed as if nothing had happened.
TEST_F(FixRun, ARefusedWriteRollsBackThatPatientsMonthWholeAndIsReported)
{
    for (qint32 pat : { 2, 3 }) {
        addPatient(pat, "0123456780", 90);
        addCare(pat, "23", "2018-04-01", "2020-03-31");
        addVisit(pat, "2019-02-07", "13", "", OWN);
    }
    for (qint32 pat : { 1, 2, 3 })
        addMedicalVisits(pat);
    const std::vector<FixTarget> run { target(1, 0), target(2, 1), target(3, 2) };
    struct Case {
        const char* step;
        const char* trigger;
    };
    const Case cases[] = {
        { "the report states set back",
            "CREATE TRIGGER refuse BEFORE UPDATE ON t_report_printed WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the service-code lines",
            "CREATE TRIGGER refuse BEFORE INSERT ON svc_dtl WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the care-plan-support claim deleted",
            "CREATE TRIGGER refuse BEFORE DELETE ON npb_nah WHEN OLD.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the claim header",
            "CREATE TRIGGER refuse BEFORE INSERT ON npb_base WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the claim lines",
            "CREATE TRIGGER refuse BEFORE INSERT ON npb_dtl WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the claim totals",
            "CREATE TRIGGER refuse BEFORE INSERT ON npb_sum WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the medical statement",
            "CREATE TRIGGER refuse BEFORE UPDATE ON print_work01 WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the medical statement's items",
            "CREATE TRIGGER refuse BEFORE INSERT ON med_meisai WHEN NEW.id IN "
            "(SELECT id FROM print_work01 WHERE pat_id=2) BEGIN SELECT RAISE(ABORT, 'refused'); END" },
        { "the medical state",
            "CREATE TRIGGER refuse BEFORE UPDATE ON t_report_printed WHEN NEW.pat_id=2 AND "
            "NEW.report_type='MedRSLT' AND CAST(NEW.reported_stat AS INTEGER)=1 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the receipt",
            "CREATE TRIGGER refuse BEFORE INSERT ON t_med_bill_header WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
        { "the receipt's lines",
            "CREATE TRIGGER refuse BEFORE INSERT ON t_med_bill_detail WHEN NEW.pat_id=2 BEGIN "
            "SELECT RAISE(ABORT, 'refused'); END" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        emptyClaimTables();
        exec(QStringLiteral("DELETE FROM t_svc_result WHERE plan_date=?"), { date("2019-02-26") });
        Progress first;
        ASSERT_FALSE(CalCResult(run, first).isFault()) << first.text.toStdString();
        exec(QStringLiteral("INSERT INTO npb_nah (pat_id, svc_ym, pvd_no) VALUES (2, ?, ?)"),
            { date("2019-02-01"), OWN });
        const QStringList before = claimData(2);
        const QStringList statesBefore = states(2);
        const QStringList numbersBefore = numbers(2);
        ASSERT_EQ(statesBefore, QStringList({ QStringLiteral("MedRSLT 1"), QStringLiteral("RESULT 1") }));
        ASSERT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("f73"), QStringLiteral("pat_id=2")),
            QStringList({ "2" }));
        // A visit more of each kind for everyone: fixing again changes every
        // month in both halves.
        for (qint32 pat : { 1, 2, 3 }) {
            addVisit(pat, "2019-02-26", "13", "", OWN);
            medVisit("2019-02-26", pat);
        }

        refuse(c.trigger);
        Progress progress;
        const db::DbFault fault = CalCResult(run, progress);
        exec(QStringLiteral("DROP TRIGGER refuse"));
        EXPECT_FALSE(db::ClaimConnectionOpen());
        EXPECT_EQ(claimData(2), before);
        EXPECT_EQ(states(2), statesBefore);
        EXPECT_EQ(numbers(2), numbersBefore);
        EXPECT_EQ(progress.fixedRows, std::vector<int>({ 0, 2 }));
        ASSERT_TRUE(fault.isFault());
        EXPECT_TRUE(fault.message.startsWith(
            QStringLiteral("データベースのエラーのため、1 件の実績を確定できませんでした。\r\n")))
            << fault.message.toStdString();
        EXPECT_TRUE(fault.message.contains(QStringLiteral("refused"))) << fault.message.toStdString();
        // The window says so in the second patient's part, and goes on.
        const QStringList lines = progress.lines();
        const qsizetype second
            = lines.indexOf(QStringLiteral("■ 山田花子(0002) の 平成31年2月 の 実績を集計します"));
        const qsizetype third
            = lines.indexOf(QStringLiteral("■ 山田花子(0003) の 平成31年2月 の 実績を集計します"));
        ASSERT_TRUE(second > 0 && third > second) << progress.text.toStdString();
        EXPECT_EQ(lines.indexOf(kRolledBack), third - 2) << progress.text.toStdString();
        EXPECT_EQ(lines.count(kRolledBack), 1);

        // The others are fixed whole, with the new visits: fixing them again
        // gives the same; the second patient's month now takes its new visits.
        const QStringList now1 = claimData(1), now3 = claimData(3);
        EXPECT_EQ(
            rows(QStringLiteral("print_work01"), QStringLiteral("f73"), QStringLiteral("pat_id IN (1, 3)")),
            QStringList({ "3", "3" }));
        Progress again;
        ASSERT_FALSE(CalCResult(run, again).isFault()) << again.text.toStdString();
        EXPECT_EQ(claimData(1), now1);
        EXPECT_EQ(claimData(3), now3);
        EXPECT_NE(claimData(2), before);
        EXPECT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("f73"), QStringLiteral("pat_id=2")),
            QStringList({ "3" }));
    }
}

// A disk that fails at any one write (a failure that ends the transaction,
// or a full disk that refuses the statement), in the long-term-care or the
// medical half: the run says so and hands the failure back, and every month
// is as before or fixed whole, its claim, statements and receipts together;
// a list row is marked only for a month that stayed fixed.
TEST_F(FixRun, AFailingDiskLeavesEachMonthOldOrWholeAndIsReported)
{
    addPatient(2, "0123456780", 90);
    addCare(2, "23", "2018-04-01", "2020-03-31");
    addVisit(2, "2019-02-07", "13", "", OWN);
    for (qint32 pat : { 1, 2 })
        addMedicalVisits(pat);
    Progress clean;
    ASSERT_FALSE(CalCResult({ target(1, 0), target(2, 1) }, clean).isFault());
    const QStringList fixed1 = claimData(1), fixed2 = claimData(2);
    for (const int rc : { SQLITE_IOERR_WRITE, SQLITE_FULL }) {
        int failedRuns = 0;
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(QStringLiteral("error %1 at write %2").arg(rc).arg(nth).toStdString());
            emptyClaimTables();
            Progress progress;
            db::DbFault fault;
            int refused = 0;
            {
                FaultVfs vfs;
                vfs.failWrites(nth, rc, FaultVfs::Target::Any, true);
                fault = CalCResult({ target(1, 0), target(2, 1) }, progress);
                refused = vfs.refused();
            }
            ASSERT_FALSE(db::ClaimConnectionOpen());
            const QStringList now1 = claimData(1), now2 = claimData(2);
            EXPECT_TRUE(now1.isEmpty() || now1 == fixed1) << now1.join(u'|').toStdString();
            EXPECT_TRUE(now2.isEmpty() || now2 == fixed2) << now2.join(u'|').toStdString();
            std::vector<int> stayed;
            if (!now1.isEmpty())
                stayed.push_back(0);
            if (!now2.isEmpty())
                stayed.push_back(1);
            EXPECT_EQ(progress.fixedRows, stayed);
            if (fault.isFault()) {
                ++failedRuns;
                const QStringList lines = progress.lines();
                EXPECT_TRUE(lines.contains(kRolledBack)
                    || lines.contains(QStringLiteral("→実績確定ができませんでした")))
                    << progress.text.toStdString();
            } else {
                EXPECT_EQ(stayed, std::vector<int>({ 0, 1 })) << progress.text.toStdString();
            }
            if (refused == 0) {
                EXPECT_GT(failedRuns, 0);
                break;
            }
            ASSERT_LT(nth, 400);
        }
    }
}

// Another workstation that has the file open keeps the run from holding it:
// the refusal names who, and nothing is fixed.
TEST_F(FixRun, AnotherWorkstationThatHasTheFileOpenIsNamed)
{
    OtherProcess other(dbPath, "hold-shared");
    ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
    Progress progress;
    const db::DbFault fault = CalCResult({ target(1) }, progress);
    ASSERT_TRUE(fault.isFault());
    EXPECT_TRUE(fault.message.contains(QStringLiteral("プロセス %1").arg(other.pid())))
        << fault.message.toStdString();
    EXPECT_TRUE(claimData(1).isEmpty());
}

// The disk fills at one write after another: whenever the run fails, what it
// shows and hands back names the full disk, not the transaction it cost.
TEST_F(FixRun, AFullDiskIsNamedWhereverItStopsTheRun)
{
    const QString fullDisk = QStringLiteral("ディスクの空き容量が不足しています。");
    addPatient(2, "0123456780", 90);
    addCare(2, "23", "2018-04-01", "2020-03-31");
    addVisit(2, "2019-02-07", "13", "", OWN);
    int failed = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        for (const char* t : { "svc_dtl", "npb_base", "npb_dtl", "npb_sum", "t_report_printed" })
            exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        Progress progress;
        db::DbFault fault;
        int refused = 0;
        {
            FaultVfs vfs;
            vfs.failWrites(nth, SQLITE_FULL, FaultVfs::Target::Any, true);
            fault = CalCResult({ target(1, 0), target(2, 1) }, progress);
            refused = vfs.refused();
        }
        if (fault.isFault()) {
            ++failed;
            EXPECT_TRUE(fault.message.contains(fullDisk)) << fault.message.toStdString();
        }
        if (progress.text.contains(QStringLiteral("取り消されました"))) {
            EXPECT_TRUE(progress.text.contains(fullDisk)) << progress.text.toStdString();
        }
        if (refused == 0)
            break;
        ASSERT_LT(nth, 400);
    }
    EXPECT_GT(failed, 0);
}

// A disk error that makes the database drop the run's whole transaction, at
// one write after another: the fault the run hands back names the unit of
// work that lost it (a patient's month, or the commit of the months before),
// so that the log of a loss on a shared folder says where it happened.
TEST_F(FixRun, ALostTransactionsFaultNamesItsUnit)
{
    const QSet<QString> units { QStringLiteral("fixing/month"), QStringLiteral("fixing/chunk"),
        QStringLiteral("claims/base"), QStringLiteral("svccode/month-lines"),
        QStringLiteral("medical/statement"), QStringLiteral("medical/statements"),
        QStringLiteral("medical/statements-dropped"), QStringLiteral("medical/MedMeisaiRows::Store"),
        QStringLiteral("medical/basFncMakeF10"), QStringLiteral("medical/SaveMedBillHeader"),
        QStringLiteral("medical/SaveMedBills") };
    addPatient(2, "0123456780", 90);
    addCare(2, "23", "2018-04-01", "2020-03-31");
    addVisit(2, "2019-02-07", "13", "", OWN);
    addMedicalVisits(1);
    QSet<QString> named;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        emptyClaimTables();
        Progress progress;
        db::DbFault fault;
        int refused = 0;
        {
            FaultVfs vfs;
            vfs.failWrites(nth, SQLITE_IOERR_WRITE, FaultVfs::Target::Any, true);
            fault = CalCResult({ target(1, 0), target(2, 1) }, progress);
            refused = vfs.refused();
        }
        if (!fault.unit.isEmpty()) {
            EXPECT_TRUE(units.contains(fault.unit)) << fault.unit.toStdString();
            named << fault.unit;
        }
        if (refused == 0)
            break;
        ASSERT_LT(nth, 400);
    }
    // A loss inside a patient's month names the month (or the builder's own
    // unit inside it); one at the commit names the months committed together.
    for (const char* unit : { "fixing/month", "fixing/chunk", "claims/base", "medical/statement" })
        EXPECT_TRUE(named.contains(QLatin1String(unit))) << unit;
}

TEST(CheckSeihoAndRate, EveryCase)
{
    masters::clsNursPubExpList none;
    masters::clsNursPubExpList seiho;
    auto p = std::make_shared<masters::clsPubExp>();
    p->PubExpNo = 1201;
    seiho.AddItem(p);
    struct Case {
        const char* insdNo;
        Value rate;
        const masters::clsNursPubExpList* list;
        const char* expected;
    };
    const Case cases[] = {
        { "H123", 90, &seiho, "生保単独なのに給付率が0%ではないので集計できません" },
        { "h123", 0, &none, "生保の公費情報が入力されていないため集計できません" },
        { "H123", 0, nullptr, "生保の公費情報が入力されていないため集計できません" },
        { "H123", 0, &seiho, "" },
        { "0123", 0, &seiho, "生保単独ではないのに給付率が0%のため集計できません" },
        { "0123", Value(), &none, "生保単独ではないのに給付率が0%のため集計できません" },
        { "0123", 90, &none, "" },
        { "0123", 100, &none, "" },
        { "0123", 101, &none, "給付率が101%で、0%から100%の範囲にないため集計できません" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSeihoAndRate(Value(QString::fromLatin1(c.insdNo)), c.rate, c.list),
            QString::fromUtf8(c.expected))
            << c.insdNo;
}

} // namespace

// The claim's money as the fixing run writes it: the units of the month at
// the office's price, then the insurance's share of that at the patient's
// benefit rate, each cut to whole yen toward zero; the patient pays the rest.
// One visit of 816 units: 816 x 11.05 = 9016.8 -> 9016; 9016 x 0.8 = 7212.8
// -> 7212; 9016 - 7212 = 1804.
TEST_F(FixRun, TheClaimCutsEachAmountToWholeYen)
{
    addPatient(2, "0123456780", 80);
    addCare(2, "23", "2018-04-01", "2020-03-31");
    addVisit(2, "2019-02-07", "13", "", OWN);
    Progress progress;
    ASSERT_FALSE(CalCResult({ target(2) }, progress).isFault());
    EXPECT_EQ(rows(QStringLiteral("npb_sum"), QStringLiteral("ins_pts, ins_unit_price, ins_claim, pat_share"),
                  QStringLiteral("pat_id=2 AND pvd_no=?"), { OWN }),
        QStringList({ QStringLiteral("816 11.05 7212 1804") }));
}
