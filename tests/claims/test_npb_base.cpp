/*
 * Checks how a month's service lines lead to claim headers in npb_base, with their public-expense
 * slots, the flags these leave on the lines, and the dates of a short stay. The fixture fills the
 * public-expense masters and one patient; a test then adds lines, runs Conv2NpbBaseForms and reads
 * back both sides of the result, the headers through headers() and the flags in svc_dtl through
 * lineFlags(). The table-driven tests on the database share it among their cases, so they delete
 * the rows of the previous case first. The day-list functions GetEnterDate and GetExitDate are
 * tested without the fixture.
 */
#include "claims/NpbBase.h"
#include "claims/NpbDtl.h"
#include "tests/claims/ClaimFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvn::test::npb_base_tests {
namespace {

using namespace tvn::claims;

// The month to convert. Some tests pass another day of June instead, because the date only names
// the month.
const QDate kJune(2024, 6, 1);

// Decodes the literals as UTF-8, which matters for expected values with Japanese text such as the
// planner's name.
QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

// Public-expense kinds of long-term care made for these tests: number,
// benefit rate and the service types they pay for; their list order is the
// order they are given in.
struct Kind {
    int no;
    int rate;
    std::vector<const char*> types;
};

// The rates are chosen for the slot cases: 9101 and 9103 tie at 100, 9201 to 9204 rise from 60 to
// 90 and are one more than the three slots, and 9301 pays nothing. 9401 pays for type 63 only,
// which belongs to form 6. Number 5 pays for type 16 as well, where the kind of office decides
// whether a line counts.
const QList<Kind> kKinds { { 9101, 100, { "13" } }, { 9102, 90, { "13" } }, { 9103, 100, { "13" } },
    { 9201, 60, { "13" } }, { 9202, 70, { "13" } }, { 9203, 80, { "13" } }, { 9204, 90, { "13" } },
    { 9301, 0, { "13" } }, { 9401, 100, { "63" } }, { 5, 100, { "13", "16" } } };

class NpbBaseTest : public ClaimTest {
protected:
    static constexpr qint32 kPat = 7;

    // Writes one master row per kind, with sort_order counted up from 1 in list order, so 9101
    // gets 1 and 9102 gets 2. Moving an entry in kKinds therefore changes which public expense is
    // considered first.
    void SetUp() override
    {
        ClaimTest::SetUp();
        int order = 1;
        for (const Kind& k : kKinds) {
            exec(QStringLiteral(
                     "INSERT INTO m_pub_exp (ins_type, pub_exp_no, pub_exp_kouban, law_no, pub_exp_nm, "
                     "pub_exp_snm, rate, sort_order) VALUES ('1', ?, '91', '91', ?, ?, ?, ?)"),
                { k.no, QStringLiteral("試験公費%1").arg(k.no), QStringLiteral("試%1").arg(k.no), k.rate,
                    order++ });
            // One matrix row per service type: kind 5 gets two, for 13 and 16.
            for (const char* t : k.types)
                exec(QStringLiteral("INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) "
                                    "VALUES ('1', ?, ?)"),
                    { k.no, text(t) });
        }
        // The planner office given here comes back in the header as planner_no 1370009999.
        addPatient(kPat, "0000000007", 90, "1", QStringLiteral("1370009999"));
    }

    // Gives the patient one care level that covers the whole of June, for tests in which the level
    // itself does not matter.
    void careAllMonth()
    {
        addCare(kPat, "22", "2024-04-01", "2025-03-31");
        // Sets the rate on all care-level rows of the patient, so a test that needs different
        // rates per period has to set them itself, after this call or without it.
        exec(QStringLiteral("UPDATE m_nurs_stat_hist SET ins_rate=90 WHERE pat_id=?"), { kPat });
    }

    // Reads one string per header, the cells joined by blanks and a NULL shown as "-". The order
    // is by form first and month second, so form 1 stands before form 6 in the expected lists.
    // Headers of other months are included, which lets a test see that they stayed untouched.
    QStringList headers(const QString& columns)
    {
        return rows(QStringLiteral("npb_base"), columns, QStringLiteral("pat_id=?"), { kPat },
            QStringLiteral("form_id, ym"));
    }

