/*
 * Drives the CSV patient list from a real file on disk to the rows it leaves in m_insd. The
 * fixture writes a Shift-JIS list and stores patient 1002 beforehand. A test then loads a file
 * with MakeTabFromCSV, directly or by way of OpenCSV_Click, presses the buttons of frmCSVView and
 * compares ticks, messages and stored rows. File dialog and message boxes are answered by scripted
 * objects, which have to exist before the code that would ask.
 */
#include "masters/frmCSVView.h"
#include "platform/types/Sjis.h"
#include "platform/win/FileDialog.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/Files.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedFileDialogs;
using win::ScriptedMessages;

namespace {

// The text after the number of lines added; a test puts that number in front, so two lines give
// "2人の利用者を…".
const QString kAdded
    = QStringLiteral("人の利用者を取り込みました\r\n取り込んだ利用者は「有効でない利用者も含めて表示」をチ"
                     "ェックすれば表示されます");

class CsvScreen : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        // The folder name holds non-ASCII characters and a dot, so a path cut at its first dot
        // would not lead to the file.
        csvDir = dir.file(QStringLiteral("取込.v2"));
        ASSERT_TRUE(QDir().mkpath(csvDir));
        csvPath = csvDir + QStringLiteral("/brellan.csv");
        // The other program's list, written in Shift-JIS: a reading in
        // hiragana with a full-width blank, an address in quotes holding a
        // comma, an empty line, a patient already stored.
        writeFile(csvPath,
            toCp932(u"\"1001\",\"山田 花子\",\"やまだ　はなこ\",\"男\",\"1940/03/05\",\"80\",\"100-0001\","
                    u"\"東京都千代田区1-1,2階\",\"03-1234-5678\"\r\n"
                    u"\r\n"
                    u"1002,佐藤 一郎,さとう　いちろう,女,1950/12/01,69,150-0002,渋谷区,03-0000-0000\r\n"
                    u"1003,鈴木 次郎,すずき　じろう,,1935/01/20,85,,,\r\n"));
        // Shares its pat_cd with the file's second patient, which is why that line comes up
        // unticked. hidden_pat is set, so a hidden patient counts as stored too.
        exec(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, hidden_pat) VALUES ('1002', '佐藤 "
                            "一郎', 'ｻﾄｳ ｲﾁﾛｳ', '2')"));
    }
    // The condition is pasted into the SQL as it stands, so pass literals only. It is read as
    // UTF-8 because some conditions hold Japanese, and it may use Access forms such as
    // #1940/03/05# and LIKE with *.
    qint64 count(const char* where)
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM m_insd WHERE %1").arg(QString::fromUtf8(where)),
            dao::dbOpenSnapshot);
        return rs->value(0).toInt();
    }
    // The tick sits in column 1 and rows count from 1, so element 0 of the result is the first
    // line of the list.
    static QList<bool> ticks(const frmCSVView& v)
    {
        QList<bool> out;
        for (int r = 1; r <= v.CSVSpread->maxRows(); ++r)
            out << v.CSVSpread->isChecked(1, r);
        return out;
    }
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    QString csvDir;
    QString csvPath;
};

} // namespace

TEST_F(CsvScreen, ImportsAShiftJisFileAndRegistersTheTickedLines)
{
    ScriptedFileDialogs files;
    files.then(csvPath);
    ScriptedMessages msgs;
    bool seen = false;
    // OpenCSV_Click shows the list modally and returns only when it is closed. The checks are
    // therefore queued first and run inside the list's own event loop; seen proves afterwards that
    // they were reached.
    QTimer::singleShot(0, [&] {
        auto* v = qobject_cast<frmCSVView*>(QApplication::activeModalWidget());
        ASSERT_NE(v, nullptr);
        seen = true;
        EXPECT_EQ(v->windowTitle(), QStringLiteral("CSV一覧"));
        ASSERT_EQ(v->lineCount(), 3) << "the empty line is passed over";
        EXPECT_EQ(v->CSVName->text(), QStringLiteral("3"));
        // Column 1 is the tick, so field n of the file stands in column n + 1: the reading, field
        // 3, is in column 4. Hiragana becomes half-width katakana, where だ takes two characters,
        // and the full-width blank becomes a narrow one.
        EXPECT_EQ(v->CSVSpread->text(4, 1), QStringLiteral("ﾔﾏﾀﾞ ﾊﾅｺ"));
        EXPECT_EQ(v->CSVSpread->text(9, 1), QStringLiteral("東京都千代田区1-1,2階"));
        EXPECT_EQ(v->CSVSpread->text(10, 1), QStringLiteral("03-1234-5678"));
        EXPECT_EQ(ticks(*v), (QList<bool> { true, false, true })) << "1002 is stored already";
        EXPECT_TRUE(v->CSVSpread->isColumnHidden(11));

        click(v->RegCSV);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("2") + kAdded });
        // Registering clears the ticks, which keeps a second press from adding the same patients
        // twice.
        EXPECT_EQ(ticks(*v), (QList<bool> { false, false, false }));
        // The hidden column 11 is filled for a line that was just registered and stays empty for
        // 1002, which was not.
        EXPECT_FALSE(v->CSVSpread->text(11, 1).isEmpty());
        EXPECT_TRUE(v->CSVSpread->text(11, 2).isEmpty());

        click(v->RegCSV);
        EXPECT_EQ(msgs.prompts().size(), 1) << "nothing ticked, nothing added, nothing said";

        // Closes the list, so that OpenCSV_Click below can return.
        click(v->CancelCSVView);
    });
    OpenCSV_Click(nullptr);
    ASSERT_TRUE(seen);
    ASSERT_EQ(files.asked().size(), 1);
    EXPECT_EQ(files.asked()[0].flags, 6156);
    EXPECT_EQ(files.asked()[0].title, QStringLiteral("ファイル選択"));
    EXPECT_EQ(files.asked()[0].fileName, QStringLiteral("*.CSV"));

    // The row stored by SetUp and the two new ones.
    EXPECT_EQ(count("1 = 1"), 3);
    // One query for each column, so that a failure names the column. The sex 男 is stored as '1'
    // and the post code 100-0001 loses its hyphen.
    for (const char* cond : { "pat_knm = 'ﾔﾏﾀﾞ ﾊﾅｺ'", "pat_sex = '1'", "pat_zip_code = '1000001'",
             "pat_address = '東京都千代田区1-1,2階'", "hidden_pat IS NULL", "pat_birthday = #1940/03/05#" })
        EXPECT_EQ(count((std::string("pat_cd = '1001' AND ") + cond).c_str()), 1) << cond;
    // An empty sex field is stored as '2', while an empty post code and telephone become NULL.
    EXPECT_EQ(count("pat_cd = '1003' AND pat_sex = '2' AND pat_zip_code IS NULL AND pat_tel IS NULL"), 1);
    EXPECT_EQ(namesIn(csvDir), QStringList { "brellan.csv" }) << "no work file beside the chosen one";
}

