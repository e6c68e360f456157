// The voucher dialog driven offscreen (results and plan mode, silent calls)
// and the schedule screen's "提供票登録印刷" that opens it.

#include "db/ProgramContext.h"
#include "db/ReportStat.h"
#include "platform/report/Pdf.h"
#include "platform/report/PreviewUi.h"
#include "platform/types/DateTime.h"
#include "platform/win/FileDialog.h"
#include "schedule/MonthSave.h"
#include "schedule/SvcUse.h"
#include "schedule/frmRPT_SvcUse.h"
#include "schedule/frmSc_Main.h"
#include "svccode/SvcDtlLines.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/EstimateFixture.h"
#include "tests/schedule/ScheduleScreenFixture.h"
#include "tests/support/NoFaults.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// The patient's plan is made by kOwn. One test moves the patient to kOther to see a silent call
// refused.
const QString kOwn = QStringLiteral("1370000001");
const QString kOther = QStringLiteral("1370000002");
// May 2015 is 平成27年5月 in the titles and file names the tests expect.
const QDate kMay(2015, 5, 1);
// The same four days serve as results and, in some tests, as plan rows. That is where the count of
// 4 in later checks comes from.
const char* const kVisitDays[] = { "2015-05-07", "2015-05-14", "2015-05-21", "2015-05-28" };

// Patient 1 (山田 花子, care level 1 for the year from April 2015) whose care
// plan is made by the station's own care-management office, with four
// visits of May 2015 from the station P1 in the results.
class SvcUseDialogScreen : public EstimateTest {
protected:
    void SetUp() override
    {
        EstimateTest::SetUp();
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        // Today is held at 2 June 2015, so dates the dialog takes from the clock do not change
        // with the day the tests run.
        Clock::setFixed(QDateTime(QDate(2015, 6, 2), QTime(9, 0)));
        // Both offices make care plans, and they differ in the self flag: '2' for kOwn and '1' for
        // kOther. The tab in kOwn's manager column gives the dialog two names to choose from.
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc43_flg, pvd_man_nm) VALUES "
                            "(?, '自社居宅', '2', '2', ?), (?, '他社居宅', '1', '2', '高橋 次郎')"),
            { kOwn, QStringLiteral("佐藤 花子\t鈴木 一郎"), kOther });
        // The insert names no id, while the helpers and queries address this patient as 1. The row
        // therefore has to receive that id.
        exec(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, hidden_pat, planner, "
                            "planner_no, planner_nm) VALUES ('100', '山田 花子', 'ヤマダ', '1', '1', '1', ?, "
                            "'自社居宅')"),
            { kOwn });
        addCare(1, "21", "2015-04-01", "2016-03-31");
        // Without a table name addVisit stores results. Tests that need planned visits pass
        // t_monthly_svc_plan and a marker.
        for (const char* day : kVisitDays)
            addVisit(1, day, "13", "", P1);
    }
    void TearDown() override
    {
        // The clock and the printer list are global, so they are given back here. Otherwise the
        // next test in the same process would inherit them.
        Clock::setFixed(QDateTime());
        report::setInstalledPrintersForTests(std::nullopt);
        EstimateTest::TearDown();
    }

    // Answers the first column of the first row as a number. It therefore also serves to read a
    // MAX(id) or a single stored state, not just counts.
    qint64 count(const QString& sql, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot, dao::dbReadOnly, params);
        return rs->value(0).toInt();
    }
    qint64 vouchers() { return count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header")); }
    QString header(qint32 id, const char* column)
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the id
        // is bound.
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT %1 FROM svc_use_header WHERE svc_use_id=?").arg(QLatin1String(column)),
            dao::dbOpenSnapshot, dao::dbReadOnly, { id });
        return rs->Eof() ? QStringLiteral("<none>") : rs->value(0).toString();
    }
    // A confirmed voucher of May: temp_flg empty, settled, the month's state 3.
    qint32 addConfirmedVoucher()
    {
        exec(QStringLiteral("INSERT INTO svc_use_header (pat_id, svc_use_date, temp_flg, authorized) VALUES "
                            "(1, ?, '', '1')"),
            { DateTime::fromDate(kMay) });
        // The state row is as much a part of being confirmed as the header: once a test deletes
        // t_report_printed, a silent call finds no confirmed voucher any more.
        exec(
            QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES (1, "
                           "?, 'PMRSLT', '3')"),
            { DateTime::fromDate(kMay) });
        // The header just inserted has the highest id, so this is its id.
        return qint32(count(QStringLiteral("SELECT MAX(svc_use_id) FROM svc_use_header")));
    }

    // Runs body on the voucher dialog once it shows, then presses 閉じる.
    void onDialog(std::function<void(frmRPT_SvcUse&)> body)
    {
        // Cleared on each call so that a dialog seen earlier in the same test cannot stand in for
        // one that does not open now.
        dialogShown = false;
        // The dialog is modal, and the call that opens it does not return until it closes. The
        // body is therefore queued beforehand and runs inside the dialog's own event loop, so
        // onDialog has to be called before the dialog is opened.
        QTimer::singleShot(0, [this, body] {
            auto* d = qobject_cast<frmRPT_SvcUse*>(QApplication::activeModalWidget());
            // With no voucher dialog in front the body is skipped without an error. Tests that
            // rely on values from the body assert dialogShown for that reason.
            if (!d)
                return;
            dialogShown = true;
            body(*d);
            // Closing ends the modal loop and lets ExecPrint return. After that the dialog may not
            // be touched, so bodies copy what they need into variables of the test.
            d->cmdClose->click();
        });
    }
    // Presses 印刷 and closes the preview; the pages it showed (none without one).
    report::Pages print(frmRPT_SvcUse& d)
    {
        report::Pages pages;
        // The same scheme one level deeper: the click below blocks while the preview is open, so
        // closing it has to be queued first.
        QTimer::singleShot(0, [&pages] {
            if (auto* p = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
                // The pages are copied before the preview is accepted, so they outlive it.
                pages = p->pages();
                p->accept();
            }
        });
        QTest::mouseClick(d.cmdPrint, Qt::LeftButton);
        // If no preview opened, the queued call is still waiting. It refers to the local variable
        // pages, so it has to run before this function returns.
        QApplication::processEvents();
        return pages;
    }
    qint32 execShown(const QString& tempFlg, const QString& mode)
    {
        QWidget owner;
        // The last two arguments are the ones the silent calls vary: the first shows the dialog,
        // the second forces a new voucher even if a confirmed one exists.
        return frmRPT_SvcUse::ExecPrint(&owner, 1, kMay, tempFlg, mode, true, true);
    }
    static QString allTexts(const report::Pages& pages)
    {
        QStringList out;
        for (int i = 0; i < pages.count(); ++i)
            out << pages[i].textList();
        // The bar keeps texts of neighbouring fields apart, so a search cannot match across two of
        // them.
        return out.join(u'|');
    }

    // Set by the queued call once it has found the voucher dialog, and read by the tests after
    // ExecPrint or the button has returned.
    bool dialogShown = false;
};

