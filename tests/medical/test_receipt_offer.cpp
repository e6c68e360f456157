#include "common/ListDialog.h"
#include "common/Wareki.h"
#include "db/Upgrade.h"
#include "medical/ReceiptOffer.h"
#include "platform/win/MsgBox.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/MedVisit.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

TEST(ReceiptOfferList, MonthsHeadThePatientsWithTheirCodes)
{
    EXPECT_EQ(FormatPatMonthList({}), QString());
    const QList<PatMonth> rows {
        { 1, QDate(2025, 4, 1), QStringLiteral("P1"), QStringLiteral("一郎") },
        { 2, QDate(2025, 5, 1), QString(), QStringLiteral("二郎") },
        { 1, QDate(2025, 5, 1), QStringLiteral("P1"), QStringLiteral("一郎") },
        { 1, QDate(2025, 5, 1), QStringLiteral("P1"), QStringLiteral("一郎") },
    };
    EXPECT_EQ(FormatPatMonthList(rows),
        QStringLiteral(
            "\r\n[令和7年4月分]\r\n一郎 (P1)\r\n[令和7年5月分]\r\n二郎\r\n一郎 (P1)\r\n一郎 (P1)"));
}

namespace {

const QString kOffice = QStringLiteral("1371234567");

// Statements without receipts of last month (May 2025, seen from June) and
// of April, one patient of them missing in the master.
class ReceiptOffer : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (1, 'P1', '一郎'), "
                            "(2, NULL, '二郎')"));
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES "
                            "(1, '06130012', '協会けんぽ', 'A', ?, NULL, '1', 7, '1')"),
            { date("2020-01-01") });
        for (const auto& [pat, month] : std::initializer_list<std::pair<int, const char*>> {
                 { 1, "2025-05-01" }, { 2, "2025-05-01" }, { 1, "2025-04-01" }, { 3, "2025-05-01" } })
            exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
                { pat, pat, kOffice, date(month) });
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES "
                            "(1, ?, 'MedRSLT', '3')"),
            { date("2025-05-01") });
        visit("2025-05-07");
        setListDialogHandler([this](const ListDialogRequest& r) {
            dialogs << r;
            return answer;
        });
    }

    void addOwnOffice(const QString& no)
    {
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, '本店', '2')"),
            { no });
    }

    void visit(const char* day) { AddMedVisit(*conn, 1, kOffice, day); }

    QStringList receipts()
    {
        QStringList out;
        for (auto rs = conn->OpenRecordset(QStringLiteral("SELECT pat_id, ym, pvd_no, meisaishoid FROM "
                                                          "t_med_bill_header ORDER BY mbid"),
                 dao::dbOpenSnapshot);
             !rs->Eof(); rs->MoveNext())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(rs->value(0).toString(), rs->value(1).toDate()->date().toString(Qt::ISODate),
                           rs->value(2).toString(), rs->value(3).toString());
        return out;
    }

    QList<ListDialogRequest> dialogs;
    int answer = win::vbYes;
};

} // namespace

TEST_F(ReceiptOffer, YesBuildsTheReceiptsOfTheListedPatientsAtEveryOwnOffice)
{
    addOwnOffice(kOffice);
    addOwnOffice(QStringLiteral("1379999999"));
    win::ScriptedMessages messages;
    EXPECT_TRUE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("領収書データ作成確認"));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("下記の対象者の領収書データを作成します。"));
    EXPECT_EQ(dialogs[0].mode, 1);
    EXPECT_EQ(dialogs[0].items, (QStringList { "[令和7年5月分]", "一郎 (P1)", "二郎" }));
    // Patient 1 has visits at the first office: its receipt names the
    // statement; the state of the month stays as it was.
    EXPECT_EQ(receipts(), QStringList({ QStringLiteral("1 2025-05-01 1371234567 1") }));
    EXPECT_TRUE(messages.asked().isEmpty());
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT reported_stat FROM t_report_printed"), dao::dbOpenSnapshot);
        EXPECT_EQ(rs->value(0).toString(), QStringLiteral("3"));
    }

    // Patient 1's month now has a receipt; patient 2 (no visits) is offered
    // again.
    dialogs.clear();
    EXPECT_TRUE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].items, (QStringList { "[令和7年5月分]", "二郎" }));
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ReceiptOffer, NoAndAMissingOwnOfficeWriteNothing)
{
    win::ScriptedMessages messages;
    messages.then(win::vbOK);
    EXPECT_FALSE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    EXPECT_EQ(messages.prompts(), QStringList({ QStringLiteral("自事業所情報がありません。") }));
    EXPECT_EQ(messages.asked().at(0).icon(), int(win::vbCritical));

    addOwnOffice(kOffice);
    answer = win::vbNo;
    EXPECT_FALSE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    EXPECT_EQ(receipts(), QStringList());
    // Statements before last month are not offered.
    dialogs.clear();
    EXPECT_FALSE(MakeReceiptData(*conn, QDate(2025, 8, 1)));
    EXPECT_TRUE(dialogs.isEmpty());
}

