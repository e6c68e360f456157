#include "medical/CalendarMark.h"

#include <gtest/gtest.h>

using namespace tvn::medical;

namespace {
QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}
} // namespace

TEST(CalendarMark, MarkTextsFindTheirIndexWhateverTheOrder)
{
    const std::pair<const char16_t*, int> cases[] = {
        { u"○▽", 8 },
        { u"▽○", 8 },
        { u"▽", 0 },
        { u"○□", 7 },
        { u"□○", 7 },
        { u"◎□", 17 },
        { u"△□レ", 44 },
        { u"レ□△", 44 },
        { u"○", 1 },
        { u"○レ", 29 },
        { u"◇□▽レ", 53 },
        { u"", 0 },
        { u" ", 0 },
        { u"□▽レ", 0 },
    };
    for (const auto& [mark, index] : cases)
        EXPECT_EQ(GetCalendarMarkIndex(u(mark)), index) << QString::fromUtf16(mark).toStdString();
}

// Every combination of the symbols lands on one of the 48 indexes the
// lookup can give, never on the repeated or ○-less entries.
TEST(CalendarMark, NoLookupGivesARepeatedEntry)
{
    const QString first[] = { QString(), u(u"○"), u(u"△") };
    const QString second[] = { QString(), u(u"◎"), u(u"◇") };
    QSet<int> seen;
    for (const QString& a : first)
        for (const QString& b : second)
            for (int bits = 0; bits < 8; ++bits) {
                QString mark = a + b;
                if (bits & 1)
                    mark += u(u"□");
                if (bits & 2)
                    mark += u(u"▽");
                if (bits & 4)
                    mark += u(u"レ");
                const int index = GetCalendarMarkIndex(mark);
                if (a.isEmpty() && b.isEmpty())
                    EXPECT_EQ(index, 0) << mark.toStdString();
                else
                    seen.insert(index);
            }
    for (int never : { 0, 15, 21, 22, 28, 43, 49, 50, 56 })
        EXPECT_FALSE(seen.contains(never)) << never;
    EXPECT_EQ(seen.size(), 48);
}

TEST(CalendarMark, CodesAndIndexesConvert)
{
    const std::pair<const char*, int> toIndex[] = { { "i", 44 }, { "I", 18 }, { "u", 56 }, { "v", 57 },
        { "0", 0 }, { "9", 9 }, { "", 0 }, { "#", 0 }, { " ", 0 } };
    for (const auto& [code, index] : toIndex)
        EXPECT_EQ(CalendarMarkCodeToIndex(QString::fromLatin1(code)), index) << code;
    const std::pair<int, const char*> toCode[]
        = { { 44, "i" }, { 61, "z" }, { 0, "0" }, { 10, "A" }, { 62, "" }, { -1, "" } };
    for (const auto& [index, code] : toCode)
        EXPECT_EQ(CalendarMarkIndexToCode(index), QString::fromLatin1(code)) << index;
}

TEST(CalendarMark, TheListsHoldThePlainAndTheDisplayForm)
{
    const QStringList plain = GetCalendarMarks();
    ASSERT_EQ(plain.size(), 57);
    EXPECT_EQ(plain[0], QStringLiteral(" "));
    EXPECT_EQ(plain[8], u(u"▽"));
    EXPECT_EQ(plain[56], u(u"◎□▽レ"));

    const QStringList marks = GetCalendarMarksWithSep();
    const QStringList codes = GetCalendarMarkCodesWithSep();
    ASSERT_EQ(marks.size(), 58);
    ASSERT_EQ(codes.size(), 58);
    const std::tuple<int, const char16_t*, const char*> cases[] = {
        { 29, u"---以下30分未満---", "0" },
        { 30, u"○", "T" },
        { 45, u"△□", "i" },
        { 57, u"◎□▽", "u" },
        { 28, u"◎□▽", "S" },
    };
    for (const auto& [pos, mark, code] : cases) {
        EXPECT_EQ(marks[pos], u(mark)) << pos;
        EXPECT_EQ(codes[pos], QString::fromLatin1(code)) << pos;
    }
    EXPECT_EQ(CalendarMarkPairs(true).size(), 116);
    EXPECT_EQ(CalendarMarkPairs(false).size(), 114);
}

TEST(CalendarMark, TheDrawingClassComposesTheMarkOfACode)
{
    const std::pair<const char*, const char16_t*> cases[] = {
        { "8", u"○▽" },
        { "F", u"○□" },
        { "T", u"○" },
        { "0", u"○" },
        { "Q", u"△◎□▽" },
        { "d", u"◇▽" },
    };
    for (const auto& [code, mark] : cases) {
        clsHoumonKangoCalendarMark m;
        m.SetMarkIndexAsString(QString::fromLatin1(code));
        EXPECT_EQ(m.GetMarkList(), u(mark)) << code;
        EXPECT_TRUE(m.warning.isEmpty());
    }
    clsHoumonKangoCalendarMark m;
    m.SetMarkIndexAsString(QStringLiteral("v"));
    EXPECT_EQ(m.GetMarkList(), QString());
    EXPECT_TRUE(m.bNoMark);
    EXPECT_EQ(
        m.warning, QStringLiteral("不正なカレンダーの印コードが指定されました。(v)\r\n印なしで印字します。"));
    m.SetMarkIndex(44);
    EXPECT_TRUE(m.bTokubetuSijisho && m.bChoujikan && !m.bFukusuumei);
    EXPECT_EQ(m.GetMarkListIndexFromIndexString(QStringLiteral("i")), QStringLiteral("44"));
    EXPECT_EQ(m.GetMarkListIndexFromIndexString(QStringLiteral("#")), QString());
    EXPECT_EQ(m.GetMarkListIndexStringFromIndex(18), QStringLiteral("I"));
}
