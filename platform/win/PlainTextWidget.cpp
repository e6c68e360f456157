#include "platform/win/PlainTextWidget.h"

#include <QMimeData>
#include <QTextCursor>
#include <QtMath>
#include <algorithm>

namespace tvn::win {

PlainTextWidget::PlainTextWidget(const QString& text, QWidget* parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Focus only from a click into the text, so that a box's default button
    // keeps the first focus; Tab goes on to the next widget, and Enter and
    // Esc, which the text leaves alone, reach the box.
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
    // A label's look: no frame, the window's background through the text,
    // the text in the colour of a label's.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        colours.setBrush(group, QPalette::Text, colours.brush(group, QPalette::WindowText));
    setPalette(colours);

    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    measured_.setDocumentMargin(0);
    measured_.setDefaultTextOption(document()->defaultTextOption());

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void PlainTextWidget::setText(const QString& text)
{
    text_ = text;
    setPlainText(text);
    measured_.setPlainText(text);
    updateGeometry();
}

void PlainTextWidget::setWrapWidth(int pixels)
{
    wrapWidth_ = pixels;
    updateGeometry();
}

QSizeF PlainTextWidget::laidOut(qreal width) const
{
    if (measured_.defaultFont() != font())
        measured_.setDefaultFont(font());
    measured_.setTextWidth(width);
    return measured_.size();
}

QSize PlainTextWidget::frameExtent() const
{
    const QMargins m = contentsMargins() + viewportMargins();
    return { m.left() + m.right(), m.top() + m.bottom() };
}

QSize PlainTextWidget::sizeHint() const
{
    const int natural = qCeil(laidOut(-1).width()) + frameExtent().width();
    const int width = std::min(natural, wrapWidth_);
    return { width, heightForWidth(width) };
}

QSize PlainTextWidget::minimumSizeHint() const
{
    return sizeHint();
}

int PlainTextWidget::heightForWidth(int width) const
{
    const QSize frame = frameExtent();
    return qCeil(laidOut(std::max(0, width - frame.width())).height()) + frame.height();
}

QMimeData* PlainTextWidget::createMimeDataFromSelection() const
{
    // The cursor's text keeps every character as it stands (a no-break space
    // too) and marks a line break with the paragraph separator.
    QString selected = textCursor().selectedText();
    selected.replace(QChar::ParagraphSeparator, u'\n');
    auto* data = new QMimeData;
    data->setText(selected);
    return data;
}

} // namespace tvn::win

#include "moc_PlainTextWidget.cpp"
