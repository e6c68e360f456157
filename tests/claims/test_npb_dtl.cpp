/*
 * Checks how Conv2NpbDtl gathers the service-code lines of one patient, office and month from
 * svc_dtl into claim lines in npb_dtl. The fixture's line() writes the raw lines, and claimLines()
 * reads the result as one string per claim line in a fixed order. The expected strings come from
 * expectLine() and daysOf(), which have to follow the column order that claimLines() selects.
 */
#include "claims/NpbDtl.h"
#include "tests/claims/ClaimFixture.h"

#include <gtest/gtest.h>

namespace tvn::test::npb_dtl_tests {
namespace {

using namespace tvn::claims;

const QDate kJune(2024, 6, 1);

// A day list of June with "1" on the given days.
QString daysOf(std::initializer_list<int> days)
{
    // The list has 31 positions whatever the month, so June ends in a 0 for the 31st. Days must
    // lie between 1 and 31, because day d is written at index d - 1.
    QString list(31, u'0');
    for (int d : days)
        list[d - 1] = u'1';
    return list;
}

class NpbDtlTest : public ClaimTest {
protected:
    static constexpr qint32 kPat = 7;

    // One service-code line; flags: the pub1..pub3 flags as digits.
    void line(const char* iso, const char* code, const Value& pts, const char* flags = "000",
        const char* comment = nullptr, const char* lmFlg = nullptr, const QString& pvd = OWN)
    {
        // The service type is the first two characters of the code, so 131111 is stored under type
        // 13. The flags need exactly three digits, as each is turned into a number by its
        // position, and the same units go into std_pts and svc_pts.
        const QString cd = QString::fromLatin1(code);
        exec(QStringLiteral("INSERT INTO svc_dtl (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, std_pts, "
                            "svc_pts, pub1_flg, pub2_flg, pub3_flg, lm_flg, comment) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { kPat, date(iso), pvd, cd.left(2), cd, pts, pts, flags[0] - '0', flags[1] - '0', flags[2] - '0',
                text(lmFlg), text(comment) });
    }