    // "dd code flags" of the patient's lines, flags as pub1..pub3 digits.
    QStringList lineFlags()
    {
        QStringList out;
        for (const QString& r :
            rows(QStringLiteral("svc_dtl"), QStringLiteral("svc_date, svc_cd, pub1_flg, pub2_flg, pub3_flg"),
                QStringLiteral("pat_id=?"), { kPat }, QStringLiteral("svc_date, svc_cd"))) {
            const QStringList c = r.split(u' ');
            // The date reads as 2024-06-02, so its last two characters are the day: "2024-06-02
            // 131111 1 0 0" becomes "02 131111 100".
            out << c[0].right(2) + u' ' + c[1] + u' ' + c[2] + c[3] + c[4];
        }
        return out;
    }
};

// Types 13, 17 and 31 lead to form 1, types 34 and 63 to form 6, and several types of one form
// share a single header. Lines of another office, of another month or of a type such as 21 lead to
// none here.
TEST_F(NpbBaseTest, OneHeaderPerFormGroupWithLines)
{
    struct Line {
        const char* iso;
        const char* code;
        // Points at one of the fixture's office numbers, so that a case can also place a line at
        // another office.
        const QString* pvd;
    };
    struct Case {
        const char* name;
        QList<Line> lines;
        // The expected answer: empty when headers were written, "00" when no line led to one.
        const char* result;
        QStringList forms;
    };
    const QList<Case> cases {
        { "type 13 only", { { "2024-06-03", "131111", &OWN } }, "", texts({ "1" }) },
        { "types 13 and 63", { { "2024-06-03", "131111", &OWN }, { "2024-06-04", "631111", &OWN } }, "",
            texts({ "1", "6" }) },
        { "type 34 only", { { "2024-06-05", "341111", &OWN } }, "", texts({ "6" }) },
        { "type 31 and 17 in form 1", { { "2024-06-05", "311111", &OWN }, { "2024-06-01", "171001", &OWN } },
            "", texts({ "1" }) },
        { "no lines", {}, "00", {} },
        { "lines of another office only", { { "2024-06-03", "131111", &P2 } }, "00", {} },
        { "lines of other months only",
            { { "2024-05-31", "131111", &OWN }, { "2024-07-01", "131111", &OWN } }, "00", {} },
        { "a type without form 1 or 6", { { "2024-06-03", "211111", &OWN } }, "00", {} },
    };
    careAllMonth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied per case. A header left over would be refused as a duplicate
        // when the next case writes the same form, or be taken for that case's result.
        exec(QStringLiteral("DELETE FROM svc_dtl"));
        exec(QStringLiteral("DELETE FROM npb_base"));
        for (const Line& l : c.lines)
            addLine(kPat, *l.pvd, l.iso, l.code, 500);
        // The 17th stands for all of June: a line of the 3rd is found, while lines of 31 May and 1
        // July are not.
        EXPECT_EQ(Answer(Conv2NpbBaseForms(ClaimRun(), kPat, OWN, QDate(2024, 6, 17))),
            QString::fromUtf8(c.result));
        EXPECT_EQ(headers(QStringLiteral("form_id")), c.forms);
    }
}

// Two care levels meet in June, 12 up to the 14th and 23 from the 15th. The only line is of the
// 3rd, when 12 was valid, yet the header carries 23 with its period and rate. The last level of
// the month counts, not the level on the day of service.
TEST_F(NpbBaseTest, HeaderCarriesPlannerAndLastCertifiedLevel)
{
    addCare(kPat, "12", "2024-04-01", "2024-06-14");
    addCare(kPat, "23", "2024-06-15", "2025-06-30");
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET ins_rate=80 WHERE pat_id=? AND nurs_stat='23'"),
        { kPat });
    addLine(kPat, OWN, "2024-06-03", "131111", 500);
    ASSERT_EQ(Answer(Conv2NpbBaseForms(ClaimRun(), kPat, OWN, kJune)), QString());
    // The three zeros at the end are the slot flags: without an entitlement they are written as 0,
    // not left NULL.
    EXPECT_EQ(
        headers(QStringLiteral("pat_id, pvd_no, ym, form_id, planner, planner_no, planner_nm, nurs_stat, "
                               "valid_from, valid_thru, ins_rate, pub1_flg, pub2_flg, pub3_flg")),
        texts({ "7 1370000001 2024-06-01 1 1 1370009999 居宅1370009999 23 2024-06-15 2025-06-30 80 0 0 0" }));
}

