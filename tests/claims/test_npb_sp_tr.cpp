/*
 * Checks how Conv2NpbSpTr turns a month's treatment flags into the units and remark lines of one
 * npb_sp_tr row. The fixture fills the item master, result() adds days with their flags, and
 * header() adds the claim header without which the run refuses to write. For each flagged item the
 * run counts the days or weeks its term and limit allow, adds count x units to the column of the
 * item's kind, and writes a remark line in item order. Tests give each case its own patient or
 * database state and read the row back through spTr().
 */
#include "claims/NpbSpTr.h"
#include "tests/claims/ClaimFixture.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::claims;
using namespace tvn::test;

namespace npb_sp_tr_test {

const QDate kMay(2024, 5, 1);

// 33 item flags with "1" at the given items (from 1).
QString flags(std::initializer_list<int> items)
{
    // Items count from 1 and characters from 0, hence i - 1. An item must lie between 1 and 33, or
    // the index leaves the string.
    QString f(33, u'0');
    for (int i : items)
        f[i - 1] = u'1';
    return f;
}

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

class NpbSpTrTest : public ClaimTest {
protected:
    void SetUp() override
    {
        ClaimTest::SetUp();
        // Items 1 to 5 and 13 show the counting rules; 6 to 33 are plain.
        item(1, 1, 5, "褥瘡対策指導管理", "D", 0);
        // The second number is the kind, which selects the column: these 7 units end up in
        // tr2_pts.
        item(2, 2, 7, "感染対策指導管理", "M", 0);
        // The only item with a limit: it counts on two days at most, giving 11 x 2 = 22 however
        // many more days carry it.
        item(3, 3, 11, "重度療養管理", "D", 2);
        item(4, 4, 13, "特定施設管理", nullptr, 0);
        // The term is in lower case on purpose, so that a comparison that minds the case would
        // fail the weekly test.
        item(5, 1, 17, "理学療法", "w", 0);
        // Item 13 is skipped because it gets its own row below. The others are worth 1 unit each,
        // so their number can be read straight from the total of kind 1. The name's temporary
        // bytes live until the call to item() ends, which keeps the pointer valid.
        for (int i = 6; i <= 33; ++i)
            if (i != 13)
                item(i, 1, 1, QStringLiteral("項目%1").arg(i).toUtf8().constData(), "", 0);
        item(13, 2, 100, "短期集中リハビリテーション", "", 0);
    }