// The values are gathered while the dialog is open and compared after it has closed, because
// neither the dialog nor the voucher exists any longer at that point.
TEST_F(SvcUseDialogScreen, ResultsModePrintsTheProvisionVoucherAndClosingDeletesIt)
{
    report::Pages pages;
    qint32 during = 0;
    QString marker, title, office, manager;
    bool voucherOnly = false, provision = false, reportedEnabled = true;
    onDialog([&](frmRPT_SvcUse& d) {
        title = d.lblTitle->text();
        // Results mode fixes the content to the voucher alone: that option is set, and the two
        // beside it cannot be chosen.
        voucherOnly = d.optRpt[1]->value() && !d.optRpt[0]->isEnabled() && !d.optRpt[2]->isEnabled();
        provision = d.optRptType[1]->value() && !d.optRptType[0]->isEnabled();
        office = d.cboPvdNo->currentText() + u'|' + d.cboPvdNm->currentText();
        manager = d.cboManNm->currentText();
        reportedEnabled = d.imDateReported->isEnabled();
        // A picture is saved only when the environment names a directory, so an ordinary run
        // writes none.
        const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
        if (!shots.isEmpty())
            d.grab().save(shots + QStringLiteral("/frmRPT_SvcUse.png"));
        pages = print(d);
        during = d.builtId();
        marker = header(during, "temp_flg");
    });
    const qint32 result = execShown(QString(), kModeResult);
    ASSERT_TRUE(dialogShown);
    EXPECT_EQ(title, QStringLiteral("山田 花子  平成27年5月分 提供票"));
    EXPECT_TRUE(voucherOnly);
    EXPECT_TRUE(provision);
    EXPECT_EQ(office, kOwn + QStringLiteral("|自社居宅"));
    EXPECT_EQ(manager, QStringLiteral("佐藤 花子"));
    EXPECT_FALSE(reportedEnabled);
    EXPECT_GT(during, 0);
    EXPECT_EQ(marker, QStringLiteral("["));
    EXPECT_EQ(result, during) << "the voucher's id, though it is gone";
    EXPECT_EQ(vouchers(), 0) << "the results voucher is not kept";
    // The detail rows go together with the header, so no contents are left without a voucher.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_contents")), 0);

    ASSERT_EQ(pages.count(), 1) << "the voucher's page and no annex";
    const QString texts = allTexts(pages);
    EXPECT_TRUE(texts.contains(QStringLiteral("サービス提供票"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("別表")));
    EXPECT_TRUE(pages[0].isLandscape());

    const QString pdf = dir.file(QStringLiteral("voucher.pdf"));
    QString error;
    ASSERT_TRUE(report::writePdf(pages, pdf, QStringLiteral("サービス提供票"), &error))
        << error.toStdString();
    const QString read = pdfText(pdf, 1);
    // Family name and given name are looked for separately, so the check does not depend on how
    // the blank between them comes out of the PDF.
    for (const char16_t* text : { u"サービス提供票", u"山田", u"花子", u"自社居宅", u"要介護１", u"訪看" })
        EXPECT_TRUE(read.contains(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
    keepSamplePdf(pdf, QStringLiteral("frmRPT_SvcUse_results.pdf"));
    EXPECT_EQ(messages.asked().size(), 0);
}

// The print copies and the designs are laid on one session the print opens:
// when the file cannot be opened, one box says so with why, and no preview
// shows.
TEST_F(SvcUseDialogScreen, APrintWhoseDatabaseCannotBeOpenedIsToldOnce)
{
    // The second count starts at -1, so the expected 0 can come only from a print that ran and
    // showed no pages.
    int first = 0, second = -1;
    onDialog([&](frmRPT_SvcUse& d) {
        first = print(d).count();
        // The path is changed after a print that worked, so the voucher already exists and the
        // second print fails at opening the file. The path is restored before the dialog closes,
        // because closing deletes the voucher.
        db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
        second = print(d).count();
        db::DbFilePath = dbPath;
    });
    execShown(QString(), kModeResult);
    ASSERT_TRUE(dialogShown);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0) << "no preview";
    ASSERT_EQ(messages.asked().size(), 1) << messages.prompts().join(u'|').toStdString();
    // The box gives the general sentence first and the reason on the next line, where the missing
    // file has to be named.
    EXPECT_TRUE(messages.prompts()[0].startsWith(QStringLiteral("データベースに接続できません。\r\n")))
        << messages.prompts()[0].toStdString();
    EXPECT_TRUE(messages.prompts()[0].contains(QStringLiteral("missing.tvn")))
        << messages.prompts()[0].toStdString();
    EXPECT_EQ(messages.asked()[0].title, QStringLiteral("メッセージ"));
}

// Each step of a results-mode print writes the file in one transaction, so
// that it is synced once a step: the opening replaces the month's result
// lines (those an earlier print left) with the conversion's, the print
// writes the voucher, the closing deletes it.
TEST_F(SvcUseDialogScreen, EachStepOfAResultsPrintCommitsOnce)
{
    // Stands for a line an earlier print left behind. Its code 139999 appears nowhere else in the
    // test data, so its removal can be checked apart from the new lines.
    svccode::SvcDtlLine earlier;
    earlier.patId = 1;
    earlier.svcDate = DateTime::fromDate(QDate(2015, 5, 3));
    earlier.pvdNo = P1;
    earlier.svcCd = QStringLiteral("139999");
    earlier.svcTypeCd = QStringLiteral("13");
    svccode::AddSvcDtlLine(*conn, svccode::SvcDtlTable::TempR, earlier);
    // The counter goes up by one with each committed write, so the difference between two readings
    // is the number of commits between them.
    const quint32 before = conn->FileChangeCounter();
    quint32 opened = 0, printed = 0;
    qint64 earlierLines = -1, lines = 0;
    onDialog([&](frmRPT_SvcUse& d) {
        // Taken first in the body, so it holds what opening the dialog has written and nothing
        // from the print.
        opened = conn->FileChangeCounter();
        earlierLines = count(QStringLiteral("SELECT COUNT(*) FROM svc_dtl_temp_r WHERE svc_cd='139999'"));
        lines = count(QStringLiteral("SELECT COUNT(*) FROM svc_dtl_temp_r"));
        EXPECT_EQ(print(d).count(), 1);
        printed = conn->FileChangeCounter();
    });
    ASSERT_GT(execShown(QString(), kModeResult), 0);
    ASSERT_TRUE(dialogShown);
    const quint32 closed = conn->FileChangeCounter();
    // Starts at -1 in the test, so 0 proves both that the query ran in the dialog and that the
    // earlier line was gone by then.
    EXPECT_EQ(earlierLines, 0);
    EXPECT_EQ(lines, 4) << "the four visits";
    // A second commit here would mean that the delete and the conversion were written separately,
    // and a failure between them would leave the month without lines.
    EXPECT_EQ(opened - before, 1u) << "the earlier lines deleted and the month converted together";
    EXPECT_EQ(printed - opened, 1u) << "the voucher";
    EXPECT_EQ(closed - printed, 1u) << "the voucher deleted";
    EXPECT_EQ(messages.asked().size(), 0);
}

TEST_F(SvcUseDialogScreen, EveryVoucherBuiltInResultsModeGoesWhenTheDialogCloses)
{
    std::vector<qint32> ids;
    qint64 during = 0;
    onDialog([&](frmRPT_SvcUse& d) {
        print(d);
        ids.push_back(d.builtId());
        print(d);
        ids.push_back(d.builtId()); // nothing changed: the same voucher again
        // Choosing the second manager marks the form as changed, so the next print has to build a
        // new voucher and not reuse the first one.
        d.cboManNm->setListIndex(1);
        EXPECT_TRUE(d.changed());
        print(d);
        ids.push_back(d.builtId());
        during = vouchers();
    });
    const qint32 result = execShown(QString(), kModeResult);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], ids[0]);
    EXPECT_NE(ids[2], ids[0]) << "a change builds anew";
    // Three prints leave two vouchers, because the second print reused the first one's. Both still
    // exist while the dialog is open.
    EXPECT_EQ(during, 2);
    EXPECT_EQ(result, ids[2]);
    EXPECT_EQ(vouchers(), 0) << "the first voucher goes too";
}