// The tick alone decides what is registered: once 1002 is ticked it is inserted again beside the
// stored row, giving two rows with that pat_cd. The list is used without being shown, so no timer
// is needed here.
TEST_F(CsvScreen, SelectAllRegistersStoredPatientsAgain)
{
    frmCSVView v;
    ASSERT_TRUE(v.MakeTabFromCSV(csvPath));
    click(v.AllChk);
    EXPECT_EQ(ticks(v), (QList<bool> { true, true, true }));
    ScriptedMessages msgs;
    click(v.RegCSV);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("3") + kAdded });
    EXPECT_EQ(count("pat_cd = '1002'"), 2);
}

TEST_F(CsvScreen, ALineThatCannotBeStoredStoresNoLine)
{
    // Lines with only the first five fields are accepted. The first one is sound and the second
    // has a date that cannot be read, so finding neither stored shows that the lines are
    // registered together or not at all.
    writeFile(csvPath, toCp932(u"2001,甲,こう,男,1940/01/01\r\n2002,乙,おつ,女,いつか\r\n"));
    frmCSVView v;
    ASSERT_TRUE(v.MakeTabFromCSV(csvPath));
    ScriptedMessages msgs;
    click(v.RegCSV);
    ASSERT_EQ(msgs.asked().size(), 1);
    EXPECT_EQ(msgs.asked()[0].prompt,
        QStringLiteral("2行目（患者ID 2002）を登録できません。\r\n生年月日「いつか」は日付として"
                       "読めません。\r\n登録は行いませんでした。"));
    EXPECT_EQ(count("pat_cd IN ('2001', '2002')"), 0);
    // The ticks survive a refused registration, unlike a successful one.
    EXPECT_EQ(ticks(v), (QList<bool> { true, true })) << "both still missing";
}

// The list leaves out a line with an open quote and a line of commas and
// says why; a UTF-8 file is refused whole.
TEST_F(CsvScreen, RefusedLinesAndFilesAreToldWithTheirReason)
{
    writeFile(csvPath, toCp932(u"2001,甲,こう\r\n2002,\"乙,おつ,女\r\n,,,,,,,,\r\n2003,丙,へい\r\n"));
    frmCSVView v;
    {
        ScriptedMessages msgs;
        ASSERT_TRUE(v.MakeTabFromCSV(csvPath));
        EXPECT_EQ(msgs.prompts(),
            QStringList {
                QStringLiteral("次の行は取り込みません。\r\n2行目: 「\"」が閉じられていません。\r\n3行目: "
                               "氏名がありません。") });
        EXPECT_EQ(msgs.asked()[0].icon(), win::vbExclamation);
    }
    EXPECT_EQ(v.lineCount(), 2);
    EXPECT_EQ(v.CSVSpread->text(3, 2), QStringLiteral("丙"));

    writeFile(csvPath, QString::fromUtf8("2004,丁,てい\r\n").toUtf8());
    ScriptedMessages msgs;
    EXPECT_FALSE(v.MakeTabFromCSV(csvPath));
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_TRUE(msgs.prompts()[0].startsWith(QStringLiteral("文字コードがUTF-8のファイルです。")));
    // A refused file also empties the list, so the two lines of the earlier file can no longer be
    // registered by mistake.
    EXPECT_EQ(v.lineCount(), 0);
    ScriptedMessages none;
    click(v.RegCSV);
    EXPECT_EQ(count("pat_cd LIKE '200*'"), 0) << "nothing stored";
}

TEST_F(CsvScreen, MissingFileAndCancelledDialog)
{
    frmCSVView v;
    ScriptedMessages msgs;
    EXPECT_FALSE(v.MakeTabFromCSV(dir.file(QStringLiteral("gone.csv"))));
    ASSERT_EQ(msgs.asked().size(), 1);
    EXPECT_EQ(msgs.asked()[0].icon(), win::vbExclamation);
    EXPECT_EQ(v.lineCount(), 0);

    ScriptedFileDialogs files;
    files.thenCancel();
    OpenCSV_Click(nullptr); // no list is shown: the test would hang in it
    // Cancelling ends the action; the dialog is not offered a second time.
    EXPECT_EQ(files.asked().size(), 1);
}
