#pragma once

#include <QString>
#include <QTextDocument>
#include <QTextEdit>
#include <array>
#include <optional>

namespace tvn::win {

// A text shown exactly as written, for a box or window whose text may quote
// what a server or a file sent (a version line, an address): never read as
// markup, so a tag shows as its characters and nothing becomes a link. It
// reads like a label (no frame, no background, no scroll bars) but the user
// can select it with the mouse and copy it, and the copy is the text itself.
// A line breaks at a blank or between Japanese characters, and a run of
// letters without a blank (an address of some hundred characters) anywhere
// at the widget's edge, so no line runs past it.
//
// It asks for the width of its longest line, at most its wrap width, and
// for the height of all its lines at the width it is given
// (heightForWidth): a layout that gives it that height shows every line.
class PlainTextWidget : public QTextEdit {
    Q_OBJECT
public:
    explicit PlainTextWidget(const QString& text = {}, QWidget* parent = nullptr);

    // The text as given; shown as plain text whatever it holds. These hide
    // QTextEdit's setText, which would read a text that looks like markup
    // as markup.
    const QString& text() const { return text_; }
    void setText(const QString& text);

    // The widest the widget asks to be, in pixels (500 unless set); a
    // longer line wraps.
    void setWrapWidth(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    // The selection as plain text alone, as it stands in the text: a line
    // break of the text is copied as one, and nothing else is added or
    // changed.
    QMimeData* createMimeDataFromSelection() const override;
    // A change of font or style forgets the sizes measured.
    void changeEvent(QEvent* e) override;

private:
    // The size of the text laid out as the widget lays it out, at a width of
    // its contents (below 0: each line unbroken): measured once for the text
    // and font, then kept.
    QSizeF laidOut(qreal width) const;
    // The width and height of the frame around the contents.
    QSize frameExtent() const;
    void forgetSizes() const;

    QString text_;
    int wrapWidth_ = 500;
    // A copy of the shown document that the size questions lay out, so that
    // they never disturb what is shown.
    mutable QTextDocument measured_;
    // The sizes measured_ was laid out to, for the text and measured_'s
    // font: unbroken, and by the width of the contents below that. A layout
    // asks the same few widths many times while a box is made and shown
    // (its natural width, the width it is given), each a whole layout of
    // the text; the oldest of the widths is replaced by a new one.
    mutable std::optional<QSizeF> unbroken_;
    struct Measured {
        qreal width = 0;
        QSizeF size;
    };
    static constexpr int kSizesKept = 4;
    mutable std::array<Measured, kSizesKept> sizes_ {};
    mutable int sizesHeld_ = 0;
    mutable int nextSize_ = 0;
};

} // namespace tvn::win