TEST_F(SvcUseDialogScreen, ClosingWithoutPrintingAnswersZeroDeletesNoVoucherAndDropsThePrintCopy)
{
    // The confirmed voucher is there so that the test can show what closing must not delete, next
    // to the plan rows marked "!" that it must.
    const qint32 confirmed = addConfirmedVoucher();
    for (const char* day : kVisitDays)
        addVisit(1, day, "13", "", P1, "t_monthly_svc_plan", "!");
    bool titled = false;
    onDialog([&](frmRPT_SvcUse& d) { titled = d.lblTitle->text().endsWith(QStringLiteral(" 提供票")); });
    // The answer 0 means closed without printing. It is neither a voucher's id nor one of the
    // negative codes for a failure.
    EXPECT_EQ(execShown(QStringLiteral("!"), kModePlan), 0);
    EXPECT_TRUE(dialogShown && titled);
    EXPECT_EQ(vouchers(), 1);
    EXPECT_EQ(header(confirmed, "temp_flg"), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='!'")), 0)
        << "the schedule's print copy goes when the dialog closes";
}

TEST_F(SvcUseDialogScreen, AMonthWithoutCareServicesIsToldAndPrintsNothing)
{
    // Without results the conversion has no care service to put on a voucher, so the build ends
    // with kSvcUseNoCareService.
    exec(QStringLiteral("DELETE FROM t_svc_result"));
    // The answer is queued before the dialog opens, because the box appears while the print click
    // is still being handled.
    messages.then(win::vbOK);
    report::Pages pages;
    onDialog([&](frmRPT_SvcUse& d) {
        pages = print(d);
        // A failed build must not count as up to date. If the form were marked unchanged, the next
        // print would have no reason to build.
        EXPECT_TRUE(d.changed()) << "the next print tries again";
    });
    // The code of the failed build is still the answer after the dialog is closed, so the caller
    // can tell it from the 0 of a dialog closed without printing.
    EXPECT_EQ(execShown(QString(), kModeResult), kSvcUseNoCareService);
    EXPECT_EQ(pages.count(), 0);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.prompts()[0],
        QStringLiteral("利用票が作成できませんでした。\r\n介護保険のサービスがありません"));
    EXPECT_EQ(messages.asked()[0].icon(), win::vbCritical);
    EXPECT_EQ(vouchers(), 0);
}