// No care-level row exists here. That is not a failure: the header is written with nurs_stat 01,
// while period and rate stay NULL.
TEST_F(NpbBaseTest, WithoutCertifiedLevelTheHeaderHasNoPeriodAndNoRate)
{
    addLine(kPat, OWN, "2024-06-03", "131111", 500);
    ASSERT_EQ(Answer(Conv2NpbBaseForms(ClaimRun(), kPat, OWN, kJune)), QString());
    EXPECT_EQ(headers(QStringLiteral("nurs_stat, valid_from, valid_thru, ins_rate")), texts({ "01 - - -" }));
}

// Each case is checked from both sides: the slots in the headers and the flags on the lines. The
// digit at position n of the flags belongs to slot n of the header for that line's form.
TEST_F(NpbBaseTest, PublicExpensesTakeSlotsAndFlagTheLinesTheyCover)
{
    struct Entitlement {
        int no;
        // A null start or end leaves that side of the period open.
        const char* from;
        const char* thru;
    };
    struct Line {
        const char* iso;
        const char* code;
    };
    struct Case {
        const char* name;
        QList<Entitlement> entitlements;
        QList<Line> lines;
        QStringList slotTexts; // per header: "no rate" of slotTexts 1 to 3, "-" for an unused slot
        QStringList flags;
        // Goes into svc16_est of the own office and matters only for public expense 5: with "3"
        // its type 16 lines are not covered, with "1" they are. It is written for all cases, so a
        // value does not carry over to the next one.
        const char* est16 = nullptr;
    };
    // Two visits before and two after the 15th, where the periods of some cases change, and none
    // from the 24th on.
    const QList<Line> visits { { "2024-06-02", "131111" }, { "2024-06-09", "131111" },
        { "2024-06-16", "131111" }, { "2024-06-23", "131111" } };
    // The expected values follow one rule: entitlements are tried in list order, and for a line
    // one applies only if its rate is above those already applied. So 100 then 90 gives 9101
    // alone, and 100 then 100 as well. Rates 60, 70, 80 and 90 all rise, but the first three fill
    // the slots and 9204 gets none. Rate 0 is never above the start.
    const QList<Case> cases {
        { "rates 100 and 90: only the first applies",
            { { 9101, "2024-01-01", nullptr }, { 9102, "2024-01-01", nullptr } }, visits,
            texts({ "9101/100 - -" }),
            texts({ "02 131111 100", "09 131111 100", "16 131111 100", "23 131111 100" }) },
        { "valid from the 15th: slot at the first line, flags from the 15th",
            { { 9101, "2024-06-15", nullptr } }, visits, texts({ "9101/100 - -" }),
            texts({ "02 131111 000", "09 131111 000", "16 131111 100", "23 131111 100" }) },
        { "four rising rates: three slotTexts",
            { { 9201, nullptr, nullptr }, { 9202, nullptr, nullptr }, { 9203, nullptr, nullptr },
                { 9204, nullptr, nullptr } },
            { { "2024-06-02", "131111" }, { "2024-06-09", "131111" } }, texts({ "9201/60 9202/70 9203/80" }),
            texts({ "02 131111 111", "09 131111 111" }) },
        { "equal rates: only the earlier applies", { { 9101, nullptr, nullptr }, { 9103, nullptr, nullptr } },
            visits, texts({ "9101/100 - -" }),
            texts({ "02 131111 100", "09 131111 100", "16 131111 100", "23 131111 100" }) },
        { "each line picks its best: two slotTexts, each flagging its own days",
            { { 9101, "2024-06-15", nullptr }, { 9102, nullptr, "2024-06-14" } }, visits,
            texts({ "9101/100 9102/90 -" }),
            texts({ "02 131111 010", "09 131111 010", "16 131111 100", "23 131111 100" }) },
        { "rate 0 never applies", { { 9301, nullptr, nullptr } }, visits, texts({ "- - -" }),
            texts({ "02 131111 000", "09 131111 000", "16 131111 000", "23 131111 000" }) },
        { "valid only on days without lines", { { 9101, "2024-06-24", nullptr } }, visits, texts({ "- - -" }),
            texts({ "02 131111 000", "09 131111 000", "16 131111 000", "23 131111 000" }) },
        { "a kind that pays for type 63 only covers the form 6 header", { { 9401, nullptr, nullptr } },
            { { "2024-06-02", "131111" }, { "2024-06-09", "631111" } }, texts({ "- - -", "9401/100 - -" }),
            texts({ "02 131111 000", "09 631111 100" }) },
        { "public expense 5 does not count type 16 of an office of kind 3", { { 5, nullptr, nullptr } },
            { { "2024-06-02", "161111" }, { "2024-06-09", "131111" } }, texts({ "5/100 - -" }),
            texts({ "02 161111 000", "09 131111 100" }), "3" },
        { "public expense 5 with type-16 lines only of such an office takes no slot",
            { { 5, nullptr, nullptr } }, { { "2024-06-02", "161111" } }, texts({ "- - -" }),
            texts({ "02 161111 000" }), "3" },
        { "public expense 5 counts type 16 of other offices", { { 5, nullptr, nullptr } },
            { { "2024-06-02", "161111" } }, texts({ "5/100 - -" }), texts({ "02 161111 100" }), "1" },
    };
    careAllMonth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM svc_dtl"));
        exec(QStringLiteral("DELETE FROM npb_base"));
        // The entitlements have to go too, or those of the previous case would still be valid in
        // June and take slots.
        exec(QStringLiteral("DELETE FROM m_pub_exp_hist"));
        exec(QStringLiteral("UPDATE m_pvd SET svc16_est=? WHERE pvd_no=?"), { text(c.est16), OWN });
        int n = 0;
        for (const Entitlement& e : c.entitlements) {
            ++n;
            // The running number ends both numbers, so the first entitlement gets 11000001 and
            // 2200001 and a slot can be traced back to it. The pointers from constData() hold only
            // until the end of this statement.
            addPubExp(kPat, e.no, e.from, e.thru, {},
                QStringLiteral("1100000%1").arg(n).toLatin1().constData(),
                QStringLiteral("220000%1").arg(n).toLatin1().constData());
        }
        for (const Line& l : c.lines)
            addLine(kPat, OWN, l.iso, l.code, 500);
        // ASSERT leaves the whole test, so after a failed conversion the remaining cases do not
        // run.
        ASSERT_EQ(Answer(Conv2NpbBaseForms(ClaimRun(), kPat, OWN, kJune)), QString());

        QStringList slotTexts;
        for (const QString& h : headers(QStringLiteral(
                 "pub1_flg, pub1_type_cd, pub1_rate, pub1_f_no, pub1_j_no, pub2_flg, pub2_type_cd, "
                 "pub2_rate, pub2_f_no, pub2_j_no, pub3_flg, pub3_type_cd, pub3_rate, pub3_f_no, "
                 "pub3_j_no"))) {
            // Fifteen cells, five per slot in the order flag, kind, rate, payer number, recipient
            // number. Slot 2 therefore starts at cell 5 and slot 3 at cell 10; a change to the
            // column list above has to keep this grouping.
            const QStringList cells = h.split(u' ');
            QStringList shown;
            for (int k = 0; k < 3; ++k) {
                const QStringList s = cells.mid(k * 5, 5);
                if (s[0] == u"0") {
                    // An unused slot has to hold zeros for kind and rate and NULL for both
                    // numbers.
                    EXPECT_EQ(s.mid(1), texts({ "0", "0", "-", "-" })) << "unused slot " << k + 1;
                    shown << QStringLiteral("-");
                } else {
                    EXPECT_EQ(s[0], QStringLiteral("1"));
                    // The payer and recipient numbers of the entitlement.
                    int at = 0;
                    // Finds the position, counted from 1, of the entitlement with the slot's kind,
                    // which is the number it was given when added. If the kind is not in the case,
                    // at stays 0 and the two checks below fail, since no entitlement has numbers
                    // ending in 0.
                    for (int e = 0; e < c.entitlements.size(); ++e)
                        if (QString::number(c.entitlements[e].no) == s[1])
                            at = e + 1;
                    EXPECT_EQ(s[3], QStringLiteral("1100000%1").arg(at));
                    EXPECT_EQ(s[4], QStringLiteral("220000%1").arg(at));
                    shown << s[1] + u'/' + s[2];
                }
            }
            slotTexts << shown.join(u' ');
        }
        EXPECT_EQ(slotTexts, c.slotTexts);
        EXPECT_EQ(lineFlags(), c.flags);
    }
}

