/*
 * Tests how public-expense entitlements become lists with one flag per day of the month, and how
 * the kind table behind them is looked up. The list tests write rows for small patient numbers,
 * call InitClass with a period and read back kinds, amounts and flagged days. The lookup tests ask
 * once, change the table or the whole database file behind the lookups, and expect the next answer
 * to come from the current data. Tests that replace the file first drop the fixture's connection
 * conn. The last test covers FixSeihoPubExp, which returns its findings in a fault list.
 */
#include "db/Backup.h"
#include "db/SettingValues.h"
#include "db/Settings.h"
#include "masters/PubExpKinds.h"
#include "masters/Question.h"
#include "masters/clsPubExp.h"
#include "platform/win/FileDialog.h"
#include "tests/db/backup/BackupFixture.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/OtherPc.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

class PubExp : public MastersTest {
protected:
    // A new database file at path whose long-term-care kind 1001 pays 42 %
    // under another name.
    static void withKind1001At42(const QString& path)
    {
        // The tests' own file pays 95 % for kind 1001, so an answer of 42 proves that this file
        // was read.
        db::createNewDatabase(path);
        dao::DatabasePtr other = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
        other->Execute(QStringLiteral("UPDATE m_pub_exp SET rate = 42, pub_exp_nm = '復元した公費' WHERE "
                                      "ins_type = '1' AND pub_exp_no = 1001"));
        // Closed before returning, so that this connection does not hold the file while the caller
        // restores from it or opens it.
        other->Close();
    }
    // The days of the month whose flag is set.
    static QList<int> flaggedDays(const clsPubExp& e)
    {
        // January 2020 serves for every entitlement because PubExpFlag looks at the day number
        // alone, and January has all 31 of them. An entitlement for April therefore comes back as
        // 1 to 30.
        QList<int> days;
        for (int d = 1; d <= 31; ++d)
            if (e.PubExpFlag(day(2020, 1, d)))
                days << d;
        return days;
    }
    static QList<int> range(int from, int to)
    {
        // Both ends are included: range(10, 20) has eleven days. A from later than thru's place in
        // to gives an empty list.
        QList<int> days;
        for (int d = from; d <= to; ++d)
            days << d;
        return days;
    }
    // The kind numbers of a list, in order.
    template <typename List> static QList<int> kinds(const List& list)
    {
        QList<int> out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.PubExp(i)->PubExpNo;
        return out;
    }
};

TEST_F(PubExp, ListClipsEachEntitlementToThePeriod)
{
    // April 2020 has 30 days.
    addPubExp(1, 1201, nullptr, nullptr);
    // Lies wholly inside April, so its own dates stay: days 10 to 20.
    addPubExp(2, 1201, "2020-04-10", "2020-04-20");
    // Begins before the period and has no end, so it is cut to April 1 to 30. Without the cut the
    // last days of March would count as well and day 31 would be flagged.
    addPubExp(3, 1201, "2020-03-25", nullptr);
    addPubExp(4, 5401, "2020-05-01", nullptr); // after the period
    addPubExp(4, 1201, nullptr, "2020-03-31"); // before it
    addPubExp(4, 5402, nullptr, nullptr); // a medical kind
    struct Case {
        qint32 pat;
        QList<int> days;
    };
    // Patients 1 to 3 have one entitlement each, so the entry at index 0 is the one under test.
    for (const Case& c : { Case { 1, range(1, 30) }, Case { 2, range(10, 20) }, Case { 3, range(1, 30) } }) {
        clsNursPubExpList list;
        list.InitClass(c.pat, day(2020, 4, 1), day(2020, 4, 30));
        ASSERT_EQ(list.Count(), 1) << c.pat;
        EXPECT_EQ(flaggedDays(*list.PubExp(0)), c.days) << c.pat;
    }
    // All three rows of patient 4 drop out of the long-term-care list: 5401 starts the day after
    // the period, 1201 ends the day before it, and 5402 is medical. The medical list built next
    // from the same rows keeps just 5402.
    clsNursPubExpList none;
    none.InitClass(4, day(2020, 4, 1), day(2020, 4, 30));
    EXPECT_EQ(none.Count(), 0);
    clsMedPubExpList medical;
    medical.InitClass(4, day(2020, 4, 1), day(2020, 4, 30));
    ASSERT_EQ(medical.Count(), 1);
    EXPECT_EQ(medical.MedPubExp(0)->PubExpNo, 5402);
}