TEST_F(SvcUseDialogScreen, AFailedWriteIsToldAsAFailureNotAsAnExceededLimit)
{
    // One of the tables the build writes to is missing, so the build fails in the middle of
    // writing and has to take back what it wrote before.
    exec(QStringLiteral("DROP TABLE svc_use_monthly_plan_result"));
    report::Pages pages;
    onDialog([&](frmRPT_SvcUse& d) { pages = print(d); });
    EXPECT_EQ(execShown(QString(), kModeResult), kSvcUseWriteFailed);
    EXPECT_EQ(pages.count(), 0);
    const QStringList prompts = messages.prompts();
    // Two boxes are expected in this order: the write error with its cause and then the dialog's
    // own message. The loop below makes sure that neither speaks of an exceeded limit.
    ASSERT_EQ(prompts.size(), 2);
    // The screen shows why the write failed, then that no voucher was made.
    EXPECT_TRUE(prompts.first().startsWith(QStringLiteral("提供票データの書き込みに失敗しました\n")));
    EXPECT_EQ(messages.asked()[0].buttons(), win::vbOKCancel);
    EXPECT_EQ(prompts.last(),
        QStringLiteral("利用票が作成できませんでした。\r\n提供票データの書き込みに失敗しました"));
    for (const QString& p : prompts)
        EXPECT_FALSE(p.contains(QStringLiteral("限度額を超過しました"))) << p.toStdString();
    EXPECT_EQ(vouchers(), 0) << "the build wrote nothing";
}

