/*
 * Checks the patient import from the raw file to the stored rows. The CsvPatientText tests need no
 * database: they cover the change of readings to half-width, the splitting of lines, and which
 * lines or whole files are refused and with what message. The CsvPatients tests run on a new
 * database and cover the look-up of a patient and the registration, including that one bad line
 * undoes the whole list. Their patients are built from CSV text by the same parser, so a
 * registration test also depends on the parsing.
 */
#include "masters/CsvPatients.h"
#include "platform/types/Sjis.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

class CsvPatients : public MastersTest {
protected:
    // The stored patients as "id cd nm knm sex birthday zip address tel", nulls as "-".
    QStringList patients()
    {
        // A null shows as "-" and an empty text as nothing, so the two stay distinguishable in the
        // expected rows. The tenth value is hidden_pat, which the import leaves null.
        QStringList out;
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT pat_id, pat_cd, pat_nm, pat_knm, pat_sex, "
                                                     "pat_birthday, pat_zip_code, pat_address, pat_tel, "
                                                     "hidden_pat FROM m_insd ORDER BY pat_id"),
            dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList parts;
            for (int i = 0; i < rs->fieldCount(); ++i)
                parts << (rs->value(i).isNull() ? QStringLiteral("-") : rs->value(i).toString());
            out << parts.join(u' ');
        }
        return out;
    }
    static CsvPatient patient(const char* line)
    {
        // A line that the parser refuses leaves lines empty, and value(0) then gives an empty
        // field list instead of failing. So patient(",,,,") is a patient made from no fields at
        // all.
        return CsvPatient::fromFields(ParseCsvPatients(QString::fromUtf8(line)).lines.value(0));
    }
};

} // namespace

TEST(CsvPatientText, ReadingBecomesHalfWidthKatakana)
{
    // A voiced kana becomes two characters, the base and its mark, as ガ gives ｶﾞ, so the result
    // can be longer than the input. Kanji and text already in half-width come back unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "やまだ　はなこ", "ﾔﾏﾀﾞ ﾊﾅｺ" },
        { "ガギグゲゴ", "ｶﾞｷﾞｸﾞｹﾞｺﾞ" },
        { "ぱぴぷ", "ﾊﾟﾋﾟﾌﾟ" },
        { "ヴぁ", "ｳﾞｧ" },
        { "きょうこ・ー", "ｷｮｳｺ･ｰ" },
        { "ＡＢＣ１２３", "ABC123" },
        { "ｽｽﾞｷ", "ｽｽﾞｷ" },
        { "山田", "山田" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ToHalfWidthKatakana(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(CsvPatientText, CommaInsideQuotesStaysInItsField)
{
    // A doubled quote inside quotes stands for one quote. A quote left open takes the rest of the
    // line, commas included, and an empty line still gives one empty field.
    const std::pair<const char*, QStringList> cases[] = {
        { "1,a,b", { "1", "a", "b" } },
        { "\"1\",\"東京都千代田区1-1,2階\",x", { "1", "東京都千代田区1-1,2階", "x" } },
        { "\"say \"\"hi\"\"\",b", { "say \"hi\"", "b" } },
        { ",,", { "", "", "" } },
        { "a,\"unclosed,b", { "a", "unclosed,b" } },
        { "", { "" } },
    };
    for (const auto& [line, fields] : cases)
        EXPECT_EQ(SplitCsvLine(QString::fromUtf8(line)), fields) << line;
}

TEST(CsvPatientText, LinesAreSplitAndEmptyOnesPassedOver)
{
    // Mixes CR LF and LF, and the last line has no line end. The empty line and the one of two
    // spaces are neither read nor refused. Only the third field, the reading, is converted.
    const CsvPatientsFile file = ParseCsvPatients(QString::fromUtf8(
        "1001,山田 花子,やまだ　はなこ,女\r\n\r\n  \r\n1002,佐藤,サトウ\n1003,鈴木,すずき"));
    EXPECT_TRUE(file.refused.isEmpty());
    const QList<QStringList>& lines = file.lines;
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], (QStringList { "1001", "山田 花子", "ﾔﾏﾀﾞ ﾊﾅｺ", "女" }));
    EXPECT_EQ(lines[1], (QStringList { "1002", "佐藤", "ｻﾄｳ" }));
    EXPECT_EQ(lines[2], (QStringList { "1003", "鈴木", "ｽｽﾞｷ" }));
}

TEST(CsvPatientText, FileIsReadAsShiftJis)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("患者.csv"));
    // 髙 and ～ depend on the Windows form of Shift-JIS, CP932; a stricter table would lose them.
    writeFile(path, toCp932(u"1001,髙橋 ～,たかはし\r\n"));
    const auto file = ReadCsvPatients(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->lines, (QList<QStringList> { { "1001", "髙橋 ～", "ﾀｶﾊｼ" } }));

    QString error;
    EXPECT_FALSE(ReadCsvPatients(dir.file(QStringLiteral("none.csv")), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("ファイルが見つかりません。"))) << error.toStdString();
}

