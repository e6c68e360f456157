/*
 * Tests the upkeep of a patient's entitlement history and of the kinds that users add themselves.
 * Plain tests hand made-up rows and texts to the two entry checks, which need no database and
 * return a refusal or none. The PubExpHist tests save, load and delete through conn and then count
 * rows with SQL to see what was really written. Rates are the thread between them: medical kinds
 * are entered as the patient's burden but stored as the benefit.
 */
#include "masters/PubExpHist.h"
#include "masters/PubExpKinds.h"
#include "masters/UserPubExpKinds.h"
#include "tests/masters/MastersTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

// A null pointer becomes no date at all, which the check reads as open on that side. It must not
// become an invalid QDate, which would count as a date being present.
std::optional<QDate> optIsoDate(const char* iso)
{
    return iso ? std::optional(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate)) : std::nullopt;
}

// Sets just the row number, kind and dates, which is what these cases compare a new entry with.
PubExpHistRow stored(qint64 rowid, int kind, const char* from, const char* thru)
{
    PubExpHistRow r;
    r.rowid = rowid;
    r.pubExpNo = kind;
    r.validFrom = optIsoDate(from);
    r.validThru = optIsoDate(thru);
    return r;
}

// The payer number has eight digits and the recipient number seven, which the check accepts, so a
// case built from this fails for its kind or dates alone.
PubExpHistEntry kindEntry(int kind, const char* from, const char* thru)
{
    PubExpHistEntry e;
    e.pubExpNo = kind;
    e.validFrom = optIsoDate(from);
    e.validThru = optIsoDate(thru);
    e.payerNo = QStringLiteral("54136012");
    e.recipientNo = QStringLiteral("1234567");
    return e;
}

// Gives the message of the refusal, or an empty text if the entry is accepted. cur is the row
// being edited, -1 for none; the check leaves it out of the comparison when adding is false.
QString refusal(
    const PubExpHistEntry& e, const QList<PubExpHistRow>& rows, bool adding = true, qint64 cur = -1)
{
    const auto r = CheckPubExpHistEntry(e, rows, adding, cur);
    return r ? r->message : QString();
}

class PubExpHist : public MastersTest {
protected:
    // Returns the first column of the first row, so it serves for reading a single stored rate as
    // well as for COUNT(*).
    qint64 count(const QString& sql, const QList<Value>& params = {})
    {
        return conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params)->value(0).toInt();
    }
    void addPatient(qint32 id, const char* hidden)
    {
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, hidden_pat) VALUES (?, ?, ?, ?)"),
            { id, QString::number(id), QStringLiteral("患者"), text(hidden) });
    }
};

} // namespace