TEST_F(PubExp, EntitlementCarriesItsKindAndNumbers)
{
    // The recipient number begins with a zero, which must survive to the end, so the numbers have
    // to stay text all the way.
    addPubExp(1, 5402, "2020-01-01", nullptr, Value(Currency::fromInt(10000)), "54136018", "0123456");
    // Gives the entitlement a rate that differs from its kind's 80, so that the check of
    // PubExpRate shows which of the two was used.
    exec(QStringLiteral("UPDATE m_pub_exp_hist SET rate = 55"));
    clsMedPubExpList list;
    list.InitClass(1, day(2020, 1, 1), day(2020, 1, 31));
    ASSERT_EQ(list.Count(), 1);
    const clsPubExp& e = *list.MedPubExp(0);
    EXPECT_EQ(e.PubExpNo, 5402);
    EXPECT_EQ(e.PubExpRate, 80); // the kind's rate, not the entitlement's own
    EXPECT_EQ(e.PubExpLawNo, QStringLiteral("54"));
    EXPECT_EQ(e.PubExpKouban, QStringLiteral("54"));
    EXPECT_EQ(e.PubExpNm, QStringLiteral("難病医療"));
    EXPECT_EQ(e.PubExpSNm, QStringLiteral("難病医療"));
    EXPECT_EQ(e.PubExpFutanshaNo(), QStringLiteral("54136018"));
    EXPECT_EQ(e.PubExpJukyuushaNo(), QStringLiteral("0123456"));
    EXPECT_EQ(e.PubExpPatShareNZ(), Currency::fromInt(10000));
    EXPECT_TRUE(e.PubExpPatShareFlag());
}

TEST_F(PubExp, ListOrderIsKindOrderThenDatedBeforeOpen)
{
    // 5401 has sort order 65, 1201 has 99: 5401 first whatever the dates.
    addPubExp(1, 1201, "2020-01-01", "2020-01-10");
    addPubExp(1, 5401, "2020-01-05", nullptr);
    // One kind twice: by end date; an open row last.
    addPubExp(2, 1201, "2020-01-21", nullptr);
    // Entered after the open row although it must come out before it, so the order of entry cannot
    // produce the expected result.
    addPubExp(2, 1201, "2020-01-01", "2020-01-10");
    // Ends the day before the period and is dropped, which is why patient 2 has two entries and
    // not three.
    addPubExp(2, 1201, "2019-12-01", "2019-12-31");
    // Two kinds of one sort order: the dated row first.
    exec(QStringLiteral("UPDATE m_pub_exp SET sort_order = 50 WHERE pub_exp_no IN (1001, 1901)"));
    // The end date decides, not the start: 1001 has a start but no end and counts as open, while
    // 1901 has an end and goes first. 1001 is also entered first and has the lower number, so
    // neither of these can explain the result.
    addPubExp(3, 1001, "2020-01-01", nullptr);
    addPubExp(3, 1901, nullptr, "2020-01-20");

    clsNursPubExpList list;
    list.InitClass(1, day(2020, 1, 1), day(2020, 1, 31));
    EXPECT_EQ(kinds(list), (QList<int> { 5401, 1201 }));
    // The same list object is filled again. InitClass has to replace the entries of the patient
    // before, or 5401 would still be among the kinds.
    list.InitClass(2, day(2020, 1, 1), day(2020, 1, 31));
    ASSERT_EQ(kinds(list), (QList<int> { 1201, 1201 }));
    EXPECT_EQ(flaggedDays(*list.PubExp(0)), range(1, 10));
    EXPECT_EQ(flaggedDays(*list.PubExp(1)), range(21, 31));
    list.InitClass(3, day(2020, 1, 1), day(2020, 1, 31));
    EXPECT_EQ(kinds(list), (QList<int> { 1901, 1001 }));
    // An index on either side of 0 to Count() - 1 answers null.
    EXPECT_EQ(list.PubExp(-1), nullptr);
    EXPECT_EQ(list.PubExp(list.Count()), nullptr);
}

