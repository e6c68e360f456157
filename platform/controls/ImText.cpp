#include "platform/controls/ImText.h"

#include "platform/controls/Navigation.h"
#include "platform/types/Sjis.h"
#include "platform/win/MsgBox.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QValidator>

namespace tvn::controls {

namespace {

// Tells the refusal of a character once the edit that met it is over; one
// box for the edits of one turn of the event loop (a validator may be asked
// more than once about one edit).
void tellOutsideCp932(const QString& character)
{
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [character] {
            pending = false;
            win::MsgBox(outsideCp932Message(character), win::vbExclamation);
        },
        Qt::QueuedConnection);
}

// The first character of text that CP932 lacks and before does not hold;
// "" when there is none.
QString newOutsideCp932(QStringView text, QStringView before)
{
    for (qsizetype from = 0; from < text.size();) {
        const QString c = firstOutsideCp932(text.sliced(from));
        if (c.isEmpty())
            return {};
        if (!before.contains(c))
            return c;
        from = text.indexOf(c, from) + c.size();
    }
    return {};
}

// Refuses every edit that brings in a character CP932 lacks, or, with a
// limit, every change that makes the text longer than its bytes. The field
// asks after the change is made: the text before it is the one its last
// textChanged gave, and a text set by the program (the field not modified)
// is taken as it is.
class StoredTextValidator : public QValidator {
public:
    StoredTextValidator(QLineEdit* edit, int maxBytes)
        : QValidator(edit)
        , edit_(edit)
        , max_(maxBytes)
        , before_(edit->text())
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
    }
    State validate(QString& input, int&) const override
    {
        if (max_ > 0 && cp932Length(input) > max_)
            return Invalid;
        if (!edit_->isModified())
            return Acceptable;
        if (const QString c = newOutsideCp932(input, before_); !c.isEmpty()) {
            tellOutsideCp932(c);
            return Invalid;
        }
        return Acceptable;
    }

private:
    QLineEdit* edit_;
    int max_;
    QString before_;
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

void refuseOutsideCp932(QLineEdit* edit)
{
    edit->setValidator(new StoredTextValidator(edit, 0));
}

QString outsideCp932Message(const QString& character)
{
    return QStringLiteral(
        "「%1」は帳票や請求データに使えない文字（シフトJISにない文字）のため入力できません。")
        .arg(character);
}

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
    setValidator(new StoredTextValidator(this, 0));
}

void ImText::setMaxBytes(int bytes)
{
    maxBytes_ = std::max(bytes, 0);
    delete validator();
    setValidator(new StoredTextValidator(this, maxBytes_));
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
            const QString pasted = data->text().remove(u'\n').remove(u'\r');
            // Refused whole before the cut could turn the character into "?".
            if (const QString c = newOutsideCp932(pasted, text()); !c.isEmpty()) {
                tellOutsideCp932(c);
            } else {
                const int selected = hasSelectedText() ? cp932Length(selectedText()) : 0;
                insert(fitting(text(), selected, pasted, maxBytes_));
            }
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
    if (const QString c = newOutsideCp932(commit, text()); !c.isEmpty()) {
        tellOutsideCp932(c);
        QInputMethodEvent refused(e->preeditString(), e->attributes());
        InputField::inputMethodEvent(&refused);
        commit.clear();
    } else if (!commit.isEmpty() && maxBytes_ > 0) {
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

bool ImTextMulti::acceptable(const QString& s)
{
    const QString c = newOutsideCp932(s, toPlainText());
    if (c.isEmpty())
        return true;
    tellOutsideCp932(c);
    return false;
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
    if (!e->text().isEmpty() && !acceptable(e->text()))
        return;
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
    if (!e->commitString().isEmpty() && !acceptable(e->commitString())) {
        QInputMethodEvent refused(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&refused);
        return;
    }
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
    if (source->hasText() && !acceptable(source->text()))
        return;
    if (maxBytes_ > 0 && source->hasText()) {
        insertLimited(source->text());
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace tvn::controls

#include "moc_ImText.cpp"