TEST_F(SvcUseDialogScreen, APlanOfTheInsuredLeavesTheOfficeOut)
{
    // The patient's office number and name stay filled in. The voucher has to leave them out
    // because of the planner kind, not because they are missing.
    exec(QStringLiteral("UPDATE m_insd SET planner='2' WHERE pat_id=1"));
    exec(
        QStringLiteral("UPDATE m_nurs_stat_hist SET reported_date=? WHERE pat_id=1"), { date("2015-03-20") });
    bool insured = false, listsOff = false, reportedOn = false;
    std::optional<QDate> reported;
    QString office;
    onDialog([&](frmRPT_SvcUse& d) {
        insured = d.optPlanner[1]->value();
        // The lists are both disabled and without a selection. Disabling alone would leave an
        // office chosen that could still get onto the voucher.
        listsOff = !d.cboPvdNo->isEnabled() && !d.cboPvdNm->isEnabled() && !d.cboManNm->isEnabled()
            && d.cboPvdNo->currentIndex() < 0 && d.cboManNm->currentIndex() < 0;
        reportedOn = d.imDateReported->isEnabled();
        reported = d.imDateReported->date();
        print(d);
        // The three columns are joined with bars, so the expected ||2015/03/20 shows two empty
        // office fields and the date. left(10) cuts off the time.
        office = header(d.builtId(), "pvd_no") + u'|' + header(d.builtId(), "jigyosha_nm") + u'|'
            + header(d.builtId(), "report_date").left(10);
    });
    execShown(QString(), kModeResult);
    EXPECT_TRUE(insured);
    EXPECT_TRUE(listsOff);
    EXPECT_TRUE(reportedOn);
    EXPECT_EQ(reported, QDate(2015, 3, 20));
    EXPECT_EQ(office, QStringLiteral("||2015/03/20"));
}

TEST_F(SvcUseDialogScreen, ALevelHeavierWithinTheMonthShowsTheNewLevelItsDayLimitAndPeriod)
{
    // The base history covers the whole year with one level. It is replaced by two periods that
    // meet on 14 and 15 May, so that the level changes within the month.
    exec(QStringLiteral("DELETE FROM m_nurs_stat_hist"));
    addCare(1, "21", "2015-04-01", "2015-05-14");
    addCare(1, "23", "2015-05-15", "2016-04-30");
    QStringList shown;
    onDialog([&](frmRPT_SvcUse& d) {
        // The order of this list is the order of the expected one below: level, new level, day of
        // change, limit and period. A value added here needs its partner there.
        shown << d.cboNursStat->currentText() << d.txtNursStat->text() << d.cboNursStatNew->currentText()
              << d.txtNursStatNew->text() << d.cboNursStatNew->toolTip()
              << QString::number(d.imNumLiteLimit1->intValue())
              << QStringLiteral("%1/%2-%3/%4")
                     .arg(d.imNumLiteLimit1YS->intValue())
                     .arg(d.imNumLiteLimit1MS->intValue())
                     .arg(d.imNumLiteLimit1YE->intValue())
                     .arg(d.imNumLiteLimit1ME->intValue());
        const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
        if (!shots.isEmpty())
            d.grab().save(shots + QStringLiteral("/frmRPT_SvcUse_change.png"));
        // Choosing the level again by hand takes that level's limit.
        d.cboNursStat->setListIndex(SvcUseLevelIndex(QStringLiteral("22")));
        shown << QString::number(d.imNumLiteLimit1->intValue());
    });
    execShown(QString(), kModeResult);
    // The limit and period are those of the heavier new level. 15 May 2015 to 30 April 2016
    // appears as 27/5-28/4, in 平成 years and months.
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("要介護１"), QStringLiteral("要介護１"), QStringLiteral("要介護３"),
            QStringLiteral("要介護３"), QStringLiteral("平成27年5月15日"), QStringLiteral("26931"),
            QStringLiteral("27/5-28/4"), QStringLiteral("19616") }));
}

TEST_F(SvcUseDialogScreen, ALimitPeriodYearIsReadInTheEraShownBesideIt)
{
    QString shown, period;
    onDialog([&](frmRPT_SvcUse& d) {
        shown = d.cboEraS->currentText() + u'|' + d.cboEraE->currentText();
        // A 令和 start typed over the 平成 period as loaded, and a 平成 end.
        d.cboEraS->setListIndex(d.cboEraS->findText(QStringLiteral("令和")));
        // Each year is read in its own era: 令和 2 with month 4 becomes 2020/04/01, and 平成 31 with
        // month 3 becomes 2019/03/01. Reading both in one era would put one of them decades off.
        d.imNumLiteLimit1YS->setValue(Currency::fromInt(2));
        d.imNumLiteLimit1MS->setValue(Currency::fromInt(4));
        d.imNumLiteLimit1YE->setValue(Currency::fromInt(31));
        d.imNumLiteLimit1ME->setValue(Currency::fromInt(3));
        print(d);
        // The stored period has to be read before the dialog closes, because it is looked up by
        // the id of a voucher that closing deletes.
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT apply_from, apply_to FROM "
                                                     "svc_use_limit_of_provision WHERE svc_use_id=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { d.builtId() });
        if (!rs->Eof())
            period = rs->value(0).toString().left(10) + u'-' + rs->value(1).toString().left(10);
    });
    execShown(QString(), kModeResult);
    EXPECT_EQ(shown, QStringLiteral("平成|平成")) << "the era of the period as loaded";
    EXPECT_EQ(period, QStringLiteral("2020/04/01-2019/03/01"));
}