TEST_F(PubExp, ShareFlagsAndCopy)
{
    clsPubExp e;
    // The empty Value is the patient's share and the last argument the rate, seen again as 100 in
    // the copy below. A null share reads as zero money with its flag off, so callers need the flag
    // to tell no share from a share of zero.
    e.InitClass(1, day(2020, 4, 1), day(2020, 4, 20), 1201, QStringLiteral("12"), QStringLiteral("34"),
        Value(), Currency::fromInt(100));
    EXPECT_EQ(e.PubExpPatShareNZ(), Currency());
    EXPECT_FALSE(e.PubExpPatShareFlag());
    EXPECT_TRUE(e.PubExpPatShareNullable().isNull());
    EXPECT_TRUE(e.PubExpFlag(day(2020, 5, 15))); // only the day number counts
    EXPECT_FALSE(e.PubExpFlag(day(2020, 4, 21)));
    EXPECT_EQ(e.PubExpNm, QStringLiteral("生活保護"));

    // An empty stored means that the input counts as no share: the flag goes off and the amount
    // reads as zero.
    struct Share {
        Value in;
        std::optional<Currency> stored;
    };
    // Zero is a real share and sets the flag, and text holding a number is converted. 2.5 is 25000
    // raw because Currency counts in ten-thousandths. Empty text, other text, a date and a boolean
    // are no share, although a boolean could pass for a number.
    for (const Share& c :
        { Share { Value(0), Currency() }, Share { Value(QStringLiteral("1500")), Currency::fromInt(1500) },
            Share { Value(2.5), Currency::fromRaw(25000) }, Share { Value(QString()), std::nullopt },
            Share { Value(QStringLiteral("abc")), std::nullopt },
            Share { Value(day(2020, 1, 1)), std::nullopt }, Share { Value(true), std::nullopt } }) {
        // One object takes all the values in turn, so a value that is no share must also clear the
        // one before it: after 2.5 the empty text has to bring the amount back to zero.
        e.setPubExpPatShareNullable(c.in);
        EXPECT_EQ(e.PubExpPatShareFlag(), c.stored.has_value()) << c.in.toString().toStdString();
        EXPECT_EQ(e.PubExpPatShareNZ(), c.stored.value_or(Currency()));
    }

    // Day 3 is cleared in the original before copying. The copy has it set again, so Copy does not
    // hand over flags changed by hand, while the numbers and the rate do go across.
    e.setPubExpFlag(day(2020, 4, 3), false);
    const auto copy = e.Copy();
    EXPECT_TRUE(copy->PubExpFlag(day(2020, 4, 3)));
    EXPECT_FALSE(e.PubExpFlag(day(2020, 4, 3)));
    EXPECT_EQ(copy->PubExpJukyuushaNo(), QStringLiteral("34"));
    EXPECT_EQ(copy->PubExpRate, 100);
}

TEST_F(PubExp, FlagsOfLongPeriodsAreThoseOfTheDayWalk)
{
    struct Case {
        QDate from, to;
        QList<int> days;
    };
    // The first period is 31 days long, yet it meets only day numbers 1 to 28, because February
    // 2019 ends there and March adds 1 to 3 again. In the second, March supplies 1, 29 and 30, and
    // 31 never occurs. A period of many centuries flags every day, a reversed one none.
    const Case cases[] = {
        { QDate(2019, 2, 1), QDate(2019, 3, 3), range(1, 28) << 1 << 2 << 3 },
        { QDate(2019, 2, 2), QDate(2019, 3, 30), range(1, 30) },
        { QDate(1989, 1, 1), QDate(2999, 12, 31), range(1, 31) },
        { QDate(2020, 4, 20), QDate(2020, 4, 10), {} },
    };
    for (const Case& c : cases) {
        clsPubExp e;
        e.InitClass(1, DateTime::fromDate(c.from), DateTime::fromDate(c.to), 9999, {}, {}, {}, Currency());
        // The first case lists 1, 2 and 3 twice, once for each month. Sorting first puts equal
        // days side by side, which std::unique needs to drop them.
        QList<int> expected = c.days;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(flaggedDays(e), expected) << c.from.toString().toStdString();
        // A kind without a row keeps empty names and its flags.
        EXPECT_EQ(e.PubExpNm, QString());
    }
}

