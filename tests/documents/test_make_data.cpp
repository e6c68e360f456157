// The preparation of a month's document row as the chooser asks for it:
// what each document copies, refreshes and computes, on fixture databases.

#include "documents/DocumentKinds.h"
#include "documents/DocumentRow.h"
#include "tests/documents/DocumentsFixture.h"

#include <sqlite3.h>

namespace tvn::documents {
namespace {

using test::date;
using test::kOwnOffice;
using test::text;

// Each test seeds patients, visits, statements or earlier documents, calls prepare() for a
// document type, a patient and a month, and reads the stored row back under the returned key. The
// optional arguments of prepare() are the batch flag, a form type and a recipient. A key of -1
// means that no row was made, and the fault beside it tells a plain refusal from an error. Rows
// prepared earlier for a patient become sources for later calls, so the order of the calls is part
// of what is tested. Expected rows are written as one text, columns parted by blanks, with "-" for
// an empty column.
class MakeDataTest : public test::DocumentsTest { };

// An unknown type is a refusal and not an error: the key is -1 and no fault is set, so a caller
// has to look at the key as well as the fault.
TEST_F(MakeDataTest, ATypeOutsideTheDocumentsMakesNothingAndSaysNothing)
{
    // The patient exists, so the missing patient cannot be the reason why nothing is made.
    addPatient(1);
    for (int type : { 0, -1, 6, 99 }) {
        SCOPED_TRACE(type);
        const PrepareResult r = prepare(type, 1, "2020-06-01");
        EXPECT_EQ(r.key, -1);
        EXPECT_FALSE(r.fault.isFault());
    }
    // Counted once after all four calls, so a row left by any of them shows up. f08sub is in the
    // list because a care plan also writes child rows.
    for (const char* t : { "f04b", "f05", "f06", "f07", "f08", "f08sub" })
        EXPECT_EQ(count(t), 0) << t;
}

TEST_F(MakeDataTest, RecordOneCopiesTheNewestRowAndRefreshesThePatient)
{
    addPatient(1);
    // There is nothing to copy yet, so the name, sex, birth date, address and telephone come from
    // the patient master. t03 has no source there and stays empty.
    const qint32 first = prepare(kDocRecord1, 1, "2020-06-01").key;
    ASSERT_GT(first, 0);
    EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("ID, pat_id, t00, b00, d00, t01, t02, t03"), first),
        QStringLiteral("%1 1 山田花子 2 1940-01-02 東京都新宿区1-2-3 03-3333-4444 -").arg(first));
    // These values do not occur in the master, so they can reach the second row only by copying.
    // t00 gets a name that differs from both master names: if it turned up later, the refresh
    // would not have run.
    exec(QStringLiteral("UPDATE f06 SET t03='看護一郎', t00='旧姓', o40=3, n00=52, d01=?, d02=? WHERE ID=?"),
        { date("2020-06-03"), Value(DateTime::fromTime(QTime(9, 30))), first });
    // One master column changes and one becomes NULL, which covers both sides of the refresh: 山田花代
    // replaces the copied name, while the copied telephone number 03-3333-4444 survives.
    exec(QStringLiteral("UPDATE m_insd SET pat_nm='山田花代', pat_tel=NULL WHERE pat_id=1"));

    const qint32 second = prepare(kDocRecord1, 1, "2020-09-01").key;
    EXPECT_GT(second, first);
    // key_id has to equal the new row's own ID, although every other value compared here was
    // copied or refreshed. A time without a day is stored under the date 1899-12-30.
    EXPECT_EQ(row(QStringLiteral("f06"), QStringLiteral("key_id, t00, t02, t03, o40, n00, d01, d02"), second),
        QStringLiteral("%1 山田花代 03-3333-4444 看護一郎 3 52 2020-06-03 1899-12-30 09:30:00").arg(second))
        << "an empty master value leaves the copied one";
    EXPECT_EQ(count("f06"), 2);
}

