// The preparation of a month's home-care guidance document (f04b) as the
// chooser asks for it: what it copies, what it carries of the visit days,
// and the patient's care level in the document's own codes.

#include "documents/DocumentKinds.h"
#include "tests/documents/DocumentsFixture.h"
#include "tests/support/OtherProcess.h"

namespace tvn::documents {
namespace {

using test::date;
using test::text;

class GuidancePreparation : public test::DocumentsTest {
protected:
    QString prepared(qint32 pat, const char* columns, const char* month = "2020-06-01", bool batch = false)
    {
        const PrepareResult r = prepare(kDocGuidance, pat, month, batch);
        EXPECT_FALSE(r.fault.isFault()) << r.fault.message.toStdString();
        return row(QStringLiteral("f04b"), QString::fromLatin1(columns), r.key);
    }
};

// The patient's care level goes into o010 in the guidance document's codes
// (1 要支援, 2 to 6 要介護１ to ５); without a certified level the copied
// value stays.
TEST_F(GuidancePreparation, TheCareLevelIsWrittenInTheDocumentsOwnCodes)
{
    struct Case {
        const char* nursStat;
        const char* copied; // o010 of an earlier document; nullptr: none
        const char* o010;
    };
    const Case cases[] = {
        { "11", nullptr, "1" },
        { "12", "4", "1" },
        { "13", nullptr, "1" },
        { "21", nullptr, "2" },
        { "23", "1", "4" },
        { "25", nullptr, "6" },
        { "01", "3", "3" },
        { "01", nullptr, "-" },
        { "99", "5", "5" },
        { "", "2", "2" },
    };
    qint32 pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nursStat) + " after " + (c.copied ? c.copied : "none"));
        addPatient(++pat, "山田花子", "やまだはなこ", "2", "1940-01-02", "1", c.nursStat);
        if (c.copied)
            exec(QStringLiteral("INSERT INTO f04b (key_id, pat_id, d00, o010) VALUES (0, ?, ?, ?)"),
                { pat, date("2020-05-01"), QString::fromLatin1(c.copied).toInt() });
        EXPECT_EQ(prepared(pat, "o010"), QString::fromLatin1(c.o010));
    }
    EXPECT_FALSE(GuidanceCareLevelCode(QStringLiteral("21 ")).has_value());
    EXPECT_FALSE(GuidanceCareLevelCode(QStringLiteral("2")).has_value());
}

// This month's visit days (t19) and next month's planned days (t01) as the
// newest earlier document leaves them.
TEST_F(GuidancePreparation, TheVisitDaysCarryOverFromTheMonthBefore)
{
    struct Case {
        const char* name;
        const char* sourceD00; // nullptr: no earlier document
        const char* t19t01;
    };
    const Case cases[] = {
        { "last month's plan is this month's visits", "2020-05-01", "3,10 -" },
        { "a document of this month keeps both", "2020-06-01", "4,11 3,10" },
        { "older", "2020-04-01", "- -" },
        { "dated within last month", "2020-05-15", "- -" },
        { "none", nullptr, "- -" },
    };
    qint32 pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPatient(++pat);
        if (c.sourceD00)
            exec(QStringLiteral(
                     "INSERT INTO f04b (key_id, pat_id, d00, t19, t01, n01) VALUES (0, ?, ?, '4,11', "
                     "'3,10', 9)"),
                { pat, date(c.sourceD00) });
        // A later document is not the source.
        exec(QStringLiteral("INSERT INTO f04b (key_id, pat_id, d00, t19, t01) VALUES (0, ?, ?, '1', '2')"),
            { pat, date("2020-07-01") });
        EXPECT_EQ(prepared(pat, "NULLIF(t19, ''), NULLIF(t01, ''), n01, d00, d01"),
            QStringLiteral("%1 6 2020-06-01 2020-07-09").arg(QString::fromLatin1(c.t19t01)));
    }
}

// A copy of the newest document refreshed from the patient; the station's
// name only where the document has no medical institution yet.
TEST_F(GuidancePreparation, ACopyTakesThePatientsMasterValues)
{
    addPatient(1, "山田花子", "やまだはなこ", "2", "1940-01-02", "1", "22");
    exec(QStringLiteral("UPDATE m_insd SET valid_thru=?, disease='脳梗塞' WHERE pat_id=1"),
        { date("2021-03-31") });
    exec(QStringLiteral(
             "INSERT INTO f04b (key_id, pat_id, d00, t02, t03, t08, t09, o020, c10, n02, d02) VALUES (0, 1, "
             "?, '水分をとりましょう', 'みどりクリニック', '旧姓', '旧病名', 4, '010', 150, ?)"),
        { date("2020-05-01"), date("1941-01-01") });
    EXPECT_EQ(prepared(1, "t02, t03, t08, b00, d02, o010, d04, t09, o020, c10, n02"),
        QStringLiteral(
            "水分をとりましょう みどりクリニック 山田花子 2 1940-01-02 3 2021-03-31 脳梗塞 4 010 150"));

    // A first document names the station; so does one without a medical
    // institution. In a batch a document is made all the same.
    addPatient(2, "佐藤一郎", "さとういちろう", "1");
    EXPECT_EQ(prepared(2, "t03, t08, b00", "2020-06-01", true),
        QStringLiteral("訪問看護ステーション本店 佐藤一郎 1"));
    exec(QStringLiteral("UPDATE f04b SET t03='' WHERE pat_id=2"));
    EXPECT_EQ(prepared(2, "t03"), QStringLiteral("訪問看護ステーション本店"));
    EXPECT_EQ(count("f04b"), 4);
}

// The patient's disease is a free text of any length: the document takes
// what its column holds instead of failing the preparation.
TEST_F(GuidancePreparation, ALongDiseaseIsCutToItsColumn)
{
    addPatient(1);
    const QString disease = QString(300, u'病');
    exec(QStringLiteral("UPDATE m_insd SET disease=? WHERE pat_id=1"), { disease });
    EXPECT_EQ(prepared(1, "t09"), disease.left(255));
}

// Without a patient row the patient's columns (and the station's name) are
// passed over; the month is written all the same.
TEST_F(GuidancePreparation, WithoutAPatientRowOnlyTheMonthIsWritten)
{
    EXPECT_EQ(prepared(7, "pat_id, t03, t08, o010, d00, n01"), QStringLiteral("7 - - - 2020-06-01 6"));
}

// Another program writing to the file refuses the preparation whole: no
// row, the fault told; afterwards it goes through.
TEST_F(GuidancePreparation, AnotherProgramsWriteRefusesThePreparationWhole)
{
    addPatient(1);
    exec(QStringLiteral("CREATE TABLE t_big (body TEXT)"));
    {
        test::OtherProcess other(dbPath, "hold-transaction");
        ASSERT_EQ(other.firstLine(), QStringLiteral("ready"));
        for (int type : { kDocInfo, kDocGuidance }) {
            const PrepareResult refused = prepare(type, 1, "2020-06-01");
            EXPECT_EQ(refused.key, -1) << type;
            EXPECT_TRUE(refused.fault.isFault()) << type;
        }
        other.finish();
    }
    EXPECT_EQ(count("f04b") + count("f05"), 0);
    EXPECT_GT(prepare(kDocGuidance, 1, "2020-06-01").key, 0);
}

} // namespace
} // namespace tvn::documents
