/*
 * Pins down the text helpers by exact results: byte lengths, cutting at delimiters, the size limit
 * of the progress text, item lists and full-width conversion. The question helpers are run with
 * queued answers in place of message boxes, and the recorded requests are then compared with the
 * expected wording, style and default. Japanese text passes through a small UTF-8 helper on both
 * the input and the expected side.
 */
#include "common/Confirm.h"
#include "common/ListDialog.h"
#include "common/TextUtil.h"
#include "platform/win/MsgBox.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::win;

namespace {
// An ordinary function, called with parentheses; u8 directly before the quote would be the
// language's own literal prefix, with another type.
QString u8(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

TEST(ByteLength, LengthsAndCuts)
{
    // Letters and half-width kana count one byte, full-width characters two; the euro sign counts
    // one, so "a€" gives 2.
    EXPECT_EQ(AnsiLenB("ab"), 2);
    EXPECT_EQ(AnsiLenB(u8("あい")), 4);
    EXPECT_EQ(AnsiLenB(u8("ｱｲ")), 2);
    EXPECT_EQ(AnsiLenB(u8("Ⅰ～")), 4);
    EXPECT_EQ(AnsiLenB(u8("a€")), 2);

    // Two characters take 4 bytes and a third would need 6, so a limit of 5 cuts before it rather
    // than through it.
    EXPECT_EQ(AnsiLeftB(u8("訪問看護"), 5), u8("訪問"));
    EXPECT_EQ(AnsiLeftB(u8("ab"), 0), "");
}

TEST(Delimited, CutToken)
{
    // The token is returned and s itself is shortened to what follows the delimiter, so repeated
    // calls walk through a list.
    QString s = "a,b,c";
    EXPECT_EQ(CutToken(s, ","), "a");
    EXPECT_EQ(s, "b,c");
    s = "abc";
    EXPECT_EQ(CutToken(s, ","), "abc");
    EXPECT_EQ(s, "");
    // An empty delimiter counts as not found: the whole text is the token and s ends up empty,
    // which the next call then gets.
    s = "a,b";
    EXPECT_EQ(CutToken(s, ""), "a,b");
    EXPECT_EQ(s, "");
    EXPECT_EQ(CutToken(s, ","), "");
    s = "x::y";
    EXPECT_EQ(CutToken(s, "::"), "x");
    EXPECT_EQ(s, "y");
}

TEST(Delimited, GetDelimField)
{
    // Fields count from 1. A number outside the range and an empty field both give "", so a caller
    // can't tell them apart; an empty delimiter also gives "", unlike CutToken.
    struct Row {
        const char* s;
        int n;
        const char* delimiter;
        const char* expected;
    } rows[] = {
        { "a,b,c", 3, ",", "c" },
        { "a,b,c", 4, ",", "" },
        { "a,b,c", 0, ",", "" },
        { "a,b,c", 1, ",", "a" },
        { "abc", 1, ",", "abc" },
        { "abc", 2, ",", "" },
        { "a,,c", 2, ",", "" },
        { "a,,c", 3, ",", "c" },
        { "", 1, ",", "" },
        { "a,b", 1, "", "" },
        { "a--b--c", 2, "--", "b" },
        { "a,b,", 3, ",", "" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetDelimField(r.s, r.n, r.delimiter), r.expected) << r.s << " " << r.n;
}

TEST(ProgressText, DropsTheFirstLineWhenFull)
{
    // 4,990 + 20 = 5,010 is too long. Dropping the first line with its line break (12 characters)
    // leaves 4,998.
    const QString old = QString(10, u'x') + "\r\n" + QString(4978, u'y'); // 4,990 characters
    const QString msg(20, u'm');
    EXPECT_EQ(AppendProgressText(old, msg), QString(4978, u'y') + msg);
    // Without a line break the old text is one line, so it goes as a whole.
    EXPECT_EQ(AppendProgressText(QString(4990, u'z'), msg), msg);
    // Up to 4,999 characters together nothing is dropped.
    EXPECT_EQ(AppendProgressText(QString(4979, u'z'), msg).size(), 4999);
    // One line per call: a long message can leave the text over the limit.
    const QString twoLines = "a\r\nb\r\n" + QString(4000, u'c');
    // 4,006 + 1,000 = 5,006; dropping "a" and its line break takes off 3 and leaves 5,003.
    EXPECT_EQ(AppendProgressText(twoLines, QString(1000, u'm')),
        "b\r\n" + QString(4000, u'c') + QString(1000, u'm'));
}

TEST(Questions, ConfirmSaveAndDiscard)
{
    ScriptedMessages script;
    // Answers are used up in this order, so they must match the order of the calls below.
    script.then(vbCancel).then(vbYes).then(vbCancel);
    EXPECT_EQ(ConfirmSave(), vbCancel);
    EXPECT_EQ(ConfirmSave(u8("保存しますか"), u8("確認")), vbYes);
    EXPECT_EQ(ConfirmDiscard(), vbCancel);
    ASSERT_EQ(script.asked().size(), 3);
    EXPECT_EQ(script.asked()[0].prompt, u8("変更されていますが保存しますか？"));
    EXPECT_EQ(script.asked()[0].title, u8("変更保存確認"));
    EXPECT_EQ(script.asked()[0].style, vbQuestion + vbYesNoCancel);
    EXPECT_EQ(script.asked()[1].prompt, u8("保存しますか"));
    EXPECT_EQ(script.asked()[1].title, u8("確認"));
    EXPECT_EQ(script.asked()[2].prompt, u8("更新した内容は破棄されます。終了してもよろしいですか?"));
    EXPECT_EQ(script.asked()[2].title, u8("変更破棄確認"));
    EXPECT_EQ(script.asked()[2].icon(), vbExclamation);
    EXPECT_EQ(script.asked()[2].defaultAnswer(), vbCancel);
}

TEST(Questions, ListDialogItemsAndHandler)
{
    // The flag true drops empty lines; false keeps a line of spaces and the empty piece after a
    // final line break. Empty text still gives no items.
    EXPECT_EQ(SplitItemList("a\r\n\r\nb", true), QStringList({ "a", "b" }));
    EXPECT_EQ(SplitItemList("a\r\n  \r\nb", false), QStringList({ "a", "  ", "b" }));
    EXPECT_EQ(SplitItemList("a\r\nb\r\n", false), QStringList({ "a", "b", "" }));
    EXPECT_EQ(SplitItemList("a\r\nb\r\n", true), QStringList({ "a", "b" }));
    EXPECT_EQ(SplitItemList("", false), QStringList());

    EXPECT_EQ(OpenListDialog("t", "m", 1, "a", false), 0); // no handler: closed
    ListDialogRequest seen;
    setListDialogHandler([&](const ListDialogRequest& r) {
        seen = r;
        return 6;
    });
    // The handler's number comes back unchanged, and the request it sees holds the text already
    // split into items.
    EXPECT_EQ(OpenListDialog(u8("履歴確認"), "m", 1, "x\r\ny", false), 6);
    EXPECT_EQ(seen.title, u8("履歴確認"));
    EXPECT_EQ(seen.items, QStringList({ "x", "y" }));
}

TEST(FullWidth, HalfWidthLettersSignsAndKanaBecomeFullWidth)
{
    EXPECT_EQ(ToWide(u8("@01 Ab-9×3")), u8("＠０１　Ａｂ－９×３"));
    // A voicing mark joins the kana before it.
    EXPECT_EQ(ToWide(u8("ｶﾞｲﾀﾞﾝﾊﾟ")), u8("ガイダンパ"));
    EXPECT_EQ(ToWide(u8("ｱ｡")), u8("ア。"));
    // What is full-width already, and kanji, stay as they are.
    EXPECT_EQ(ToWide(u8("感染対策ＡＢ　")), u8("感染対策ＡＢ　"));
    EXPECT_EQ(ToWide(QString()), QString());
}
