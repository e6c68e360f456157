#include "platform/controls/ImText.h"

#include "platform/controls/Navigation.h"
#include "platform/types/Sjis.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QValidator>

namespace tvn::controls {

namespace {

// Refuses every change that makes the text longer than the limit.
class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(int maxBytes, QObject* parent)
        : QValidator(parent)
        , max_(maxBytes)
    {
    }
    State validate(QString& input, int&) const override
    {
        return cp932Length(input) <= max_ ? Acceptable : Invalid;
    }

private:
    int max_;
};

// The part of `insert` that fits when it joins `current` (whose
// selection of `replaced` bytes goes away).
QString fitting(const QString& current, int replacedBytes, const QString& insert, int maxBytes)
{
    if (maxBytes <= 0)
        return insert;
    const int room = maxBytes - (cp932Length(current) - replacedBytes);
    if (room <= 0)
        return {};
    return cp932Left(insert, room);
}

} // namespace

bool isKanaOnly(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool kana
            = (u >= 0x3041 && u <= 0x309F) || (u >= 0x30A0 && u <= 0x30FF) || (u >= 0xFF66 && u <= 0xFF9F);
        if (!kana)
            return false;
    }
    return true;
}

ImText::ImText(QWidget* parent)
    : InputField(parent)
{
    connect(this, &QLineEdit::textChanged, this, &InputField::changed);
}

void ImText::setMaxBytes(int bytes)
{
    maxBytes_ = std::max(bytes, 0);
    delete validator();
    setValidator(maxBytes_ > 0 ? new ByteLimitValidator(maxBytes_, this) : nullptr);
    if (maxBytes_ > 0 && cp932Length(text()) > maxBytes_)
        QLineEdit::setText(cp932Left(text(), maxBytes_));
}

void ImText::setText(const QString& t)
{
    QLineEdit::setText(maxBytes_ > 0 ? cp932Left(t, maxBytes_) : t);
}

void ImText::keyPressEvent(QKeyEvent* e)
{
    // A pasted text is cut to what still fits.
    if (maxBytes_ > 0 && e->matches(QKeySequence::Paste) && !isReadOnly()) {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data && data->hasText()) {
            const int selected = hasSelectedText() ? cp932Length(selectedText()) : 0;
            insert(fitting(text(), selected, data->text().remove(u'\n').remove(u'\r'), maxBytes_));
        }
        e->accept();
        return;
    }
    InputField::keyPressEvent(e);
}

void ImText::inputMethodEvent(QInputMethodEvent* e)
{
    // The reading: the composition while it shows kana only; once the input
    // method shows converted text, the kana seen last stands.
    if (!e->preeditString().isEmpty()) {
        if (isKanaOnly(e->preeditString()) && !converting_)
            reading_ = e->preeditString();
        else
            converting_ = true;
    }
    QString commit = e->commitString();
    if (!commit.isEmpty() && maxBytes_ > 0) {
        const int selected = hasSelectedText() ? cp932Length(selectedText()) : 0;
        const QString fit = fitting(text(), selected, commit, maxBytes_);
        if (fit != commit) {
            QInputMethodEvent cut(e->preeditString(), e->attributes());
            cut.setCommitString(fit, e->replacementStart(), e->replacementLength());
            InputField::inputMethodEvent(&cut);
            commit = fit;
        } else {
            InputField::inputMethodEvent(e);
        }
    } else {
        InputField::inputMethodEvent(e);
    }
    if (!commit.isEmpty() && e->preeditString().isEmpty()) {
        const QString reading = isKanaOnly(commit) ? commit : reading_;
        reading_.clear();
        converting_ = false;
        if (!reading.isEmpty())
            emit readingReported(reading);
    } else if (e->preeditString().isEmpty() && commit.isEmpty()) {
        reading_.clear(); // composition cancelled
        converting_ = false;
    }
}

ImTextMulti::ImTextMulti(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = toPlainText();
        if (t == lastText_)
            return;
        lastText_ = t;
        emit changed();
    });
}

void ImTextMulti::setMaxBytes(int bytes)
{
    maxBytes_ = std::max(bytes, 0);
    if (maxBytes_ > 0 && cp932Length(toPlainText()) > maxBytes_)
        setPlainText(cp932Left(toPlainText(), maxBytes_));
}

void ImTextMulti::setText(const QString& t)
{
    setPlainText(maxBytes_ > 0 ? cp932Left(t, maxBytes_) : t);
}

void ImTextMulti::setEnterNavigation()
{
    nextKeys_ = { QKeyCombination(Qt::Key_Return) };
    previousKeys_ = { QKeyCombination(Qt::ShiftModifier, Qt::Key_Return) };
}

void ImTextMulti::insertLimited(const QString& s)
{
    const QTextCursor c = textCursor();
    const int selected = c.hasSelection() ? cp932Length(c.selectedText()) : 0;
    const QString fit = fitting(toPlainText(), selected, s, maxBytes_);
    if (fit.isEmpty() && !s.isEmpty())
        return;
    textCursor().insertText(fit);
}

void ImTextMulti::keyPressEvent(QKeyEvent* e)
{
    if (matchesKey(nextKeys_, e)) {
        moveFocus(this, true);
        return;
    }
    if (matchesKey(previousKeys_, e)) {
        moveFocus(this, false);
        return;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter) {
        insertLimited(QStringLiteral("\n")); // Ctrl+Enter, or Enter when it does not move on
        return;
    }
    if (maxBytes_ > 0 && !e->text().isEmpty() && e->text()[0].isPrint()) {
        insertLimited(e->text());
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void ImTextMulti::inputMethodEvent(QInputMethodEvent* e)
{
    if (maxBytes_ > 0 && !e->commitString().isEmpty()) {
        const QTextCursor c = textCursor();
        const int selected = c.hasSelection() ? cp932Length(c.selectedText()) : 0;
        const QString fit = fitting(toPlainText(), selected, e->commitString(), maxBytes_);
        if (fit != e->commitString()) {
            QInputMethodEvent cut(e->preeditString(), e->attributes());
            cut.setCommitString(fit, e->replacementStart(), e->replacementLength());
            QPlainTextEdit::inputMethodEvent(&cut);
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void ImTextMulti::insertFromMimeData(const QMimeData* source)
{
    if (maxBytes_ > 0 && source->hasText()) {
        insertLimited(source->text());
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace tvn::controls
