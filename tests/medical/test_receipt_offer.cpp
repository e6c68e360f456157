/*
 * Checks how receipts are offered and built for patients whose statements of last month have no
 * receipt yet. The fixture seeds patients, insurance, statements and a visit, and routes the list
 * dialog into a recorder. A test then sets the answer, calls MakeReceiptData or the installed
 * upgrade hook, and compares the recorded dialogs, the scripted message boxes and the rows of
 * t_med_bill_header. Own offices are not part of the seed, because their absence is itself a case,
 * so a test that wants receipts adds them first. Tests that go through the hook count last month
 * from the real current date; the direct calls pass a fixed day.
 */
#include "common/ListDialog.h"
#include "common/Wareki.h"
#include "common/frmDialog.h"
#include "db/Upgrade.h"
#include "medical/ReceiptOffer.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/win/MsgBox.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/MedVisit.h"
#include "tests/medical/ShareRefusal.h"
#include "tests/support/ScreenFit.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

TEST(ReceiptOfferList, MonthsHeadThePatientsWithTheirCodes)
{
    // No rows give an empty text, without the line break that otherwise stands before the first
    // heading.
    EXPECT_EQ(FormatPatMonthList({}), QString());
    // The month changes once, after the first row, so two headings are expected. Row two has no
    // code and loses the parentheses as well. The last two rows are identical and both must
    // appear, since the formatter does not merge duplicates.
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

// Ties the seed together: the statements, the visits and the own office use this number, so the
// visits are found when the receipts of that office are built.
const QString kOffice = QStringLiteral("1371234567");

// Statements without receipts of last month (May 2025, seen from June) and
// of April, one patient of them missing in the master.
class ReceiptOffer : public MastersTest {
protected:
    // The base set-up has to run first, because the inserts below go through its connection.
    void SetUp() override
    {
        MastersTest::SetUp();
        // Patient 2 has no code and is therefore listed by name alone. Patient 3 is left out here
        // although a statement is seeded for that number below.
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (1, 'P1', '一郎'), "
                            "(2, NULL, '二郎')"));
        // Only patient 1 is insured, from 2020 with an open end, which covers both April and May
        // 2025.
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES "
                            "(1, '06130012', '協会けんぽ', 'A', ?, NULL, '1', 7, '1')"),
            { date("2020-01-01") });
        // Seen from June 2025, the three May rows are last month's and the April row is too old.
        // Patient 3 has no master row, so the question is left with patients 1 and 2. f00 repeats
        // the patient number, which is why patient 1's receipt is expected to end in 1.
        for (const auto& [pat, month] : std::initializer_list<std::pair<int, const char*>> {
                 { 1, "2025-05-01" }, { 2, "2025-05-01" }, { 1, "2025-04-01" }, { 3, "2025-05-01" } })
            exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
                { pat, pat, kOffice, date(month) });
        // A state already recorded for patient 1's May, read back after a build to prove that
        // making the receipt does not change it.
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES "
                            "(1, ?, 'MedRSLT', '3')"),
            { date("2025-05-01") });
        // The only visit of the seed: patient 1 gets a receipt for May from it, while patient 2
        // has nothing to bill.
        visit("2025-05-07");
        // The request is recorded before the reply is given. The answer is read at the time of
        // each dialog, so a test may change it after the set-up.
        setListDialogHandler([this](const ListDialogRequest& r) {
            dialogs << r;
            return answer;
        });
    }

    // Without a row like this MakeReceiptData stops with a message before it offers anything.
    void addOwnOffice(const QString& no)
    {
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES (?, '本店', '2')"),
            { no });
    }

    void visit(const char* day) { AddMedVisit(*conn, 1, kOffice, day); }

    // Gives one line per receipt header, with patient, month, office and statement separated by
    // spaces. The order by mbid makes the comparison stable, and the patient can be cut off again
    // as the first field. An empty table gives an empty list.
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

    // Grows over the whole test, so a test that makes a second call clears it first.
    QList<ListDialogRequest> dialogs;
    // Returned to every recorded dialog, the closing list included, not just to the question.
    int answer = win::vbYes;
};

} // namespace

