// The hub's CSV run driven as the user drives it, and the writer screen
// "ＣＳＶ出力" on a folder and on removable volumes.

#include "claimout/frmCSVwrite.h"
#include "claimout/frmSelectReportPat.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/types/DateTime.h"
#include "platform/types/Sjis.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/claimout/HubFixture.h"
#include "tests/support/FileDenials.h"
#include "tests/support/OtherPc.h"
#include "tests/support/Shots.h"
#include "tests/support/WriteFault.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace tvn::claimout {
namespace {

using test::date;
using test::text;
using win::ScriptedMessages;

const QString OFFICE = QStringLiteral("1371234567");

// Runs act on the writer screen once it is shown modally.
void onWriter(const std::function<void(frmCSVwrite*)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* w = qobject_cast<frmCSVwrite*>(QApplication::activeModalWidget());
        ASSERT_TRUE(w) << "the writer screen is shown";
        act(w);
    });
}

class CsvScreens : public test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2015, 4, 10), QTime(10, 0)));
        db::programContext().IniFilePath = QDir(db::AppPath()).filePath(QStringLiteral("tavenna.ini"));
        csvOutputDefaults() = {};
        csvOutputDefaults().CSVDefaultPath = folder.path();
        setRemovableVolumeReaderForTests([this] { return volumes; });
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, area_type, area_type_old, "
                            "designate_type) VALUES (?, 'ステーション', '2', '3', '3', '1')"),
            { OFFICE });
    }
    void TearDown() override
    {
        writers.stop();
        delete hub;
        setRemovableVolumeReaderForTests({});
        csvOutputDefaults() = {};
        Clock::setFixed(QDateTime());
        HubTest::TearDown();
    }
    void addClaim(qint32 pat, const char* cd, const QString& office = OFFICE)
    {
        addHubPatient(
            pat, QString::fromLatin1(cd), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ ハナコ"));
        exec(QStringLiteral("UPDATE m_insd SET insr_no='131011' WHERE pat_id=?"), { pat });
        setState(pat, "2015-03-01", db::kReportResult, "1");
        exec(QStringLiteral(
                 "INSERT INTO npb_base (pat_id, pvd_no, ym, form_id, nurs_stat, ins_rate) VALUES (?, ?, "
                 "?, '1', '22', 90)"),
            { pat, office, date("2015-03-01") });
        exec(QStringLiteral(
                 "INSERT INTO npb_dtl (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_cd, pts, times, "
                 "svc_pts) VALUES (?, ?, ?, '1', '13', '131111', 463, 4, 1852)"),
            { pat, office, date("2015-03-01") });
        exec(QStringLiteral(
                 "INSERT INTO npb_sum (pat_id, pvd_no, ym, form_id, svc_type_cd, svc_days, ins_pts, "
                 "ins_unit_price, ins_claim, pat_share) VALUES (?, ?, ?, '1', '13', 4, 1852, 10.72, "
                 "17868, 1985)"),
            { pat, office, date("2015-03-01") });
    }
    frmSelectReportPat* openHub()
    {
        hub = frmSelectReportPat::instance();
        hub->setCSVMode(true);
        hub->setReportType(kRptInvoice);
        hub->show();
        return hub;
    }
    // A work set of n statement lines for the writer screen.
    WorkSetCheck workSet(int n)
    {
        QDir().mkpath(CsvWorkDir());
        const WorkSetPaths p = CsvWorkSetPaths(QStringLiteral("1371234567H2703"), CsvMode::Claim);
        QString fault;
        QByteArray lines;
        for (int i = 0; i < n; ++i)
            lines += "\"7131\",02,201503,\"1371234567\",00131011,\"0000012345\",\"13\",\"1111\",0463,04,,,,"
                     "001852,,,,\"\"\r\n";
        WorkSetHeader h;
        h.pvdNo = OFFICE;
        h.procYm = QStringLiteral("201504");
        h.count3 = n;
        EXPECT_TRUE(WriteWholeFile(p.data[0], {}, fault) && WriteWholeFile(p.data[1], {}, fault)
            && WriteWholeFile(p.data[2], lines, fault) && WriteWholeFile(p.header, h.bytes(), fault));
        return basFncChkWkFile(QStringLiteral("1371234567H2703"), CsvMode::Claim);
    }

    // Writes every set the run hands to the writer screen into the saved
    // folder as FD/CD-R (f....csv); before each, act (when set) runs while the screen is open.
    void writeEverySet(const std::function<void()>& act = {})
    {
        writers.setInterval(20);
        QObject::connect(&writers, &QTimer::timeout, [act] {
            auto* w = qobject_cast<frmCSVwrite*>(QApplication::activeModalWidget());
            if (!w || w->panel() != 1)
                return;
            if (act)
                act();
            w->optBaitai[0]->setChecked(true); // FD/CD-R: f....csv
            QTest::mouseClick(w->comCom[0], Qt::LeftButton);
            if (w->panel() == 8)
                QTest::mouseClick(w->comCom[0], Qt::LeftButton);
        });
        writers.start();
    }
    bool anyPromptContains(const ScriptedMessages& msgs, const QString& text)
    {
        for (const QString& p : msgs.prompts())
            if (p.contains(text))
                return true;
        return false;
    }

    QTimer writers;
    QTemporaryDir folder;
    QTemporaryDir usb;
    QList<CsvDrive> volumes;
    QPointer<frmSelectReportPat> hub;
};

