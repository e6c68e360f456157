// The patient chooser's logic: the search, listing and hiding, deletion, the
// print queue, and the values of the patient list print.

#include "masters/PatList.h"
#include "tests/masters/PatientsTest.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

// A search: the ID text, the reading, the two birth dates, hidden patients
// too, by insured number too.
PatSearch search(const char* id, const char* furigana = "", std::optional<QDate> western = std::nullopt,
    std::optional<QDate> era = std::nullopt, bool hidden = false, bool byInsdNo = false)
{
    PatSearch s;
    s.id = QString::fromUtf8(id);
    s.furigana = QString::fromUtf8(furigana);
    // Slot 0 holds the western date and slot 1 the era date. When both are set, the western one
    // decides.
    s.birth[0] = western;
    s.birth[1] = era;
    s.includeHidden = hidden;
    s.byInsdNo = byInsdNo;
    return s;
}

class PatListTest : public PatientsTest {
protected:
    // Reduces a search to its patient codes in row order, so comparing the result with a list
    // checks the sorting as well as the matches.
    QStringList codes(const PatSearch& s)
    {
        QStringList out;
        for (const PatListRow& r : SearchPatients(*conn, s))
            out << r.patCd;
        return out;
    }
};

} // namespace

TEST_F(PatListTest, SearchFindsPrefixesOfCodeReadingAndInsuredNumberInReadingOrder)
{
    // The values are code, name, reading, sex, birth date, listing flag and insured number. Row
    // 312 has an insured number starting with 12 although its code does not, so the prefix 12
    // reaches it just when insured numbers are searched too.
    addPat({ "12", "一", "あ", "1", "1940-01-02", "1", "9990000001" });
    addPat({ "120", "二", "い", "2", "1941-03-04", "1", "1200000002" });
    addPat({ "12A", "三", "う", "1", nullptr, "1", nullptr });
    addPat({ "312", "四", "え", "2", "1940-01-02", "1", "1299999999" });
    addPat({ "13", "五", "あい", "1", "1942-05-06", "2" }); // hidden
    addPat({ "14", "六", "あう", "1", "1942-05-06", nullptr }); // null counts as hidden

    struct Case {
        const char* name;
        PatSearch search;
        QStringList expected;
    };
    const QDate d0(1940, 1, 2), d1(1941, 3, 4);
    // The reading あ matches 12 (あ), 13 (あい) and 14 (あう), but the last two are hidden and appear
    // just in the case that asks for them.
    const Case cases[] = {
        { "all listed, by reading", search(""), { "12", "120", "12A", "312" } },
        { "code prefix", search("12"), { "12", "120", "12A" } },
        { "code prefix in any case", search("12a"), { "12A" } },
        { "with insured numbers", search("12", "", {}, {}, false, true), { "12", "120", "12A", "312" } },
        { "reading prefix", search("", "あ"), { "12" } },
        { "hidden too", search("", "あ", {}, {}, true), { "12", "13", "14" } },
        { "western birth date", search("", "", d0), { "12", "312" } },
        { "era birth date alone", search("", "", {}, d1), { "120" } },
        { "western before era", search("", "", d0, d1), { "12", "312" } },
        { "all conditions", search("3", "え", d0), { "312" } },
        { "a quote is plain text", search("1'2"), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codes(c.search), c.expected);
    }

    const QList<PatListRow> rows = SearchPatients(*conn, search("120"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].patNm, QStringLiteral("二"));
    EXPECT_EQ(rows[0].sex, QStringLiteral("女"));
    EXPECT_EQ(rows[0].birthday, d1);
    EXPECT_EQ(rows[0].zipCode, QStringLiteral("100-0001"));
    EXPECT_TRUE(rows[0].listed);
}