// The lines are flagged before the headers are written, so a refused header has to take the flags
// back. Entitlement 9101 covers the type 13 line, which would read 100 if its flag had stayed.
TEST_F(NpbBaseTest, AFailedHeaderLeavesTheLinesUnflagged)
{
    careAllMonth();
    addPubExp(kPat, 9101, nullptr, nullptr);
    addLine(kPat, OWN, "2024-06-02", "131111", 500);
    addLine(kPat, OWN, "2024-06-03", "631111", 500);
    // A header of form 1 is there already: writing it again fails after the
    // lines were flagged.
    exec(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, nurs_stat) VALUES (?, ?, ?, '1', "
                        "'99')"),
        { kPat, OWN, date("2024-06-01") });
    // The database refuses the second header of form 1: a failure, which
    // ends the headers there; the lines keep their flags.
    EXPECT_TRUE(Conv2NpbBaseForms(ClaimRun(), kPat, OWN, kJune).failed());
    EXPECT_EQ(lineFlags(), texts({ "02 131111 000", "03 631111 000" }));
    // The existing header keeps its 99, so it was not overwritten, and the type 63 line got no
    // form 6 header after the failure.
    EXPECT_EQ(headers(QStringLiteral("form_id, nurs_stat")), texts({ "1 99" }));
}