// An entitlement whose kind cannot be read is an error, not one that pays
// on no day.
TEST_F(PubExp, KindThatCannotBeReadIsAnError)
{
    // Removing the table makes the read itself fail. That differs from a number without a row,
    // which the test above accepts with empty names and normal flags.
    conn->TableDefs().Delete(QStringLiteral("m_pub_exp"));
    clsPubExp e;
    EXPECT_THROW(e.InitClass(1, day(2020, 4, 1), day(2020, 4, 30), 1201, {}, {}, {}, Currency::fromInt(100)),
        dao::Error);
    // The object outlives the failed InitClass, and a caller that catches the error must not find
    // days flagged in it.
    EXPECT_EQ(flaggedDays(e), QList<int>());
    clsNursPubExpList list;
    // This test adds no entitlement, and still the list has to throw instead of coming back empty.
    EXPECT_THROW(list.InitClass(1, day(2020, 4, 1), day(2020, 4, 30)), dao::Error);
}

TEST_F(PubExp, KindLookups)
{
    // Insurance type and kind number are looked up together: 5402 pays 80 under type 2 and has no
    // rate under type 1.
    EXPECT_EQ(GetPubExpRate(2, 5402), Currency::fromInt(80));
    EXPECT_EQ(GetPubExpRate(1, 5402), Currency()); // the medical kind asked as long-term care
    EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(95));
    EXPECT_EQ(GetPubExpLawNo(2, 6201), 62);
    EXPECT_EQ(GetPubExpLawNo(3, 6201), 0);
    EXPECT_EQ(GetPubExpName(1, 1201), QStringLiteral("生活保護"));
    EXPECT_EQ(GetPubExpName(2, 99999), QString());
    EXPECT_TRUE(IsPubExpSvcType(2, 5402, QStringLiteral("00")));
    EXPECT_TRUE(IsPubExpSvcType(1, 5401, QStringLiteral("34")));
    EXPECT_FALSE(IsPubExpSvcType(1, 2101, QStringLiteral("31")));
    EXPECT_TRUE(IsPubExpSvcType(2, 5402, QStringLiteral("XX"))); // asked as "00"
    // Not every code is turned into "00" as the one above is: with "150" the same kind answers no.
    EXPECT_FALSE(IsPubExpSvcType(2, 5402, QStringLiteral("150")));
    EXPECT_FALSE(IsPubExpSvcType(2, 1101, QStringLiteral("00"))); // hospital care only
    EXPECT_EQ(PubFieldName(2), QStringLiteral("pub2"));
}