// Information document: the station, the patient and the medical-insurance
// visits of the month at the chosen office.
TEST_F(MakeDataTest, InformationDocumentCountsTheMonthsMedicalVisitsAndTheirDays)
{
    addPatient(1);
    addOffice(QStringLiteral("1370000009"), "別の事業所", "2");
    // Two visits fall on 3 June and one on 10 June, so n00 counts 3 visits and n01 counts 2 days.
    // The repeated day keeps the two figures apart; with one visit a day, a mix-up of them would
    // go unseen.
    addVisit(1, "2020-06-03", "00");
    addVisit(1, "2020-06-03", "00");
    addVisit(1, "2020-06-10", "00");
    addVisit(1, "2020-06-11", "13"); // long-term care: not counted
    addVisit(1, "2020-06-12", "00", QStringLiteral("1370000009")); // another office
    addVisit(1, "2020-07-01", "00"); // another month
    const qint32 key = prepare(kDocInfo, 1, "2020-06-01").key;
    ASSERT_GT(key, 0);
    EXPECT_EQ(row(QStringLiteral("f05"),
                  QStringLiteral("n00, n01, b00, d00, t00, t01, t02, t03, t04, b01, d01"), key),
        QStringLiteral(
            "3 2 0 2020-07-09 東京都新宿区西新宿1-1 訪問看護ステーション本店 03-1111-2222 管理太郎 "
            "山田花子 2 1940-01-02"));

    // May has no visits, yet a row is made and its counts are stored as 0, not left empty.
    const qint32 none = prepare(kDocInfo, 1, "2020-05-01").key;
    EXPECT_EQ(row(QStringLiteral("f05"), QStringLiteral("n00, n01"), none), QStringLiteral("0 0"));
}

// The batch functions make an information document only for a patient who
// has one of the month; a copy keeps its date and takes fresh counts.
TEST_F(MakeDataTest, InformationDocumentInBatchNeedsOneOfTheMonth)
{
    addPatient(1);
    addPatient(2, "佐藤一郎", "さとういちろう", "1");
    // The seeded row carries no counts, so the 1 and 1 expected below must have been computed from
    // the visit of 22 June.
    exec(QStringLiteral(
             "INSERT INTO f05 (key_id, pat_id, d00, t03, t14, t10) VALUES (0, 1, ?, '前任者', '新宿区', "
             "'肺炎')"),
        { date("2020-06-20") });
    // 31 May is the last day before the chosen month, which tests the lower edge of "one of the
    // month".
    exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00, t14) VALUES (0, 2, ?, '新宿区')"),
        { date("2020-05-31") });
    addVisit(1, "2020-06-22", "00");

    EXPECT_EQ(prepare(kDocInfo, 2, "2020-06-01", true).key, -1) << "its only document is of May";
    // The recipient handed in replaces the copied one, so t14 changes from 新宿区 to 中野区, while the
    // date, t03 and t10 stay as they were in the source.
    const qint32 key = prepare(kDocInfo, 1, "2020-06-01", true, "", QStringLiteral("中野区")).key;
    ASSERT_GT(key, 0);
    EXPECT_EQ(row(QStringLiteral("f05"), QStringLiteral("d00, t03, t10, t14, n00, n01"), key),
        QStringLiteral("2020-06-20 前任者 肺炎 中野区 1 1"));
    // Chosen for editing, the May document is copied with its own date.
    const qint32 edit = prepare(kDocInfo, 2, "2020-06-01").key;
    // Without a recipient argument the copied t14 stays.
    EXPECT_EQ(
        row(QStringLiteral("f05"), QStringLiteral("d00, t14"), edit), QStringLiteral("2020-05-31 新宿区"));
}