// The entry check in its order; a missing date is open on that side, so a
// row open at one end meets every later (or earlier) period of its kind.
TEST(PubExpHistCheck, RefusesInOrderAndTreatsMissingDatesAsOpen)
{
    const QList<PubExpHistRow> autumn { stored(1, 5402, "2019-10-01", "2020-03-31") };
    const QList<PubExpHistRow> openStart { stored(1, 5402, nullptr, "2019-12-31") };
    const QList<PubExpHistRow> openEnd { stored(1, 5402, "2019-09-01", nullptr) };
    PubExpHistEntry shortPayer = kindEntry(5402, "2019-04-01", nullptr);
    shortPayer.payerNo = QStringLiteral("5413601");
    struct Case {
        const char* name;
        PubExpHistEntry e;
        QList<PubExpHistRow> rows;
        const char16_t* message;
    };
    // Both days of a period belong to it: an entry ending on 2019-09-30 fits before the autumn row
    // that starts on 10-01, one ending on 10-01 does not. The second undated entry and the second
    // open start overlap a stored row too, yet get their own messages, so those checks come before
    // the one for overlaps.
    const Case cases[] = {
        { "no kind", kindEntry(0, nullptr, nullptr), {}, u"公費が選択されていません。" },
        { "start after end", kindEntry(5402, "2019-05-01", "2019-04-30"), {},
            u"開始日が終了日より後の日付になっています。" },
        { "payer of 7", shortPayer, {}, u"負担者番号・受給者番号を正しく入力してください。" },
        { "second without dates", kindEntry(5402, nullptr, nullptr), autumn,
            u"期間指定のない履歴は1つしか登録できません。" },
        { "second open start", kindEntry(5402, nullptr, "2018-01-31"), openStart,
            u"開始日が空欄の履歴は1つしか登録できません。" },
        { "next to autumn", kindEntry(5402, "2019-04-01", "2019-09-30"), autumn, u"" },
        { "a day into autumn", kindEntry(5402, "2019-04-01", "2019-10-01"), autumn,
            u"期間が重複しています。" },
        { "inside an open start", kindEntry(5402, "2019-04-01", "2019-09-30"), openStart,
            u"期間が重複しています。" },
        { "after an open start", kindEntry(5402, "2020-01-01", "2020-03-31"), openStart, u"" },
        { "before an open end", kindEntry(5402, "2019-04-01", "2019-08-31"), openEnd, u"" },
        { "inside an open end", kindEntry(5402, "2020-04-01", "2020-08-31"), openEnd,
            u"期間が重複しています。" },
        { "open end over autumn", kindEntry(5402, "2019-04-01", nullptr), autumn, u"期間が重複しています。" },
        { "other kind", kindEntry(5102, "2019-10-01", "2020-03-31"), autumn, u"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.e, c.rows), QString::fromUtf16(c.message)) << c.name;
    // The refusal also carries the style of its message box, which the helper drops.
    EXPECT_EQ(CheckPubExpHistEntry(shortPayer, {}, true, -1)->style, win::vbOKCancel | win::vbCritical);
    // Updating skips the row itself, adding does not.
    EXPECT_EQ(refusal(kindEntry(5402, "2019-10-01", "2020-03-31"), autumn, false, 1), QString());
    EXPECT_EQ(refusal(kindEntry(5402, "2019-10-01", "2020-03-31"), autumn, true, 1),
        QStringLiteral("期間が重複しています。"));
}

// A medical kind shows and takes the burden rate and stores the benefit
// rate; an emptied box stores the kind's rate. Rows load with the kind's rate.
TEST_F(PubExpHist, SavesBenefitRatesAndLoadsTheKindsRate)
{
    // For a medical kind the box shows what is left of 100, so a benefit of 80 appears as 20. A
    // long-term-care kind shows its rate unchanged.
    EXPECT_EQ(RateShownForKind(true, 80), 20);
    EXPECT_EQ(RateShownForKind(false, 95), 95);
    PubExpHistEntry e = kindEntry(5402, "2019-04-01", "2019-09-30");
    // Typed as a burden of 20, so 80 must reach the table. The second entry leaves the box empty
    // and gets the kind's 80, and the long-term-care entry stores its 90 as typed.
    e.rateBox = 20;
    e.patShare = Currency::fromInt(2500);
    const qint64 first = SavePubExpHist(*conn, 7, e, true, 80, false, -1);
    e = kindEntry(5402, "2019-10-01", nullptr);
    const qint64 second = SavePubExpHist(*conn, 7, e, true, 80, false, -1);
    e = kindEntry(1001, nullptr, nullptr);
    e.rateBox = 90;
    SavePubExpHist(*conn, 7, e, false, 95, false, -1);
    EXPECT_EQ(count(QStringLiteral("SELECT rate FROM m_pub_exp_hist WHERE rowid=?"), { first }), 80);
    EXPECT_EQ(count(QStringLiteral("SELECT rate FROM m_pub_exp_hist WHERE rowid=?"), { second }), 80);
    EXPECT_EQ(count(QStringLiteral("SELECT rate FROM m_pub_exp_hist WHERE pub_exp_no=1001")), 90);
    // Makes the row's rate differ from its kind's 80; otherwise the check of kindRate below could
    // not tell which one was loaded.
    exec(QStringLiteral("UPDATE m_pub_exp_hist SET rate=90 WHERE rowid=?"), { first });

    // The last argument chooses the order: 0 sorts by start date, 2 further down by kind number.
    const QList<PubExpHistRow> rows = LoadPubExpHist(*conn, 7, 0);
    ASSERT_EQ(rows.size(), 3);
    // Open starts first, then the latest start.
    EXPECT_EQ(rows[0].pubExpNo, 1001);
    EXPECT_FALSE(rows[0].medical);
    EXPECT_EQ(rows[1].rowid, second);
    EXPECT_EQ(rows[2].rowid, first);
    EXPECT_EQ(rows[2].kindRate, 80) << "the kind's rate, not the row's";
    EXPECT_EQ(rows[2].patShare, Currency::fromInt(2500));
    EXPECT_EQ(rows[2].payerNo, QStringLiteral("54136012"));
    EXPECT_EQ(LoadPubExpHist(*conn, 7, 2)[0].pubExpNo, 1001) << "by kind number first";

    // Updating a row that is gone adds it again.
    DeletePubExpHist(*conn, first);
    // Asks for an update of the row just deleted. As there is nothing to update, a new row is
    // added and its number returned. Two higher row numbers are still in use, so the old one does
    // not come back, and the patient has three rows again.
    const qint64 again
        = SavePubExpHist(*conn, 7, kindEntry(5402, "2019-04-01", "2019-09-30"), true, 80, true, first);
    EXPECT_NE(again, first);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_hist WHERE pat_id=7")), 3);
}

// The table's unique keys refuse a second entitlement of the kind with the
// same start; nothing is written.
TEST_F(PubExpHist, ARefusedSaveWritesNothing)
{
    SavePubExpHist(*conn, 7, kindEntry(5402, "2019-04-01", "2019-09-30"), true, 80, false, -1);
    // Ends earlier than the first entry but has the same start, which is what the key compares.
    // SavePubExpHist does not run the entry check, so the refusal comes from the database.
    EXPECT_THROW(SavePubExpHist(*conn, 7, kindEntry(5402, "2019-04-01", "2019-04-30"), true, 80, false, -1),
        dao::Error);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_hist")), 1);
}

// Only kinds with coverage are offered, medical first, each in display order.
TEST_F(PubExpHist, KindItemsHaveCoverageAndComeMedicalFirst)
{
    const QList<PubExpKindItem> kinds = LoadPubExpKindItems(*conn);
    // Must stop the test here, because first() and last() may not be called on an empty list.
    ASSERT_FALSE(kinds.isEmpty());
    EXPECT_TRUE(kinds.first().medical());
    EXPECT_FALSE(kinds.last().medical());
    bool seen2901 = false;
    for (const PubExpKindItem& k : kinds)
        seen2901 = seen2901 || k.pubExpNo == 2901;
    EXPECT_FALSE(seen2901) << "a kind without coverage rows";
    // Built by hand, so the texts do not depend on the table. The 2 makes it a medical kind, which
    // puts the mark in front of the box text; the grid text has neither mark nor colon.
    const PubExpKindItem nanbyou { 5402, 2, QStringLiteral("54"), QStringLiteral("難病医療"), 80 };
    EXPECT_EQ(nanbyou.boxText(), QStringLiteral("[医] 54:難病医療"));
    EXPECT_EQ(nanbyou.gridText(), QStringLiteral("54 難病医療"));
}

// New kinds are numbered from 10000 and 9999 on; the number of a deleted
// kind is not given again while rows of it remain; the lookups see every
// change at once.
TEST_F(PubExpHist, UserKindsAreNumberedAddedChangedAndDeleted)
{
    // Asked before the kind exists, so that a remembered miss would show in the lookup after
    // adding.
    EXPECT_EQ(GetPubExpName(2, 10000), QString());
    const int first = AddUserPubExpKind(*conn, { 99, QStringLiteral("市独自医療"), 90 });
    EXPECT_EQ(first, 10000);
    EXPECT_EQ(count(QStringLiteral("SELECT sort_order FROM m_pub_exp WHERE pub_exp_no=10000")), 9999);
    // Adding a kind also writes its coverage row. Without one the kind would not be offered for
    // choice, as the test above shows for 2901.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_matrix WHERE pub_exp_no=10000 AND "
                                   "ins_type='2' AND svc_type_cd='00'")),
        1);
    EXPECT_EQ(GetPubExpName(2, 10000), QStringLiteral("市独自医療"));
    EXPECT_EQ(GetPubExpRate(2, 10000), Currency::fromInt(90));
    EXPECT_EQ(AddUserPubExpKind(*conn, { 98, QStringLiteral("県独自"), 100 }), 10001);

    ChangeUserPubExpKind(*conn, 10000, { 97, QStringLiteral("市独自医療（改）"), 80 });
    EXPECT_EQ(GetPubExpLawNo(2, 10000), 97);
    EXPECT_EQ(LoadUserPubExpKind(*conn, 10000)->rate, 80);

    // A name longer than the short-name column keeps its full name.
    const QString longName(50, QChar(u'難'));
    // 50 characters is the longest name the dialog's check lets through.
    ChangeUserPubExpKind(*conn, 10001, { 98, longName, 100 });
    EXPECT_EQ(LoadUserPubExpKind(*conn, 10001)->name, longName);

    addPatient(1, "0");
    addPatient(2, "1");
    addPubExp(1, 10001, "2019-04-01", nullptr);
    // total counts every entitlement of the kind, shown just those of some patients. Patient 1,
    // stored with hidden_pat '0', is not among the shown ones; patient 2, stored with '1', is.
    PubExpKindUse use = CountPubExpKindUse(*conn, 10001);
    EXPECT_EQ(use.total, 1);
    EXPECT_EQ(use.shown, 0);
    addPubExp(2, 10001, "2019-04-01", nullptr);
    EXPECT_EQ(CountPubExpKindUse(*conn, 10001).shown, 1);

    // Takes the entitlements and coverage rows of the kind along with the kind itself. As nothing
    // of 10001 is left, the number is free to be given again.
    DeleteUserPubExpKind(*conn, 10001);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_hist WHERE pub_exp_no=10001")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_matrix WHERE pub_exp_no=10001")), 0);
    EXPECT_EQ(GetPubExpName(2, 10001), QString());
    EXPECT_EQ(NextUserPubExpNumbers(*conn).pubExpNo, 10001);
    // A row left of a kind keeps its number from being given again.
    exec(QStringLiteral(
        "INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) VALUES ('2', 10001, '00')"));
    // The one coverage row put back above is enough to block 10001, though no kind of that number
    // exists, so the new kind gets 10002.
    EXPECT_EQ(AddUserPubExpKind(*conn, { 96, QStringLiteral("次"), 100 }), 10002);
}