// A kind added or changed on another PC, or through another connection of
// this program, is seen at the next lookup, without a restart.
TEST_F(PubExp, KindsChangedElsewhereAreSeenAtTheNextLookup)
{
    // These two lookups come before the changes on purpose. Any answer kept from them, including
    // the miss for 10000, would show up as stale further down.
    EXPECT_EQ(GetPubExpName(2, 10000), QString());
    EXPECT_EQ(GetPubExpRate(2, 5402), Currency::fromInt(80));
    ASSERT_EQ(ChangeOnOtherPc(dbPath,
                  QStringLiteral("INSERT INTO m_pub_exp (ins_type, pub_exp_no, pub_exp_kouban, law_no, "
                                 "pub_exp_nm, pub_exp_snm, rate, sort_order) VALUES ('2', 10000, '99', '80', "
                                 "'ひとり親', 'ひとり親', 90, 9999)")),
        1);
    ASSERT_EQ(ChangeOnOtherPc(dbPath,
                  QStringLiteral("INSERT INTO m_pub_exp_matrix (ins_type, pub_exp_no, svc_type_cd) VALUES "
                                 "('2', 10000, '00')")),
        1);
    ASSERT_EQ(
        ChangeOnOtherPc(dbPath, QStringLiteral("UPDATE m_pub_exp SET rate = 70 WHERE pub_exp_no = 5402")), 1);
    EXPECT_EQ(GetPubExpName(2, 10000), QStringLiteral("ひとり親"));
    EXPECT_TRUE(IsPubExpSvcType(2, 10000, QStringLiteral("00")));
    EXPECT_EQ(GetPubExpRate(2, 5402), Currency::fromInt(70));
    // Another connection of this program.
    exec(QStringLiteral("UPDATE m_pub_exp SET pub_exp_nm = '変更した公費' WHERE pub_exp_no = 10000"));
    EXPECT_EQ(GetPubExpName(2, 10000), QStringLiteral("変更した公費"));
    // Kinds read inside a run's transaction that is then rolled back are
    // read again.
    ASSERT_EQ(
        ChangeOnOtherPc(dbPath, QStringLiteral("UPDATE m_pub_exp SET rate = 65 WHERE pub_exp_no = 5402")), 1);
    {
        // Declared before the transaction, so it is destroyed after it: the rollback at the
        // closing brace still has its connection.
        db::DbSession run = db::DbSession::Main();
        ASSERT_TRUE(run.ok());
        // Never committed, so leaving the block undoes the rate of 60.
        dao::Transaction t(run.db(), "test/kinds");
        run.db().Execute(QStringLiteral("UPDATE m_pub_exp SET rate = 60 WHERE pub_exp_no = 5402"));
        // Asked through the run's own connection, which sees its uncommitted 60.
        EXPECT_EQ(GetPubExpRate(run.db(), 2, 5402), Currency::fromInt(60));
    }
    // The rate went from 70 to 65 on the other PC and to 60 in the run. 60 here would mean that a
    // value read inside the undone transaction was kept.
    EXPECT_EQ(GetPubExpRate(2, 5402), Currency::fromInt(65));
}

// The kinds belong to the file they were read from: a restored file, or
// another file named in the settings, answers with its own kinds at once,
// without a restart.
TEST_F(PubExp, KindsFollowARestoredFile)
{
    // Reads the kinds of the old file first, so that there is something the restore must replace.
    EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(95));
    const QString backup = dir.file(QStringLiteral("tv250401.bak"));
    withKind1001At42(backup);
    // A restore is refused while this process has the file open.
    conn.reset();
    {
        // Answers the prompts of the restore. If the restore fails, the prompts collected here are
        // printed with the failure.
        RuleMessages messages(&usualAnswer);
        win::ScriptedFileDialogs dialogs;
        // Queued beforehand, because the restore asks for its file while it runs.
        dialogs.then(backup);
        ASSERT_TRUE(db::RestoreDataBase(db::BackupPlain)) << messages.prompts().join(u'|').toStdString();
    }
    EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(42));
    EXPECT_EQ(GetPubExpName(1, 1001), QStringLiteral("復元した公費"));
}

TEST_F(PubExp, KindsFollowASwitchToAnotherFile)
{
    EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(95));
    const QString other = dir.file(QStringLiteral("other.tvn"));
    withKind1001At42(other);
    // The settings screen writes the path; the start that follows opens it.
    db::GetIniFileName();
    // Starts from the current values so that the path is the one setting that changes.
    db::SettingValues values = db::CurrentSettingValues();
    values.TvnPath = other;
    ASSERT_TRUE(db::WriteSettingValues(values));
    db::OpenAndUpgradeDB();
    ASSERT_EQ(db::DbFilePath, other);
    EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(42));
    // Nothing is reopened here: changing DbFilePath alone is enough for the next lookup to answer
    // from the first file again.
    db::DbFilePath = dbPath;
    EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(95));
}

TEST_F(PubExp, KindsAreReadAgainAfterACompactionOrARepair)
{
    conn.reset();
    // An ASSERT inside one of these lambdas leaves the lambda and not the test, so the lookup
    // after it still runs.
    const std::pair<const char*, std::function<void()>> replacements[] = {
        { "compaction",
            [] {
                dao::DatabasePtr db;
                db::CompactMainDataBase(db);
            } },
        { "repair", [] { ASSERT_TRUE(db::RepairMainDataBase()); } },
        { "repair from the settings", [this] { db::CompactDatabaseFile(dbPath); } },
    };
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        // Asked before each replacement so that the kinds have been read from the file about to be
        // replaced. The rate is the same on both sides; what counts is that the lookup still works
        // afterwards.
        EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(95));
        replace();
        EXPECT_EQ(GetPubExpRate(1, 1001), Currency::fromInt(95));
    }
}