// Lines that would store a wrong patient are left out with their reason;
// the other lines stay.
TEST(CsvPatientText, ALineWithAnOpenQuoteOrNoNameIsLeftOutWithItsReason)
{
    const CsvPatientsFile file
        = ParseCsvPatients(QString::fromUtf8("1001,\"山田 花子,やまだ,女,1940/05/10\r\n"
                                             ",,,,,,,,\r\n"
                                             "1002,佐藤,さとう\r\n"
                                             "1003, ,すずき\r\n"
                                             "1004,\"小林 \"\"K\"\"\",こばやし\r\n"));
    EXPECT_EQ(
        file.lines, (QList<QStringList> { { "1002", "佐藤", "ｻﾄｳ" }, { "1004", "小林 \"K\"", "ｺﾊﾞﾔｼ" } }));
    // Line numbers count from 1 in the file, refused lines included, so the user can find them
    // there.
    const QList<CsvRefusedLine> refused { { 1, QStringLiteral("「\"」が閉じられていません。") },
        { 2, QStringLiteral("氏名がありません。") }, { 4, QStringLiteral("氏名がありません。") } };
    EXPECT_EQ(file.refused, refused);
    EXPECT_EQ(CsvRefusedLinesMessage(refused),
        QStringLiteral("次の行は取り込みません。\r\n1行目: 「\"」が閉じられていません。\r\n2行目: "
                       "氏名がありません。\r\n4行目: 氏名がありません。"));
    // The message lists at most ten lines and sums up the others: 12 refused lines give ten
    // entries and "ほか2行".
    QList<CsvRefusedLine> many;
    for (int i = 1; i <= 12; ++i)
        many << CsvRefusedLine { i, QStringLiteral("氏名がありません。") };
    EXPECT_TRUE(
        CsvRefusedLinesMessage(many).endsWith(QStringLiteral("10行目: 氏名がありません。\r\nほか2行")));
    EXPECT_EQ(CsvRefusedLinesMessage({}), QString());
}

// A file the import would store garbled or run together is refused whole.
TEST(CsvPatientText, AUtf8FileOrOneWithCrOnlyLineEndsIsRefusedWithItsReason)
{
    TempDir dir;
    // In the second file only the three leading bytes tell it from the last one, which is plain
    // ASCII and is read. In "no CP932", 0x82 opens a two-byte character that 0xFF cannot complete.
    // The byte mark is a literal of its own because a hex escape would also swallow the digits of
    // 1001.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason; // "": read
    } files[] = {
        { "UTF-8", QString::fromUtf8("1001,山田 花子,やまだ\r\n").toUtf8(),
            "文字コードがUTF-8のファイルです。" },
        { "UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + "1001,Yamada,yamada\r\n",
            "文字コードがUTF-8のファイルです。" },
        { "CR line ends", toCp932(u"1001,山田,やまだ\r1002,佐藤,さとう\r"), "改行がCRだけの行があります。" },
        { "no CP932", toCp932(u"1001,山田,やまだ\r\n") + "1002,\x82\xFF,x\r\n",
            "2行目にShift-JISとして読めない文字があります。" },
        { "CR LF", toCp932(u"1001,山田,やまだ\r\n1002,佐藤,さとう\r\n"), "" },
        { "LF", toCp932(u"1001,山田,やまだ\n"), "" },
        { "ASCII only", QByteArray("1001,Yamada,yamada\r\n"), "" },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.file(QStringLiteral("list.csv"));
        writeFile(path, f.bytes);
        QString error;
        const auto read = ReadCsvPatients(path, &error);
        // An empty reason means the file must be read, any other that it must be refused.
        EXPECT_EQ(read.has_value(), !*f.reason);
        if (*f.reason) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(f.reason))) << error.toStdString();
        }
    }
}