    // The claim lines: "type code pts times svc_pts p1t p1p p2t p2p p3t p3p
    // comment days lm form rec".
    QStringList claimLines()
    {
        // Sorting by units and remark as well gives lines of one code a fixed order: 311 before
        // 373, and ベッド before 車いす.
        return rows(QStringLiteral("npb_dtl"),
            QStringLiteral(
                "svc_type_cd, svc_cd, pts, times, svc_pts, pub1_times, pub1_pts, pub2_times, "
                "pub2_pts, pub3_times, pub3_pts, comment, pvd_day_list, lm_flg, form_id, rec_type_id"),
            QStringLiteral("pat_id=? AND pvd_no=? AND ym=?"), { kPat, OWN, date("2024-06-01") },
            QStringLiteral("svc_type_cd, svc_cd, pts, comment"));
    }
};

QString expectLine(const char* head, const char* comment, const QString& days, const char* tail)
{
    // The head covers the columns from type to pub3_pts, the tail those from lm_flg on; remark and
    // day list stand between them.
    return QString::fromUtf8(head) + u' ' + QString::fromUtf8(comment) + u' ' + days + u' '
        + QString::fromUtf8(tail);
}

// Lines with the same code and units become one claim line, and a slot counts only the lines that
// carry its flag. In the first case three visits of 311 give 3 times and 933 units, and the one
// flagged 100 gives slot 1 its 1 time and 311 units.
TEST_F(NpbDtlTest, OneLinePerRunOfCodeAndUnits)
{
    struct Line {
        const char* iso;
        const char* code;
        int pts;
        const char* flags = "000";
        const char* comment = nullptr;
        const char* lm = nullptr;
    };
    struct Case {
        const char* name;
        QList<Line> lines;
        QStringList expected;
    };
    // The kinds of code differ in how they count. The monthly code 133111 has units on the 1st and
    // the 15th and marks both days, yet counts once with 9000, also in a slot that only one of its
    // rows flags. The prorated code 133112 counts days, 3 x 300 = 900, but marks none of them.
    // Rental items stay apart by their remark.
    const QList<Case> cases {
        { "three visits, the 9th under slot 1",
            { { "2024-06-02", "131111", 311 }, { "2024-06-09", "131111", 311, "100" },
                { "2024-06-16", "131111", 311 } },
            { expectLine("13 131111 311 3 933 1 311 - - - -", "-", daysOf({ 2, 9, 16 }), "- 1 7131") } },
        { "two unit counts of one code",
            { { "2024-06-02", "131111", 311 }, { "2024-06-09", "131111", 373, "011" } },
            { expectLine("13 131111 311 1 311 - - - - - -", "-", daysOf({ 2 }), "- 1 7131"),
                expectLine("13 131111 373 1 373 - - 1 373 1 373", "-", daysOf({ 9 }), "- 1 7131") } },
        { "monthly code: the month counts once, rows without units make nothing",
            { { "2024-06-01", "133111", 9000, "100" }, { "2024-06-02", "133111", 0, "100" },
                { "2024-06-15", "133111", 9000, "110" }, { "2024-06-16", "133111", 0 } },
            { expectLine("13 133111 9000 1 9000 1 9000 1 9000 - -", "-", daysOf({ 1, 15 }), "- 1 7131") } },
        { "monthly code with only 0 units: no line", { { "2024-06-01", "133113", 0, "100" } }, {} },
        { "daily-prorated code: days counted, none marked, no remark",
            { { "2024-06-10", "133112", 300, "000", "日割" }, { "2024-06-11", "133112", 300, "100" },
                { "2024-06-12", "133112", 300 }, { "2024-06-20", "133112", 250, "000", "日割" },
                { "2024-06-21", "133112", 250 } },
            { expectLine("13 133112 250 2 500 - - - - - -", "-", daysOf({}), "- 1 7131"),
                expectLine("13 133112 300 3 900 1 300 - - - -", "-", daysOf({}), "- 1 7131") } },
        { "居宅療養管理指導 names its days",
            { { "2024-06-05", "311111", 507 }, { "2024-06-19", "311111", 507 } },
            { expectLine("31 311111 507 2 1014 - - - - - -", "5,19", daysOf({ 5, 19 }), "1 1 7131") } },
        { "type 34 adds its days to the remark, form 6",
            { { "2024-06-03", "341111", 300, "100", "月2回" }, { "2024-06-17", "341111", 300, "100" } },
            { expectLine(
                "34 341111 300 2 600 2 600 - - - -", "月2回,3,17", daysOf({ 3, 17 }), "1 6 7132") } },
        { "rental items: one line each, without count or days",
            { { "2024-06-01", "171001", 1000, "100", "車いす" },
                { "2024-06-01", "171001", 1000, "000", "ベッド" } },
            { expectLine("17 171001 1000 - 1000 - - - - - -", "ベッド", daysOf({}), "- 1 7131"),
                expectLine("17 171001 1000 - 1000 - 1000 - - - -", "車いす", daysOf({}), "- 1 7131") } },
        { "form 6 and a type without a form",
            { { "2024-06-04", "631111", 823, "000", nullptr, "1" }, { "2024-06-04", "431111", 100 } },
            { expectLine("43 431111 100 1 100 - - - - - -", "-", daysOf({ 4 }), "- - -"),
                expectLine("63 631111 823 1 823 - - - - - -", "-", daysOf({ 4 }), "1 6 7132") } },
        { "lines of other months and offices stay out",
            { { "2024-05-31", "131111", 311 }, { "2024-07-01", "131111", 311 },
                { "2024-06-30", "131111", 311 } },
            { expectLine("13 131111 311 1 311 - - - - - -", "-", daysOf({ 30 }), "- 1 7131") } },
        { "no lines", {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM svc_dtl"));
        exec(QStringLiteral("DELETE FROM npb_dtl"));
        // A line of the other office is present in all cases. If it were counted, the first case
        // would show 4 times instead of 3, and the case without lines would not stay empty.
        line("2024-06-02", "131111", 311, "000", nullptr, nullptr, P2);
        for (const Line& l : c.lines)
            line(l.iso, l.code, l.pts, l.flags, l.comment, l.lm);
        // lm_flg as the conversion leaves it on the type-31 and type-34 codes.
        exec(QStringLiteral("UPDATE svc_dtl SET lm_flg='1' WHERE svc_type_cd IN ('31', '34')"));
        EXPECT_EQ(Answer(Conv2NpbDtl(ClaimRun(), kPat, OWN, QDate(2024, 6, 20))), QString());
        EXPECT_EQ(claimLines(), c.expected);
    }
}

// The remark is cut to 255 characters, not bytes. 252 characters plus ",5,19" would be 257, so the
// last two go and the text ends in ",5,", even though this loses a day.
TEST_F(NpbDtlTest, TheRemarkIsCutToTheColumnSize)
{
    // The byte array needs a name of its own, because line() gets a pointer into it.
    const QByteArray longComment = QString(252, u'あ').toUtf8();
    line("2024-06-05", "311111", 507, "000", longComment.constData());
    line("2024-06-19", "311111", 507);
    ASSERT_EQ(Answer(Conv2NpbDtl(ClaimRun(), kPat, OWN, kJune)), QString());
    const QStringList comments
        = rows(QStringLiteral("npb_dtl"), QStringLiteral("comment"), QStringLiteral("pat_id=?"), { kPat });
    ASSERT_EQ(comments.size(), 1);
    EXPECT_EQ(comments[0], QString(252, u'あ') + QStringLiteral(",5,"));
}

// One line with NULL units stops the whole conversion: the correct line of 2 June gives no claim
// line either, and the message names the code at fault. Units of 0 are different, they only leave
// a row of a monthly code out.
TEST_F(NpbDtlTest, ALineWithoutUnitsIsAFailure)
{
    line("2024-06-02", "131111", 311);
    line("2024-06-03", "131211", Value());
    const QString r = Answer(Conv2NpbDtl(ClaimRun(), kPat, OWN, kJune));
    EXPECT_TRUE(r.startsWith(QStringLiteral("エラー発生：\r\n"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("131211"))) << r.toStdString();
    EXPECT_TRUE(claimLines().isEmpty());
}

} // namespace
} // namespace tvn::test::npb_dtl_tests