TEST_F(PubExp, KindTableEdgeCases)
{
    // A kind without a rate answers 0 and leaves the others as they are.
    exec(QStringLiteral("UPDATE m_pub_exp SET rate = NULL WHERE pub_exp_no = 1202"));
    EXPECT_EQ(GetPubExpRate(2, 1202), Currency());
    EXPECT_EQ(GetPubExpName(2, 1202), QStringLiteral("生活保護"));
    EXPECT_EQ(GetPubExpRate(2, 5402), Currency::fromInt(80));
    // An empty table: every lookup its default.
    exec(QStringLiteral("DELETE FROM m_pub_exp"));
    // An empty table can be read and gives the default, here zero. The missing table below cannot,
    // and throws.
    EXPECT_EQ(GetPubExpRate(2, 5402), Currency());
    // A table that cannot be read is no kind: every lookup throws (a rate
    // of 0 or a kind that pays for nothing would price without it).
    conn->TableDefs().Delete(QStringLiteral("m_pub_exp"));
    EXPECT_THROW(GetPubExpName(1, 1201), dao::Error);
    EXPECT_THROW(GetPubExpRate(1, 1201), dao::Error);
    EXPECT_THROW(IsPubExpSvcType(1, 1201, QStringLiteral("13")), dao::Error);
    EXPECT_THROW(GetPubExpLawNo(1, 1201), dao::Error);
}

TEST_F(PubExp, LivelihoodProtectionCheck)
{
    const QString others = QStringLiteral("生保以外の公費が設定されています");
    const QString noSeiho = QStringLiteral("生保の公費が設定されていません");
    addPubExp(1, 1201, "2019-04-01", nullptr);
    addPubExp(2, 1201, "2019-04-01", nullptr);
    // Open at both ends, so it counts against the patient. Patient 4 has the same kind with a
    // start date and passes.
    addPubExp(2, 5401, nullptr, nullptr);
    // 1202 also bears the name of livelihood protection, but as a medical kind. It does not
    // satisfy the check, which patient 3 fails just like patient 5, who has no entitlement at all.
    addPubExp(3, 1202, nullptr, nullptr);
    addPubExp(4, 1201, nullptr, nullptr);
    addPubExp(4, 5401, "2019-04-01", nullptr); // dated: not counted
    struct Case {
        qint32 pat;
        bool passes;
        QString message;
    };
    for (const Case& c : { Case { 1, true, {} }, Case { 2, false, others }, Case { 3, false, noSeiho },
             Case { 4, true, {} }, Case { 5, false, noSeiho } }) {
        // Stands in for the message boxes to show that the check opens none: text and style go
        // into faults, for the caller to show.
        win::ScriptedMessages msgs;
        db::DbFaults faults;
        EXPECT_EQ(FixSeihoPubExp(c.pat, false, faults), c.passes) << c.pat;
        EXPECT_TRUE(msgs.asked().isEmpty()) << c.pat;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(faults.empty()) << c.pat;
        } else {
            ASSERT_EQ(faults.size(), 1u) << c.pat;
            EXPECT_EQ(faults[0].message, c.message);
            EXPECT_EQ(faults[0].style, int(win::vbExclamation));
        }
    }
    // Without the history table the check meets a database error. It must report this as a
    // critical fault and return false, not throw.
    conn->TableDefs().Delete(QStringLiteral("m_pub_exp_hist"));
    win::ScriptedMessages msgs;
    db::DbFaults faults;
    EXPECT_FALSE(FixSeihoPubExp(1, false, faults));
    EXPECT_TRUE(msgs.asked().isEmpty());
    ASSERT_EQ(faults.size(), 1u);
    // Just the first line is compared; the text after the line break is left open.
    EXPECT_TRUE(faults[0].message.startsWith(QStringLiteral("公費の書き換えでエラーが発生しました\n")));
    EXPECT_EQ(faults[0].style, int(win::vbCritical));
}

} // namespace