    void item(int id, int kind, int pts, const char* name, const char* term, int limit)
    {
        exec(
            QStringLiteral("INSERT INTO m_tr_svc23 (tr_id, tr_type_id, tr_pts, tr_nm, calc_term, calc_limit) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            { id, kind, pts, text(name), text(term), limit });
    }

    // A results row of service type 23 at office pvd.
    void result(qint32 pat, const char* iso, const QString& dtl09, const char* dtl08 = nullptr,
        const QString& pvd = OWN, const char* type = "23")
    {
        // svc_y and svc_m come from the same date as plan_date, so a row can't claim to be in two
        // months.
        const QDate d = QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
        exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no, "
                            "dtl08, dtl09) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            { pat, d.year(), d.month(), date(iso), text(type), pvd, text(dtl08), dtl09 });
    }

    // The form-4 claim header of May with the public-expense slot flags.
    void header(qint32 pat, int pub1 = 0, int pub2 = 0, int pub3 = 0, const char* form = "4")
    {
        // The month is fixed to May and the office to OWN, so a run for another month or office
        // would find no header. Passing another form makes a header that the run does not accept.
        exec(
            QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, pub1_flg, pub2_flg, pub3_flg) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { pat, OWN, date("2024-05-01"), text(form), pub1, pub2, pub3 });
    }

    QStringList spTr(qint32 pat, const QString& columns)
    {
        return rows(
            QStringLiteral("npb_sp_tr"), columns, QStringLiteral("pat_id=?"), { pat }, QStringLiteral("ym"));
    }
};

TEST_F(NpbSpTrTest, CountsEachItemOncePerPeriodAndWithinItsLimit)
{
    // A dtl08 left null counts like "1"; only "2" takes the row out in these cases.
    struct Row {
        const char* date;
        QString dtl09;
        const char* dtl08 = nullptr;
    };
    struct Case {
        const char* name;
        QList<Row> results;
        const char* units; // tr1_pts .. tr4_pts
        const char* remark; // comment01
    };
    // Each units string lists the four kinds in order. With "2!" before the flags, the 2 and the
    // flag itself make three times, so item 13 gives 100 x 3 = 300. The last column of the check
    // must be empty, as each case flags a single item and so gets a single remark.
    const QList<Case> cases {
        { "D without limit, twice on one day: once",
            { { "2024-05-07", flags({ 1 }) }, { "2024-05-07", flags({ 1 }) } }, "5 0 0 0",
            "＠０１　褥瘡対策指導管理　５×１" },
        { "D without limit on two days: each day",
            { { "2024-05-07", flags({ 1 }) }, { "2024-05-08", flags({ 1 }) } }, "10 0 0 0",
            "＠０１　褥瘡対策指導管理　５×２" },
        { "M on three days: once",
            { { "2024-05-07", flags({ 2 }) }, { "2024-05-08", flags({ 2 }) },
                { "2024-05-09", flags({ 2 }) } },
            "0 7 0 0", "＠０２　感染対策指導管理　７×１" },
        { "D with limit 2 on three days: the first two",
            { { "2024-05-07", flags({ 3 }) }, { "2024-05-08", flags({ 3 }) },
                { "2024-05-09", flags({ 3 }) } },
            "0 0 22 0", "＠０３　重度療養管理　１１×２" },
        { "no period, twice on one day: twice",
            { { "2024-05-07", flags({ 4 }) }, { "2024-05-07", flags({ 4 }) } }, "0 0 0 26",
            "＠０４　特定施設管理　１３×２" },
        // 5 May 2024 is a Sunday: Sunday 5 and Saturday 11 are one week,
        // Sunday 12 begins the next.
        { "W (any case) on Sunday, Saturday and the next Sunday: twice",
            { { "2024-05-05", flags({ 5 }) }, { "2024-05-11", flags({ 5 }) },
                { "2024-05-12", flags({ 5 }) } },
            "34 0 0 0", "＠０５　理学療法　１７×２" },
        { "item 13 after \"2!\": three times that day", { { "2024-05-07", "2!" + flags({ 13 }) } },
            "0 300 0 0", "＠１３　短期集中リハビリテーション　１００×３" },
        { "item 13 without a count: once", { { "2024-05-07", flags({ 13 }) } }, "0 100 0 0",
            "＠１３　短期集中リハビリテーション　１００×１" },
        { "a row whose dtl08 reads 2 is left out",
            { { "2024-05-07", flags({ 4 }), "2" }, { "2024-05-08", flags({ 4 }), "1" } }, "0 0 0 13",
            "＠０４　特定施設管理　１３×１" },
    };
    qint32 pat = 0;
    for (const Case& c : cases) {
        // A new patient for each case keeps the earlier results out of the count without any
        // clean-up.
        ++pat;
        for (const Row& r : c.results)
            result(pat, r.date, r.dtl09, r.dtl08);
        header(pat);
        EXPECT_EQ(Answer(Conv2NpbSpTr(ClaimRun(), pat, OWN, kMay)), QString()) << c.name;
        EXPECT_EQ(
            spTr(pat, QStringLiteral("ym, rec_no, tr1_pts, tr2_pts, tr3_pts, tr4_pts, comment01, comment02")),
            QStringList { u8("2024-05-01 99 ") + u8(c.units) + u8(" ") + u8(c.remark) + u8(" -") })
            << c.name;
    }
}

TEST_F(NpbSpTrTest, WritesNothingWithoutTreatmentResults)
{
    // Other months, other offices, other service types and rows whose
    // dtl08 reads 2 are no type-23 results of the claim.
    result(1, "2024-04-30", flags({ 1 }));
    result(1, "2024-06-01", flags({ 1 }));
    result(1, "2024-05-07", flags({ 1 }), nullptr, P1);
    result(1, "2024-05-07", flags({ 1 }), nullptr, OWN, "22");
    result(1, "2024-05-08", flags({ 1 }), "2");
    // The header is there, so the missing row can only be due to the results. Having nothing to
    // write is a success with an empty answer.
    header(1);
    EXPECT_EQ(Answer(Conv2NpbSpTr(ClaimRun(), 1, OWN, kMay)), QString());
    EXPECT_TRUE(spTr(1, QStringLiteral("ym")).isEmpty());
}

TEST_F(NpbSpTrTest, WithoutTheForm4HeaderNothingIsWritten)
{
    result(1, "2024-05-07", flags({ 1 }));
    header(1, 0, 0, 0, "3");
    // Unlike a month without results, results without a form 4 header are reported as a message,
    // and no partial row is left.
    EXPECT_EQ(Answer(Conv2NpbSpTr(ClaimRun(), 1, OWN, kMay)), u8("npbBase テーブルにデータがありません"));
    EXPECT_TRUE(spTr(1, QStringLiteral("ym")).isEmpty());
}

TEST_F(NpbSpTrTest, UnitsGoUnderEachUsedSlotAndTheDiseaseComesFromTheLatestEarlierMonth)
{
    // For May the April disease must win: February is older and July lies after the claim. The
    // other office's row is dated 15 April, later than this office's 1 April, so it would be
    // picked if the office were ignored.
    for (const auto& [ym, disease] : { std::pair { "2024-02-01", "肺炎" },
             std::pair { "2024-04-01", "脳梗塞後遺症" }, std::pair { "2024-07-01", "大腿骨骨折" } })
        exec(QStringLiteral(
                 "INSERT INTO npb_sp_tr (pat_id, pvd_no, ym, rec_no, disease) VALUES (1, ?, ?, 99, ?)"),
            { OWN, date(ym), text(disease) });
    // Another office's claim of April is not this office's history.
    exec(QStringLiteral(
             "INSERT INTO npb_sp_tr (pat_id, pvd_no, ym, rec_no, disease) VALUES (1, ?, ?, 99, '誤')"),
        { P1, date("2024-04-15") });
    // Over the two days item 1 counts twice, 5 x 2 = 10, and items 2, 3 and 4 once each, giving 7,
    // 11 and 13.
    result(1, "2024-05-07", flags({ 1, 2, 3 }));
    result(1, "2024-05-08", flags({ 1, 4 }));
    header(1, 1, 0, 1);
    EXPECT_EQ(Answer(Conv2NpbSpTr(ClaimRun(), 1, OWN, kMay)), QString());
    // The slots in use, 1 and 3, each repeat the full units instead of dividing them, and slot 2
    // stays empty. Remark 4 belongs to item 4, the last one flagged, so remark 5 is empty.
    EXPECT_EQ(
        rows(QStringLiteral("npb_sp_tr"),
            QStringLiteral("disease, tr1_pts, tr2_pts, tr3_pts, tr4_pts, tr5_pts, tr6_pts, pub1_tr1_pts, "
                           "pub1_tr2_pts, pub1_tr3_pts, pub1_tr4_pts, pub1_tr5_pts, pub2_tr1_pts, "
                           "pub2_tr4_pts, pub3_tr1_pts, pub3_tr2_pts, pub3_tr3_pts, pub3_tr4_pts, "
                           "pub3_tr6_pts, comment04, comment05"),
            QStringLiteral("pat_id=1 AND pvd_no=? AND ym=?"), { OWN, date("2024-05-01") }),
        QStringList { u8(
            "脳梗塞後遺症 10 7 11 13 - - 10 7 11 13 - - - 10 7 11 13 - ＠０４　特定施設管理　１３×１ -") });
}

TEST_F(NpbSpTrTest, TwentyRemarkLinesInItemOrderEachCutToTheColumn)
{
    exec(QStringLiteral("UPDATE m_tr_svc23 SET tr_nm=? WHERE tr_id=6"), { QString(62, QChar(u'長')) });
    // 22 flags set and 11 clear make up the 33, two more items than there are remark columns.
    result(1, "2024-05-07", QString(22, u'1') + QString(11, u'0'));
    header(1);
    EXPECT_EQ(Answer(Conv2NpbSpTr(ClaimRun(), 1, OWN, kMay)), QString());
    const QStringList r = rows(QStringLiteral("npb_sp_tr"),
        QStringLiteral("comment01, comment06, comment19, comment20"), QStringLiteral("pat_id=1"));
    ASSERT_EQ(r.size(), 1);
    // The line is 4 + 62 + 4 = 70 characters long, so the cut to 64 keeps the item number and 60
    // characters of the name and loses the count.
    const QString line6 = u8("＠０６　") + QString(62, QChar(u'長')) + u8("　１×１");
    EXPECT_EQ(r[0],
        u8("＠０１　褥瘡対策指導管理　５×１ ") + line6.left(64)
            + u8(" ＠１９　項目１９　１×１ ＠２０　項目２０　１×１"));
    // Items 21 and 22 count in their kind's units but get no line: kind 1
    // holds items 1 (5), 5 (17) and 6 to 22 but 13 (16 x 1).
    EXPECT_EQ(
        rows(QStringLiteral("npb_sp_tr"), QStringLiteral("tr1_pts, comment20"), QStringLiteral("pat_id=1")),
        QStringList { u8("38 ＠２０　項目２０　１×１") });
}

} // namespace npb_sp_tr_test