// The upgrade to the version of the receipts runs the offer, counting last
// month from today.
TEST_F(ReceiptOffer, TheUpgradeHookRunsTheOffer)
{
    addOwnOffice(kOffice);
    const QDate today = QDate::currentDate();
    exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (2, 2, ?, ?)"),
        { kOffice, Value(DateTime::fromDate(QDate(today.year(), today.month(), 1).addMonths(-1))) });
    const db::UpgradeHooks saved = db::upgradeHooks();
    InstallReceiptOffer();
    ASSERT_TRUE(bool(db::upgradeHooks().offerReceipts));
    answer = win::vbNo;
    dao::DatabasePtr db = conn;
    db::upgradeHooks().offerReceipts(db);
    db::setUpgradeHooks(saved);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].items.value(1), QStringLiteral("二郎"));
    EXPECT_EQ(receipts(), QStringList());
}

TEST_F(ReceiptOffer, AFailedBuildIsShownWithPatientAndMonth)
{
    addOwnOffice(kOffice);
    exec(QStringLiteral("DROP TABLE m_med_ins_hist"));
    win::ScriptedMessages messages;
    messages.then(win::vbOK);
    EXPECT_TRUE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.prompts().at(0).startsWith(
        QStringLiteral("領収書データの作成中にエラーが発生しました。\r\n一郎 令和7年5月分\r\n")))
        << messages.prompts().at(0).toStdString();
}

// A read refused inside the computation of a period (here a table the
// database cannot find) is a failure of the build, not a period without
// lines: it is shown with the patient and month, and no receipt is stored.
TEST_F(ReceiptOffer, AReadRefusedInsideAPeriodIsShownAndStoresNoReceipt)
{
    addOwnOffice(kOffice);
    exec(QStringLiteral("DROP TABLE m_med_sijisho_hist"));
    win::ScriptedMessages messages;
    messages.then(win::vbOK);
    MakeReceiptData(*conn, QDate(2025, 6, 14));
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.prompts().at(0).startsWith(
        QStringLiteral("領収書データの作成中にエラーが発生しました。\r\n一郎 令和7年5月分\r\n")))
        << messages.prompts().at(0).toStdString();
    EXPECT_TRUE(messages.prompts().at(0).contains(QStringLiteral("m_med_sijisho_hist")))
        << messages.prompts().at(0).toStdString();
    EXPECT_EQ(receipts(), QStringList());
}

// The offer the database upgrade starts, over six patients' statements of
// last month: a patient whose stored share cannot price the month gets no
// receipt and the others go on; one box at the end names every patient so
// passed over with the month, the stored value and where it is mended.
TEST_F(ReceiptOffer, APatientWhoseShareCannotPriceIsPassedOverAndNamedAtTheEnd)
{
    addOwnOffice(kOffice);
    const QDate today = QDate::currentDate();
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    const QByteArray visitDay = month.addDays(6).toString(Qt::ISODate).toLatin1();
    const QStringList names { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六") };
    for (int pat = 11; pat <= 16; ++pat) {
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (?, NULL, ?)"),
            { pat, names[pat - 11] });
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES "
                            "(?, '06130012', '協会けんぽ', 'A', ?, NULL, '1', 7, '1')"),
            { pat, date("2020-01-01") });
        exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
            { pat, pat, kOffice, Value(DateTime::fromDate(month)) });
        AddMedVisit(*conn, pat, kOffice, visitDay.constData());
    }
    const QString refusal = QStringLiteral(
        "%1 "
        "%2\r\n医療保険の給付割合が正しくありません（登録されている値：%3）。利用者マスタ（利用者情報修正）"
        "の医療保険で給付割合を0から10までの整数に直してください");
    const QString monthText = FormatWareki(month, QStringLiteral("ggge年m月分"));
    const db::UpgradeHooks saved = db::upgradeHooks();
    InstallReceiptOffer();
    for (const auto& [share, shown] : { std::pair<Value, const char*> { 70, "70" }, { 11, "11" },
             { -3, "-3" }, { Value(), "未入力" }, { 7.5, "7.5" } }) {
        SCOPED_TRACE(shown);
        exec(QStringLiteral("DELETE FROM t_med_bill_detail"));
        exec(QStringLiteral("DELETE FROM t_med_bill_header"));
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=? WHERE pat_id=13"), { share });
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=10.5 WHERE pat_id=15"));
        win::ScriptedMessages messages;
        messages.then(win::vbOK);
        dao::DatabasePtr db = conn;
        db::upgradeHooks().offerReceipts(db);
        ASSERT_EQ(messages.asked().size(), 1) << messages.prompts().join(u" / ").toStdString();
        EXPECT_EQ(messages.prompts().at(0),
            QStringLiteral("次の利用者の領収書データは作成できませんでした。\r\n")
                + refusal.arg(names[2], monthText, QString::fromUtf8(shown)) + QStringLiteral("\r\n")
                + refusal.arg(names[4], monthText, QStringLiteral("10.5")));
        EXPECT_EQ(messages.asked().at(0).icon(), int(win::vbExclamation));
        QStringList made;
        for (const QString& r : receipts())
            made << r.section(u' ', 0, 0);
        EXPECT_EQ(made, QStringList({ "11", "12", "14", "16" }));
    }
    db::setUpgradeHooks(saved);
}