TEST_F(ReceiptOffer, YesBuildsTheReceiptsOfTheListedPatientsAtEveryOwnOffice)
{
    addOwnOffice(kOffice);
    // An own office without visits: it must not add a second receipt for patient 1.
    addOwnOffice(QStringLiteral("1379999999"));
    win::ScriptedMessages messages;
    EXPECT_TRUE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("領収書データ作成確認"));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("下記の対象者の領収書データを作成します。"));
    EXPECT_EQ(dialogs[0].mode, 1);
    // One heading and two names: April is before last month, and patient 3, absent from the
    // master, gets no line.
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
    // The reply has to be queued before the call, because the message box is answered from the
    // script while the call runs.
    messages.then(win::vbOK);
    EXPECT_FALSE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    EXPECT_EQ(messages.prompts(), QStringList({ QStringLiteral("自事業所情報がありません。") }));
    EXPECT_EQ(messages.asked().at(0).icon(), int(win::vbCritical));

    // From here on an own office exists, so the next call gets as far as the question and it is
    // the answer no that stops it.
    addOwnOffice(kOffice);
    answer = win::vbNo;
    EXPECT_FALSE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    EXPECT_EQ(receipts(), QStringList());
    // Statements before last month are not offered.
    dialogs.clear();
    // Seen from August last month is July, and the newest seeded statement is of May. With nothing
    // to offer the result is false, as it is after a no or without an own office.
    EXPECT_FALSE(MakeReceiptData(*conn, QDate(2025, 8, 1)));
    EXPECT_TRUE(dialogs.isEmpty());
}

// The upgrade to the version of the receipts runs the offer, counting last
// month from today.
TEST_F(ReceiptOffer, TheUpgradeHookRunsTheOffer)
{
    addOwnOffice(kOffice);
    const QDate today = QDate::currentDate();
    // The seeded months are fixed, so a statement relative to today is added for the hook to find.
    // Starting from the first of the month keeps the step back exact: 20 January 2026 gives 1
    // December 2025.
    exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (2, 2, ?, ?)"),
        { kOffice, Value(DateTime::fromDate(QDate(today.year(), today.month(), 1).addMonths(-1))) });
    // The hooks are shared by the whole program, so the present ones are kept and put back after
    // the call.
    const db::UpgradeHooks saved = db::upgradeHooks();
    InstallReceiptOffer();
    ASSERT_TRUE(bool(db::upgradeHooks().offerReceipts));
    answer = win::vbNo;
    dao::DatabasePtr db = conn;
    db::upgradeHooks().offerReceipts(db);
    db::setUpgradeHooks(saved);
    ASSERT_EQ(dialogs.size(), 1);
    // Item 0 is the month heading, so the first patient stands at index 1.
    EXPECT_EQ(dialogs[0].items.value(1), QStringLiteral("二郎"));
    EXPECT_EQ(receipts(), QStringList());
}

TEST_F(ReceiptOffer, AFailedBuildIsShownWithPatientAndMonth)
{
    addOwnOffice(kOffice);
    // Patient 1's build needs the insurance table, so dropping it turns the answer yes into a
    // database error midway.
    exec(QStringLiteral("DROP TABLE m_med_ins_hist"));
    win::ScriptedMessages messages;
    messages.then(win::vbOK);
    // True although the build failed: the result does not tell whether receipts were stored, and
    // the error reaches the user only through the message.
    EXPECT_TRUE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    ASSERT_EQ(messages.asked().size(), 1);
    // Only the fixed sentence, the patient and the month are compared; the text after them is not
    // pinned here.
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
    // The name of the dropped table shows that the database's own error text is passed on to the
    // user.
    EXPECT_TRUE(messages.prompts().at(0).contains(QStringLiteral("m_med_sijisho_hist")))
        << messages.prompts().at(0).toStdString();
    EXPECT_EQ(receipts(), QStringList());
}

