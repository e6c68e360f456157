#pragma once

#include <QFont>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace tvn::test {

// Whether the characters from..to of a laid-out paragraph (positions in its
// text) show in the order they are written: on each line, each of them to
// the right of the one before it and of every character before from. A
// character that takes no room (an isolate's mark) is passed over. So a
// right-to-left override quoted before them, which would show them
// backwards or to the left of the quote, fails.
inline ::testing::AssertionResult ShowsInWrittenOrder(
    const QTextLayout& layout, const QString& text, int from, int to)
{
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        const int start = line.textStart();
        const int first = std::max(from, start);
        const int last = std::min(to, start + line.textLength());
        if (first >= last)
            continue;
        // The left and right edge of the character at i.
        const auto edges = [&](int i) {
            const qreal a = line.cursorToX(i, QTextLine::Leading);
            const qreal b = line.cursorToX(i, QTextLine::Trailing);
            return std::pair { std::min(a, b), std::max(a, b) };
        };
        qreal right = -std::numeric_limits<qreal>::infinity();
        for (int i = start; i < first; ++i)
            right = std::max(right, edges(i).second);
        for (int i = first; i < last; ++i) {
            const auto [left, itsRight] = edges(i);
            if (itsRight <= left)
                continue;
            if (left < right - 0.5)
                return ::testing::AssertionFailure()
                    << "[" << text.mid(i, 1).toStdString() << "] at " << i << " shows at " << left
                    << " px, left of " << right << " px, in the line ["
                    << text.mid(start, line.textLength()).toStdString() << "]";
            right = itsRight;
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult ShowsInWrittenOrder(const QTextLayout& layout, int from, int to)
{
    return ShowsInWrittenOrder(layout, layout.text(), from, to);
}

// The same for a paragraph of a document, as the document lays it out.
inline ::testing::AssertionResult ShowsInWrittenOrder(const QTextBlock& block, int from, int to)
{
    return ShowsInWrittenOrder(*block.layout(), block.text(), from, to);
}

// text laid out as a label draws it in font (QPainter::drawText): left to
// right, each "\n" a line break within one paragraph.
inline std::unique_ptr<QTextLayout> LaidOutAsALabel(QString text, const QFont& font)
{
    text.replace(u'\n', QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
        line.setLineWidth(100000);
    layout->endLayout();
    return layout;
}

} // namespace tvn::test