TEST_F(CsvScreens, TheHubWritesTheMonthsCsvAndConfirmsTheStates)
{
    addClaim(1, "0001");
    addClaim(2, "0002");
    volumes = { { usb.path(), 64 * 1024 * 1024, 60 * 1024 * 1024 } };
    openHub();
    ASSERT_EQ(hub->vasList->maxRows(), 2);
    EXPECT_TRUE(hub->cmdJob[0]->isEnabled());
    EXPECT_EQ(hub->cmdJob[0]->text(), QStringLiteral("CS&V作成"));

    QString shown;
    onWriter([&](frmCSVwrite* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("ＣＳＶ出力"));
        EXPECT_EQ(w->lblDensou->text(), folder.path()) << "the saved folder, without the browser";
        EXPECT_EQ(w->optDrv.size(), 2);
        EXPECT_EQ(w->optDrv[1]->text(), QStringLiteral("任意のフォルダ"));
        w->optBaitai[0]->setChecked(true);
        w->chkDir->setChecked(true); // the medium is kept for the next output
        test::KeepShot(w, QStringLiteral("frmCSVwrite"));
        QTest::mouseClick(w->comCom[0], Qt::LeftButton);
        EXPECT_EQ(w->panel(), 8);
        shown = w->lblEnd->text();
        test::KeepShot(w, QStringLiteral("frmCSVwrite_done"));
        QTest::mouseClick(w->comCom[0], Qt::LeftButton);
    });
    ScriptedMessages msgs;
    // Nothing ticked: all rows; the own offices in the order read, this
    // month built for the office of the claims only; then the confirmation.
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbNo).then(win::vbYes).then(win::vbYes);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    const QString written = QDir::toNativeSeparators(folder.filePath(QStringLiteral("f2704a.csv")));
    EXPECT_EQ(shown, QStringLiteral("出力は正常終了しました。ファイル名：") + written);
    ASSERT_TRUE(QFile::exists(written));
    const QStringList prompts = msgs.prompts();
    ASSERT_EQ(prompts.size(), 5) << prompts.join(u'|').toStdString();
    EXPECT_EQ(prompts[0],
        QStringLiteral("選択欄にチェックがついていません。\r\n表示されている全員のCSVを作成しますか？"));
    EXPECT_EQ(prompts[3],
        QStringLiteral("事業所 ステーション(1371234567) の \r\n平成27年3月分の請求書CSVを作成します"));
    EXPECT_EQ(prompts[4], QStringLiteral("CSV作成が終了しました。\r\n印刷履歴を確定しますか？"));
    EXPECT_EQ(msgs.asked()[4].title, QStringLiteral("CSV作成"));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("5"));
    EXPECT_EQ(state(2, "2015-03-01"), QStringLiteral("5"));
    const QString file = fromCp932([&] {
        QFile f(written);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    EXPECT_TRUE(file.startsWith(QStringLiteral(
        "1,000000001,000,000000007,\"711\",00,\"000000\",1371234567,00,\"4\",201504,000000\r\n"
        "2,000000002,\"7111\",201503,\"1371234567\",1,00,01,000002,00000003704,000000039706,000000035736,"
        "000000000000,000000003970,000000,00000000,000000000000,000000000000,000000000000,000000000000\r\n")))
        << file.toStdString();
    EXPECT_EQ(file.count(QStringLiteral("\"7131\",02,201503,\"1371234567\",00131011,\"0000012345\",\"13\","
                                        "\"1111\",0463,04,,,,001852,,,,\"\"")),
        2);

    // A second output of the month takes the next letter; refused
    // confirmation puts the states back.
    exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='1'"));
    hub->cmdSearch_Click();
    onWriter([&](frmCSVwrite* w) {
        EXPECT_TRUE(w->optBaitai[0]->isChecked()) << "the medium saved as default";
        QTest::mouseClick(w->comCom[0], Qt::LeftButton);
        shown = w->lblEnd->text();
        QTest::mouseClick(w->comCom[0], Qt::LeftButton);
    });
    ScriptedMessages again;
    again.then(win::vbYes).then(win::vbNo).then(win::vbNo).then(win::vbYes).then(win::vbNo);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("f2704b.csv"))) << shown.toStdString();
    EXPECT_EQ(db::ReadIniValue(
                  db::programContext().IniFilePath, QStringLiteral("CSVDefaultType"), QStringLiteral(" ")),
        QStringLiteral("0"));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("1"));
}