TEST_F(SvcUseDialogScreen, SilentCallsReuseRefuseOrBuild)
{
    // The marker "0" makes these rows the month's regular plan, as opposed to the print copy "!".
    // The forced call further down builds its voucher from them.
    for (const char* day : kVisitDays)
        addVisit(1, day, "13", "", P1, "t_monthly_svc_plan", "0");
    const qint32 confirmed = addConfirmedVoucher();
    // A silent call has no owner and shows no dialog. The one thing varied here is whether a
    // confirmed voucher may be reused or has to be built anew.
    auto silent = [](bool force) {
        return frmRPT_SvcUse::ExecPrint(nullptr, 1, kMay, QString(), kModePlan, false, force);
    };

    EXPECT_EQ(silent(false), confirmed) << "the confirmed voucher is reused";
    EXPECT_EQ(vouchers(), 1);
    // An empty conversion table shows that the confirmed voucher was found before anything was
    // converted, so reuse costs no write to it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_dtl_temp_p")), 0) << "nothing was converted";

    const qint32 rebuilt = silent(true);
    // The rebuilt voucher gets a new, higher id, and the old one is deleted. A caller has to go on
    // with the id that is returned.
    EXPECT_GT(rebuilt, confirmed);
    EXPECT_EQ(vouchers(), 1) << "the new voucher replaces the confirmed one";
    EXPECT_EQ(header(rebuilt, "temp_flg"), QString());
    // The four visits are the same service, so they share a single contents row.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM svc_use_contents WHERE svc_use_id=?"), { rebuilt }), 1);

    exec(QStringLiteral("UPDATE m_insd SET planner_no=? WHERE pat_id=1"), { kOther });
    // The office check comes before reuse: a confirmed voucher exists and no rebuild is forced,
    // yet the call is refused.
    EXPECT_EQ(silent(false), kSvcUseOtherPlanner);
    EXPECT_EQ(silent(true), kSvcUseOtherPlanner);

    exec(QStringLiteral("UPDATE m_insd SET planner_no=? WHERE pat_id=1"), { kOwn });
    // Plan and state are both removed. With the state alone gone the call could still build from
    // the plan, and with the plan alone gone it would reuse the voucher.
    exec(QStringLiteral("DELETE FROM t_monthly_svc_plan"));
    exec(QStringLiteral("DELETE FROM t_report_printed"));
    EXPECT_EQ(silent(false), kSvcUseNoCareService) << "no confirmed voucher, and nothing planned";
    EXPECT_EQ(messages.asked().size(), 0) << "a silent call shows nothing";
}

// The schedule screen's button ------------------------------------------------------------

class SheetPrintScreen : public SvcUseDialogScreen {
protected:
    void SetUp() override
    {
        SvcUseDialogScreen::SetUp();
        // The visits added by the base are results. They are removed so that results() starts at 0
        // and shows exactly what a save from the screen stores.
        exec(QStringLiteral("DELETE FROM t_svc_result"));
        // The confirmed plan: the same four visits.
        open(kModePlan);
        // The plan is saved from the day lists of an open screen, so the screen has to be opened
        // first. The answer 0 means that the save went through.
        ASSERT_EQ(SaveMonthlyPlan({ 1, 2015, 5, kModePlan }, QStringLiteral("0"),
                      withWeeklyCareVisits(w->state().days, P1), tvn::test::NoFaults()),
            0);
    }
    void TearDown() override
    {
        // The screen goes before the base takes down the database and the settings it was opened
        // with.
        delete w;
        SvcUseDialogScreen::TearDown();
    }
    void open(const QString& mode) { openMay2015Screen(w, mode); }
    // Results mode with the confirmed plan read into the day lists (予定読込),
    // which marks them changed and stores nothing.
    void openResultsWithThePlan()
    {
        open(kModeResult);
        // Pressing the button below asks for confirmation, so the answer is queued first. This box
        // is the first of those counted in the tests that use this helper.
        messages.then(win::vbYes);
        QTest::mouseClick(w->ClrRslt, Qt::LeftButton);
        // An assertion in a helper ends the helper and not the test, so a failure here is followed
        // by further ones in the test itself.
        ASSERT_TRUE(w->state().prtChanged);
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), 0);
    }
    qint64 results() { return count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")); }

    frmSc_Main* w = nullptr;
};

TEST_F(SheetPrintScreen, ResultsModeSavesTheListsFirstThenPrints)
{
    openResultsWithThePlan();
    ASSERT_TRUE(w->PrintSheet->isEnabled());
    messages.then(win::vbYes);
    qint64 stored = -1;
    int printed = 0;
    onDialog([&](frmRPT_SvcUse& d) {
        // Counted in the dialog's body and not after the click, which proves that the lists were
        // saved before the dialog appeared.
        stored = results();
        printed = print(d).count();
    });
    QTest::mouseClick(w->PrintSheet, Qt::LeftButton);
    // One box comes from reading in the plan, the other from the print button, so the print
    // question is at index 1.
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.prompts()[1], QStringLiteral("実績をDB登録して、提供票を印刷しますか？"));
    EXPECT_EQ(messages.asked()[1].style, win::vbQuestion | win::vbYesNoCancel);
    EXPECT_EQ(stored, 4) << "saved before the dialog opened";
    EXPECT_EQ(printed, 1);
    // The two marks are separate. Printing clears the one for changed since the last print, while
    // the one that makes closing ask stays set.
    EXPECT_FALSE(w->state().prtChanged) << "printed";
    EXPECT_TRUE(w->state().regChanged) << "closing still asks";
    EXPECT_EQ(vouchers(), 0);
}

