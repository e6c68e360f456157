// The import screen driven offscreen: opened from the settings screen, its
// file dialog, the three master runs on a Jet file, and the files it
// refuses before anything changes.

#include "db/frmSetting.h"
#include "import/frmTavennaV3Import.h"
#include "import/frmTavennaV3ImportReports.h"
#include "masters/frmMedBillInfo.h"
#include "masters/frmPatMaster.h"
#include "platform/dao/Error.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/import/ImportFixture.h"
#include "tests/import/JetLayout.h"
#include "tests/import/PatientSource.h"
#include "tests/support/Shots.h"

#include "import/PatientImport.h"
#include "import/PatientTables.h"
#include "import/SourceTables.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

using namespace tvn;
using namespace tvn::test;
using import::frmTavennaV3Import;
using import::frmTavennaV3ImportReports;

namespace {

// Scripted answers that first let the test look at the screens while a box
// is up.
class InspectingMessages : public win::ScriptedMessages {
public:
    int ask(const win::MsgBoxRequest& r) override
    {
        if (onAsk)
            onAsk(r);
        return ScriptedMessages::ask(r);
    }
    std::function<void(const win::MsgBoxRequest&)> onAsk;
};

// What the mapping dialog shows: per row the tick, the source label, the
// target label and the number of targets offered.
QStringList gridRows(frmTavennaV3ImportReports* d)
{
    QStringList out;
    for (int row = 1; row <= d->vaSpread1->maxRows(); ++row)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(d->vaSpread1->value(1, row), d->vaSpread1->text(3, row), d->vaSpread1->text(6, row))
                   .arg(d->vaSpread1->cellFormat(6, row).items.size());
    return out;
}

// The question about columns that look renamed, as it names one table.
QString renamedQuestion(const QString& table, const QString& extra, const QString& lacked)
{
    return QStringLiteral("選択されたファイルの次のテーブルは、列の名前か型が現在のデータベースと合いません。"
                          "ファイルが壊れて列名や型が変わっている可能性があり、"
                          "これらの列の値は取り込まれません。\r\n・%1\r\n"
                          "　現在のデータベースにない列：%2\r\n　欠けている列：%3\r\n"
                          "取り込みを続けてよろしいですか？")
        .arg(table, extra, lacked);
}

// The question about tables whose columns do not agree, as it names the
// tables in `lines`.
QString mismatchQuestion(const QString& lines)
{
    return QStringLiteral("選択されたファイルの次のテーブルは、列の名前か型が現在のデータベースと合いません。"
                          "ファイルが壊れて列名や型が変わっている可能性があり、"
                          "これらの列の値は取り込まれません。\r\n%1\r\n取り込みを続けてよろしいですか？")
        .arg(lines);
}

// The question about tables the source has whose rows no column can pick,
// as it names them in `lines`: the whole question, or (whole false) its
// first part before the part about columns.
QString lackedQuestion(const QString& lines, bool whole = true)
{
    return QStringLiteral("選択されたファイルには次のテーブルがないか、その行を選ぶ列が欠けているか"
                          "型が違うため、その内容は取り込まれません。\r\n")
        + lines
        + (whole ? QStringLiteral("\r\n取り込みを続けてよろしいですか？") : QStringLiteral("\r\n\r\n"));
}

// The question about tables the run leaves out for a column their rows
// require, as it names them in `lines`.
QString requiredQuestion(const QString& lines)
{
    return QStringLiteral("選択されたファイルには次のテーブルがないか、その行を選ぶ列か値が必要な列が"
                          "欠けているか型が違うため、その内容は取り込まれません。\r\n")
        + lines + QStringLiteral("\r\n取り込みを続けてよろしいですか？");
}

// Acts on the mapping dialog as soon as the patient run shows it.
class WhenDialogShows {
public:
    // ready: what must hold of the dialog before act (besides being shown).
    WhenDialogShows(QWidget* owner, std::function<void(frmTavennaV3ImportReports*)> act,
        std::function<bool(frmTavennaV3ImportReports*)> ready = {})
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, owner, act, ready] {
            auto* d = owner->findChild<frmTavennaV3ImportReports*>();
            if (!d || !d->isVisible() || (ready && !ready(d)))
                return;
            timer_.stop();
            seen = true;
            act(d);
        });
        timer_.start();
    }
    bool seen = false;

private:
    QTimer timer_;
};

// The tests' own form of a source whose table f05 cannot be read to its end.
std::unique_ptr<import::OldDatabase> sourceFailingInF05(const QString& path)
{
    return std::make_unique<FailingSource>(import::OpenSqliteOldDatabase(path), QStringLiteral("f05"));
}

class ImportScreenTest : public ImportTest {
protected:
    // Shows the screen; its file dialog is answered from the script.
    frmTavennaV3Import* open()
    {
        auto* w = new frmTavennaV3Import;
        w->show();
        QTest::qWait(0);
        return w;
    }
    // Shows the screen, its file dialog answered with the file.
    frmTavennaV3Import* openOn(const QString& file)
    {
        win::ScriptedFileDialogs dialogs;
        dialogs.then(file);
        return open();
    }

    QString mastersFile() { return writeSource(OldForm::Jet, masterTables()); }

    static QList<JetTableData> masterTables()
    {
        JetTableData pvd = OldTable(QStringLiteral("m_pvd"));
        AddOldRow(pvd,
            { { "pvd_no", "1310000001" }, { "pvd_nm", QStringLiteral("さくら") }, { "pvd_self_flg", 1 } });
        AddOldRow(pvd,
            { { "pvd_no", "1370000002" }, { "pvd_nm", QStringLiteral("ひまわり") }, { "pvd_self_flg", 2 } });
        JetTableData insr = OldTable(QStringLiteral("m_insr"));
        AddOldRow(insr, { { "insr_no", "131011" }, { "insr_nm", QStringLiteral("千代田区") } });
        AddOldRow(insr, { { "insr_no", "131029" }, { "insr_nm", QStringLiteral("中央区") } });
        AddOldRow(insr, { { "insr_no", "131037" }, { "insr_nm", QStringLiteral("港区") } });
        JetTableData kinds = OldTable(QStringLiteral("m_pub_exp"));
        AddOldRow(
            kinds, { { "ins_type", "1" }, { "pub_exp_no", 5401 }, { "pub_exp_nm", QStringLiteral("難病") } });
        AddOldRow(kinds,
            { { "ins_type", "2" }, { "pub_exp_no", 9901 }, { "law_no", "88" },
                { "pub_exp_nm", QStringLiteral("市の助成") } });
        return { pvd, insr, kinds };
    }

    // What a panel of the status bar shows.
    static QString statusText(frmTavennaV3Import* w, int panel)
    {
        return w->StatusBar1->findChild<QLabel*>(QStringLiteral("panel%1").arg(panel))->text();
    }

    static QList<QStringList> listRows(frmTavennaV3Import* w)
    {
        QList<QStringList> out;
        for (int r = 0; r < w->ListView1->topLevelItemCount(); ++r) {
            QStringList row;
            for (int c = 0; c < w->ListView1->columnCount(); ++c)
                row << w->ListView1->topLevelItem(r)->text(c);
            out << row;
        }
        return out;
    }

    static QStringList headers(frmTavennaV3Import* w)
    {
        QStringList out;
        for (int c = 0; c < w->ListView1->columnCount(); ++c)
            out << w->ListView1->headerItem()->text(c) + (w->ListView1->isColumnHidden(c) ? "(hidden)" : "");
        return out;
    }

    // Every row of every table that holds a patient's rows, or hangs from
    // one, as its values' texts.
    QStringList patientData()
    {
        QStringList out;
        QStringList tables = import::SchemaPatientTables();
        for (const import::DependentTable& d : import::TablesClearedByWholeImport().dependents)
            tables << d.table;
        for (const QString& t : tables) {
            QStringList rows = rowsOf(QStringLiteral("SELECT * FROM [%1]").arg(t));
            rows.sort();
            out << t + QLatin1Char(':') + rows.join(QLatin1Char(','));
        }
        return out;
    }

    QStringList masters()
    {
        return rowsOf(QStringLiteral("SELECT pvd_no FROM m_pvd"))
            + rowsOf(QStringLiteral("SELECT insr_no FROM m_insr"))
            + rowsOf(QStringLiteral("SELECT pub_exp_no FROM m_pub_exp"));
    }
};

TEST_F(ImportScreenTest, TheSettingsScreenOpensItAndItAsksForTheFileAtOnce)
{
    win::ScriptedMessages msgs;
    win::ScriptedFileDialogs dialogs;
    dialogs.then(QStringLiteral("/data/tavenna4/data.tvn"));
    db::frmSetting::Hooks hooks;
    hooks.importAvailable = [] { return true; };
    hooks.openImport = &import::ShowImportScreen;
    db::frmSetting::setHooks(hooks);
    QPointer<db::frmSetting> setting = new db::frmSetting;
    setting->show();
    ASSERT_TRUE(setting->cmdJob[3]->isEnabled());
    QPointer<frmTavennaV3Import> seen;
    QString path;
    QString tip;
    QTimer::singleShot(50, [&] {
        seen = setting->findChild<frmTavennaV3Import*>();
        if (!seen) {
            ADD_FAILURE() << "the import screen is not open";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        EXPECT_TRUE(seen->isModal());
        EXPECT_EQ(seen->windowTitle(), QStringLiteral("Tavenna Ver.4 データインポート"));
        path = seen->txtDir->text();
        tip = seen->cmdImport[2]->toolTip();
        seen->cmdJob[0]->click();
    });
    QTest::mouseClick(setting->cmdJob[3], Qt::LeftButton);
    EXPECT_EQ(path, QStringLiteral("/data/tavenna4/data.tvn"));
    EXPECT_TRUE(tip.startsWith(QStringLiteral("取込済みの利用者の指示書履歴だけを")));
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].kind, win::FileDialogRequest::Kind::OpenFile);
    EXPECT_EQ(dialogs.asked()[0].filter,
        QStringLiteral("Tavennaデータファイル (*.tvn)|*.tvn|すべてのファイル (*.*)|*.*"));
    QTest::qWait(0);
    EXPECT_FALSE(seen) << "deleted on closing";
    EXPECT_TRUE(setting->isVisible());
    setting->close();
    db::frmSetting::setHooks({});
    EXPECT_EQ(msgs.unexpected(), 0);
}