// Esc on the writer's last panel (the file written, 中止 taken away)
// closes it as OK does: the run asks to confirm as after OK, the month
// stays written (5) in one file, and 中止 never runs.
TEST_F(CsvScreens, EscOnTheLastPanelClosesAsOk)
{
    addClaim(1, "0001");
    openHub();
    QString shown;
    bool stopOffered = true;
    bool closed = false;
    onWriter([&](frmCSVwrite* w) {
        w->optBaitai[0]->setChecked(true);
        QTest::mouseClick(w->comCom[0], Qt::LeftButton);
        ASSERT_EQ(w->panel(), 8);
        shown = w->lblEnd->text();
        stopOffered = w->comCom[2]->isEnabled();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && w->isAncestorOf(focus) ? focus : w, Qt::Key_Escape);
        closed = !w->isVisible();
        if (!closed)
            QTest::mouseClick(w->comCom[0], Qt::LeftButton);
    });
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbNo).then(win::vbYes).then(win::vbYes);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    const QString written = QDir::toNativeSeparators(folder.filePath(QStringLiteral("f2704a.csv")));
    EXPECT_EQ(shown, QStringLiteral("出力は正常終了しました。ファイル名：") + written);
    EXPECT_FALSE(stopOffered) << "中止 is taken away once the file is written";
    EXPECT_TRUE(closed) << "Esc closes the last panel";
    ASSERT_EQ(msgs.prompts().size(), 5) << msgs.prompts().join(u'|').toStdString();
    EXPECT_EQ(msgs.prompts()[4], QStringLiteral("CSV作成が終了しました。\r\n印刷履歴を確定しますか？"));
    EXPECT_EQ(msgs.unexpected(), 0);
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("5"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("f2704a.csv") });
}