TEST_F(SheetPrintScreen, ResultsModeAFailedSavePrintsNothingAndCancelStops)
{
    openResultsWithThePlan();
    // The save needs this table, so it fails and has to take back the result rows as well. The
    // check for 0 results below rests on that.
    exec(QStringLiteral("DROP TABLE t_weekly_svc_plan"));
    messages.then(win::vbYes).then(win::vbOK);
    // The body is empty, because the hook is there only to set dialogShown should the dialog open
    // after all.
    onDialog([](frmRPT_SvcUse&) {});
    QTest::mouseClick(w->PrintSheet, Qt::LeftButton);
    // No dialog opened to run the queued call, so it is run here. Left waiting, it could act on a
    // dialog opened later.
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(results(), 0) << "the failed save stored nothing";
    // At least three boxes: the plan read-in, the print question and the error of the failed save.
    // The lower bound leaves room for further messages of the save.
    EXPECT_GE(messages.asked().size(), 3) << "the save told its error";
    EXPECT_TRUE(w->state().prtChanged);

    const auto asked = messages.asked().size();
    // The lists still count as changed, so the same question comes again. Cancelling it adds
    // exactly one box and opens nothing.
    messages.then(win::vbCancel);
    QTest::mouseClick(w->PrintSheet, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(messages.asked().size(), asked + 1);
}

TEST_F(SheetPrintScreen, PlanModePrintsTheListsAsThePrintCopy)
{
    open(kModePlan);
    qint64 copies = -1;
    QString marker;
    int printed = 0;
    onDialog([&](frmRPT_SvcUse& d) {
        // The copy exists only while the dialog is open, so it is counted here. The same query
        // after closing has to give 0.
        copies = count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='!'"));
        marker = d.form().marker;
        printed = print(d).count();
    });
    QTest::mouseClick(w->PrintSheet, Qt::LeftButton);
    EXPECT_TRUE(messages.asked().isEmpty()) << "without plan patterns nothing is asked";
    EXPECT_EQ(copies, 4);
    EXPECT_EQ(marker, QStringLiteral("!"));
    EXPECT_EQ(printed, 1) << "the voucher; its annex has no lines until the annex editor makes them";
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='!'")), 0);
    // The rows marked "!" are deleted from the plan table, but the voucher built from them stays
    // under the same marker. This is unlike results mode, where closing deletes it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header WHERE temp_flg='!'")), 1)
        << "the plan's voucher stays";
    EXPECT_FALSE(w->state().prtChanged);
}

TEST_F(SheetPrintScreen, APlanPrintKeepsTheMonthsConfirmedVoucherItsAnnexAndItsState)
{
    const qint32 confirmed = addConfirmedVoucher();
    // One annex line goes into each of the two tables, so the sum of 2 further down shows that
    // both are still there.
    for (const char* table : { "svc_use_dtl_1", "svc_use_dtl_2" })
        exec(QStringLiteral("INSERT INTO %1 (svc_use_id, line_no, pvd_cd) VALUES (?, 1, ?)")
                 .arg(QLatin1String(table)),
            { confirmed, P1 });
    ASSERT_EQ(FindSvcUseId(1, kMay, true), confirmed);
    // The screen is opened again after the confirmed voucher was added, so it works on a month
    // that already has one.
    open(kModePlan);
    qint32 trial = 0;
    int printed = 0;
    onDialog([&](frmRPT_SvcUse& d) {
        printed = print(d).count();
        trial = d.builtId();
    });
    QTest::mouseClick(w->PrintSheet, Qt::LeftButton);
    ASSERT_TRUE(dialogShown);
    EXPECT_EQ(printed, 1);
    EXPECT_GT(trial, confirmed);
    EXPECT_EQ(header(confirmed, "temp_flg"), QString()) << "the confirmed voucher stays";
    EXPECT_EQ(count(QStringLiteral("SELECT (SELECT COUNT(*) FROM svc_use_dtl_1 WHERE svc_use_id=?) + (SELECT "
                                   "COUNT(*) FROM svc_use_dtl_2 WHERE svc_use_id=?)"),
                  { confirmed, confirmed }),
        2)
        << "its annex stays";
    // count() reads the stored value here and not a number of rows, so 3 is the state itself.
    EXPECT_EQ(count(QStringLiteral("SELECT reported_stat FROM t_report_printed WHERE pat_id=1 AND "
                                   "report_type='PMRSLT'")),
        3)
        << "its state stays";
    EXPECT_EQ(FindSvcUseId(1, kMay, true), confirmed);
    // A silent call that may reuse still answers the confirmed id, although the voucher just
    // printed is newer. Its marker "!" keeps it out of that search.
    EXPECT_EQ(frmRPT_SvcUse::ExecPrint(nullptr, 1, kMay, QString(), kModePlan, false, false), confirmed)
        << "the claim's check still finds it";
}

TEST_F(SheetPrintScreen, AnAnnexThatCannotBeLaidOutIsToldAndTheVoucherPrintsAlone)
{
    open(kModePlan);
    messages.then(win::vbOK);
    int printed = 0;
    onDialog([&](frmRPT_SvcUse& d) {
        // The table is dropped inside the dialog, when the screen and the form are already loaded.
        // What fails is then the annex during the print and nothing before it.
        exec(QStringLiteral("DROP TABLE m_svc_type_cd"));
        printed = print(d).count();
    });
    QTest::mouseClick(w->PrintSheet, Qt::LeftButton);
    ASSERT_TRUE(dialogShown);
    EXPECT_EQ(printed, 1) << "the voucher's page";
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.prompts()[0].startsWith(
        QStringLiteral("別表が印刷できませんでした。提供票のみ印刷します。\r\n")))
        << messages.prompts()[0].toStdString();
    // The message has to name the cause after its fixed opening, so the missing table appears in
    // it.
    EXPECT_TRUE(messages.prompts()[0].contains(QStringLiteral("m_svc_type_cd")));
    EXPECT_EQ(messages.asked()[0].icon(), win::vbExclamation);
}