TEST_F(ImportScreenTest, TheMasterRunsTakeTheMastersOfAJetFile)
{
    const QString file = mastersFile();
    win::ScriptedMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(file);
    EXPECT_EQ(w->txtDir->text(), file);

    msgs.then(win::vbOK);
    w->cmdImport[0]->click();
    EXPECT_EQ(headers(w), (QStringList { "番号", "名前", "自/他", "種別(hidden)", "処理", "結果" }));
    EXPECT_EQ(listRows(w),
        (QList<QStringList> { { "1310000001", "さくら", "自", "", "新規", "○" },
            { "1370000002", "ひまわり", "他", "", "新規", "○" } }));
    EXPECT_EQ(statusText(w, 1), QStringLiteral("取込完了"));
    EXPECT_EQ(statusText(w, 2), QStringLiteral("2件"));
    ASSERT_EQ(msgs.asked().size(), 1);
    EXPECT_EQ(msgs.asked()[0].prompt, QStringLiteral("2件のデータを処理しました。"));
    EXPECT_EQ(msgs.asked()[0].icon(), win::vbInformation);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pvd_no, pvd_self_flg FROM m_pvd ORDER BY pvd_no")),
        (QStringList { "1310000001|1", "1370000002|2" }));

    msgs.then(win::vbOK);
    w->cmdImport[1]->click();
    EXPECT_EQ(headers(w), (QStringList { "番号", "名前", "処理", "結果" }));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 3);
    EXPECT_EQ(msgs.asked().last().prompt, QStringLiteral("3件のデータを処理しました。"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_insr")), QStringList { "3" });

    msgs.then(win::vbOK);
    w->cmdImport[3]->click();
    EXPECT_EQ(listRows(w),
        (QList<QStringList> { { "5401", "難病", "(既存)", "-" }, { "9901", "市の助成", "追加", "○" } }));
    EXPECT_EQ(statusText(w, 2), QStringLiteral("2件中1件取込"));
    EXPECT_EQ(msgs.asked().last().prompt, QStringLiteral("1件のデータを取り込みました。"));

    // Again: nothing new.
    msgs.then(win::vbOK);
    w->cmdImport[0]->click();
    EXPECT_EQ(listRows(w)[0][4], QStringLiteral("更新"));
    EXPECT_EQ(listRows(w)[1][4], QStringLiteral("更新"));
    w->close();
    EXPECT_EQ(msgs.unexpected(), 0);
}

TEST_F(ImportScreenTest, WhatIsNoVer4DatabaseIsRefusedBeforeAnythingChanges)
{
    const QStringList before = masters();
    win::ScriptedMessages msgs;
    win::ScriptedFileDialogs dialogs;
    dialogs.thenCancel();
    QPointer<frmTavennaV3Import> w = open();
    EXPECT_TRUE(w->txtDir->text().isEmpty());

    // No file chosen.
    msgs.then(win::vbOK).then(win::vbOK);
    w->cmdImport[0]->click();
    EXPECT_EQ(
        msgs.prompts(), (QStringList { "ファイルを選択してください。", "データベースが開けませんでした。" }));
    EXPECT_EQ(statusText(w, 1), QStringLiteral("Tavenna(Ver.4)DBに接続中..."));

    // A file that is no database: Retry asks again, Abort gives up.
    const QString text = dir.file(QStringLiteral("memo.tvn"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    dialogs.then(text);
    w->cmdDir->click();
    EXPECT_EQ(w->txtDir->text(), text);
    msgs.then(win::vbRetry).then(win::vbAbort).then(win::vbOK);
    w->cmdImport[1]->click();
    ASSERT_EQ(msgs.asked().size(), 5);
    EXPECT_TRUE(msgs.asked()[2].prompt.startsWith(QStringLiteral("3343:'") + text));
    EXPECT_EQ(msgs.asked()[2].style, win::vbCritical | win::vbAbortRetryIgnore);
    EXPECT_EQ(msgs.asked()[3].prompt, msgs.asked()[2].prompt);
    EXPECT_EQ(msgs.asked()[4].prompt, QStringLiteral("データベースが開けませんでした。"));
    EXPECT_EQ(statusText(w, 1), QStringLiteral("Tavenna(Ver.4)DBに接続失敗"));

    // The current database itself.
    w->txtDir->setText(dbPath);
    msgs.then(win::vbOK).then(win::vbOK);
    w->cmdImport[3]->click();
    EXPECT_EQ(msgs.asked()[5].prompt,
        QStringLiteral("現在使用中のデータベースが選択されています。\r\n"
                       "TavennaVer.4のデータベースファイルを選択してください。"));
    EXPECT_EQ(msgs.asked()[6].prompt, QStringLiteral("データベースが開けませんでした。"));

    // A Jet file without the offices.
    JetTableData insr = OldTable(QStringLiteral("m_insr"));
    AddOldRow(insr, { { "insr_no", "131011" } });
    w->txtDir->setText(writeSource(OldForm::Jet, { insr }));
    msgs.then(win::vbOK);
    w->cmdImport[0]->click();
    EXPECT_EQ(msgs.asked().last().prompt,
        QStringLiteral("選択されたファイルには m_pvd (pvd_no) がありません。\r\n"
                       "TavennaVer.4のデータベースファイルを選択してください。"));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(statusText(w, 1), QStringLiteral("DBエラー発生"));

    EXPECT_EQ(masters(), before);
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

// A damaged Jet file picked for the whole import is refused at its opening,
// with the cause, before the mapping dialog and before anything is cleared;
// panel 1 shows the failure. So is a sound file whose copy finds the
// temporary folder full, or whose reader says it is cut short or was called
// wrongly.
TEST_F(ImportScreenTest, ADamagedFileIsRefusedBeforeAnythingChanges)
{
    addCurrentPatient();
    const QString sound = writeSource(OldForm::Jet, TwoPatients());
    QFile f(sound);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The first data page of a table of the file (not of its catalogue on
    // page 2) no longer counts its rows.
    QByteArray uncounted = bytes;
    for (int page = 3; page * 4096 < uncounted.size(); ++page) {
        char* p = uncounted.data() + page * 4096;
        if (p[0] == 0x01 && p[1] == 0x01 && qFromLittleEndian<quint32>(p + 4) != 2
            && qFromLittleEndian<quint16>(p + 12) > 0) {
            qToLittleEndian<quint16>(0, p + 12);
            break;
        }
    }
    // Stand-in readers that end with the given code.
    const auto endingWith = [&](int code) {
        const QString path = dir.file(QStringLiteral("exit%1.sh").arg(code));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit " + QByteArray::number(code) + '\n');
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    // One byte of a column's name in the patients' definition changed:
    // "pat_cd" becomes "pat_獣d" (U+7363).
    QByteArray renamed = bytes;
    const QByteArray patCd(reinterpret_cast<const char*>(u"pat_cd"), 12);
    const qsizetype at = renamed.indexOf(patCd);
    EXPECT_GT(at, 0);
    renamed[at + 9] = 0x73;
    // Patient A's birthday, 1930-04-01, as a serial beyond the year 9999.
    QByteArray farDate = bytes;
    {
        const double serial = DateTime::fromDate(QDate(1930, 4, 1)).serial();
        const double far = 1e300;
        const qsizetype birthday
            = farDate.indexOf(QByteArray(reinterpret_cast<const char*>(&serial), sizeof serial));
        EXPECT_GT(birthday, 0);
        std::memcpy(farDate.data() + birthday, &far, sizeof far);
    }
    const QString path = dir.file(QStringLiteral("damaged.tvn"));
    const QString cutShort
        = QStringLiteral("データベース '%1' は途中で切れています。ファイルが壊れている可能性があります。")
              .arg(path);
    const struct {
        const char* name;
        QByteArray bytes;
        QString reader;
        QString cause;
    } cases[] = {
        { "the last page cut off", bytes.left(bytes.size() - 4096), {}, cutShort },
        { "cut in half at an odd length", bytes.left(bytes.size() / 2 + 100), {}, cutShort },
        { "a column's name changed", renamed, {}, QStringLiteral("のテーブル 'm_insd' を読めません。") },
        { "a table read short", uncounted, {}, QStringLiteral("のテーブル '") },
        { "a date beyond the year 9999", farDate, {}, QStringLiteral("のテーブル 'm_insd' を読めません。") },
        { "the temporary folder full", bytes, endingWith(6),
            QStringLiteral("ディスクの空き容量が不足しています。(%1)").arg(QDir::tempPath()) },
        { "the file cut short", bytes, endingWith(8), cutShort },
        // The program's own failure names the reader, not the file.
        { "the reader called wrongly", bytes, endingWith(2),
            QStringLiteral("読み込みプログラム '%1' の呼び出しが正しくありません。").arg(endingWith(2)) },
    };
    const QStringList before = rowsOf(QStringLiteral("SELECT pat_id, pat_cd FROM m_insd"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        import::SetJetReaderForTests({ c.reader, 0 });
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        win::ScriptedMessages msgs;
        win::ScriptedFileDialogs dialogs;
        dialogs.then(path);
        QPointer<frmTavennaV3Import> w = open();
        msgs.then(win::vbOK).then(win::vbOK);
        w->cmdImport[2]->click();
        ASSERT_EQ(msgs.asked().size(), 2);
        const QString prompt = msgs.asked()[0].prompt;
        EXPECT_TRUE(prompt.startsWith(QStringLiteral("データベースを開く際にエラーが発生しました。\r\n")))
            << prompt.toStdString();
        EXPECT_TRUE(prompt.contains(c.cause)) << prompt.toStdString();
        EXPECT_EQ(msgs.asked()[0].style, win::vbCritical);
        EXPECT_EQ(msgs.asked()[1].prompt, QStringLiteral("データベースが開けませんでした。"));
        EXPECT_EQ(statusText(w, 1), QStringLiteral("DBエラー発生"));
        EXPECT_EQ(w->findChild<frmTavennaV3ImportReports*>(), nullptr);
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id, pat_cd FROM m_insd")), before);
        EXPECT_EQ(perPatient(QStringLiteral("f05")), QStringList { "50000|1" });
        EXPECT_EQ(msgs.unexpected(), 0);
        w->close();
    }
}

TEST_F(ImportScreenTest, TheWholeImportAsksBeforeClearingAndTakesEveryPatient)
{
    // A patient labelled as A is here: the whole import replaces it, so A
    // starts ticked as well.
    addCurrentPatient(QStringLiteral("0001"), "2");
    const QString file = writeSource(OldForm::Jet, TwoPatients());
    InspectingMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(file);
    QStringList grid;
    msgs.onAsk = [&](const win::MsgBoxRequest&) {
        if (auto* d = w->findChild<frmTavennaV3ImportReports*>(); d && grid.isEmpty()) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("帳票データ取り込み (訪問看護計画書等)"));
            grid = gridRows(d);
        }
    };
    msgs.then(win::vbOK).then(win::vbOK);
    w->cmdImport[2]->click();
    // Only 【新規追加】 is offered, every row ticked.
    EXPECT_EQ(grid,
        (QStringList { QStringLiteral("1|%1|【新規追加】|1").arg(kLabelA),
            QStringLiteral("1|%1|【新規追加】|1").arg(kLabelB) }));
    ASSERT_EQ(msgs.asked().size(), 2);
    EXPECT_EQ(msgs.asked()[0].prompt,
        QStringLiteral("この操作を行うと、Ver.5で入力した利用者情報・実績・帳票情報がクリアされます。\r\n"
                       "取り込みを実行してよろしいですか？"));
    EXPECT_EQ(msgs.asked()[0].style, win::vbOKCancel | win::vbExclamation | win::vbDefaultButton2);
    EXPECT_EQ(msgs.asked()[1].prompt, QStringLiteral("2件のデータを処理しました。"));
    EXPECT_EQ(headers(w), (QStringList { "患者番号", "名前", "処理", "結果" }));
    EXPECT_EQ(listRows(w),
        (QList<QStringList> { { "0001", "山田太郎", "新規", "○" }, { "0002", "鈴木花子", "新規", "○" } }));
    EXPECT_EQ(statusText(w, 1), QStringLiteral("取込完了"));
    EXPECT_EQ(statusText(w, 2), QStringLiteral("2件"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd, kijunkokuji2_1_cd FROM m_insd ORDER BY pat_cd")),
        (QStringList { "0001|43 92", "0002|" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), QStringList { "3" });
    EXPECT_TRUE(orphans().isEmpty());
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

TEST_F(ImportScreenTest, TheReimportPreselectsTheSamePatientAndReplacesOnlyItsInstructions)
{
    // Two current patients labelled as A (hidden as A is), and B's name
    // hidden where B is not.
    const qint64 first = addCurrentPatient(QStringLiteral("0001"), "2");
    {
        dao::DatabasePtr db = openCurrent();
        db->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, hidden_pat, insr_no, insd_no) VALUES "
                           "(50001, '0001', '山田太郎', '2', '131011', '0000012345')"));
        db->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, hidden_pat, insr_no, insd_no) VALUES "
                           "(50002, '0002', '鈴木花子', '2', '131029', '0000067890')"));
        db->Execute(QStringLiteral("INSERT INTO m_med_sijisho_hist (pat_id, hist_type) VALUES (50001, 3)"));
    }
    const QString file = writeSource(OldForm::Jet, TwoPatients());
    win::ScriptedMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(file);
    w->chkSijishoOnly->setChecked(true);
    QStringList grid;
    QStringList targets;
    WhenDialogShows act(w, [&](frmTavennaV3ImportReports* d) {
        grid = gridRows(d);
        targets = d->vaSpread1->cellFormat(6, 1).items;
        EXPECT_EQ(d->vaSpread1->listIndex(6, 1), 1);
        d->cmdJob[2]->click();
    });
    msgs.then(win::vbOK).then(win::vbOK);
    w->cmdImport[2]->click();
    ASSERT_TRUE(act.seen);
    // The first of two patients of the same label is chosen (checked by
    // whose instructions are replaced below).
    EXPECT_EQ(targets, (QStringList { "【新規追加】", kLabelA, kLabelA, QStringLiteral("※") + kLabelB }));
    EXPECT_EQ(grid,
        (QStringList {
            QStringLiteral("1|%1|%1|4").arg(kLabelA), QStringLiteral("1|%1|【新規追加】|4").arg(kLabelB) }));
    ASSERT_EQ(msgs.asked().size(), 2);
    EXPECT_EQ(msgs.asked()[0].prompt,
        QStringLiteral("この操作を行うと、\r\n「移行先利用者」に新規追加以外を選んだ1名の利用者について、\r\n"
                       "Ver.5で入力した指示書履歴情報がクリアされ、Ver.4で作成した情報で上書きされます。\r\n"
                       "取り込みを実行してよろしいですか？"));
    EXPECT_EQ(msgs.asked()[1].prompt, QStringLiteral("2件のデータを処理しました。"));
    EXPECT_EQ(listRows(w),
        (QList<QStringList> { { "0001", "山田太郎", "帳票", "○" }, { "0002", "鈴木花子", "新規", "○" } }));
    EXPECT_EQ(
        perPatient(QStringLiteral("m_med_sijisho_hist")), (QStringList { "50000|2", "50001|1", "50003|1" }));
    EXPECT_EQ(
        rowsOf(QStringLiteral("SELECT hist_type FROM m_med_sijisho_hist WHERE pat_id = ? ORDER BY sh_id"),
            { first }),
        (QStringList { "1", "2" }));
    EXPECT_EQ(perPatient(QStringLiteral("m_med_ins_hist")), (QStringList { "50000|1", "50003|1" }));
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

TEST_F(ImportScreenTest, AnEmptyDatabaseIsFilledAtOnceAndADialogLeftWithoutAListChangesNothing)
{
    const QString file = writeSource(OldForm::Jet, TwoPatients());
    win::ScriptedMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(file);
    // No patient yet: no question, the dialog closes as soon as it shows.
    msgs.then(win::vbOK);
    w->cmdImport[2]->click();
    EXPECT_EQ(msgs.prompts(), QStringList { "2件のデータを処理しました。" });
    const QStringList taken = rowsOf(QStringLiteral("SELECT * FROM m_insd ORDER BY pat_id"));
    ASSERT_EQ(taken.size(), 2);

    // The re-import with every row unticked: no question, no change.
    w->chkSijishoOnly->setChecked(true);
    {
        WhenDialogShows act(w, [](frmTavennaV3ImportReports* d) {
            d->cmdJob[1]->click();
            EXPECT_FALSE(d->vaSpread1->isChecked(1, 1));
            d->cmdJob[2]->click();
        });
        w->cmdImport[2]->click();
        EXPECT_TRUE(act.seen);
    }
    // The whole import cancelled at its question, then the dialog closed.
    w->chkSijishoOnly->setChecked(false);
    msgs.then(win::vbCancel);
    {
        // Once its question has been answered.
        WhenDialogShows act(
            w,
            [](frmTavennaV3ImportReports* d) {
                EXPECT_TRUE(d->PatListToImport()->isEmpty()) << "emptied by Cancel";
                d->cmdJob[3]->click();
            },
            [](frmTavennaV3ImportReports* d) { return d->PatListToImport().has_value(); });
        w->cmdImport[2]->click();
        EXPECT_TRUE(act.seen);
    }
    EXPECT_EQ(msgs.asked().size(), 2);
    EXPECT_EQ(msgs.asked()[1].prompt.left(13), QStringLiteral("この操作を行うと、Ver."));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_insd ORDER BY pat_id")), taken);
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

TEST_F(ImportScreenTest, ASourceThatCannotBeReadWholeIsRefusedBeforeAnyQuestionAndChangesNothing)
{
    addCurrentPatient();
    const QStringList before = rowsOf(QStringLiteral("SELECT * FROM f05"));
    const QString file = writeSource(OldForm::Sqlite, TwoPatients());
    import::setSourceOpenerForTests(&sourceFailingInF05);
    win::ScriptedMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(file);
    WhenDialogShows dialog(w, [](frmTavennaV3ImportReports* d) { d->cmdJob[3]->click(); });
    msgs.then(win::vbOK);
    w->cmdImport[2]->click();
    EXPECT_FALSE(dialog.seen) << "no patient is offered from a source that cannot be read";
    EXPECT_EQ(msgs.prompts(),
        QStringList {
            QStringLiteral("TavennaVer.4のデータベースのテーブル f05 を読めないため、取り込みを中止しました。"
                           "現在のデータベースは変更していません。\r\n"
                           "3049:テーブル 'f05' のページを読めません。") });
    EXPECT_EQ(msgs.asked()[0].icon(), win::vbCritical);
    EXPECT_EQ(statusText(w, 1), QStringLiteral("DBエラー発生"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id FROM m_insd")), QStringList { "50000" });
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM f05")), before);
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

TEST_F(ImportScreenTest, CurrentPatientsThatCannotBeReadAreToldAndNothingIsClearedWithoutTheQuestion)
{
    addCurrentPatient();
    // The current patients cannot be read as the dialog reads them.
    openCurrent()->Execute(QStringLiteral("ALTER TABLE m_insd RENAME COLUMN hidden_pat TO hidden_pat_old"));
    const QString file = writeSource(OldForm::Jet, TwoPatients());
    win::ScriptedMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(file);
    // The renamed column is first told as the source's columns look to the
    // current table's.
    msgs.then(win::vbOK).then(win::vbOK);
    w->cmdImport[2]->click();
    ASSERT_EQ(msgs.asked().size(), 2);
    EXPECT_EQ(msgs.asked()[0].prompt,
        renamedQuestion(QStringLiteral("m_insd（利用者の基本情報）"), "hidden_pat", "hidden_pat_old"));
    EXPECT_TRUE(msgs.asked()[1].prompt.startsWith(
        QStringLiteral("現在のデータベースの利用者を読めないため、取り込みを中止しました。"
                       "現在のデータベースは変更していません。\r\n")))
        << msgs.asked()[1].prompt.toStdString();
    EXPECT_EQ(msgs.asked()[1].icon(), win::vbCritical);
    EXPECT_EQ(statusText(w, 1), QStringLiteral("DBエラー発生"));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id FROM m_insd")), QStringList { "50000" });
    for (const QString& t : ClearedPatientTables())
        EXPECT_EQ(perPatient(t), QStringList { "50000|1" }) << t.toStdString();
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

TEST_F(ImportScreenTest,
    APatientWithATextTheDatabaseDoesNotStoreIsMarkedAndAWholeImportThatTakesNoneChangesNothing)
{
    addCurrentPatient();
    QList<JetTableData> tables = TwoPatients();
    ASSERT_EQ(tables[0].name, QStringLiteral("m_insd"));
    const auto column = [&](const char* name) {
        return std::find_if(tables[0].columns.begin(), tables[0].columns.end(), [name](const JetColumn& c) {
            return c.name == QLatin1String(name);
        }) - tables[0].columns.begin();
    };
    // A character outside the basic plane, which the Jet file holds as a
    // surrogate pair, reaches the check as itself.
    tables[0].rows[0][column("pat_nm")] = QStringLiteral("𠮷田花子");
    const QString oneRefused = writeSource(OldForm::Jet, tables);
    tables[0].rows[1][column("pat_address")] = QStringLiteral("1丁目\x01");
    const QString bothRefused = writeSource(OldForm::Jet, tables);
    win::ScriptedMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(oneRefused);
    msgs.then(win::vbOK).then(win::vbOK);
    w->cmdImport[2]->click();
    EXPECT_EQ(listRows(w),
        (QList<QStringList> {
            { "0001", "𠮷田花子", "新規",
                "× m_insd.pat_nm の値「𠮷田花子」: 「𠮷」はShift-JIS (CP932) にない文字です" },
            { "0002", "鈴木花子", "新規", "○" } }));
    EXPECT_EQ(msgs.asked().last().prompt, QStringLiteral("1件のデータを処理しました。"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd FROM m_insd")), QStringList { "0002" });
    const QStringList taken = rowsOf(QStringLiteral("SELECT * FROM m_insd"));

    // Every patient refused: the clearing goes back.
    w->txtDir->setText(bothRefused);
    msgs.then(win::vbOK).then(win::vbOK);
    w->cmdImport[2]->click();
    ASSERT_EQ(msgs.asked().size(), 4);
    EXPECT_EQ(msgs.asked()[3].prompt,
        QStringLiteral("利用者を1件も取り込めなかったため、取り込みを取り消しました。"
                       "現在の利用者情報・実績・帳票情報は消去されずに元のままです。"));
    EXPECT_EQ(msgs.asked()[3].icon(), win::vbExclamation);
    EXPECT_EQ(listRows(w)[1][3],
        QStringLiteral("× m_insd.pat_address の値「1丁目<0x01>」: 制御文字 <0x01> は保存できません"));
    EXPECT_EQ(statusText(w, 1), QStringLiteral("取込中止"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT * FROM m_insd")), taken);
    EXPECT_TRUE(orphans().isEmpty());
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

// What the source lacks is asked before the mapping dialog, Cancel the
// default: Cancel changes nothing and closes the source, OK takes the rest.
// The instruction re-import from a source without instructions asks the
// same and then can only add its patients as new ones: the dialog offers no
// current patient, whose instructions it would delete with none to replace
// them, and a patient already here starts unticked, so that it is added a
// second time only where the user ticks it.
TEST_F(ImportScreenTest,
    WhatTheSourceLacksIsAskedBeforeTheMappingDialogAndTheReimportWithoutInstructionsAddsOnlyTheTickedAsNew)
{
    addCurrentPatient();
    const QString noGuidance = writeSource(OldForm::Jet, TwoPatientsWithout({ "f04b" }));
    // The staging folder of each opening of the source.
    QStringList folders;
    import::JetReaderStepsForTests steps;
    steps.folderHeld = [&folders](const QString& f) { folders << f; };
    import::SetJetReaderStepsForTests(steps);
    InspectingMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(noGuidance);
    QList<bool> dialogUp;
    msgs.onAsk = [&](const win::MsgBoxRequest&) {
        dialogUp << (w->findChild<frmTavennaV3ImportReports*>() != nullptr);
    };
    const QString question
        = QStringLiteral("選択されたファイルには次のテーブルがないため、その内容は取り込まれません。\r\n"
                         "・f04b（在宅療養生活のポイント・居宅療養管理指導書）\r\n"
                         "取り込みを続けてよろしいですか？");
    const QStringList before = patientData();
    msgs.then(win::vbCancel);
    {
        WhenDialogShows dialog(w, [](frmTavennaV3ImportReports* d) { d->reject(); });
        w->cmdImport[2]->click();
        EXPECT_FALSE(dialog.seen) << "no patient is offered after Cancel";
    }
    EXPECT_EQ(msgs.prompts(), QStringList { question });
    EXPECT_EQ(msgs.asked()[0].style, win::vbOKCancel | win::vbExclamation | win::vbDefaultButton2);
    EXPECT_EQ(dialogUp, QList<bool> { false });
    EXPECT_EQ(patientData(), before);
    // Cancel closed the source: its staged copy is gone.
    ASSERT_EQ(folders.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folders[0]));

    msgs.then(win::vbOK).then(win::vbOK).then(win::vbOK);
    w->cmdImport[2]->click();
    ASSERT_EQ(msgs.asked().size(), 4);
    EXPECT_EQ(msgs.asked()[1].prompt, question);
    EXPECT_TRUE(msgs.asked()[2].prompt.startsWith(QStringLiteral("この操作を行うと、Ver.5")));
    EXPECT_EQ(msgs.asked()[3].prompt, QStringLiteral("2件のデータを処理しました。"));
    EXPECT_EQ(dialogUp, (QList<bool> { false, false, true, false }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT COUNT(*) FROM f04b")), QStringList { "0" });
    EXPECT_EQ(perPatient(QStringLiteral("f05")), (QStringList { "50001|1", "50002|1" }));

    // A re-import from a source without instructions cannot give a current
    // patient any: the question names the table, and the dialog offers
    // each patient as a new one alone. A (0001) and B (0002) are here
    // already and start unticked; C (0003) is not and starts ticked. The
    // user ticks B as well: both are added, and the warning counts them.
    QList<JetTableData> noInstructions = TwoPatientsWithout({ "m_med_sijisho_hist" });
    ASSERT_EQ(noInstructions[0].name, QStringLiteral("m_insd"));
    AddOldRow(noInstructions[0],
        { { "pat_id", 8 }, { "pat_cd", "0003" }, { "pat_nm", QStringLiteral("佐藤一郎") },
            { "hidden_pat", "1" }, { "insr_no", "131011" }, { "insd_no", "0000011111" } });
    const QString labelC = QStringLiteral("[0003] 佐藤一郎 (131011/0000011111)");
    w->txtDir->setText(writeSource(OldForm::Jet, noInstructions));
    w->chkSijishoOnly->setChecked(true);
    const QString lackedInstructions
        = QStringLiteral("選択されたファイルには次のテーブルがないため、その内容は取り込まれません。\r\n"
                         "・m_med_sijisho_hist（訪問看護指示書の履歴）\r\n"
                         "取り込みを続けてよろしいですか？");
    QStringList offered;
    {
        WhenDialogShows dialog(w, [&offered](frmTavennaV3ImportReports* d) {
            offered = gridRows(d);
            KeepShot(d, QStringLiteral("import_reimport_new_only"));
            d->vaSpread1->setChecked(1, 2, true);
            d->cmdJob[2]->click();
        });
        msgs.then(win::vbOK).then(win::vbOK).then(win::vbOK);
        w->cmdImport[2]->click();
        EXPECT_TRUE(dialog.seen);
    }
    ASSERT_EQ(msgs.asked().size(), 7);
    EXPECT_EQ(msgs.asked()[4].prompt, lackedInstructions);
    EXPECT_EQ(offered,
        (QStringList { QStringLiteral("0|%1|【新規追加】|1").arg(kLabelA),
            QStringLiteral("0|%1|【新規追加】|1").arg(kLabelB),
            QStringLiteral("1|%1|【新規追加】|1").arg(labelC) }));
    EXPECT_EQ(msgs.asked()[5].prompt,
        QStringLiteral(
            "2名の利用者情報を新規利用者として追加で取り込みます。\r\n取り込みを実行してよろしいですか？"));
    EXPECT_EQ(msgs.asked()[6].prompt, QStringLiteral("2件のデータを処理しました。"));
    EXPECT_EQ(dialogUp, (QList<bool> { false, false, true, false, false, true, false }));
    // The two patients taken before keep their instructions; B, added a
    // second time as the user asked, and C have none.
    EXPECT_EQ(perPatient(QStringLiteral("m_med_sijisho_hist")), (QStringList { "50001|2", "50002|1" }));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id, pat_cd FROM m_insd ORDER BY pat_id")),
        (QStringList { "50001|0001", "50002|0002", "50003|0002", "50004|0003" }));
    EXPECT_EQ(perPatient(QStringLiteral("f05")), (QStringList { "50001|1", "50002|1", "50003|1" }));

    // Every patient of the source is here now: every row starts unticked,
    // and 取込実行 closes the dialog with no warning and nothing taken.
    const QStringList taken = patientData();
    {
        WhenDialogShows dialog(w, [&offered](frmTavennaV3ImportReports* d) {
            offered = gridRows(d);
            d->cmdJob[2]->click();
            // A warning left unanswered keeps the dialog open.
            if (d->isVisible())
                d->reject();
        });
        msgs.then(win::vbOK);
        w->cmdImport[2]->click();
        EXPECT_TRUE(dialog.seen);
    }
    EXPECT_EQ(offered,
        (QStringList { QStringLiteral("0|%1|【新規追加】|1").arg(kLabelA),
            QStringLiteral("0|%1|【新規追加】|1").arg(kLabelB),
            QStringLiteral("0|%1|【新規追加】|1").arg(labelC) }));
    ASSERT_EQ(msgs.asked().size(), 8);
    EXPECT_EQ(msgs.asked()[7].prompt, lackedInstructions);
    EXPECT_EQ(patientData(), taken);
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

// A source for the patient run, the question it asks before the mapping
// dialog ("" when it asks none) and what OK then takes.
struct RenamedColumnsCase {
    const char* name;
    bool reimport;
    std::function<QList<JetTableData>()> source;
    QString question;
    const char* taken; // a query on the current database after OK
    QStringList takenRows;
};

void PrintTo(const RenamedColumnsCase& c, std::ostream* os)
{
    *os << c.name;
}

// The instruction history as the earlier version kept it, its pat_id a
// 16-bit Integer. A sound file holds no row of a patient above 32767 there
// (withA false); a damaged one may, read as the id's low 16 bits (40000 as
// -25536).
QList<JetTableData> InstructionsOfTheEarlierType(bool withA)
{
    QList<JetTableData> tables = TwoPatients();
    for (JetTableData& t : tables) {
        if (t.name != QStringLiteral("m_med_sijisho_hist"))
            continue;
        qsizetype at = 0;
        while (t.columns[at].name != QStringLiteral("pat_id"))
            ++at;
        t.columns[at].type = JetType::Integer;
        QList<QList<Value>> rows;
        for (QList<Value> row : t.rows) {
            if (row[at].toInt() == kOldA) {
                if (!withA)
                    continue;
                row[at] = qint16(kOldA);
            }
            rows << row;
        }
        t.rows = rows;
    }
    return tables;
}

// The information documents' n00 a Single where the current column is a
// Double, as a changed type byte and size leave it: a stored 36 reads as
// the low half of its bytes, 0.
QList<JetTableData> DocumentNumberAsSingle()
{
    QList<JetTableData> tables = WithColumnType(TwoPatients(), "f05", "n00", JetType::Single);
    for (JetTableData& t : tables)
        for (qsizetype i = 0; t.name == QStringLiteral("f05") && i < t.columns.size(); ++i)
            if (t.columns[i].name == QStringLiteral("n00"))
                for (QList<Value>& row : t.rows)
                    row[i] = 0.0;
    return tables;
}

class ImportScreenColumnsTest : public ImportScreenTest,
                                public ::testing::WithParamInterface<RenamedColumnsCase> { };

// A column whose name damage changed is a column the current table lacks
// beside one the source lacks. The patient run asks about it before the
// mapping dialog, in both modes, Cancel the default: Cancel changes
// nothing, OK takes the rest as before, the lacked column without a value.
// A sound older file that only lacks a column is asked nothing new.
TEST_P(ImportScreenColumnsTest, ColumnsThatLookRenamedAreAskedAboutBeforeTheMappingDialog)
{
    const RenamedColumnsCase& c = GetParam();
    // The current patient the re-import preselects for A.
    addCurrentPatient(QStringLiteral("0001"), "2");
    InspectingMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(writeSource(OldForm::Jet, c.source()));
    w->chkSijishoOnly->setChecked(c.reimport);
    QList<bool> dialogUp;
    msgs.onAsk = [&](const win::MsgBoxRequest&) {
        dialogUp << (w->findChild<frmTavennaV3ImportReports*>() != nullptr);
    };
    QStringList questions;
    if (!c.question.isEmpty()) {
        const QStringList before = patientData();
        msgs.then(win::vbCancel);
        WhenDialogShows dialog(w, [](frmTavennaV3ImportReports* d) { d->reject(); });
        w->cmdImport[2]->click();
        EXPECT_FALSE(dialog.seen) << "no patient is offered after Cancel";
        ASSERT_EQ(msgs.prompts(), QStringList { c.question });
        EXPECT_EQ(msgs.asked()[0].style, win::vbOKCancel | win::vbExclamation | win::vbDefaultButton2);
        EXPECT_EQ(patientData(), before);
        msgs.then(win::vbOK);
        questions << c.question;
        dialogUp.clear();
    }
    const qsizetype from = msgs.asked().size();
    msgs.then(win::vbOK).then(win::vbOK);
    // The re-import waits for 取込実行; the whole import goes on by itself.
    WhenDialogShows act(w, [reimport = c.reimport](frmTavennaV3ImportReports* d) {
        if (reimport)
            d->cmdJob[2]->click();
    });
    w->cmdImport[2]->click();
    const QStringList prompts = msgs.prompts().mid(from);
    ASSERT_EQ(prompts.size(), questions.size() + 2) << prompts.join(u'|').toStdString();
    EXPECT_EQ(prompts.first(questions.size()), questions);
    EXPECT_TRUE(prompts[questions.size()].startsWith(QStringLiteral("この操作を行うと、")));
    EXPECT_EQ(prompts.last(), QStringLiteral("2件のデータを処理しました。"));
    EXPECT_EQ(dialogUp, (QList<bool>(questions.size(), false) + QList<bool> { true, false }));
    EXPECT_EQ(rowsOf(QString::fromUtf8(c.taken)), c.takenRows);
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportScreenColumnsTest,
    ::testing::Values(RenamedColumnsCase { "WholeImportPatientCodeRenamed", false,
                          [] { return WithColumnRenamed(TwoPatients(), "m_insd", "pat_cd", "pat_ce"); },
                          renamedQuestion(QStringLiteral("m_insd（利用者の基本情報）"), "pat_ce", "pat_cd"),
                          "SELECT pat_nm, pat_cd FROM m_insd ORDER BY insd_no",
                          { QStringLiteral("山田太郎|"), QStringLiteral("鈴木花子|") } },
        RenamedColumnsCase { "ReimportInstructionEndRenamed", true,
            [] { return WithColumnRenamed(TwoPatients(), "m_med_sijisho_hist", "valid_thru", "valid_thrv"); },
            renamedQuestion(
                QStringLiteral("m_med_sijisho_hist（訪問看護指示書の履歴）"), "valid_thrv", "valid_thru"),
            "SELECT i.pat_cd, h.hist_type, h.valid_from, h.valid_thru FROM m_med_sijisho_hist h "
            "JOIN m_insd i ON i.pat_id = h.pat_id ORDER BY i.pat_cd, h.hist_type",
            { "0001|1|2015/01/01|", "0001|2|2015/03/01|", "0002|1|2015/02/01|" } },
        RenamedColumnsCase { "WholeImportTableLackedAndColumnRenamed", false,
            [] { return WithColumnRenamed(TwoPatientsWithout({ "f04b" }), "f08sub", "t01", "t0l"); },
            QStringLiteral("選択されたファイルには次のテーブルがないため、その内容は取り込まれません。\r\n"
                           "・f04b（在宅療養生活のポイント・居宅療養管理指導書）\r\n\r\n")
                + renamedQuestion(QStringLiteral("f08sub（訪問看護計画書の問題点・解決策）"), "t0l", "t01"),
            "SELECT (SELECT COUNT(*) FROM f04b), COUNT(*), COUNT(t01) FROM f08sub", { "0|4|0" } },
        RenamedColumnsCase { "WholeImportOlderFileWithoutAColumn", false,
            [] { return WithoutColumn(TwoPatients(), "m_insd", "kougakuryouyouhi"); }, {},
            "SELECT pat_cd, kougakuryouyouhi FROM m_insd ORDER BY pat_cd", { "0001|", "0002|" } },
        // A file from before a column was added, which still holds the
        // columns an upgrade dropped since, and the results' rec_id, which
        // the run passes over.
        RenamedColumnsCase { "WholeImportOlderFileWithColumnsDroppedSince", false,
            [] {
                return WithoutColumn(
                    WithColumnAdded(
                        WithColumnAdded(WithoutColumn(TwoPatients(), "m_insd", "kougakuryouyouhi"), "m_insd",
                            { QStringLiteral("ryoushuushofutanritu"), JetType::Integer }),
                        "m_insd", { QStringLiteral("ryoushuushokubun"), JetType::Text, 2 }),
                    "t_svc_result", "dtl01");
            },
            {}, "SELECT (SELECT COUNT(*) FROM m_insd), COUNT(*), COUNT(dtl01) FROM t_svc_result",
            { "2|3|0" } },
        // A copied column whose type changed: its values are not taken.
        RenamedColumnsCase { "WholeImportCurrencyReadAsAWholeNumber", false,
            [] {
                return WithColumnType(TwoPatients(), "m_insd", "kougakuryouyouhi", JetType::Long, 444000000);
            },
            mismatchQuestion(QStringLiteral("・m_insd（利用者の基本情報）\r\n"
                                            "　型が違う列：kougakuryouyouhi（長整数型→通貨型）")),
            "SELECT pat_cd, kougakuryouyouhi FROM m_insd ORDER BY pat_cd", { "0001|", "0002|" } },
        // A column that picks the rows, renamed or of another type: the
        // table is told as not taken, and none of its rows is.
        RenamedColumnsCase { "WholeImportResultsYearRenamed", false,
            [] { return WithColumnRenamed(TwoPatients(), "t_svc_result", "svc_y", "svc_x"); },
            lackedQuestion(QStringLiteral("・t_svc_result（2015年3月の実績）：t_svc_result.svc_y の列")),
            "SELECT (SELECT COUNT(*) FROM t_svc_result), COUNT(*) FROM t_weekly_svc_plan", { "0|1" } },
        RenamedColumnsCase { "WholeImportMedicalInsurancePatientAsYesNo", false,
            [] { return WithColumnType(TwoPatients(), "m_med_ins_hist", "pat_id", JetType::Bool, true); },
            lackedQuestion(QStringLiteral("・m_med_ins_hist（医療保険の履歴）：m_med_ins_hist.pat_id の列")),
            "SELECT (SELECT COUNT(*) FROM m_insd), COUNT(*) FROM m_med_ins_hist", { "2|0" } },
        // A whole number narrower than the current column holds each
        // value's low bits only: it is of another type, not taken.
        RenamedColumnsCase { "WholeImportCareRateNarrowed", false,
            [] { return WithColumnType(TwoPatients(), "m_nurs_stat_hist", "ins_rate", JetType::Byte, 80); },
            mismatchQuestion(QStringLiteral("・m_nurs_stat_hist（要介護認定の履歴）\r\n"
                                            "　型が違う列：ins_rate（バイト型→長整数型）")),
            // A sound file's 80 and 70 are not taken: each row gets the
            // patient's rate, as a care level without one does.
            "SELECT nurs_stat, ins_rate FROM m_nurs_stat_hist ORDER BY nurs_stat",
            { "23|90", "24|90", "25|90" } },
        // An older file lacks planner_no, and damage renamed valid_from
        // into it: the column it loses is told with the one of another
        // type.
        RenamedColumnsCase { "WholeImportCareStartRenamedIntoAColumnTheOlderFileLacks", false,
            [] {
                return WithColumnRenamed(WithoutColumn(TwoPatients(), "m_nurs_stat_hist", "planner_no"),
                    "m_nurs_stat_hist", "valid_from", "planner_no");
            },
            mismatchQuestion(QStringLiteral("・m_nurs_stat_hist（要介護認定の履歴）\r\n"
                                            "　欠けている列：valid_from\r\n"
                                            "　型が違う列：planner_no（日付/時刻型→テキスト型）")),
            "SELECT COUNT(*), COUNT(valid_from), COUNT(nurs_stat) FROM m_nurs_stat_hist", { "3|0|3" } },
        // The earlier version's 16-bit pat_id of the instructions: a sound
        // file's rows are taken; a negative id, which an id above 32767
        // reads as, leaves the table untaken, the other tables taken.
        RenamedColumnsCase { "WholeImportInstructionsOfTheEarlierType", false,
            [] { return InstructionsOfTheEarlierType(false); }, {},
            "SELECT i.pat_cd, h.hist_type FROM m_med_sijisho_hist h JOIN m_insd i ON i.pat_id = h.pat_id",
            { "0002|1" } },
        RenamedColumnsCase { "WholeImportInstructionsOfTheEarlierTypeWithANegativeId", false,
            [] { return InstructionsOfTheEarlierType(true); },
            lackedQuestion(QStringLiteral("・m_med_sijisho_hist（訪問看護指示書の履歴）："
                                          "m_med_sijisho_hist.pat_id の列"
                                          "（負の値があり、番号が整数型からあふれて読まれています）")),
            "SELECT (SELECT COUNT(*) FROM m_insd), (SELECT COUNT(*) FROM m_nurs_stat_hist), COUNT(*) "
            "FROM m_med_sijisho_hist",
            { "2|3|0" } },
        // A Single where the current column is a Double holds other values
        // than the file's, as a narrower whole number does.
        RenamedColumnsCase { "WholeImportDocumentNumberNarrowedToSingle", false, DocumentNumberAsSingle,
            mismatchQuestion(QStringLiteral("・f05（訪問看護の情報提供書）\r\n"
                                            "　型が違う列：n00（単精度浮動小数点型→倍精度浮動小数点型）")),
            "SELECT COUNT(*), COUNT(n00) FROM f05", { "2|0" } },
        // The care plan's id narrowed picks no problem rows of its own.
        RenamedColumnsCase { "WholeImportCarePlanIdNarrowed", false,
            [] { return WithColumnType(TwoPatients(), "f08", "ID", JetType::Integer); },
            lackedQuestion(QStringLiteral("・f08sub（訪問看護計画書の問題点・解決策）：f08.id の列"), false)
                + mismatchQuestion(QStringLiteral("・f08（訪問看護計画書）\r\n"
                                                  "　型が違う列：ID（整数型→長整数型）")),
            "SELECT (SELECT COUNT(*) FROM f08), COUNT(*) FROM f08sub", { "2|0" } },
        // A column every row of the current table requires, of another
        // type, narrowed or missing: its table is left out, told before
        // anything changes, and every patient is taken without its rows.
        RenamedColumnsCase { "WholeImportPublicExpenseNumberAsSingle", false,
            [] {
                return WithColumnType(TwoPatients(), "m_pub_exp_hist", "pub_exp_no", JetType::Single, 12.0);
            },
            requiredQuestion(
                QStringLiteral("・m_pub_exp_hist（公費の適用期間）：m_pub_exp_hist.pub_exp_no の列"
                               "（値が必要な列の型が違います：単精度浮動小数点型→長整数型）")),
            "SELECT (SELECT COUNT(*) FROM m_insd), (SELECT COUNT(*) FROM m_nurs_stat_hist), COUNT(*) "
            "FROM m_pub_exp_hist",
            { "2|3|0" } },
        RenamedColumnsCase { "WholeImportInstructionKindNarrowed", false,
            [] { return WithColumnType(TwoPatients(), "m_med_sijisho_hist", "hist_type", JetType::Byte); },
            requiredQuestion(QStringLiteral("・m_med_sijisho_hist（訪問看護指示書の履歴）："
                                            "m_med_sijisho_hist.hist_type の列"
                                            "（値が必要な列の型が違います：バイト型→整数型）")),
            "SELECT (SELECT COUNT(*) FROM m_insd), (SELECT COUNT(*) FROM m_nurs_stat_hist), COUNT(*) "
            "FROM m_med_sijisho_hist",
            { "2|3|0" } },
        RenamedColumnsCase { "WholeImportPublicExpenseNumberMissing", false,
            [] { return WithoutColumn(TwoPatients(), "m_pub_exp_hist", "pub_exp_no"); },
            requiredQuestion(
                QStringLiteral("・m_pub_exp_hist（公費の適用期間）：m_pub_exp_hist.pub_exp_no の列"
                               "（値が必要な列がありません）")),
            "SELECT (SELECT COUNT(*) FROM m_insd), COUNT(*) FROM m_pub_exp_hist", { "2|0" } },
        RenamedColumnsCase { "WholeImportCarePlanIdRenamed", false,
            [] { return WithColumnRenamed(TwoPatients(), "f08", "ID", "IE"); },
            lackedQuestion(QStringLiteral("・f08sub（訪問看護計画書の問題点・解決策）：f08.id の列"), false)
                + mismatchQuestion(QStringLiteral("・f08（訪問看護計画書）\r\n"
                                                  "　現在のデータベースにない列：IE\r\n　欠けている列：ID")),
            "SELECT (SELECT COUNT(*) FROM f08), COUNT(*) FROM f08sub", { "2|0" } }),
    [](const ::testing::TestParamInfo<RenamedColumnsCase>& i) { return std::string(i.param.name); });

// The column a run picks its rows by (m_insd's pat_id, a master's key) of
// another type, or a narrower whole number, would take the wrong rows or
// none: the run is refused before any question, naming the column, and so
// is a source whose m_insd holds one pat_id twice. Nothing changes.
TEST_F(ImportScreenTest, AKeyOfAnotherTypeOrAPatientHeldTwiceRefusesTheRunBeforeAnyQuestion)
{
    addCurrentPatient();
    // The type byte of m_insd.pat_id changed from Long to yes/no, as damage
    // leaves it: every value reads as -1.
    QByteArray yesNoKey;
    {
        const QString sound = writeSource(OldForm::Jet, TwoPatients());
        QFile f(sound);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        yesNoKey = f.readAll();
        const qint64 typeAt
            = ColumnTypeAt(ReadJetLayout(yesNoKey), QStringLiteral("m_insd"), QStringLiteral("pat_id"));
        ASSERT_GT(typeAt, 0);
        ASSERT_EQ(yesNoKey[typeAt], 0x04);
        yesNoKey[typeAt] = 0x01;
    }
    // Patients kept by a 16-bit pat_id.
    JetTableData narrow = OldTable(QStringLiteral("m_insd"), { QStringLiteral("pat_id") },
        { { QStringLiteral("pat_id"), JetType::Integer } });
    AddOldRow(narrow, { { "pat_id", 1 }, { "pat_cd", "0001" } });
    // Patient A again after B: the ids held twice need not be neighbours.
    QList<JetTableData> twice = TwoPatients();
    twice[0].rows << twice[0].rows[0];
    const QString again = QStringLiteral("\r\nTavennaVer.4のデータベースファイルを選択してください。");
    const struct {
        const char* name;
        int button;
        QByteArray bytes;
        QList<JetTableData> tables;
        QString refusal;
    } cases[] = {
        { "the patients' pat_id turned yes/no", 2, yesNoKey, {},
            QStringLiteral("選択されたファイルの m_insd (pat_id) は型が違うため、取り込めません"
                           "（ファイルはYes/No型、現在のデータベースは長整数型）。"
                           "ファイルが壊れている可能性があります。")
                + again },
        { "the patients' pat_id a 16-bit Integer", 2, {}, { narrow },
            QStringLiteral("選択されたファイルの m_insd (pat_id) は型が違うため、取り込めません"
                           "（ファイルは整数型、現在のデータベースは長整数型）。"
                           "ファイルが壊れている可能性があります。")
                + again },
        { "one pat_id held twice", 2, {}, twice,
            QStringLiteral(
                "選択されたファイルの m_insd（利用者の基本情報）には pat_id 40000 の利用者が2件以上あります。"
                "ファイルが壊れている可能性があるため、取り込めません。現在のデータベースは変更していません"
                "。") },
        { "the offices' number a whole number", 0, {},
            WithColumnType(masterTables(), "m_pvd", "pvd_no", JetType::Long, 1310000001),
            QStringLiteral("選択されたファイルの m_pvd (pvd_no) は型が違うため、取り込めません"
                           "（ファイルは長整数型、現在のデータベースはテキスト型）。"
                           "ファイルが壊れている可能性があります。")
                + again },
    };
    const QStringList before = patientData() + masters();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = dir.file(QStringLiteral("refused.tvn"));
        if (c.bytes.isEmpty()) {
            path = writeSource(OldForm::Jet, c.tables);
        } else {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(c.bytes);
        }
        win::ScriptedMessages msgs;
        QPointer<frmTavennaV3Import> w = openOn(path);
        WhenDialogShows dialog(w, [](frmTavennaV3ImportReports* d) { d->reject(); });
        msgs.then(win::vbOK);
        w->cmdImport[c.button]->click();
        EXPECT_FALSE(dialog.seen);
        ASSERT_EQ(msgs.prompts(), QStringList { c.refusal });
        EXPECT_EQ(msgs.asked()[0].icon(), win::vbCritical);
        EXPECT_EQ(statusText(w, 1), QStringLiteral("DBエラー発生"));
        EXPECT_EQ(patientData() + masters(), before);
        EXPECT_EQ(msgs.unexpected(), 0);
        w->close();
        delete w.data();
    }
}

// The master runs ask the same before the run: Cancel writes nothing, OK
// takes the rows with the lacked column left as it is. A table that only
// lacks a column is asked nothing.
TEST_F(ImportScreenTest, AMasterRunAsksAboutColumnsThatLookRenamedBeforeTheRun)
{
    const struct {
        const char* name;
        int button;
        QList<JetTableData> source;
        QString question;
        const char* taken; // a query on the current database after OK
        QStringList takenRows;
    } cases[] = {
        { "offices", 0, WithColumnRenamed(masterTables(), "m_pvd", "pvd_nm", "pvd_nn"),
            renamedQuestion(QStringLiteral("m_pvd（事業所マスタ）"), "pvd_nn", "pvd_nm"),
            "SELECT pvd_no, pvd_nm FROM m_pvd ORDER BY pvd_no", { "1310000001|", "1370000002|" } },
        { "insurers", 1, WithColumnRenamed(masterTables(), "m_insr", "insr_nm", "insr_nn"),
            renamedQuestion(QStringLiteral("m_insr（保険者マスタ）"), "insr_nn", "insr_nm"),
            "SELECT insr_no, insr_nm FROM m_insr ORDER BY insr_no", { "131011|", "131029|", "131037|" } },
        { "public-expense kinds", 3, WithColumnRenamed(masterTables(), "m_pub_exp", "law_no", "law_nn"),
            renamedQuestion(QStringLiteral("m_pub_exp（公費マスタ）"), "law_nn", "law_no"),
            "SELECT pub_exp_nm, law_no FROM m_pub_exp WHERE pub_exp_no = 9901",
            { QStringLiteral("市の助成|") } },
        { "an insurer's name as a number", 1,
            WithColumnType(masterTables(), "m_insr", "insr_nm", JetType::Double, 1.5),
            mismatchQuestion(QStringLiteral("・m_insr（保険者マスタ）\r\n"
                                            "　型が違う列：insr_nm（倍精度浮動小数点型→テキスト型）")),
            "SELECT insr_no, insr_nm FROM m_insr ORDER BY insr_no", { "131011|", "131029|", "131037|" } },
        { "an older offices table", 0, WithoutColumn(masterTables(), "m_pvd", "pvd_fax"), {},
            "SELECT pvd_no, pvd_nm FROM m_pvd ORDER BY pvd_no",
            { QStringLiteral("1310000001|さくら"), QStringLiteral("1370000002|ひまわり") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = masters();
        win::ScriptedMessages msgs;
        QPointer<frmTavennaV3Import> w = openOn(writeSource(OldForm::Jet, c.source));
        QStringList questions;
        if (!c.question.isEmpty()) {
            msgs.then(win::vbCancel);
            w->cmdImport[c.button]->click();
            ASSERT_EQ(msgs.prompts(), QStringList { c.question });
            EXPECT_EQ(msgs.asked()[0].style, win::vbOKCancel | win::vbExclamation | win::vbDefaultButton2);
            EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
            EXPECT_EQ(masters(), before);
            questions << c.question;
        }
        msgs.then(win::vbOK).then(win::vbOK);
        w->cmdImport[c.button]->click();
        const QStringList prompts = msgs.prompts().mid(questions.size());
        ASSERT_EQ(prompts.size(), questions.size() + 1) << prompts.join(u'|').toStdString();
        EXPECT_EQ(prompts.first(questions.size()), questions);
        EXPECT_TRUE(prompts.last().endsWith(QStringLiteral("件のデータを処理しました。"))
            || prompts.last().endsWith(QStringLiteral("件のデータを取り込みました。")))
            << prompts.last().toStdString();
        EXPECT_EQ(rowsOf(QString::fromUtf8(c.taken)), c.takenRows);
        EXPECT_EQ(msgs.unexpected(), 0);
        w->close();
        delete w.data();
    }
}

// Patients of the earlier version, each with documents and instructions:
// "[1001] 患者1 (131011/1)" with pat_id 1, and so on; the other tables of
// the source empty.
QList<JetTableData> manyPatients(int count)
{
    JetTableData insd = OldTable(QStringLiteral("m_insd"));
    JetTableData medIns = OldTable(QStringLiteral("m_med_ins_hist"));
    JetTableData guidance = OldTable(QStringLiteral("f04b"));
    JetTableData info = OldTable(QStringLiteral("f05"));
    JetTableData instructions = OldTable(QStringLiteral("m_med_sijisho_hist"));
    for (int i = 1; i <= count; ++i) {
        AddOldRow(insd,
            { { "pat_id", i }, { "pat_cd", QString::number(1000 + i) },
                { "pat_nm", QStringLiteral("患者%1").arg(i) }, { "hidden_pat", "1" }, { "insr_no", "131011" },
                { "insd_no", QString::number(i) } });
        AddOldRow(medIns, { { "pat_id", i }, { "med_insr_no", "39131011" } });
        AddOldRow(guidance, { { "ID", i }, { "key_id", i }, { "pat_id", i } });
        AddOldRow(info, { { "ID", i }, { "key_id", i }, { "pat_id", i } });
        for (int h = 1; h <= 2; ++h)
            AddOldRow(instructions, { { "sh_id", 2 * i + h }, { "pat_id", i }, { "hist_type", h } });
    }
    QList<JetTableData> out { insd, medIns, guidance, info, instructions };
    // The source's other tables, empty (m_insd_pub_exp is a table of the
    // earliest databases alone).
    for (const QString& t : import::PatientSourceTables())
        if (t != QLatin1String("m_insd_pub_exp")
            && std::none_of(out.begin(), out.end(), [&t](const JetTableData& d) { return d.name == t; }))
            out << OldTable(t);
    return out;
}

// The copy of the source that a run reads fails part-way through the run
// (cut to nothing, or its pages zeroed, as a failing temporary disk leaves
// it): the run ends and rolls back whole, the rows it had marked taken are
// marked with the failure, and a box says the source could not be read and
// the current database is unchanged.
TEST_F(ImportScreenTest, ASourceThatFailsPartWayThroughARunChangesNothingAndIsTold)
{
    // A patient with a row in every table, and five whose labels the
    // source's first five share, each with a document and instructions.
    addCurrentPatient();
    {
        dao::DatabasePtr db = openCurrent();
        for (int i = 1; i <= 5; ++i) {
            db->Execute(
                QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, hidden_pat, insr_no, insd_no) "
                               "VALUES (?, ?, ?, '1', '131011', ?)"),
                dao::dbFailOnError,
                { 50000 + i, QString::number(1000 + i), QStringLiteral("患者%1").arg(i),
                    QString::number(i) });
            db->Execute(
                QStringLiteral("INSERT INTO f05 (pat_id) VALUES (?)"), dao::dbFailOnError, { 50000 + i });
            db->Execute(QStringLiteral("INSERT INTO m_med_sijisho_hist (pat_id, hist_type) VALUES (?, 3)"),
                dao::dbFailOnError, { 50000 + i });
        }
    }
    const QString file = writeSource(OldForm::Jet, manyPatients(30));
    // The temporary folders, and the copy in one of them, go to a folder of
    // the test's own.
    const QByteArray tmp = qgetenv("TMPDIR");
    const QString temp = dir.file(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    const auto stagedCopy = [&temp] {
        const QStringList dirs = QDir(temp).entryList({ QStringLiteral("tvn-import-*") }, QDir::Dirs);
        EXPECT_EQ(dirs.size(), 1);
        return QDir(temp).filePath(dirs.value(0) + QStringLiteral("/ver4.tvn"));
    };
    const auto cut = [](const QString& path) { EXPECT_TRUE(QFile(path).resize(0)); };
    const auto zero = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray zeros(f.size(), '\0');
        f.write(zeros);
    };
    const struct {
        const char* name;
        bool reimport;
        int rows; // the copy fails once the list holds this many rows
        std::function<void(const QString&)> damage;
    } cases[] = {
        { "whole import, copy cut", false, 12, cut },
        { "whole import, copy zeroed", false, 20, zero },
        { "re-import, copy cut among the mapped patients", true, 3, cut },
        { "re-import, copy zeroed among the new patients", true, 8, zero },
    };
    const QStringList before = patientData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        win::ScriptedMessages msgs;
        QPointer<frmTavennaV3Import> w = openOn(file);
        w->chkSijishoOnly->setChecked(c.reimport);
        bool damaged = false;
        QObject::connect(w->ListView1->model(), &QAbstractItemModel::rowsInserted, w, [&] {
            if (!damaged && w->ListView1->topLevelItemCount() == c.rows) {
                c.damage(stagedCopy());
                damaged = true;
            }
        });
        WhenDialogShows act(w, [](frmTavennaV3ImportReports* d) { d->cmdJob[2]->click(); });
        msgs.then(win::vbOK).then(win::vbOK);
        w->cmdImport[2]->click();
        EXPECT_TRUE(damaged);
        ASSERT_EQ(msgs.asked().size(), 2);
        const QString told = msgs.asked()[1].prompt;
        EXPECT_TRUE(told.startsWith(
            QStringLiteral("TavennaVer.4のデータベースを読めないため、取り込みを中止しました。"
                           "現在のデータベースは変更していません。\r\n")))
            << told.toStdString();
        EXPECT_EQ(msgs.asked()[1].icon(), win::vbCritical);
        EXPECT_EQ(statusText(w, 1), QStringLiteral("DBエラー発生"));
        // The rows taken before are marked with the cause, as they are
        // not kept.
        QStringList marks;
        for (const QStringList& row : listRows(w))
            marks << row[3];
        EXPECT_EQ(marks, QStringList(c.rows, QStringLiteral("× ") + told.mid(told.indexOf(u'\n') + 1)));
        EXPECT_EQ(patientData(), before);
        EXPECT_EQ(msgs.unexpected(), 0);
        w->close();
        delete w.data();
        EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    if (tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmp);
}

// A source whose reads of one table as a whole fail once *fails is set (as
// the staged copy fails between the mapping dialog and the run); the
// other reads go on as the inner source gives them.
class SourceFailingOnceSet : public ForwardingSource {
public:
    SourceFailingOnceSet(
        std::unique_ptr<import::OldDatabase> inner, QString table, std::shared_ptr<bool> fails)
        : ForwardingSource(std::move(inner))
        , table_(std::move(table))
        , fails_(std::move(fails))
    {
    }
    std::unique_ptr<import::OldRows> rows(
        const QString& table, const QList<import::OldCondition>& where, const QStringList& orderBy) override
    {
        if (*fails_ && where.isEmpty() && table.compare(table_, Qt::CaseInsensitive) == 0)
            throw dao::Error(dao::errDiskIo, QStringLiteral("ディスクまたはネットワークのエラーです。"));
        return inner_->rows(table, where, orderBy);
    }

private:
    QString table_;
    std::shared_ptr<bool> fails_;
};

// The patient run's own first checks read the source as the rest of the
// run does: a source that fails there (m_insd, read whole again for the
// patients held twice, after the patients were chosen) ends the run with
// the box that says so, and nothing changes.
TEST_F(ImportScreenTest, ASourceThatFailsAtTheRunsFirstChecksChangesNothingAndIsTold)
{
    addCurrentPatient();
    const QString file = writeSource(OldForm::Sqlite, TwoPatients());
    const auto fails = std::make_shared<bool>(false);
    import::setSourceOpenerForTests([fails](const QString& path) -> std::unique_ptr<import::OldDatabase> {
        return std::make_unique<SourceFailingOnceSet>(
            import::OpenSqliteOldDatabase(path), QStringLiteral("m_insd"), fails);
});
const QStringList before = patientData();
win::ScriptedMessages msgs;
QPointer<frmTavennaV3Import> w = openOn(file);
w->chkSijishoOnly->setChecked(true);
WhenDialogShows act(w, [fails](frmTavennaV3ImportReports* d) {
    *fails = true;
    d->cmdJob[2]->click();
});
msgs.then(win::vbOK).then(win::vbOK);
w->cmdImport[2]->click();
ASSERT_TRUE(act.seen);
ASSERT_EQ(msgs.asked().size(), 2);
EXPECT_EQ(msgs.asked()[1].prompt,
    QStringLiteral("TavennaVer.4のデータベースを読めないため、取り込みを中止しました。"
                   "現在のデータベースは変更していません。\r\n"
                   "3043:ディスクまたはネットワークのエラーです。"));
EXPECT_EQ(msgs.asked()[1].icon(), win::vbCritical);
EXPECT_EQ(statusText(w, 1), QStringLiteral("DBエラー発生"));
EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);
EXPECT_EQ(patientData(), before);
EXPECT_EQ(msgs.unexpected(), 0);
w->close();
}

// A master run whose source fails part-way is rolled back whole and says so.
TEST_F(ImportScreenTest, AMasterRunWhoseSourceFailsPartWayChangesNothingAndIsTold)
{
    const QString file = writeSource(OldForm::Sqlite, { OldTable(QStringLiteral("m_pvd")) });
    JetTableData insr = OldTable(QStringLiteral("m_insr"));
    AddOldRow(insr, { { "insr_no", "131011" }, { "insr_nm", QStringLiteral("千代田区") } });
    AddOldRow(insr, { { "insr_no", "131029" }, { "insr_nm", QStringLiteral("中央区") } });
    const QString insurers = writeSource(OldForm::Sqlite, { insr });
    import::setSourceOpenerForTests([](const QString& path) -> std::unique_ptr<import::OldDatabase> {
        return std::make_unique<FailingSource>(import::OpenSqliteOldDatabase(path), QStringLiteral("m_insr"));
});
const QStringList before = masters();
win::ScriptedMessages msgs;
QPointer<frmTavennaV3Import> w = openOn(insurers);
msgs.then(win::vbOK);
w->cmdImport[1]->click();
EXPECT_EQ(msgs.prompts(),
    QStringList { QStringLiteral("TavennaVer.4のデータベースを読めないため、取り込みを中止しました。"
                                 "現在のデータベースは変更していません。\r\n"
                                 "3049:テーブル 'm_insr' のページを読めません。") });
EXPECT_EQ(msgs.asked()[0].icon(), win::vbCritical);
EXPECT_EQ(listRows(w),
    (QList<QStringList> { { "131011", "千代田区", "新規", "× 3049:テーブル 'm_insr' のページを読めません。" },
        { "131029", "中央区", "新規", "× 3049:テーブル 'm_insr' のページを読めません。" } }));
EXPECT_EQ(masters(), before);
EXPECT_EQ(msgs.unexpected(), 0);
Q_UNUSED(file);
w->close();
}

// 基準告示第2の1 of an earlier version's patient came over as the text
// "1e300", a number beyond every whole number: 利用者マスタ opens the patient
// and shows it as a text that is no number (無 and 無), and keeps the text
// while nothing is changed.
TEST_F(ImportScreenTest, APatientWhoseStoredCodeIsBeyondEveryWholeNumberOpensInThePatientMaster)
{
    QList<JetTableData> tables = TwoPatients();
    JetTableData& insd = *std::find_if(
        tables.begin(), tables.end(), [](const JetTableData& t) { return t.name == u"m_insd"; });
    const auto column = std::find_if(insd.columns.begin(), insd.columns.end(),
        [](const JetColumn& c) { return c.name == u"kijunkokuji2_1"; });
    ASSERT_NE(column, insd.columns.end());
    insd.rows[0][column - insd.columns.begin()] = Value("1e300");
    win::ScriptedMessages msgs;
    QPointer<frmTavennaV3Import> w = openOn(writeSource(OldForm::Jet, tables));
    msgs.then(win::vbOK);
    w->cmdImport[2]->click();
    EXPECT_EQ(msgs.prompts(), QStringList { "2件のデータを処理しました。" });
    w->close();
    const QString taken = QStringLiteral("SELECT pat_id, kijunkokuji2_1 FROM m_insd WHERE pat_cd = '0001'");
    const QStringList stored = rowsOf(taken);
    ASSERT_EQ(stored.size(), 1);
    ASSERT_EQ(stored[0].section(u'|', 1), QStringLiteral("1e300"));

    auto* master = new masters::frmPatMaster;
    master->setPatID(stored[0].section(u'|', 0, 0).toLong());
    ASSERT_TRUE(master->PatInfoLoaded());
    master->show();
    std::optional<std::pair<int, int>> ticked; // presence, table as the dialog shows them
    QTimer::singleShot(0, [&ticked] {
        auto* d = qobject_cast<masters::frmMedBillInfo*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        std::pair<int, int> shown;
        for (int i = 0; i < 2; ++i)
            if (d->optKijunKokuji2_1[i]->value())
                shown.first = i + 1;
        for (int i = 0; i < 4; ++i)
            if (d->optKijunKokuji2_1[2 + i]->value())
                shown.second = i + 1;
        ticked = shown;
        d->close();
    });
    master->cmdMedBillInfo->click();
    EXPECT_EQ(ticked, std::pair(2, 3)) << "無 and 無, as for a text that is no number";
    EXPECT_FALSE(master->DataChanged());
    master->cmdJob[2]->click();
    EXPECT_EQ(rowsOf(taken), stored);
    EXPECT_EQ(msgs.unexpected(), 0);
}

} // namespace