TEST_F(CsvScreens, NoForEveryOfficeEndsWithTheStop)
{
    addClaim(1, "0001");
    openHub();
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbNo).then(win::vbNo).then(win::vbOK);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("CSV作成を中断しました"));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("1"));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// The run holds the file from the queue to its last file: another
// workstation cannot empty the queue while a writer screen is open, and the
// later office's set is still built from it.
TEST_F(CsvScreens, TheRunHoldsTheFileUntilItsLastFile)
{
    addClaim(1, "0001", test::OWN);
    addClaim(2, "0002");
    openHub();
    ASSERT_EQ(hub->vasList->maxRows(), 2);
    QList<qint64> emptied;
    writeEverySet(
        [&] { emptied << test::ChangeOnOtherPc(dbPath, QStringLiteral("DELETE FROM w_print_queue")); });
    ScriptedMessages msgs;
    // All rows; the offices 1310000001 (no), 1370000001 and 1371234567;
    // the confirmation.
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbYes).then(win::vbYes).then(win::vbYes);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(emptied, (QList<qint64> { -1, -1 })) << "refused while each writer screen is open";
    EXPECT_FALSE(anyPromptContains(msgs, QStringLiteral("存在しませんでした")))
        << msgs.prompts().join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("f2704a.csv"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("f2704b.csv"))));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("5"));
    EXPECT_EQ(state(2, "2015-03-01"), QStringLiteral("5"));
    EXPECT_GE(test::ChangeOnOtherPc(dbPath, QStringLiteral("DELETE FROM w_print_queue")), 0)
        << "the hold ends with the run";
}

// A later office whose set fails takes back only what was not written: the
// set already on the medium stays under way (4), and the next run of the
// same rows settles it.
TEST_F(CsvScreens, ALaterOfficesFailureLeavesTheWrittenSetUnderWay)
{
    addClaim(1, "0001", test::OWN);
    addClaim(2, "0002");
    openHub();
    ASSERT_EQ(hub->vasList->maxRows(), 2);
    const InvoiceTotalsSource real = hub->invoiceTotals;
    hub->invoiceTotals
        = [real](dao::Database& db, const QString& pvdNo, const QDate& month, const QDate& billDate,
              const QList<qint32>& pats, db::ReportStatRecorder* recorder) {
              if (pvdNo == OFFICE)
                  throw std::runtime_error("the totals cannot be read");
              return real(db, pvdNo, month, billDate, pats, recorder);
          };
    writeEverySet();
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes).then(win::vbNo).then(win::vbYes).then(win::vbYes).then(win::vbOK);
        QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
        ASSERT_EQ(msgs.prompts().size(), 5) << msgs.prompts().join(u'|').toStdString();
        EXPECT_TRUE(
            msgs.prompts()[4].startsWith(QStringLiteral("CSVテンポラリファイルの作成に失敗しました")));
    }
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("f2704a.csv"))));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("4")) << "its set is on the medium";
    EXPECT_EQ(state(2, "2015-03-01"), QStringLiteral("1"));

    hub->invoiceTotals = real;
    hub->cmdSearch_Click();
    ASSERT_EQ(hub->vasList->maxRows(), 2);
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbYes).then(win::vbYes).then(win::vbYes);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("CSV作成が終了しました。\r\n印刷履歴を確定しますか？"));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("5"));
    EXPECT_EQ(state(2, "2015-03-01"), QStringLiteral("5"));
}

// An own office without a number is named so, not as a wrong number.
TEST_F(CsvScreens, AnOfficeWithoutANumberIsToldSo)
{
    addClaim(1, "0001");
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('', '番号なし', '2')"));
    openHub();
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbNo).then(win::vbNo).then(win::vbYes).then(win::vbOK);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    ASSERT_EQ(msgs.prompts().size(), 6) << msgs.prompts().join(u'|').toStdString();
    EXPECT_TRUE(msgs.prompts()[4].startsWith(QStringLiteral("事業所 番号なし() の")));
    EXPECT_EQ(msgs.prompts()[5],
        QStringLiteral("CSVテンポラリファイルの作成に失敗しました\r\n事業所番号が入っていません。"));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("1"));
}