TEST_F(CsvPatients, LookUpMatchesIdNameAndReadingAsStored)
{
    // The doubled quote is SQL's way to write one, so the stored name is O'Brien.
    exec(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm) VALUES ('A1', 'O''Brien', 'ｵﾌﾞﾗｲｴﾝ')"));
    exec(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm) VALUES ('A2', '名無し')"));
    EXPECT_TRUE(FindPatId(*conn, "A1", "O'Brien", "ｵﾌﾞﾗｲｴﾝ"));
    EXPECT_TRUE(FindPatId(*conn, "a1", "O'Brien", "ｵﾌﾞﾗｲｴﾝ")) << "the engine's comparison ignores case";
    EXPECT_FALSE(FindPatId(*conn, "A1", "O'Brien", "ｵﾌﾞﾗｲｴ"));
    EXPECT_FALSE(FindPatId(*conn, "A1", "x' OR '1'='1", "ｵﾌﾞﾗｲｴﾝ")) << "a text is a value, never SQL";
    // An empty reading has to find the null one, or a patient without a reading would never be
    // matched; a reading that is given must not find it.
    EXPECT_TRUE(FindPatId(*conn, "A2", "名無し", "")) << "an empty reading is stored as null";
    EXPECT_FALSE(FindPatId(*conn, "A2", "名無し", "ﾅﾅｼ"));
}

TEST_F(CsvPatients, RegisteredPatientsGetNewNumbersAndTheFileValues)
{
    // Adding and deleting number 7 leaves the table empty but the number used, so the first import
    // gets 8 and not 1.
    exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd) VALUES (7, 'OLD')"));
    exec(QStringLiteral("DELETE FROM m_insd WHERE pat_id = 7"));
    // 男 is stored as 1 and 女 as 2, the zip code loses its hyphen, and 昭和15年 becomes 1925 + 15 =
    // 1940. The 80 after the birthday appears in none of the columns read back. The third patient
    // has no fields and is still stored, with sex 2 and the rest null.
    const QList<CsvPatient> list {
        patient("1001,山田 花子,やまだ　はなこ,男,1940/03/05,80,100-0001,東京都,03-1234"),
        patient("1002,佐藤,さとう,女,昭和15年4月1日"), patient(",,,,")
    };
    const QList<qint32> ids = RegisterCsvPatients(*conn, list);
    EXPECT_EQ(ids, (QList<qint32> { 8, 9, 10 })) << "numbers never go back to a deleted patient's";
    EXPECT_EQ(patients(),
        (QStringList { "8 1001 山田 花子 ﾔﾏﾀﾞ ﾊﾅｺ 1 1940/03/05 1000001 東京都 03-1234 -",
            "9 1002 佐藤 ｻﾄｳ 2 1940/04/01 - - - -", "10 - - - 2 - - - - -" }));
}

TEST_F(CsvPatients, ABadLineStoresNothing)
{
    const CsvPatient good = patient("1001,山田,やまだ,男,1940/03/05");
    CsvPatient tooLong = patient("1003,鈴木,すずき");
    // Set directly on the patient; 21 characters are more than pat_cd takes, so this error comes
    // from the insert and not from reading the line.
    tooLong.code = QString(21, u'9');
    const struct {
        const char* name;
        CsvPatient bad;
        QString description;
    } cases[] = {
        { "BirthdayNoDate", patient("1002,佐藤,さとう,女,不明"),
            QStringLiteral("生年月日「不明」は日付として読めません。") },
        { "CodeTooLong", tooLong,
            QStringLiteral("フィールド 'pat_cd' が小さすぎるため、データを格納できません。") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The good patient comes first, so it would remain if each line were stored on its
            // own.
            RegisterCsvPatients(*conn, { good, c.bad });
            ADD_FAILURE() << "stored";
        } catch (const CsvLineError& e) {
            // The index counts from 0 in the list passed in, so 1 is the second patient.
            EXPECT_EQ(e.index, 1);
            EXPECT_EQ(e.description, c.description);
        }
        EXPECT_TRUE(patients().isEmpty());
    }
}