// A typed wildcard of either dialect matches only itself.
TEST_F(PatListTest, TypedWildcardsMatchThemselves)
{
    // AB1 and A11 are decoys: a live _ or ? would match any second character, and a live # would
    // match the digit in A11. The other codes are the typed texts below followed by 1.
    for (const char* cd : { "A%1", "AB1", "A_1", "A[1", "A*1", "A?1", "A#1", "A11", "A]1" })
        addPat({ cd, "名", "かな" });
    for (const char* typed : { "A%", "A_", "A[", "A*", "A?", "A#", "A]" }) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(codes(search(typed)), QStringList { QString::fromUtf8(typed) + u'1' });
    }
    // The characters *, [, ? and # are each put in brackets to lose their meaning, % stays as
    // typed, and the closing * is the one live wildcard that makes the pattern a prefix match.
    EXPECT_EQ(LikePrefixPattern(QStringLiteral("a*[?#%")), QStringLiteral("a[*][[][?][#]%*"));
}

// The stored flag is "1" for listed and "2" for hidden. Repeated calls go 1, 2, 1, a null goes
// straight to 1, and a number without a row returns no value instead of false.
TEST_F(PatListTest, ListingSwitchesOncePerCallAndNullBecomesListed)
{
    const qint32 listed = addPat({ "1", "a", "a", "1", nullptr, "1" });
    const qint32 none = addPat({ "2", "b", "b", "1", nullptr, nullptr });
    EXPECT_EQ(TogglePatListed(*conn, listed), false);
    EXPECT_EQ(patColumn("hidden_pat", listed), Value("2"));
    EXPECT_EQ(TogglePatListed(*conn, listed), true);
    EXPECT_EQ(patColumn("hidden_pat", listed), Value("1"));
    EXPECT_EQ(TogglePatListed(*conn, none), true);
    EXPECT_EQ(patColumn("hidden_pat", none), Value("1"));
    EXPECT_EQ(TogglePatListed(*conn, 999), std::nullopt);
}

// Only the patient row goes; a new patient never takes the number again.
TEST_F(PatListTest, DeletionRemovesThePatientRowAloneAndTheNumberIsNotGivenAgain)
{
    const qint32 a = addPat({ "1", "a", "a" });
    const qint32 b = addPat({ "2", "b", "b" });
    addCareLevel(b, "21", "2024-04-01", "2025-03-31");
    addPubExp(b, 12, "2024-04-01", "2025-03-31");
    EXPECT_TRUE(PatientExists(*conn, b));
    EXPECT_TRUE(DeletePatientRow(*conn, b));
    EXPECT_FALSE(PatientExists(*conn, b));
    EXPECT_FALSE(DeletePatientRow(*conn, b));
    // The one row left belongs to patient a. The history rows of b stay under its number, so a
    // later patient given that number would inherit them.
    EXPECT_EQ(count(QStringLiteral("m_insd")), 1);
    EXPECT_EQ(count(QStringLiteral("m_nurs_stat_hist"), QStringLiteral("pat_id = %1").arg(b)), 1);
    EXPECT_EQ(count(QStringLiteral("m_pub_exp_hist"), QStringLiteral("pat_id = %1").arg(b)), 1);
    EXPECT_EQ(patColumn("pat_cd", a), Value("1"));

    // b had the highest number when it was deleted, so taking the highest remaining number plus
    // one would give b again here.
    const qint32 c = addPat({ "3", "c", "c" });
    EXPECT_GT(c, b) << "the number of the deleted patient is not given again";
}

TEST_F(PatListTest, PrintQueueHoldsTheNumberedRowsOfTheListAlone)
{
    // A row left from an earlier print, with a provider number. It must be gone after the fill, or
    // 77 would show up among the ids.
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, pvd_no) VALUES (77, '1370000001')"));
    // The empty text, "abc" and "0" are passed over, and " 7 " counts as 7 despite its blanks. The
    // return value is the number of rows queued.
    EXPECT_EQ(FillPatPrintQueue(*conn, { "5", "", "abc", "0", " 7 ", "3" }), 3);
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT pat_id, pvd_no FROM w_print_queue"), dao::dbOpenSnapshot);
    QList<qint64> ids;
    for (; !rs->Eof(); rs->MoveNext()) {
        ids << rs->value(0).toInt();
        EXPECT_TRUE(rs->value(1).isNull());
    }
    EXPECT_EQ(ids, (QList<qint64> { 5, 7, 3 }));
}

