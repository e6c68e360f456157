#include "platform/net/Result.h"
#include "tests/support/VisualOrder.h"

#include <QFont>
#include <gtest/gtest.h>

using namespace tvn;

namespace {

const QString kFsi(u'\u2068');
const QString kPdi(u'\u2069');
const QString kRlo(u'\u202e');

} // namespace

// What a server sent, quoted into the program's words: a quote that holds a
// right-to-left letter or digit or a directional control stands between
// isolates, as many as its own unpaired isolates need, each paragraph of it
// apart, so that the program's words before and after it show as written
// (laid out as a label and as a box lays out its prompt); its own characters
// are all kept. Any other quote is left as it is.
TEST(Quote, NothingInAQuoteReordersTheProgramsWords)
{
    const struct {
        const char* name;
        QString sent;
        QString quoted;
    } cases[] = {
        { "plain", QStringLiteral("v9.99.99 <b>x</b> 1.2)"), QStringLiteral("v9.99.99 <b>x</b> 1.2)") },
        { "an override", QStringLiteral("v9.99.99 ") + kRlo + QStringLiteral("gpj.exe 1.2)etadpu"),
            kFsi + QStringLiteral("v9.99.99 ") + kRlo + QStringLiteral("gpj.exe 1.2)etadpu") + kPdi },
        { "Hebrew letters", QStringLiteral("v9 \u05e9\u05dc\u05d5\u05dd"),
            kFsi + QStringLiteral("v9 \u05e9\u05dc\u05d5\u05dd") + kPdi },
        { "Arabic digits", QStringLiteral("v\u0663"), kFsi + QStringLiteral("v\u0663") + kPdi },
        { "a letter beyond 16 bits written right to left", QStringLiteral("v9 \U00010900"),
            kFsi + QStringLiteral("v9 \U00010900") + kPdi },
        { "an embedding not ended", QStringLiteral("v9 \u202bab"),
            kFsi + QStringLiteral("v9 \u202bab") + kPdi },
        { "an isolate's end it did not open, then an override",
            QStringLiteral("a") + kPdi + kRlo + QStringLiteral("bc"),
            kFsi + kFsi + QStringLiteral("a") + kPdi + kRlo + QStringLiteral("bc") + kPdi },
        { "an isolate left open around an override", QStringLiteral("\u2067a") + kRlo + QStringLiteral("bc"),
            kFsi + QStringLiteral("\u2067a") + kRlo + QStringLiteral("bc") + kPdi + kPdi },
        { "an isolate left open after a letter written right to left", QStringLiteral("\u05e9\u2066a"),
            kFsi + QStringLiteral("\u05e9\u2066a") + kPdi + kPdi },
        { "two paragraphs, the second plain", kRlo + QStringLiteral("ab\ncd"),
            kFsi + kRlo + QStringLiteral("ab") + kPdi + QStringLiteral("\ncd") },
        { "two paragraphs, the second turned", QStringLiteral("ab\u0085") + kRlo + QStringLiteral("cd"),
            QStringLiteral("ab\u0085") + kFsi + kRlo + QStringLiteral("cd") + kPdi },
    };
    // The program's words around the quote, in brackets (which the layout
    // pairs, so that a letter written right to left inside them turns
    // nothing after them) and without.
    const struct {
        QString before;
        QString after;
    } words[] = {
        { QStringLiteral("新しいバージョン("), QStringLiteral(") 12 件がアップロードされています") },
        { QStringLiteral("サーバー "), QStringLiteral(" 12 件がアップロードされています") },
    };
    QFont font(QStringLiteral("IPAexGothic"));
    font.setPointSize(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString quoted = net::shortened(c.sent);
        EXPECT_EQ(quoted, c.quoted);
        EXPECT_EQ(net::isolated(c.sent), c.quoted);
        EXPECT_EQ(net::shortenedAsSent(c.sent), c.sent);
        for (const auto& [before, after] : words) {
            SCOPED_TRACE(before.toStdString());
            const QString text = before + quoted + after;
            const int end = int(text.size());
            const int quoteEnd = end - int(after.size());
            // Laid out as a label: one paragraph, each "\n" a line break.
            const auto label = test::LaidOutAsALabel(text, font);
            EXPECT_TRUE(test::ShowsInWrittenOrder(*label, 0, int(before.size())));
            EXPECT_TRUE(test::ShowsInWrittenOrder(*label, quoteEnd, end));
            // Laid out as a document's paragraph, its direction taken from
            // the text: the last paragraph of the quote and the words after
            // it.
            const int from = int(std::max(text.lastIndexOf(u'\n'), text.lastIndexOf(u'\u0085'))) + 1;
            QTextLayout paragraph(text.mid(from), font);
            paragraph.beginLayout();
            paragraph.createLine().setLineWidth(100000);
            paragraph.endLayout();
            EXPECT_TRUE(test::ShowsInWrittenOrder(paragraph, quoteEnd - from, end - from));
        }
    }
}

// A long quote is cut, then isolated, the "…" after the isolate; the log's
// cut keeps the characters as sent.
TEST(Quote, ALongQuoteIsCutBeforeItIsIsolated)
{
    const QString sent = kRlo + QString(299, u'x');
    EXPECT_EQ(net::shortened(sent), kFsi + sent.left(199) + kPdi + u'…');
    EXPECT_EQ(net::shortenedAsSent(sent), sent.left(199) + u'…');
    // A list cut after its last whole item.
    const QString items = QString(120, u'a') + QStringLiteral(", ") + kRlo + QStringLiteral("br, ");
    EXPECT_EQ(net::shortened(items + QString(300, u'y')), kFsi + items + kPdi + u'…');
}
