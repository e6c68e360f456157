#include "platform/win/PlainTextWidget.h"

#include <QEvent>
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
    forgetSizes();
    updateGeometry();
}

void PlainTextWidget::setWrapWidth(int pixels)
{
    wrapWidth_ = pixels;
    updateGeometry();
}

QSizeF PlainTextWidget::laidOut(qreal width) const
{
    // The font is compared at each question, so that a font taken from the
    // parent or the application is measured however it came.
    if (measured_.defaultFont() != font()) {
        measured_.setDefaultFont(font());
        forgetSizes();
    }
    const auto layOut = [this](qreal w) {
        measured_.setTextWidth(w);
        return measured_.size();
    };
    if (width < 0) {
        if (!unbroken_)
            unbroken_ = layOut(-1);
        return *unbroken_;
    }
    // At least as wide as its longest line, the text breaks only where its
    // lines end, as it does unbroken.
    if (unbroken_ && width >= unbroken_->width())
        return { width, unbroken_->height() };
    for (int i = 0; i < sizesHeld_; ++i)
        if (sizes_[i].width == width)
            return sizes_[i].size;
    const QSizeF size = layOut(width);
    sizes_[nextSize_] = { width, size };
    nextSize_ = (nextSize_ + 1) % kSizesKept;
    sizesHeld_ = std::min(sizesHeld_ + 1, kSizesKept);
    return size;
}

void PlainTextWidget::forgetSizes() const
{
    unbroken_.reset();
    sizesHeld_ = 0;
    nextSize_ = 0;
}

void PlainTextWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        forgetSizes();
    QTextEdit::changeEvent(e);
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