TEST_F(PatListTest, CurrentCareLevelIsTheLastStartedRowEndingFirst)
{
    const QDate today(2024, 6, 15);
    const qint32 p = addPat({ "1", "a", "a" });
    // On 2024-06-15 the first three rows have started. The latest start, 2024-04-01, is shared by
    // 23 and 22, and 22 wins because it ends first, on 2024-09-30.
    addCareLevel(p, "21", "2023-04-01", "2024-03-31");
    addCareLevel(p, "23", "2024-04-01", "2025-03-31");
    addCareLevel(p, "22", "2024-04-01", "2024-09-30");
    addCareLevel(p, "25", "2024-06-16", "2025-06-30"); // starts tomorrow
    CurrentCareLevel c = CurrentCareLevelOf(*conn, p, today);
    EXPECT_EQ(c.nursStat, QStringLiteral("22"));
    EXPECT_EQ(c.validFrom, date("2024-04-01"));
    EXPECT_EQ(c.validThru, date("2024-09-30"));

    addCareLevel(p, "13", "2024-04-01", nullptr); // an open end sorts first
    EXPECT_EQ(CurrentCareLevelOf(*conn, p, today).nursStat, QStringLiteral("13"));
    EXPECT_TRUE(CurrentCareLevelOf(*conn, p, today).validThru.isNull());

    c = CurrentCareLevelOf(*conn, addPat({ "2", "b", "b" }), today);
    EXPECT_TRUE(c.nursStat.isEmpty());
    EXPECT_TRUE(c.validFrom.isNull());
    EXPECT_TRUE(c.validThru.isNull());
}

TEST(PatListValues, AgesMarksSexesAndSortSteps)
{
    const QDate today(2019, 2, 20);
    EXPECT_EQ(AgeOn(QDate(1940, 2, 20), today), 79);
    EXPECT_EQ(AgeOn(QDate(1940, 2, 21), today), 78);
    EXPECT_EQ(AgeOn(QDate(1940, 1, 31), today), 79);
    EXPECT_EQ(AgeOn(std::nullopt, today), std::nullopt);

    struct Mark {
        std::optional<QDate> end;
        const char* mark;
    };
    // An end before today gives ×, an end from today up to the day before the limit gives *, and
    // the limit itself is already blank.
    const Mark marks[] = {
        { std::nullopt, "" },
        { QDate(2019, 2, 19), "×" },
        { QDate(2019, 2, 20), "*" },
        { QDate(2019, 4, 19), "*" },
        { QDate(2019, 4, 20), "" }, // the limit: today + 1 day + 2 months - 1 day
        { QDate(2020, 1, 1), "" },
    };
    for (const Mark& m : marks)
        EXPECT_EQ(CareLevelEndMark(m.end, today), QString::fromUtf8(m.mark))
            << (m.end ? m.end->toString(Qt::ISODate).toStdString() : "none");
    // The limit is built from 2018-12-31 as 2019-01-01, then 2019-03-01, then 2019-02-28. An end
    // on 02-27 is still marked.
    EXPECT_EQ(CareLevelEndMark(QDate(2019, 3, 30), QDate(2018, 12, 31)), QString()) << "limit 2019-02-28";
    EXPECT_EQ(CareLevelEndMark(QDate(2019, 2, 27), QDate(2018, 12, 31)), QStringLiteral("*"));

    EXPECT_EQ(PatSexName(Value("1")), QStringLiteral("男"));
    EXPECT_EQ(PatSexName(Value("2")), QStringLiteral("女"));
    EXPECT_EQ(PatSexName(Value("3")), QString());
    EXPECT_EQ(PatSexName(Value()), QString());

    // After loading (memory 4): the reading descends first, then ascends,
    // then descends again; the check column ticks first on its first click.
    int memory = 4;
    QList<bool> descending;
    for (int i = 0; i < 3; ++i) {
        const PatListSortStep s = NextPatListSort(4, memory);
        descending << s.descending;
        memory = s.memory;
    }
    EXPECT_EQ(descending, (QList<bool> { true, false, true }));
    // Column 1 runs the other way round from column 2: with its own number in memory it ascends,
    // where column 2 descends.
    EXPECT_TRUE(NextPatListSort(1, 4).descending);
    EXPECT_FALSE(NextPatListSort(1, 1).descending);
    EXPECT_FALSE(NextPatListSort(2, -1).descending);
    EXPECT_TRUE(NextPatListSort(2, 2).descending);
}