// A disk that fills while the output is written: the writer names the full
// disk, leaves no file, and the run puts its states back.
TEST_F(CsvScreens, AFullDiskIsNamedByTheWriter)
{
    addClaim(1, "0001");
    openHub();
    onWriter([&](frmCSVwrite* w) {
        w->optBaitai[0]->setChecked(true);
        {
            test::WriteFaultScope full({ .failFlush = true });
            QTest::mouseClick(w->comCom[0], Qt::LeftButton);
        }
        if (w->isVisible() && w->panel() == 8)
            QTest::mouseClick(w->comCom[0], Qt::LeftButton); // written after all: closes
    });
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbNo).then(win::vbNo).then(win::vbYes).then(win::vbOK).then(win::vbOK);
    QTest::mouseClick(hub->cmdJob[0], Qt::LeftButton);
    const QString written = folder.filePath(QStringLiteral("f2704a.csv"));
    EXPECT_TRUE(anyPromptContains(msgs, written + QStringLiteral(": ") + test::noSpaceText()))
        << msgs.prompts().join(u'|').toStdString();
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("CSV作成を中断しました"));
    EXPECT_FALSE(QFile::exists(written));
    EXPECT_EQ(state(1, "2015-03-01"), QStringLiteral("1"));
}

// A work set that cannot be read when the writer comes to it: the box
// names the work file and its cause in Japanese, and nothing is written.
TEST_F(CsvScreens, AWorkFileThatCannotBeReadIsToldWhyInJapanese)
{
    // The writer's folder open to the ordinary user, so that only the work
    // file stands in the way; no default to save as that user.
    QFile::setPermissions(folder.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther);
    csvOutputDefaults().CSVDefaultType = QStringLiteral("0");
    const struct {
        const char* name;
        std::function<void(const WorkSetPaths&)> spoil;
        QString cause;
        bool asUser = false;
    } cases[] = {
        { "the work folder is gone", [](const WorkSetPaths&) { QDir(CsvWorkDir()).removeRecursively(); },
            QStringLiteral("指定されたファイルが見つかりません。") },
        { "a work file the user may not read",
            [](const WorkSetPaths& p) {
                // Another user's file to root acting as the ordinary
                // user, and one its owner may not read either.
                QFile::setPermissions(p.data[0], QFile::WriteOwner);
            },
            QStringLiteral("このファイルを読み取る権限がありません。"), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WorkSetCheck set = workSet(3);
        ASSERT_EQ(set.code, kCsvDone);
        c.spoil(set.paths);
        if (c.asUser) {
            test::AsOrdinaryUser user;
            if (QFile(set.paths.data[0]).open(QIODevice::ReadOnly))
                GTEST_SKIP() << test::kPermissionsDoNotStop;
        }
        frmCSVwrite w(set);
        w.optBaitai[0]->setChecked(true);
        ScriptedMessages msgs;
        msgs.then(win::vbOK);
        {
            std::optional<test::AsOrdinaryUser> user;
            if (c.asUser)
                user.emplace();
            w.comCom_Click(0);
        }
        EXPECT_EQ(msgs.prompts(),
            QStringList { QStringLiteral("subWriteOne\r\n") + set.paths.data[0] + QStringLiteral(": ")
                + c.cause + QStringLiteral("\r\n") + kCsvWriteStopped });
        EXPECT_EQ(w.CSVResult(), kCsvStopped);
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }
}

// A folder the claim CSV cannot be written into is refused before writing
// with the cause in Japanese: a read-only folder, one without write
// permission for the user.
TEST_F(CsvScreens, AFolderThatCannotBeWrittenIsToldWithItsCause)
{
    const WorkSetCheck set = workSet(3);
    ASSERT_EQ(set.code, kCsvDone);
    // What the writer screen told on 実行 and the panel it went back to.
    const auto writeInto = [&](const QString& folder, const QString& cause) {
        csvOutputDefaults().CSVDefaultPath = folder;
        frmCSVwrite w(set);
        ScriptedMessages msgs;
        msgs.then(win::vbOK);
        w.comCom_Click(0);
        EXPECT_EQ(w.panel(), 1);
        EXPECT_EQ(msgs.prompts(),
            QStringList { QStringLiteral("出力先のフォルダに書き込めません。\r\n") + folder
                + QStringLiteral(": ") + cause });
    };
    const test::ChildRun readOnly = test::inReadOnlyFolder(
        folder.path(), [&] { writeInto(folder.path(), QStringLiteral("読み取り専用の場所です。")); });
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());

    // The output folder open to the ordinary user, so that only the folder
    // in it stands in the way.
    ASSERT_TRUE(QFile::setPermissions(folder.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // Another user's folder to root acting as the ordinary user, and one
    // its owner may not write either.
    ASSERT_TRUE(QFile::setPermissions(
        locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const bool refused = test::ordinaryUserIsRefused({ locked });
    if (refused) {
        test::AsOrdinaryUser user;
        writeInto(locked, QStringLiteral("この場所に書き込む権限がありません。"));
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir(locked).isEmpty());
    if (!readOnly.made)
        GTEST_SKIP() << readOnly.notMade;
    if (!refused)
        GTEST_SKIP() << test::kPermissionsDoNotStop;
}

TEST_F(CsvScreens, RemovableVolumesAndTheTransmissionNotice)
{
    const WorkSetCheck set = workSet(10);
    ASSERT_EQ(set.code, kCsvDone);
    // A volume with too little room: the panel asks for room, then writes.
    volumes = { { usb.path(), 64 * 1024 * 1024, 100 } };
    {
        frmCSVwrite w(set);
        ASSERT_EQ(w.optDrv.size(), 2);
        w.optDrv[0]->setChecked(true);
        w.optDrv_Click(0);
        EXPECT_EQ(w.lblDensou->text(), usb.path());
        w.optBaitai[1]->setChecked(true);
        w.comCom_Click(0);
        EXPECT_EQ(w.panel(), 4);
        EXPECT_TRUE(w.comCom[1]->isEnabled());
        volumes[0].freeBytes = 60 * 1024 * 1024;
        w.comCom_Click(0);
        EXPECT_EQ(w.panel(), 8);
        EXPECT_TRUE(QFile::exists(QDir(usb.path()).filePath(QStringLiteral("m2704a.csv"))));
        // A volume taken out: insert a disk.
        volumes.clear();
    }
    {
        volumes = { { usb.path(), 64 * 1024 * 1024, 60 * 1024 * 1024 } };
        frmCSVwrite w(set);
        w.optDrv[0]->setChecked(true);
        w.optDrv_Click(0);
        volumes.clear();
        w.comCom_Click(0);
        EXPECT_EQ(w.panel(), 2);
    }
    // The notice before an output for transmission, until it is ticked away.
    int notices = 0;
    for (int run = 0; run < 2; ++run) {
        frmCSVwrite w(set);
        w.optBaitai[3]->setChecked(true);
        QTimer::singleShot(0, [&] {
            if (auto* n = qobject_cast<frmCSVdensouOk*>(QApplication::activeModalWidget())) {
                ++notices;
                test::KeepShot(n, QStringLiteral("frmCSVdensouOk"));
                n->chkNoMore->setChecked(true);
                n->cmdOk->click();
            }
        });
        w.comCom_Click(0);
        EXPECT_EQ(w.panel(), 8);
    }
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(csvOutputDefaults().CSVTypeCaution, QStringLiteral("False"));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("i2704b.csv"))));
}

TEST_F(CsvScreens, AnOutputLargerThanAFloppyIsSplitOverDisks)
{
    const WorkSetCheck set = workSet(12000);
    ASSERT_GT(set.paths.EstSize, 1000000);
    ASSERT_LT(set.paths.EstSize, 2000000);
    QTemporaryDir disk2;
    volumes = { { usb.path(), kFloppyBytes, kFloppyBytes } };
    frmCSVwrite w(set);
    w.optDrv[0]->setChecked(true);
    w.optDrv_Click(0);
    w.optBaitai[0]->setChecked(true);
    w.comCom_Click(0);
    EXPECT_EQ(w.panel(), 3);
    EXPECT_EQ(w.lblMai[0]->text(), QStringLiteral("2枚のフロッピーが必要です。"));
    w.comCom_Click(0);
    EXPECT_EQ(w.panel(), 5);
    EXPECT_EQ(w.lblMai[1]->text(), QStringLiteral("１枚目のフロッピーを挿入して下さい。"));
    w.comCom_Click(0);
    EXPECT_EQ(w.panel(), 5);
    EXPECT_EQ(w.lblMai[1]->text(), QStringLiteral("２枚目のフロッピーを挿入して下さい。"));
    const QString name = QStringLiteral("H271504.csv");
    const QByteArray first = [&] {
        QFile f(QDir(usb.path()).filePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_TRUE(first.startsWith("1,000000001,001,"));
    EXPECT_FALSE(first.contains("\r\n3,"));
    // The next disk is the same drive with another disk in it; a disk that
    // is not empty is refused.
    QFile::remove(QDir(usb.path()).filePath(name));
    volumes[0].freeBytes = kFloppyBytes - 4096;
    w.comCom_Click(0);
    EXPECT_EQ(w.panel(), 6);
    volumes[0].freeBytes = kFloppyBytes;
    w.comCom_Click(0);
    EXPECT_EQ(w.panel(), 8);
    const QStringList second = fromCp932([&] {
        QFile f(QDir(usb.path()).filePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }())
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_TRUE(
        second.first().startsWith(QStringLiteral("1,")) && second.first().contains(QStringLiteral(",002,")));
    EXPECT_EQ(second.last(), QStringLiteral("3,%1").arg(12000 + 2 + 1, 9, 10, QLatin1Char('0')));
    EXPECT_TRUE(w.lblEnd->text().endsWith(name));
}

TEST_F(CsvScreens, AMissingOrUnwritableFolderIsRefusedBeforeWriting)
{
    const WorkSetCheck set = workSet(3);
    csvOutputDefaults().CSVDefaultPath = folder.filePath(QStringLiteral("gone"));
    frmCSVwrite w(set);
    ScriptedMessages msgs;
    msgs.then(win::vbOK);
    w.comCom_Click(0);
    EXPECT_EQ(w.panel(), 1);
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_TRUE(msgs.prompts()[0].startsWith(QStringLiteral("出力先のフォルダがありません。")));
    // Stop gives the stop code.
    w.comCom_Click(2);
    EXPECT_EQ(w.CSVResult(), kCsvStopped);

    // All 26 letters of the medium and month taken: refused, nothing
    // overwritten.
    csvOutputDefaults().CSVDefaultPath = folder.path();
    for (char c = 'a'; c <= 'z'; ++c) {
        QFile f(folder.filePath(QStringLiteral("f2704%1.csv").arg(QChar(c))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    frmCSVwrite full(set);
    full.optBaitai[0]->setChecked(true);
    ScriptedMessages refused;
    refused.then(win::vbOK);
    full.comCom_Click(0);
    EXPECT_EQ(full.panel(), 1);
    ASSERT_EQ(refused.prompts().size(), 1);
    EXPECT_TRUE(refused.prompts()[0].contains(QStringLiteral("26")));
    QFile z(folder.filePath(QStringLiteral("f2704z.csv")));
    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
    EXPECT_EQ(z.readAll(), QByteArray("kept"));
}

} // namespace
} // namespace tvn::claimout
