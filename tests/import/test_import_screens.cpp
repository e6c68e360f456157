// The import screen driven offscreen: opened from the settings screen, its
// file dialog, the three master runs on a Jet file, and the files it
// refuses before anything changes.

#include "db/frmSetting.h"
#include "import/frmTavennaV3Import.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/import/ImportFixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace tvn;
using namespace tvn::test;
using import::frmTavennaV3Import;

namespace {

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

    QString mastersFile()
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
            { { "ins_type", "2" }, { "pub_exp_no", 9901 }, { "pub_exp_nm", QStringLiteral("市の助成") } });
        return writeSource(OldForm::Jet, { pvd, insr, kinds });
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
    win::ScriptedFileDialogs dialogs;
    dialogs.then(file);
    QPointer<frmTavennaV3Import> w = open();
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
    EXPECT_TRUE(
        msgs.asked()[5].prompt.startsWith(QStringLiteral("現在使用中のデータベースが選択されています。")));
    EXPECT_EQ(msgs.asked()[6].prompt, QStringLiteral("データベースが開けませんでした。"));

    // A Jet file without the offices.
    JetTableData insr = OldTable(QStringLiteral("m_insr"));
    AddOldRow(insr, { { "insr_no", "131011" } });
    w->txtDir->setText(writeSource(OldForm::Jet, { insr }));
    msgs.then(win::vbOK);
    w->cmdImport[0]->click();
    EXPECT_EQ(msgs.asked().last().prompt,
        QStringLiteral("選択されたファイルには m_pvd (pvd_no) がありません。\n"
                       "TavennaVer.4のデータベースファイルを選択してください。"));
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 0);

    EXPECT_EQ(masters(), before);
    EXPECT_EQ(msgs.unexpected(), 0);
    w->close();
}

} // namespace