// A failing statement of the deletion undoes the ones before it.
TEST_F(PubExpHist, AFailedKindDeletionChangesNothing)
{
    const int no = AddUserPubExpKind(*conn, { 99, QStringLiteral("市独自医療"), 90 });
    // The trigger below fires for each row deleted, so without this entitlement the deletion would
    // go through and the test would prove nothing.
    addPubExp(1, no, "2019-04-01", nullptr);
    // RAISE(ABORT) takes back just the statement that failed. Deletions made before it return only
    // if DeleteUserPubExpKind runs them all in one transaction.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER no_delete BEFORE DELETE ON m_pub_exp_hist BEGIN SELECT RAISE(ABORT, "
                  "'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_THROW(DeleteUserPubExpKind(*conn, no), dao::Error);
    // The kind and its coverage row must both still be there, whichever of the tables was emptied
    // first.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp WHERE pub_exp_no=?"), { no }), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pub_exp_matrix WHERE pub_exp_no=?"), { no }), 1);
}

// The dialog's check of law number, name and rate.
TEST(UserPubExpKindEntry, ChecksLawNumberRateAndName)
{
    struct Case {
        const char* law;
        QString name;
        const char* rate;
        const char16_t* message;
    };
    // A rate outside 0 to 100 and one that is no number get the same message. A name of spaces
    // counts as empty, and the limit lies between the 51 characters refused and the 50 accepted in
    // the last case.
    const Case cases[] = {
        { "99", QStringLiteral("市独自"), "101", u"給付率は0～100の数字で設定してください。" },
        { "99", QStringLiteral("市独自"), "-1", u"給付率は0～100の数字で設定してください。" },
        { "99", QStringLiteral("市独自"), "abc", u"給付率は0～100の数字で設定してください。" },
        { "99", QStringLiteral("  "), "80", u"公費名称を入力してください。" },
        { "99", QString(51, QChar(u'名')), "80", u"公費名称は50文字以内で入力してください。" },
        { "99999", QStringLiteral("市独自"), "80", u"法別番号は0～999の数字で設定してください。" },
        { "99", QString(50, QChar(u'名')), "80", u"" },
    };
    for (const Case& c : cases) {
        const KindEntryResult r
            = CheckUserPubExpKindEntry(QString::fromLatin1(c.law), c.name, QString::fromLatin1(c.rate));
        // An accepted entry has no refusal and is compared as an empty text.
        EXPECT_EQ(r.refusal ? r.refusal->message : QString(), QString::fromUtf16(c.message)) << c.rate;
    }
    // The check is lenient here: "12x" gives law number 12, the spaces around the name are cut
    // off, and 80.5 is rounded to the even neighbour 80, where rounding up would give 81.
    const KindEntryResult ok
        = CheckUserPubExpKindEntry(QStringLiteral("12x"), QStringLiteral(" 市 "), QStringLiteral("80.5"));
    ASSERT_TRUE(ok.kind);
    EXPECT_EQ(ok.kind->lawNo, 12);
    EXPECT_EQ(ok.kind->name, QStringLiteral("市"));
    EXPECT_EQ(ok.kind->rate, 80) << "halves to even";
    // The burden is what the benefit leaves of 100.
    EXPECT_EQ(BurdenRateText(QStringLiteral("80")), QStringLiteral("20"));
    // The reverse of the grid text: the number before the space is the law number, the rest the
    // name. A text without a number gives law number 0.
    const UserPubExpKind parsed = ParseKindGridText(QStringLiteral("54 難病医療"));
    EXPECT_EQ(parsed.lawNo, 54);
    EXPECT_EQ(parsed.name, QStringLiteral("難病医療"));
    EXPECT_EQ(ParseKindGridText(QStringLiteral("名称")).lawNo, 0);
}
