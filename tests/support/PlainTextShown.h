#pragma once

#include "platform/win/PlainTextWidget.h"

#include <QMessageBox>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvn::test {

// What a PlainTextWidget shows, character for character: the lines of its
// document joined by line breaks.
inline QString ShownText(const win::PlainTextWidget& w)
{
    QStringList lines;
    for (QTextBlock block = w.document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    return lines.join(u'\n');
}

// Whether a shown PlainTextWidget shows text exactly as written (a line
// break written "\r\n" shows as one break), all of it in one format and no
// part of it a link, every line within the widget's width and every line
// within its height, the widget inside its window.
inline ::testing::AssertionResult ShowsWholeAsWritten(const win::PlainTextWidget& w, QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!w.isVisible())
        return ::testing::AssertionFailure() << "is hidden";
    const QString shown = ShownText(w);
    if (shown != text)
        return ::testing::AssertionFailure() << "shows [" << shown.toStdString() << "]";
    const QTextDocument& doc = *w.document();
    const QTextCharFormat first = doc.begin().charFormat();
    const int width = w.viewport()->width();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto f = block.begin(); !f.atEnd(); ++f) {
            if (f.fragment().charFormat().isAnchor())
                return ::testing::AssertionFailure() << "links [" << f.fragment().text().toStdString() << "]";
            if (f.fragment().charFormat() != first)
                return ::testing::AssertionFailure()
                    << "formats [" << f.fragment().text().toStdString() << "] apart";
        }
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (line.naturalTextWidth() > width)
                return ::testing::AssertionFailure()
                    << "runs " << line.naturalTextWidth() << " px into " << width << " px: ["
                    << block.text().mid(line.textStart(), line.textLength()).toStdString() << "]";
        }
    }
    if (doc.size().height() > w.viewport()->height())
        return ::testing::AssertionFailure()
            << "needs " << doc.size().height() << " px of height and has " << w.viewport()->height();
    const QWidget* window = w.window();
    if (!window->rect().contains(QRect(w.mapTo(window, QPoint(0, 0)), w.size())))
        return ::testing::AssertionFailure() << "lies outside its window";
    return ::testing::AssertionSuccess();
}

// Whether a shown message box shows its prompt so, in its PlainTextWidget.
inline ::testing::AssertionResult ShowsItsPromptWholeAsWritten(const QMessageBox& box)
{
    const auto* shown = box.findChild<win::PlainTextWidget*>();
    if (!shown)
        return ::testing::AssertionFailure() << "shows its prompt in no PlainTextWidget";
    return ShowsWholeAsWritten(*shown, box.text());
}

} // namespace tvn::test