// Which earlier information document a new one copies: the month's own
// before any other, and among equals the newest; never one dated after the
// month.
TEST_F(MakeDataTest, TheInformationDocumentCopiesTheMonthsOwnBeforeTheNewest)
{
    struct Doc {
        const char* d00;
        const char* t10;
    };
    struct Case {
        const char* name;
        std::vector<Doc> docs; // in the order they were written
        bool batch;
        const char* copied; // "d00 t10" of the new row; nullptr: none made
    };
    // Newest means written last, not dated last: in the second case the row of 1 June wins over
    // that of 5 June because it was inserted after it. In the first case the May row is the later
    // one written, yet the June row wins, so the month is compared before the order of writing.
    // The July row is passed over, which leaves a fresh document dated 2020-07-09 with an empty
    // t10.
    const Case cases[] = {
        { "the month's own before a newer one of an earlier month",
            { { "2020-06-05", "六月" }, { "2020-05-20", "五月" } }, false, "2020-06-05 六月" },
        { "the newest of the month's own", { { "2020-06-05", "古い" }, { "2020-06-01", "新しい" } }, false,
            "2020-06-01 新しい" },
        { "none of the month: the newest written, whatever its date",
            { { "2020-05-20", "五月" }, { "2020-04-10", "四月" } }, false, "2020-04-10 四月" },
        { "one dated after the month is not copied", { { "2020-07-01", "七月" } }, false, "2020-07-09 -" },
        { "in batch the month's own", { { "2020-06-05", "六月" }, { "2020-05-20", "五月" } }, true,
            "2020-06-05 六月" },
        { "in batch none of the month makes none", { { "2020-05-20", "五月" } }, true, nullptr },
    };
    qint32 pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a patient of its own. The database is shared by the whole loop, so
        // documents of an earlier case would otherwise be candidates for the copy.
        addPatient(++pat);
        for (const Doc& d : c.docs)
            exec(QStringLiteral("INSERT INTO f05 (key_id, pat_id, d00, t10) VALUES (0, ?, ?, ?)"),
                { pat, date(d.d00), text(d.t10) });
        const PrepareResult r = prepare(kDocInfo, pat, "2020-06-01", c.batch);
        EXPECT_FALSE(r.fault.isFault());
        // No document made is a normal outcome here: the key is -1 without a fault, and there is
        // no row to read back.
        if (!c.copied) {
            EXPECT_EQ(r.key, -1);
            continue;
        }
        EXPECT_EQ(row(QStringLiteral("f05"), QStringLiteral("d00, t10"), r.key), QString::fromUtf8(c.copied));
    }
}

// The heaviest care level of the month as option code of the report and
// the care plan.
TEST_F(MakeDataTest, TheHeaviestCareLevelOfTheMonthIsTheOptionCode)
{
    struct Case {
        const char* name;
        // Each entry holds the level code, the first day and the last day of its validity.
        std::vector<std::array<const char*, 3>> levels;
        int code;
    };
    // The heavier level comes last in the first case and first in the second, so taking simply the
    // latest or the earliest level would fail one of them. Level 23 ends on 10 June but still
    // touches the month, so it gives 6 although 13 follows it. Level 22 starts on 1 July and does
    // not count for June, which leaves 0.
    const Case cases[] = {
        { "要支援1 then 要介護1",
            { { "12", "2020-01-01", "2020-06-14" }, { "21", "2020-06-15", "2021-06-30" } }, 4 },
        { "要介護3 then 要支援2",
            { { "23", "2019-01-01", "2020-06-10" }, { "13", "2020-06-11", "2021-06-30" } }, 6 },
        { "経過的要介護", { { "11", "2020-01-01", "2020-12-31" } }, 1 },
        { "要介護5", { { "25", "2020-01-01", "2020-12-31" } }, 8 },
        { "none", {}, 0 },
        { "another month only", { { "22", "2020-07-01", "2020-12-31" } }, 0 },
    };
    qint32 pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPatient(++pat);
        for (const auto& l : c.levels)
            addCare(pat, l[0], l[1], l[2]);
        // The code is checked first on the function itself and then as stored in o10, so a failure
        // shows whether the computation or the preparation is at fault.
        EXPECT_EQ(CareLevelOptionCode(MaxNursStatOfMonth(*conn, pat, QDate(2020, 6, 1))), c.code);
        for (int type : { kDocReport, kDocCarePlan }) {
            const qint32 key = prepare(type, pat, "2020-06-01").key;
            EXPECT_EQ(row(DocumentTable(type), QStringLiteral("o10"), key), QString::number(c.code)) << type;
        }
    }
}

