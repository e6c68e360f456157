/*
 * Numbers the calendar marks and converts between mark text, index and one-character code. The
 * mark list is the base: the code/mark pairs are built from it, and a table of 48 cells holds the
 * index for each combination of symbols that a lookup can ask for. Lists and table are made on
 * first use and then shared. The class goes from code to index to text and splits the text into
 * flags, from which GetMarkList composes a mark again.
 */
#include "medical/CalendarMark.h"

#include <array>

namespace tvn::medical {

namespace {

const QChar kTriangle(u'△');
const QChar kCircle(u'○');
const QChar kDouble(u'◎');
const QChar kDiamond(u'◇');
const QChar kSquare(u'□');
const QChar kDown(u'▽');
const QChar kCheck(u'レ');

// The mark list in index order. Entries 8, 15, 22 (and 36, 43, 50) have no ○,
// and 21, 28, 49 and 56 repeat earlier entries: the day evaluation and the
// stored codes rely on the places as they are.
const std::array<QString, kCalendarMarkCount>& marks()
{
    static const std::array<QString, kCalendarMarkCount> list = [] {
        std::array<QString, kCalendarMarkCount> m;
        const char16_t* const first[29] = { u" ", u"○", u"△", u"◎", u"◇", u"△◎", u"△◇", u"○□", u"▽", u"△▽",
            u"◎▽", u"◇▽", u"△◎▽", u"△◇▽", u"○□▽", u"□", u"△□", u"◎□", u"◇□", u"△◎□", u"△◇□", u"◎□", u"□▽",
            u"△□▽", u"◎□▽", u"◇□▽", u"△◎□▽", u"△◇□▽", u"◎□▽" };
        for (int i = 0; i < 29; ++i)
            m[size_t(i)] = QString::fromUtf16(first[i]);
        // Adds the レ twin of entries 1 to 28, 28 places further on: ○ is 1 and ○レ is 29. Entry 0,
        // the blank, has no twin, which gives 1 + 28 + 28 = 57.
        for (int i = 1; i <= 28; ++i)
            m[size_t(i + 28)] = m[size_t(i)] + kCheck;
        return m;
    }();
    return list;
}

QStringList buildPairs(bool withSeparator)
{
    QStringList pairs;
    const auto& m = marks();
    for (int i = 0; i < kCalendarMarkCount; ++i) {
        // The separator carries code "0", so choosing it reads as no mark. From here on a pair
        // sits one place later than its index.
        if (i == 29 && withSeparator)
            pairs << QStringLiteral("0") << QStringLiteral("---以下30分未満---");
        QString mark = m[size_t(i)];
        // The separator already tells the short visits apart, so the レ is dropped from the shown
        // text. The code next to it still differs from that of the full-length visit.
        if (withSeparator)
            mark.remove(kCheck);
        pairs << CalendarMarkIndexToCode(i) << mark;
    }
    return pairs;
}

// The flags a lookup reads from a mark text.
struct MarkFlags {
    bool triangle = false, circle = false, doubled = false, diamond = false;
    bool square = false, down = false, check = false;
    // ◇ wins when a text holds both ◇ and ◎.
    int kind() const { return diamond ? 3 : doubled ? 2 : 1; }
};

MarkFlags flagsOf(const QString& text)
{
    MarkFlags f;
    for (QChar c : text) {
        f.triangle = f.triangle || c == kTriangle;
        f.circle = f.circle || c == kCircle;
        f.doubled = f.doubled || c == kDouble;
        f.diamond = f.diamond || c == kDiamond;
        f.square = f.square || c == kSquare;
        f.down = f.down || c == kDown;
        f.check = f.check || c == kCheck;
    }
    return f;
}

// Packs the kind and four flags into one cell number from 0 to 47. Kind 2 with △ and ▽ gives 16 +
// 8 + 2 = 26.
int slotOf(int kind, bool triangle, bool square, bool down, bool check)
{
    return (kind - 1) * 16 + (triangle ? 8 : 0) + (square ? 4 : 0) + (down ? 2 : 0) + (check ? 1 : 0);
}

// The answer of the list walk for every combination of kind and flags, made
// once, so that a lookup reads the text and one table cell.
const std::array<int, 48>& lookupTable()
{
    static const std::array<int, 48> table = [] {
        std::array<int, 48> t {};
        for (int kind = 1; kind <= 3; ++kind)
            for (int bits = 0; bits < 16; ++bits) {
                const bool tri = bits & 8, sq = bits & 4, down = bits & 2, check = bits & 1;
                int found = 0;
                // The first match wins and entry 0 is skipped, so the order of the list decides:
                // ◎□ gives 17, not its repeat at 21. Kind 1 accepts any non-empty mark, so ○ at 1
                // is found only because it stands before ◎. A cell without a match stays 0.
                for (int i = 1; i < kCalendarMarkCount && found == 0; ++i)
                    if (MatchCalendarMark(marks()[size_t(i)], kind, tri, sq, down, check))
                        found = i;
                t[size_t(slotOf(kind, tri, sq, down, check))] = found;
            }
        return t;
    }();
    return table;
}

// Compares whole texts, so "12" lies between "0" and "9" but "9a" does not. An empty text sorts
// below each low bound used here, which lets callers read the first character afterwards.
bool between(const QString& text, char16_t low, char16_t high)
{
    return QString::compare(text, QString(QChar(low))) >= 0
        && QString::compare(text, QString(QChar(high))) <= 0;
}

} // namespace

const QStringList& CalendarMarkPairs(bool withSeparator)
{
    static const QStringList plain = buildPairs(false);
    static const QStringList display = buildPairs(true);
    return withSeparator ? display : plain;
}

QStringList GetCalendarMarkListPart(const QStringList& pairs, int offset)
{
    // Leaves out a last pair that lacks the asked element instead of reading past the end.
    QStringList out;
    out.reserve(pairs.size() / 2);
    for (qsizetype j = 0; 2 * j + offset < pairs.size(); ++j)
        out << pairs[2 * j + offset];
    return out;
}

QStringList GetCalendarMarks()
{
    return GetCalendarMarkListPart(CalendarMarkPairs(false), 1);
}

QStringList GetCalendarMarksWithSep()
{
    return GetCalendarMarkListPart(CalendarMarkPairs(true), 1);
}

QStringList GetCalendarMarkCodesWithSep()
{
    return GetCalendarMarkListPart(CalendarMarkPairs(true), 0);
}

QString CalendarMarkIndexToCode(int index)
{
    if (index >= 0 && index <= 9)
        return QString(QChar(u'0' + index));
    if (index >= 10 && index <= 35)
        return QString(QChar(65 + index - 10));
    if (index >= 36 && index <= 61)
        return QString(QChar(97 + index - 36));
    return {};
}

int CalendarMarkCodeToIndex(const QString& code)
{
    if (between(code, u'0', u'9')) {
        int value = 0;
        for (QChar c : code) {
            // isDigit also accepts digits of other scripts, and the second test keeps those out of
            // the sum.
            if (!c.isDigit() || c.unicode() > u'9')
                break;
            value = value * 10 + (c.unicode() - u'0');
            // Stops a long run of digits before the value can overflow an int; it never gets
            // beyond 10000009.
            if (value > 1000000)
                break;
        }
        return value;
    }
    // "B" gives 66 - 65 + 10 = 11, and "u" gives 117 - 97 + 36 = 56, the last mark.
    if (between(code, u'A', u'Z'))
        return code[0].unicode() - 65 + 10;
    if (between(code, u'a', u'z'))
        return code[0].unicode() - 97 + 36;
    return 0;
}

bool MatchCalendarMark(
    const QString& mark, int kind, bool withTriangle, bool withSquare, bool withDown, bool withCheck)
{
    const MarkFlags f = flagsOf(mark);
    // The four flags must agree exactly in both directions; ○ is not compared.
    if (f.triangle != withTriangle || f.square != withSquare || f.down != withDown || f.check != withCheck)
        return false;
    switch (kind) {
    case 1:
        return !mark.isEmpty();
    case 2:
        return f.doubled;
    case 3:
        return f.diamond;
    default:
        return mark.isEmpty();
    }
}

int GetCalendarMarkIndex(const QString& mark)
{
    const MarkFlags f = flagsOf(mark);
    // The table would answer □ alone with 7 (○□) and a blank with 1 (○), so such texts are turned
    // away first. ○▽ passes, lands in cell 2 and gives 8.
    if (f.kind() == 1 && !f.triangle && !f.circle)
        return 0;
    return lookupTable()[size_t(slotOf(f.kind(), f.triangle, f.square, f.down, f.check))];
}

void clsHoumonKangoCalendarMark::SetMarkList(const QString& aMarkList)
{
    mark_ = aMarkList;
    const MarkFlags f = flagsOf(aMarkList);
    bNoMark = aMarkList.isEmpty();
    bTokubetuSijisho = f.triangle;
    iFukusuukai = f.kind();
    bChoujikan = f.square;
    bFukusuumei = f.down;
}

void clsHoumonKangoCalendarMark::SetMarkIndex(int aIndex)
{
    SetMarkList(GetMarkListFromIndex(aIndex));
}

void clsHoumonKangoCalendarMark::SetMarkIndexAsString(const QString& aIndex)
{
    SetMarkList(GetMarkListFromIndexAsString(aIndex));
}

QString clsHoumonKangoCalendarMark::GetMarkList()
{
    QString m;
    if (!bNoMark) {
        // ○ is written only when neither △ nor ◎ or ◇ is. △ with kind 3 and □ composes △◇□, entry
        // 20 of the list.
        if (bTokubetuSijisho)
            m += kTriangle;
        else if (iFukusuukai < 2)
            m += kCircle;
        if (iFukusuukai > 2)
            m += kDiamond;
        else if (iFukusuukai > 1)
            m += kDouble;
        if (bChoujikan)
            m += kSquare;
        if (bFukusuumei)
            m += kDown;
    }
    mark_ = m;
    return m;
}

QString clsHoumonKangoCalendarMark::GetMarkListIndexStringFromIndex(int aIndex) const
{
    return CalendarMarkIndexToCode(aIndex);
}

QString clsHoumonKangoCalendarMark::GetMarkListIndexFromIndexString(const QString& aIndex) const
{
    if (between(aIndex, u'0', u'9'))
        return QString::number(aIndex[0].unicode() - 48);
    if (between(aIndex, u'A', u'Z'))
        return QString::number(aIndex[0].unicode() - 65 + 10);
    if (between(aIndex, u'a', u'z'))
        return QString::number(aIndex[0].unicode() - 97 + 36);
    return {};
}

QString clsHoumonKangoCalendarMark::GetMarkListFromIndex(int aIndex)
{
    // Goes through the code, so indexes 57 to 61 become "v" to "z" and leave the warning. An index
    // outside 0 to 61 has an empty code, which reads as index 0 without one.
    return GetMarkListFromIndexAsString(GetMarkListIndexStringFromIndex(aIndex));
}

QString clsHoumonKangoCalendarMark::GetMarkListFromIndexAsString(const QString& aIndex)
{
    warning.clear();
    const int index = CalendarMarkCodeToIndex(aIndex);
    // Codes made of several digits can land here as well: "57" is read as 57, one past the last
    // mark.
    if (index < 0 || index >= kCalendarMarkCount) {
        warning = QStringLiteral("不正なカレンダーの印コードが指定されました。(") + aIndex
            + QStringLiteral(")\r\n") + QStringLiteral("印なしで印字します。");
        return {};
    }
    return marks()[size_t(index)];
}

} // namespace tvn::medical