// A patient without a care level still gets a header, but a query that fails must not be taken for
// that. Dropping the table makes the query fail, and then no header may be written.
TEST_F(NpbBaseTest, AnUnreadableCareLevelIsAFailure)
{
    addLine(kPat, OWN, "2024-06-02", "131111", 500);
    exec(QStringLiteral("DROP TABLE m_nurs_stat_hist"));
    const claims::BuildResult r = Conv2NpbBaseForms(ClaimRun(), kPat, OWN, kJune);
    EXPECT_TRUE(r.failed()) << Answer(r).toStdString();
    EXPECT_TRUE(headers(QStringLiteral("form_id")).isEmpty());
}

// Both builders have to work in the transaction their caller opened and leave its end to the
// caller. Flags, header and claim line then appear together or not at all.
TEST_F(NpbBaseTest, BuildersWriteInsideTheCallersTransaction)
{
    careAllMonth();
    addPubExp(kPat, 9101, nullptr, nullptr);
    addLine(kPat, OWN, "2024-06-02", "131111", 500);
    // The rollback comes first because it leaves nothing behind. After a commit, the second run
    // would meet the stored header of form 1 and fail.
    for (bool commit : { false, true }) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        {
            // The inner block ends session and transaction before the results are read. The
            // transaction is declared after the session and so is destroyed first, while the
            // session still exists; without a commit this undoes the writes.
            db::DbSession run = db::DbSession::Claim(QStringLiteral("CalCResult"));
            ASSERT_TRUE(run.ok());
            dao::Transaction tx(run.db());
            ASSERT_EQ(Answer(Conv2NpbBaseForms(run, kPat, OWN, kJune)), QString());
            ASSERT_EQ(Answer(Conv2NpbDtl(run.db(), kPat, OWN, kJune)), QString());
            // Level 1 is the caller's own transaction: the builders have neither ended it nor left
            // one of theirs open.
            EXPECT_EQ(run.db().transactionLevel(), 1);
            if (commit)
                tx.commit();
        }
        EXPECT_EQ(lineFlags(), texts({ commit ? "02 131111 100" : "02 131111 000" }));
        EXPECT_EQ(
            headers(QStringLiteral("form_id, pub1_type_cd")), commit ? texts({ "1 9101" }) : QStringList());
        EXPECT_EQ(rows(QStringLiteral("npb_dtl"), QStringLiteral("svc_cd, pub1_times"),
                      QStringLiteral("pat_id=?"), { kPat }),
            commit ? texts({ "131111 1" }) : QStringList());
    }
}

