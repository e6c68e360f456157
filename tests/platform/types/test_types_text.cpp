/*
 * Checks two kinds of Japanese text support: era dates, and the CP932 byte form of strings. The
 * era tests go from a date to its era and year, from a name to the era, and from an era year back
 * to a date. The Sjis tests tie length, encoding, decoding and cutting together, all of which must
 * agree on how many bytes a character takes. A character with no CP932 form counts and encodes as
 * a single question mark.
 */
#include "platform/types/Era.h"
#include "platform/types/Sjis.h"

#include <gtest/gtest.h>

using namespace tvn;

namespace {

// eraOf gives a null pointer for a date outside the table or an invalid one, so eraYear is called
// only once an era is found. The null QString returned otherwise compares equal to the "" in the
// test rows.
QString eraText(const QDate& d)
{
    const Era* e = eraOf(d);
    return e ? e->name + QString::number(eraYear(d)) : QString();
}

} // namespace

TEST(Era, BoundariesOfEveryEra)
{
    // Eras change within a calendar year, so neighbouring days are tested in pairs: 1912 is Meiji
    // 45 until 29 July and Taisho 1 from 30 July. Year numbers step on 1 January, not on the era's
    // anniversary, which makes Showa 1 just seven days long.
    struct Row {
        const char* name;
        QDate date;
        const char* expected;
    } rows[] = {
        { "before Meiji", QDate(1867, 12, 31), "" },
        { "first Meiji day", QDate(1868, 1, 1), "明治1" },
        { "last Meiji day", QDate(1912, 7, 29), "明治45" },
        { "first Taisho day", QDate(1912, 7, 30), "大正1" },
        { "last Taisho day", QDate(1926, 12, 24), "大正15" },
        { "first Showa day", QDate(1926, 12, 25), "昭和1" },
        { "last Showa day", QDate(1989, 1, 7), "昭和64" },
        { "first Heisei day", QDate(1989, 1, 8), "平成1" },
        { "last Heisei day", QDate(2019, 4, 30), "平成31" },
        { "first Reiwa day", QDate(2019, 5, 1), "令和1" },
        { "Reiwa 2", QDate(2020, 1, 1), "令和2" },
        { "Reiwa 8", QDate(2026, 12, 13), "令和8" },
        { "invalid date", QDate(), "" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(eraText(r.date), QString::fromUtf8(r.expected)) << r.name;
}

TEST(Era, TableHoldsReiwaAfterHeisei)
{
    const QList<Era>& all = eras();
    // Must stay an ASSERT: last() on an empty list is invalid.
    ASSERT_EQ(all.size(), 5);
    const Era& r = all.last();
    EXPECT_EQ(r.name, u"令和");
    EXPECT_EQ(r.shortName, u"令");
    EXPECT_EQ(r.roman, u"Reiwa");
    EXPECT_EQ(r.letter, u'R');
    EXPECT_EQ(r.firstDay, QDate(2019, 5, 1));
    // Strictly ascending first days mean that no two eras start together and that last() is the
    // newest.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].firstDay, all[i].firstDay);
}

TEST(Era, FindsEveryEraByEachOfItsNames)
{
    for (const Era& e : eras()) {
        // Letter case is ignored for the roman name and the letter. Comparing the name of the era
        // found also catches two eras sharing a short name or letter.
        for (const QString& t : { e.name, e.shortName, e.roman, e.roman.toUpper(), QString(e.letter),
                 QString(e.letter.toLower()) }) {
            const Era* found = findEra(t);
            ASSERT_NE(found, nullptr) << t.toStdString();
            EXPECT_EQ(found->name, e.name) << t.toStdString();
        }
    }
    EXPECT_EQ(findEra(u""), nullptr);
    EXPECT_EQ(findEra(u"X"), nullptr);
    // The whole text has to be a name; a known name followed by more text does not match.
    EXPECT_EQ(findEra(u"令和元"), nullptr);
}

TEST(Era, FromEraCountsFromTheFirstYear)
{
    const Era& heisei = *findEra(u"H");
    const Era& reiwa = *findEra(u"R");
    // The calendar year is the era's first year plus the number less one, so Heisei 32 is 1989 +
    // 31 = 2020. The result may lie after the era's end, but year 0 and days missing from the
    // calendar, such as 30 February, give nullopt.
    EXPECT_EQ(fromEra(reiwa, 1, 5, 1), QDate(2019, 5, 1));
    EXPECT_EQ(fromEra(reiwa, 8, 12, 13), QDate(2026, 12, 13));
    EXPECT_EQ(fromEra(heisei, 31, 4, 30), QDate(2019, 4, 30));
    EXPECT_EQ(fromEra(heisei, 32, 1, 1), QDate(2020, 1, 1)); // written before the change of era
    EXPECT_EQ(fromEra(heisei, 0, 1, 1), std::nullopt);
    EXPECT_EQ(fromEra(reiwa, 1, 2, 30), std::nullopt);
}

TEST(Sjis, LengthsInCp932Bytes)
{
    struct Row {
        const char* name;
        const char* text;
        int bytes;
    } rows[] = {
        { "ascii", "ab", 2 },
        { "hiragana", "あい", 4 },
        { "half-width katakana", "ｱｲ", 2 },
        { "roman numeral", "Ⅰ", 2 },
        { "wave dash as Windows has it", "～", 2 },
        { "wave dash of JIS", "〜", 2 },
        { "circled digit", "①", 2 },
        { "IBM extension", "髙", 2 },
        { "not in CP932", "€", 1 },
        { "outside the BMP", "😀", 1 },
        { "empty", "", 0 },
    };
    for (const Row& r : rows)
        EXPECT_EQ(cp932Length(QString::fromUtf8(r.text)), r.bytes) << r.name;
}

TEST(Sjis, WindowsMappingsBothWays)
{
    struct Row {
        const char* name;
        const char* text;
        QByteArray bytes;
    } rows[] = {
        { "fullwidth tilde", "～", "\x81\x60" },
        { "parallel", "∥", "\x81\x61" },
        { "fullwidth minus", "－", "\x81\x7C" },
        { "cent", "￠", "\x81\x91" },
        { "pound", "￡", "\x81\x92" },
        { "not sign", "￢", "\x81\xCA" },
        { "roman numeral one", "Ⅰ", "\x87\x54" },
        { "small roman one", "ⅰ", "\xFA\x40" },
        { "user-defined first", "\xEE\x80\x80", "\xF0\x40" },
        { "user-defined last", "\xEE\x9D\x97", "\xF9\xFC" },
        { "half-width katakana", "ｱ", "\xB1" },
        { "backslash", "\\", "\x5C" },
    };
    // Both directions are checked, so each row must be a pair that survives the round trip. Both ～
    // and 〜 have a two-byte form, but 0x81 0x60 decodes to ～, which is why that one stands here.
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(toCp932(text), r.bytes) << r.name;
        EXPECT_EQ(fromCp932(r.bytes), text) << r.name;
    }
}

TEST(Sjis, UnmappableBecomesOneQuestionMark)
{
    EXPECT_EQ(toCp932(u"a€b"), QByteArray("a?b"));
    // A surrogate pair must be consumed as one character; handling its halves separately would
    // give two question marks.
    EXPECT_EQ(toCp932(QString::fromUtf8("あ😀い")), QByteArray("\x82\xA0?\x82\xA2"));
    EXPECT_EQ(toCp932(QString(QChar(0xD800))), QByteArray("?")); // lone surrogate
}

TEST(Sjis, TheFirstCharacterOutsideCp932IsNamedWhole)
{
    const struct {
        const char* name;
        QString text;
        QString outside;
    } rows[] = {
        { "ascii", QStringLiteral("abc?"), {} },
        { "Windows characters", QString::fromUtf8("Ⅰ～〜①髙ｱ山田"), {} },
        { "user-defined area", QString(QChar(0xE000)), {} },
        { "an emoji, both halves", QString::fromUtf8("山田😀太郎€"), QString::fromUtf8("😀") },
        { "the euro sign", QString::fromUtf8("a€b"), QString::fromUtf8("€") },
        { "a lone surrogate", QStringLiteral("a") + QChar(0xD800), QString(QChar(0xD800)) },
    };
    for (const auto& r : rows)
        EXPECT_EQ(firstOutsideCp932(r.text), r.outside) << r.name;
}

TEST(Sjis, BrokenBytesDecodeWithoutLosingTheRest)
{
    // A lead byte at the end, with no trail byte to follow, becomes one replacement character.
    EXPECT_EQ(fromCp932(QByteArray("a\x82")), QString::fromUtf8("a\uFFFD"));
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \x80 escape.
    EXPECT_EQ(fromCp932(QByteArray("\x80"
                                   "b")),
        QString::fromUtf8("\uFFFDb"));
    // The explicit length is needed: without it QByteArray would stop at the zero byte and hold
    // nothing.
    EXPECT_EQ(fromCp932(QByteArray("\x00x", 2)), QString(QChar(0)) + u'x');
}

TEST(Sjis, CutsNeverSplitATwoByteCharacter)
{
    const QString s = QString::fromUtf8("aあｱい"); // bytes: a, 2, 1, 2 = 6
    struct Row {
        qsizetype n;
        const char* left;
    } rows[] = {
        { 0, "" },
        { 1, "a" },
        { 2, "a" },
        { 3, "aあ" },
        { 4, "aあｱ" },
        { 5, "aあｱ" },
        { 6, "aあｱい" },
        { 9, "aあｱい" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(cp932Left(s, r.n), QString::fromUtf8(r.left)) << r.n;
    // A trail byte that looks like a lead byte does not fool the scan: "ソ" is 0x83 0x5C.
    const QByteArray b = toCp932(QString::fromUtf8("ソ\x83"));
    // Offset 2 is just after ソ and already a boundary; offset 1 is inside it and moves back to 0.
    EXPECT_EQ(cp932BoundaryBefore(b, 2), 2);
    EXPECT_EQ(cp932BoundaryBefore(b, 1), 0);
}