// The report of a patient's first month: marks from the results, the form
// type from the patient.
TEST_F(MakeDataTest, FirstReportTakesItsMarksFromTheResults)
{
    // The two patients differ in the sixth argument, "1" against "2", and their reports come out
    // as form types 1 and 2.
    addPatient(1, "山田花子", "やまだはなこ", "2", "1940-01-02", "1", "21");
    addPatient(2, "佐藤一郎", "さとういちろう", "1", "1950-03-04", "2", "21");
    // A day with both kinds is "C" whichever visit was written first.
    for (qint32 pat : { 1, 2 }) {
        addVisit(pat, "2020-06-01", "13");
        addVisit(pat, "2020-06-02", "13");
        addVisit(pat, "2020-06-02", "00");
        addVisit(pat, "2020-06-15", "00");
        addVisit(pat, "2020-06-15", "13");
        addVisit(pat, "2020-06-30", "00");
    }
    addStatement(2, "2020-06-01", "1011");
    // The calendar has 31 places even for June, and the index is the day minus one. Day 1 has only
    // a "13" visit and becomes B. Days 2 and 15 have both kinds, in opposite order, and become C.
    // Day 30 has only a "00" visit and is C too. The other places, the 31st among them, stay A.
    QString expected(31, u'A');
    expected[0] = u'B';
    expected[1] = u'C';
    expected[14] = u'C';
    expected[29] = u'C';
    const qint32 care = prepare(kDocReport, 1, "2020-06-01").key;
    EXPECT_EQ(row(QStringLiteral("f07"), QStringLiteral("form_type, b00, b01, d01, d02, t03, t02"), care),
        QStringLiteral("1 %1 %2 2020-07-09 2020-06-01 訪問看護ステーション本店 管理太郎")
            .arg(expected, QString(31, u'0')));
    // Under the minister's diseases the report is medical: the statement's marks.
    const qint32 med = prepare(kDocReport, 2, "2020-06-01").key;
    // The medical marks keep the length of the statement's text: four characters in, four out,
    // without filling up to 31.
    EXPECT_EQ(row(QStringLiteral("f07"), QStringLiteral("form_type, b00"), med), QStringLiteral("2 1011"));
}

// Each character is translated by itself, so the result is as long as the input: in "9SuTz" the 9
// becomes 2, S becomes 9, u becomes G, T becomes B, and z, outside the table, becomes 0. A null or
// empty text gives a whole calendar of 31 zeros instead of an empty one.
TEST_F(MakeDataTest, MedicalMarksComeFromTheStatementsCharacters)
{
    struct Case {
        const char* name;
        const char* f94;
        QString b00;
    };
    const Case cases[] = {
        { "1, 0 and A", "10A", QStringLiteral("103") },
        { "the table's ends and beyond", "9SuTz", QStringLiteral("29GB0") },
        { "no marks", nullptr, QString(31, u'0') },
        { "empty marks", "", QString(31, u'0') },
        { "unknown characters", "v#", QStringLiteral("00") },
    };
    qint32 pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPatient(++pat);
        // The middle name is null and the last one has a blank on each side. The expected t13
        // keeps three blanks between the two names and none at the end.
        addStatement(pat, "2020-06-01", c.f94, "新宿区", nullptr, " 医師会 ");
        // Form type "2" is forced, so the marks are read from the statement whatever form the
        // patient's own data would give.
        const qint32 key = prepare(kDocReport, pat, "2020-06-01", false, "2").key;
        EXPECT_EQ(row(QStringLiteral("f07"), QStringLiteral("b00, t13"), key),
            c.b00 + QStringLiteral(" 新宿区   医師会"));
    }
    addPatient(++pat);
    const qint32 key = prepare(kDocReport, pat, "2020-06-01", false, "2").key;
    EXPECT_EQ(
        row(QStringLiteral("f07"), QStringLiteral("b00, t13"), key), QString(31, u'0') + QStringLiteral(" -"))
        << "without a statement";
}