// The offer the database upgrade starts, over six patients' statements of
// last month: a patient whose stored shares cannot price the month gets no
// receipt and the others go on; a list at the end names each patient and
// month so passed over once (patient 15 has statements at two offices), with
// the stored values, the way to where they are mended and the way through
// the month's fixing that makes the receipts then. A failure of the database ends the offer and keeps
// the receipts built before it.
TEST_F(ReceiptOffer, APatientWhoseShareCannotPriceIsPassedOverAndNamedAtTheEnd)
{
    addOwnOffice(kOffice);
    const QDate today = QDate::currentDate();
    const QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
    // Six days after the first is the 7th. The bytes are kept in a variable because constData()
    // below points into them.
    const QByteArray visitDay = month.addDays(6).toString(Qt::ISODate).toLatin1();
    const QStringList names { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六") };
    // Both ends of the validity may be open: the start is null for each row, the end when thru is
    // null. The values are bound in the order of the columns, so thru goes before share.
    const auto addInsurance = [this](int pat, const Value& share, const Value& thru) {
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES "
                            "(?, '06130012', '協会けんぽ', 'A', NULL, ?, '1', ?, '1')"),
            { pat, thru, share });
    };
    for (int pat = 11; pat <= 16; ++pat) {
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (?, NULL, ?)"),
            { pat, names[pat - 11] });
        // Patient 15's 10.5 is refused in each case that reaches that patient; the others start
        // with a usable 7, and patient 13's row is replaced case by case.
        addInsurance(pat, pat == 15 ? Value(10.5) : Value(7), Value());
        exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
            { pat, pat, kOffice, Value(DateTime::fromDate(month)) });
        AddMedVisit(*conn, pat, kOffice, visitDay.constData());
    }
    // A second statement of patient 15 at another office. The question shows the patient once per
    // statement, but the closing list must name the patient once.
    exec(QStringLiteral(
             "INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (115, 15, '1379999999', ?)"),
        { Value(DateTime::fromDate(month)) });
    const QString monthText = FormatWareki(month, QStringLiteral("ggge年m月分"));
    // Builds the block expected for one patient: name and month, then the refusal lines indented
    // by a full-width space. Those lines come from a shared helper, so what is checked here is the
    // order, the indent and the stored values.
    const auto named = [&](int pat, const QString& stored) {
        QStringList lines { names[pat - 11] + u' ' + monthText };
        for (const QString& l : ShareRefusalLines(
                 stored, FormatWareki(month, QStringLiteral("ggge年m月")), MedMonthRead::FixedMonth))
            lines << u'　' + l;
        return lines;
    };
    const db::UpgradeHooks saved = db::upgradeHooks();
    InstallReceiptOffer();
    // Null and blank are both shown as 未入力, and only once when they occur together. Repeated
    // values are also shown once, in order of first appearance: 70, 11, 70 becomes 70、11.
    const struct {
        const char* name;
        QList<Value> shares13; // patient 13's rows of the month, one after the other
        const char* shown13;
        bool failAt14 = false; // the database refuses patient 14's receipt
    } cases[] = {
        { "above ten", { 70 }, "70" },
        { "eleven", { 11 }, "11" },
        { "below zero", { -3 }, "-3" },
        { "null", { Value() }, "未入力" },
        { "blank", { QStringLiteral("") }, "未入力" },
        { "null and blank", { Value(), QStringLiteral(" ") }, "未入力" },
        { "fraction", { 7.5 }, "7.5" },
        { "two values, one of them twice", { 70, 11, 70 }, "70、11" },
        { "a failure after the refusal", { 70 }, "70", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Receipts of the case before must go, or patients 11 and 12 would no longer be offered.
        // Patient 13's insurance is rebuilt from the case.
        exec(QStringLiteral("DELETE FROM t_med_bill_detail"));
        exec(QStringLiteral("DELETE FROM t_med_bill_header"));
        exec(QStringLiteral("DELETE FROM m_med_ins_hist WHERE pat_id=13"));
        // Each row but the last ends nine days further into the month, and the last stays open.
        // Three shares thus end on the 10th, on the 19th and not at all, so each of them applies
        // to part of the month.
        for (qsizetype i = 0; i < c.shares13.size(); ++i)
            addInsurance(13, c.shares13[i],
                i + 1 < c.shares13.size() ? Value(DateTime::fromDate(month.addDays(9 * (i + 1)))) : Value());
        // Lets the database refuse the header of patient 14 only, which comes after patients 11
        // and 12 are built and 13 is passed over.
        if (c.failAt14)
            exec(QStringLiteral("CREATE TRIGGER refuse14 BEFORE INSERT ON t_med_bill_header "
                                "WHEN NEW.pat_id = 14 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        dialogs.clear();
        win::ScriptedMessages messages;
        if (c.failAt14)
            messages.then(win::vbOK);
        dao::DatabasePtr db = conn;
        db::upgradeHooks().offerReceipts(db);
        if (c.failAt14)
            exec(QStringLiteral("DROP TRIGGER refuse14"));

        // The question lists a row per statement, patient 15 twice.
        ASSERT_EQ(dialogs.size(), 2);
        EXPECT_EQ(dialogs[0].items.count(names[4]), 2);
        EXPECT_EQ(dialogs[1].title, QStringLiteral("領収書データ作成確認"));
        EXPECT_EQ(dialogs[1].message,
            QStringLiteral("次の利用者の領収書データは作成できませんでした。\r\n"
                           "利用者ごとに下記の手順で作成してください。\r\n"
                           "この確認は次回からは表示されません。"));
        // Mode 0 only informs, unlike the question's mode 1.
        EXPECT_EQ(dialogs[1].mode, 0);
        QStringList made;
        for (const QString& r : receipts())
            made << r.section(u' ', 0, 0);
        if (c.failAt14) {
            ASSERT_EQ(messages.asked().size(), 1);
            EXPECT_TRUE(messages.prompts().at(0).startsWith(
                QStringLiteral("領収書データの作成中にエラーが発生しました。\r\n四 ") + monthText + u'\r'))
                << messages.prompts().at(0).toStdString();
            // The failure at 14 ends the run before patient 15 is reached, so only 13 is named,
            // and 16 gets no receipt either.
            EXPECT_EQ(dialogs[1].items, named(13, QString::fromUtf8(c.shown13)));
            EXPECT_EQ(made, QStringList({ "11", "12" })) << "the receipts built before the failure stay";
        } else {
            EXPECT_TRUE(messages.asked().isEmpty()) << messages.prompts().join(u" / ").toStdString();
            EXPECT_EQ(dialogs[1].items,
                named(13, QString::fromUtf8(c.shown13)) + named(15, QStringLiteral("10.5")));
            EXPECT_EQ(made, QStringList({ "11", "12", "14", "16" }));
        }
    }
    db::setUpgradeHooks(saved);
}

// Twenty-one patients passed over are listed in the list dialog, which opens
// on a 1366x768 screen with its button reachable, as with a few, and shows
// every line of the list whole.
TEST_F(ReceiptOffer, ManyPatientsPassedOverAreListedInADialogThatFitsTheScreen)
{
    addOwnOffice(kOffice);
    // Each of the 21 patients has a share of 70, which cannot price the month. They have no visits
    // and must be named all the same.
    for (int pat = 101; pat <= 121; ++pat) {
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (?, NULL, ?)"),
            { pat, QStringLiteral("利用者%1").arg(pat) });
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES "
                            "(?, '06130012', '協会けんぽ', 'A', NULL, '1', 70, '1')"),
            { pat });
        exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
            { pat, pat, kOffice, date("2025-05-01") });
    }
    // Takes the place of the recorder from the set-up, so here the dialogs are real windows and
    // the fixture's answer is not used.
    frmDialog::installAsListDialog();
    // Each dialog as it shows: yes to the question, then a look at the list.
    QList<int> modes;
    QStringList listed;
    // MakeReceiptData does not return while a dialog is open, so the dialogs are operated from a
    // timer that fires inside their event loop. It has to be started before the call.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<frmDialog*>(w);
            // Dialogs that are hidden, such as one already closed, are skipped so that none is
            // handled twice.
            if (!d || !d->isVisible())
                continue;
            modes << d->mode();
            // The question is accepted and the handler leaves at once, because the click closes
            // the dialog while the loop still runs over a list of widgets taken earlier.
            if (d->mode() == 1) {
                d->cmdOK->click();
                return;
            }
            const QFontMetrics metrics(d->vasList->font());
            // The grid counts rows and columns from 1, its model from 0, hence r - 1 and column 0
            // for the same cell. The text must fit the cell with six pixels to spare.
            for (int r = 1; r <= d->vasList->maxRows(); ++r) {
                listed << d->vasList->text(1, r);
                const QRect cell = d->vasList->visualRect(d->vasList->model()->index(r - 1, 0));
                EXPECT_LE(metrics.horizontalAdvance(listed.last()), cell.width() - 6)
                    << listed.last().toStdString();
            }
            KeepShot(d, QStringLiteral("frmDialog_receipts_passed_over"));
            EXPECT_TRUE(FitsA1366x768Screen(frmDialog(), *d));
            // The button's corner is mapped into the dialog's coordinates first, so the check also
            // holds if the button sits inside another widget.
            EXPECT_TRUE(d->rect().contains(QRect(d->cmdClose->mapTo(d, QPoint()), d->cmdClose->size())));
            EXPECT_TRUE(d->cmdClose->isVisible());
            d->cmdClose->click();
            return;
        }
    });
    poll.start(0);
    win::ScriptedMessages messages;
    EXPECT_TRUE(MakeReceiptData(*conn, QDate(2025, 6, 14)));
    EXPECT_TRUE(messages.asked().isEmpty()) << messages.prompts().join(u" / ").toStdString();
    // Exactly one question and then one list, each handled once.
    EXPECT_EQ(modes, QList<int>({ 1, 0 }));
    // Each patient takes 12 lines, a heading and 11 lines of guidance, so 252 in all. Index 240 is
    // the heading of the 21st patient, 121, and 248 the ninth line of that block.
    EXPECT_EQ(listed.size(), 21 * 12);
    EXPECT_EQ(listed.value(12 * 20), QStringLiteral("利用者121 令和7年5月分"));
    EXPECT_EQ(listed.value(12 * 20 + 8), QStringLiteral("　［実績の集計］で対象年月を令和7年5月度にし、"));
    // Patient 1 of the seed still gets a receipt beside the 21 refusals. Patient 2, without
    // visits, gets none and is not named in the list either.
    EXPECT_EQ(receipts(), QStringList({ QStringLiteral("1 2025-05-01 1371234567 1") }));
}