// Position n of the list is day n of the month. The first marked day is the entry, and the last
// day of the unbroken run from there is the exit: a list starting 0011100110 gives the 3rd and the
// 5th, and the second run from the 8th is ignored.
TEST(NpbEnterExit, FirstDayAndEndOfItsRun)
{
    struct Case {
        const char* dayList;
        QDate month;
        // Empty when no day of the month is marked.
        std::optional<QDate> enter;
        std::optional<QDate> exit;
    };
    // Further edges: a digit other than 0 counts as marked, so 1202 runs from the 1st to the 2nd.
    // Positions past the end of the month are ignored, so a mark on the 31st means nothing in June
    // and a full list ends on 29 February 2024. A list shorter than the month is accepted.
    const QList<Case> cases {
        { "0011100110000000000000000000000", kJune, QDate(2024, 6, 3), QDate(2024, 6, 5) },
        { "0000000000000000000000000000000", kJune, std::nullopt, std::nullopt },
        { "1111111111111111111111111111111", kJune, QDate(2024, 6, 1), QDate(2024, 6, 30) },
        { "1111111111111111111111111111111", QDate(2024, 2, 10), QDate(2024, 2, 1), QDate(2024, 2, 29) },
        { "1202000000000000000000000000000", kJune, QDate(2024, 6, 1), QDate(2024, 6, 2) },
        { "0000000000000000000000000000001", kJune, std::nullopt, std::nullopt },
        { "0000000000000000000000000000011", QDate(2024, 7, 31), QDate(2024, 7, 30), QDate(2024, 7, 31) },
        { "00001", kJune, QDate(2024, 6, 5), QDate(2024, 6, 5) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dayList);
        EXPECT_EQ(GetEnterDate(c.month, QString::fromLatin1(c.dayList)), c.enter);
        EXPECT_EQ(GetExitDate(c.month, QString::fromLatin1(c.dayList)), c.exit);
    }
}

// The steps build on one another: no header at all, then one of another month only, then those of
// June. The two failures have different messages.
TEST_F(NpbBaseTest, EnterAndExitDatesGoIntoTheMonthsShortStayHeader)
{
    const QString list = QStringLiteral("0011100110000000000000000000000");
    EXPECT_EQ(SetNpbEnterExitDates(*conn, kPat, OWN, kJune, QStringLiteral("21"), list),
        QStringLiteral("Record not found."));

    exec(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id) VALUES (?, ?, ?, '2')"),
        { kPat, OWN, date("2024-05-01") });
    EXPECT_EQ(SetNpbEnterExitDates(*conn, kPat, OWN, kJune, QStringLiteral("21"), list),
        QStringLiteral("Record for 2024/06 not found."));

    // Form 3 goes in before form 2, so the call for "21" has to choose the header by its form and
    // not take the first one of the month.
    for (const char* form : { "3", "2" })
        exec(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id) VALUES (?, ?, ?, ?)"),
            { kPat, OWN, date("2024-06-01"), text(form) });
    EXPECT_EQ(
        SetNpbEnterExitDates(*conn, kPat, OWN, QDate(2024, 6, 20), QStringLiteral("21"), list), QString());
    // A list without a marked day succeeds as well, and it must not wipe the dates that the call
    // before wrote into form 2.
    EXPECT_EQ(
        SetNpbEnterExitDates(*conn, kPat, OWN, kJune, QStringLiteral("3"), QString(31, u'0')), QString());
    EXPECT_EQ(headers(QStringLiteral("ym, form_id, enter_date, exit_date")),
        texts({ "2024-05-01 2 - -", "2024-06-01 2 2024-06-03 2024-06-05", "2024-06-01 3 - -" }));
}

} // namespace
} // namespace tvn::test::npb_base_tests