// A later month: the report whose second calendar is this month hands its
// marks on; without one the marks are empty until the report reloads them.
TEST_F(MakeDataTest, TheReportCarriesThePreviousReportsSecondCalendar)
{
    addPatient(1);
    addPatient(2);
    const QString may(QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"));
    const QString june(QStringLiteral("0CC") + QString(28, u'0'));
    // The two May reports differ in d03 alone: 5 June for patient 1, empty for patient 2. This
    // decides whether the second calendar counts as that of June.
    for (qint32 pat : { 1, 2 })
        exec(QStringLiteral(
                 "INSERT INTO f07 (key_id, pat_id, d01, d02, d03, d04, b00, b01, t13, t05, form_type) "
                 "VALUES (0, ?, ?, ?, ?, ?, ?, ?, '区', '経過', '4')"),
            { pat, date("2020-05-31"), date("2020-05-01"), pat == 1 ? date("2020-06-05") : Value(),
                date("2020-05-20"), may, june });
    // A recomputed calendar would show B on day 3. The carried one shows "0CC" and the plain one
    // only zeros, so neither was taken from the results.
    addVisit(1, "2020-06-03", "13");
    addVisit(2, "2020-06-03", "13");

    const qint32 carried = prepare(kDocReport, 1, "2020-06-01").key;
    // The old b01 moves to b00 and b01 starts again with zeros. d02 becomes the new month, and
    // d03, d04 and t13 are emptied, while the form type, d01 and t05 are copied.
    EXPECT_EQ(row(QStringLiteral("f07"), QStringLiteral("form_type, d01, d02, d03, d04, t13, t05, b00, b01"),
                  carried),
        QStringLiteral("4 2020-05-31 2020-06-01 - - - 経過 %1 %2").arg(june, QString(31, u'0')));
    const qint32 plain = prepare(kDocReport, 2, "2020-06-01").key;
    EXPECT_EQ(row(QStringLiteral("f07"), QStringLiteral("form_type, d02, b00, b01"), plain),
        QStringLiteral("4 2020-06-01 %1 %1").arg(QString(31, u'0')));
    // The reload recomputes the marks from the results.
    const qint32 reload = prepare(kDocReport, 2, "2020-06-01", false, "1").key;
    // With a form type given, the report is dated afresh and its marks are computed: the visit of
    // 3 June puts B in the third place.
    EXPECT_EQ(row(QStringLiteral("f07"), QStringLiteral("form_type, d01, b00"), reload),
        QStringLiteral("1 2020-07-09 AAB") + QString(28, u'A'));
    // In batch a report of the month is copied whole; none of the month: nothing.
    const qint32 batch = prepare(kDocReport, 2, "2020-06-01", true).key;
    EXPECT_EQ(row(QStringLiteral("f07"), QStringLiteral("form_type, d01, b00"), batch),
        QStringLiteral("1 2020-07-09 AAB") + QString(28, u'A'));
    // No report of August exists, and in batch the June ones do not stand in for it.
    EXPECT_EQ(prepare(kDocReport, 2, "2020-08-01", true).key, -1);
}

// A care plan's problem rows go with it in a fixed order (date, then row),
// pointing to the new plan; the source's rows stay.
TEST_F(MakeDataTest, TheCarePlansProblemRowsAreCopiedInOrder)
{
    addPatient(1);
    exec(QStringLiteral(
             "INSERT INTO f08 (ID, key_id, pat_id, d01, t05, form_type) VALUES (7, 7, 1, ?, '目標', "
             "'3')"),
        { date("2020-04-01") });
    // Plan 8 has the higher ID but is dated a year earlier. The copy takes plan 7, so care plans
    // are chosen by their date and not by the order of writing.
    exec(QStringLiteral("INSERT INTO f08 (ID, key_id, pat_id, d01, t05) VALUES (8, 8, 1, ?, '古い')"),
        { date("2019-04-01") });
    // Written as 三, 一, 二, 四 and expected as 一, 二, 三, 四: the row without a date comes first, then
    // April, and the two rows of 1 May keep the order in which they were written.
    const char* lines[][2]
        = { { "2020-05-01", "三" }, { nullptr, "一" }, { "2020-04-01", "二" }, { "2020-05-01", "四" } };
    for (const auto& l : lines)
        exec(QStringLiteral("INSERT INTO f08sub (F8_ID, d00, t00, t01) VALUES (7, ?, ?, '評価')"),
            { date(l[0]), text(l[1]) });
    exec(QStringLiteral("INSERT INTO f08sub (F8_ID, t00) VALUES (8, '別の計画')"));

    const qint32 key = prepare(kDocCarePlan, 1, "2020-06-01").key;
    ASSERT_GT(key, 8);
    // t03 is filled with the station's name, but t02 stays empty as in the source; a first plan,
    // with nothing to copy, gets the manager's name there.
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("t05, form_type, d01, t03, t02"), key),
        QStringLiteral("目標 3 2020-04-01 訪問看護ステーション本店 -"));
    EXPECT_EQ(
        rows(QStringLiteral("f08sub"), QStringLiteral("d00, t00, t01"), QStringLiteral("F8_ID=?"), { key }),
        (QStringList { "- 一 評価", "2020-04-01 二 評価", "2020-05-01 三 評価", "2020-05-01 四 評価" }));
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("COUNT(*)"), QStringLiteral("F8_ID=7"), {},
                  QStringLiteral("1")),
        QStringList { "4" });

    // A prepared plan deleted on closing takes its own problem rows with it.
    DeleteDocumentRow(*conn, QStringLiteral("f08"), key);
    EXPECT_EQ(count("f08"), 2);
    // Only the rows pointing to the deleted plan are gone. Those of plans 7 and 8 remain in the
    // order of writing.
    EXPECT_EQ(rows(QStringLiteral("f08sub"), QStringLiteral("F8_ID, t00")),
        (QStringList { "7 三", "7 一", "7 二", "7 四", "8 別の計画" }));
}

