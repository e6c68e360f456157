#include "platform/win/PlainTextWidget.h"

#include <QFont>
#include <QVBoxLayout>
#include <QWidget>
#include <QtMath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tvn;

namespace {

// Every size a layout asks of the widget: its size hints and its height at
// a few widths (wider than the text, narrower, and the width of a line
// broken in two).
std::vector<int> sizesOf(const win::PlainTextWidget& w)
{
    const QSize hint = w.sizeHint();
    const QSize least = w.minimumSizeHint();
    return { hint.width(), hint.height(), least.width(), least.height(), w.heightForWidth(400),
        w.heightForWidth(160), w.heightForWidth(90), w.heightForWidth(hint.width()) };
}

const QString kText = QStringLiteral("事業所がまだ登録されていません。事業所の登録を行いますか？");

// The widget in a window of its own, in the window's font.
struct Shown {
    QWidget window;
    win::PlainTextWidget* text;
    explicit Shown(const QString& shown, int pointSize = 10)
    {
        QFont font = window.font();
        font.setPointSize(pointSize);
        window.setFont(font);
        text = new win::PlainTextWidget(shown, &window);
        text->setWrapWidth(300);
        (new QVBoxLayout(&window))->addWidget(text);
    }
};

} // namespace

// The sizes measured are kept only for the text, the font and the width
// they were measured at: after a change of any of them, every size the
// widget answers is the size a widget made so from the start answers, and
// differs from the size before the change.
TEST(PlainTextWidget, ASizeIsMeasuredAgainAfterItsTextFontOrWidthChanges)
{
    const QString longer = kText + QStringLiteral("\nhttp://update.test/") + QString(120, u'x');
    QFont larger = Shown(kText).text->font();
    larger.setPointSize(16);
    const struct {
        const char* name;
        std::function<void(Shown&)> change;
        std::function<std::unique_ptr<Shown>()> madeSo;
    } cases[] = {
        { "the text", [&](Shown& s) { s.text->setText(longer); },
            [&] { return std::make_unique<Shown>(longer); } },
        { "the widget's font", [&](Shown& s) { s.text->setFont(larger); },
            [&] {
                auto s = std::make_unique<Shown>(kText);
                s->text->setFont(larger);
                return s;
            } },
        { "the window's font, which the widget takes",
            [&](Shown& s) {
                QFont f = s.window.font();
                f.setPointSize(16);
                s.window.setFont(f);
            },
            [&] { return std::make_unique<Shown>(kText, 16); } },
        { "the wrap width", [&](Shown& s) { s.text->setWrapWidth(120); },
            [&] {
                auto s = std::make_unique<Shown>(kText);
                s->text->setWrapWidth(120);
                return s;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shown shown(kText);
        shown.window.show();
        const std::vector<int> before = sizesOf(*shown.text);
        c.change(shown);
        const std::vector<int> after = sizesOf(*shown.text);
        const auto fresh = c.madeSo();
        fresh->window.show();
        EXPECT_EQ(after, sizesOf(*fresh->text));
        EXPECT_NE(after, before);
        // The window takes the new size.
        shown.window.adjustSize();
        fresh->window.adjustSize();
        EXPECT_EQ(shown.window.size(), fresh->window.size());
    }
    // The height at each width is that width's, whichever was asked first.
    Shown shown(kText);
    for (const int width : { 400, 160, 90, 160, 60, 400, 50, 90, 70, 80, 400 })
        EXPECT_EQ(shown.text->heightForWidth(width), Shown(kText).text->heightForWidth(width)) << width;
}

// The height the widget asks for at a width is the height its own document
// takes when the widget has that width: at its natural width and wider (where
// its lines break only where they end) and narrower (where they wrap), each
// width asked before and after the others.
TEST(PlainTextWidget, TheHeightAskedAtAWidthIsTheHeightItsTextTakesThere)
{
    const QString texts[] = {
        QStringLiteral("保存しますか？"),
        QStringLiteral("事業所がまだ登録されていません。\n事業所の登録を行いますか？ "),
        QStringLiteral("ファイル 'http://update.test/") + QString(200, u'x')
            + QStringLiteral("' をダウンロード中にエラーが発生しました\n0:HTTP 404"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        win::PlainTextWidget shown(text);
        shown.show();
        const int natural = shown.sizeHint().width();
        for (const int width :
            { natural, natural + 1, natural + 60, 400, natural - 1, 160, 90, natural, 400 }) {
            SCOPED_TRACE(width);
            const int asked = shown.heightForWidth(width);
            shown.resize(width, asked);
            EXPECT_EQ(shown.width(), width);
            EXPECT_EQ(asked,
                qCeil(shown.document()->size().height()) + (shown.height() - shown.viewport()->height()));
        }
    }
}
