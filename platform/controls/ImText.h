#pragma once

#include "platform/controls/InputField.h"

#include <QPlainTextEdit>

namespace tvn::controls {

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
    int maxBytes_ = 0;
    QString lastText_;
    QList<QKeyCombination> nextKeys_;
    QList<QKeyCombination> previousKeys_;
};

// Kana only (hiragana, katakana, the prolonged sound mark): the text an
// input method shows before it converts.
bool isKanaOnly(QStringView s);

} // namespace tvn::controls
