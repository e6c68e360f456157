#pragma once

#include "platform/controls/InputField.h"

#include <QPlainTextEdit>

namespace tvn::controls {

// Stored texts hold only what CP932 can encode, since every claim file and
// form counts and writes CP932: a character outside it that is typed, pasted
// or committed by the input method is refused (the change is not made) and
// the box outsideCp932Message names it, through the message-box service once
// the edit is over. A text that already held the character (stored before)
// can still be edited. ImText and ImTextMulti refuse so always; a plain
// QLineEdit of a stored text gets it from refuseOutsideCp932 (it then takes
// the edit's validator).
void refuseOutsideCp932(QLineEdit* edit);
QString outsideCp932Message(const QString& character);

// A one-line text field (imText). Its length may be limited in bytes of
// Shift-JIS (CP932), as the database columns count them: typing, pasting or
// converting with the input method never makes the text longer; a text set
// by the program is cut at the limit.
class ImText : public InputField {
    Q_OBJECT
public:
    explicit ImText(QWidget* parent = nullptr);

    // 0: no limit.
    void setMaxBytes(int bytes);
    int maxBytes() const { return maxBytes_; }

    // Cuts the text to the byte limit. Hides QLineEdit::setText.
    void setText(const QString& text);

signals:
    // The reading (kana) of text that the input method has just converted
    // and committed, as far as the input method shows it while composing.
    void readingReported(const QString& reading);

protected:
    void inputMethodEvent(QInputMethodEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    int maxBytes_ = 0;
    QString reading_; // kana typed in the running composition
    bool converting_ = false; // the composition shows more than kana
};

// A multi-line text field. Enter and Shift+Enter move to the next and the
// previous field when set so; a line break is then typed with Ctrl+Enter.
class ImTextMulti : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ImTextMulti(QWidget* parent = nullptr);

    void setMaxBytes(int bytes);
    int maxBytes() const { return maxBytes_; }
    QString text() const { return toPlainText(); }
    void setText(const QString& text);

    void setNextKeys(QList<QKeyCombination> keys) { nextKeys_ = std::move(keys); }
    void setPreviousKeys(QList<QKeyCombination> keys) { previousKeys_ = std::move(keys); }
    void setEnterNavigation();
    void setImeMode(ImeMode mode) { tvn::controls::setImeMode(this, mode); }

signals:
    void changed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void insertLimited(const QString& s);
    // False, with the refusal told, when s holds a character CP932 lacks.
    bool acceptable(const QString& s);
    int maxBytes_ = 0;
    QString lastText_;
    QList<QKeyCombination> nextKeys_;
    QList<QKeyCombination> previousKeys_;
};

// Kana only (hiragana, katakana, the prolonged sound mark): the text an
// input method shows before it converts.
bool isKanaOnly(QStringView s);

} // namespace tvn::controls