TEST_F(SheetPrintScreen, PlanModeWithPatternsStoresANewPatternAndPrintsIt)
{
    // The setting decides whether the print button offers to store a pattern, so it is switched on
    // before the screen is opened and the button pressed.
    db::programContext().settings.UseTempSvcUsePtn = true;
    open(kModePlan);
    messages.then(win::vbYes);
    QString marker;
    // The dialog is closed without printing. The marker in its form is enough to show which plan
    // rows it was opened for.
    onDialog([&](frmRPT_SvcUse& d) { marker = d.form().marker; });
    QTest::mouseClick(w->PrintSheet, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    // The second button is the default, so pressing Enter by habit does not store a new pattern.
    EXPECT_EQ(messages.asked()[0].style, win::vbQuestion | win::vbYesNoCancel | win::vbDefaultButton2);
    EXPECT_TRUE(
        messages.prompts()[0].startsWith(QStringLiteral("印刷の前に新しくパターンを登録しますか？\r\n")));
    // The plan has no pattern yet, so the new one gets the first letter. The same letter marks its
    // rows in the plan table and appears in the screen's list.
    EXPECT_EQ(marker, QStringLiteral("A"));
    EXPECT_EQ(w->TempPattern->currentText(), QStringLiteral("パターン A"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE temp_flg='A'")), 4)
        << "the pattern stays stored";
}

} // namespace

namespace {

// The voucher's preview is captioned with the document, for the patient and
// the month, and opens inside the work area. Under a real display
// (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb) a picture of the screen is taken.
TEST_F(SvcUseDialogScreen, ThePreviewIsCaptionedWithTheDocumentAndFitsTheScreen)
{
    QString caption, offered;
    QRect frame, area;
    onDialog([&](frmRPT_SvcUse& d) {
        // print() is not used here because it only hands back the pages, while this test needs the
        // preview window itself while it is open.
        QTimer::singleShot(0, [&] {
            auto* p = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
            if (!p)
                return;
            // Caption, frame and screen area are taken while the window exists, because accepting
            // it below ends the click that opened it.
            caption = p->windowTitle();
            frame = p->frameGeometry();
            area = p->screen()->availableGeometry();
            const QString shots = qEnvironmentVariable("TVN_SHOT_DIR");
            if (!shots.isEmpty()) {
                // The window gets 400 ms to be drawn, because the picture is taken of the whole
                // screen by another program and not by the widget itself.
                QTest::qWait(400);
                QProcess::execute(QStringLiteral("import"),
                    { QStringLiteral("-window"), QStringLiteral("root"),
                        shots + QStringLiteral("/preview.png") });
            }
            win::ScriptedFileDialogs files;
            // The file dialog is answered with cancel, so no PDF is written. What matters is the
            // name it was offered.
            files.thenCancel();
            p->savePdf();
            // value(0) gives an empty entry if no file dialog was asked for, so the comparison
            // below fails cleanly instead of reading past the end.
            offered = files.asked().value(0).fileName;
            p->accept();
        });
        QTest::mouseClick(d.cmdPrint, Qt::LeftButton);
        // If no preview opened, the queued call runs here, while the variables it refers to still
        // exist.
        QApplication::processEvents();
    });
    execShown(QString(), kModeResult);
    ASSERT_TRUE(dialogShown);
    const QString name = QStringLiteral("サービス提供票 山田 花子 平成27年5月分");
    EXPECT_EQ(caption, name);
    // The name offered for the PDF is built from the same text as the caption, placed in the
    // documents folder.
    EXPECT_EQ(offered, report::PdfFilePathFor(name, report::DocumentsFolder()));
    EXPECT_TRUE(area.contains(frame)) << "the preview fits the work area";
}

} // namespace