TEST_F(MakeDataTest, AFirstCarePlanTakesTheStationAndTheFormOfThePatient)
{
    addPatient(1, "山田花子", "やまだはなこ", "2", "1940-01-02", "1", "01");
    const qint32 key = prepare(kDocCarePlan, 1, "2020-06-01").key;
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("form_type, d01, t02, t03, t00"), key),
        QStringLiteral("2 2020-07-09 管理太郎 訪問看護ステーション本店 山田花子"));
    // By now there is a plan of form type 2 to copy, so the 1 can only come from the argument,
    // which goes before the copied form type.
    const qint32 forced = prepare(kDocCarePlan, 1, "2020-06-01", false, "1").key;
    EXPECT_EQ(row(QStringLiteral("f08"), QStringLiteral("form_type"), forced), QStringLiteral("1"));
}

// A failure midway leaves no part of the preparation behind.
TEST_F(MakeDataTest, AFailingProblemRowLeavesNoPlan)
{
    addPatient(1);
    exec(QStringLiteral("INSERT INTO f08 (ID, key_id, pat_id, d01) VALUES (7, 7, 1, ?)"),
        { date("2020-04-01") });
    exec(QStringLiteral("INSERT INTO f08sub (F8_ID, t00) VALUES (7, '一')"));
    exec(QStringLiteral("INSERT INTO f08sub (F8_ID, t00) VALUES (7, '二')"));
    // The trigger lets the first copied problem row through and refuses the second. RAISE(ABORT)
    // undoes only the failing statement, so the new plan and its first row disappear only if the
    // preparation itself rolls back. The condition on F8_ID spares the rows of the source plan.
    ASSERT_EQ(sqlite3_exec(conn->handle(),
                  "CREATE TRIGGER no_second AFTER INSERT ON f08sub WHEN NEW.t00 = '二' AND NEW.F8_ID <> 7 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    const PrepareResult r = prepare(kDocCarePlan, 1, "2020-06-01");
    EXPECT_EQ(r.key, -1);
    EXPECT_TRUE(r.fault.isFault());
    EXPECT_EQ(r.fault.title, QStringLiteral("MakeData"));
    EXPECT_EQ(count("f08"), 1);
    EXPECT_EQ(count("f08sub"), 2);
}

TEST_F(MakeDataTest, FormTypesAndAgeFollowTheirTables)
{
    // The first flag chooses between 1 and 2, and the second raises either by two. An empty form
    // type counts as kaigo and not as seisinka.
    EXPECT_EQ(fncMakeFormType(true, false), QStringLiteral("1"));
    EXPECT_EQ(fncMakeFormType(true, true), QStringLiteral("3"));
    EXPECT_EQ(fncMakeFormType(false, false), QStringLiteral("2"));
    EXPECT_EQ(fncMakeFormType(false, true), QStringLiteral("4"));
    EXPECT_TRUE(fncIsKaigoForm(QString()));
    EXPECT_FALSE(fncIsSeisinkaForm(QString()));
    EXPECT_FALSE(fncIsKaigoForm(QStringLiteral("4")));
    // The reference day comes first, the birth date second. The age rises on the birthday itself:
    // 19 on 29 February 2020 and 20 on 1 March. Someone born on 29 February turns a year older on
    // 1 March in a common year. Without a birth date the age is 0.
    EXPECT_EQ(fncFncGetAge(QDate(2020, 2, 29), QDate(2000, 3, 1)), 19);
    EXPECT_EQ(fncFncGetAge(QDate(2020, 3, 1), QDate(2000, 3, 1)), 20);
    EXPECT_EQ(fncFncGetAge(QDate(2021, 2, 28), QDate(2000, 2, 29)), 20);
    EXPECT_EQ(fncFncGetAge(QDate(2021, 3, 1), QDate(2000, 2, 29)), 21);
    EXPECT_EQ(fncFncGetAge(QDate(2020, 3, 1), std::nullopt), 0);
}

} // namespace
} // namespace tvn::documents
