#pragma once

#include "platform/controls/InputMethod.h"

#include <QKeyCombination>
#include <QLineEdit>
#include <QList>

namespace tvn::controls {

// What every input field shares (text, date, number and time fields):
// a caption drawn inside the field's frame, left of the input;
// keys that move to the next and the previous field; the input-method mode.
// A field holds a committed value and shows it in its display form while
// it does not have the focus; what the user types is read when the field
// loses the focus, on Enter and on a key that moves on.
class InputField : public QLineEdit {
    Q_OBJECT
public:
    explicit InputField(QWidget* parent = nullptr);

    // The caption stays visible while the field is empty and while it holds
    // a value, as a label inside the field.
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }

    // Keys that move the focus on and back ({Enter}, +{Enter}, {Down} ...).
    // Left and Right move only when the cursor stands at the edge of the
    // text. None by default: Tab and Shift+Tab move as everywhere.
    void setNextKeys(QList<QKeyCombination> keys) { nextKeys_ = std::move(keys); }
    void setPreviousKeys(QList<QKeyCombination> keys) { previousKeys_ = std::move(keys); }
    const QList<QKeyCombination>& nextKeys() const { return nextKeys_; }
    const QList<QKeyCombination>& previousKeys() const { return previousKeys_; }
    // Enter moves on, Shift+Enter back.
    void setEnterNavigation();

    void setImeMode(ImeMode mode) { tvn::controls::setImeMode(this, mode); }

    // Reads what was typed into the value now (as leaving the field does).
    // Returns false when the text was refused; the value is then shown again.
    bool commit();

    QSize sizeHint() const override;

signals:
    // The field's value changed, by the user or by the program; setting the
    // value it already has raises nothing.
    void changed();

protected:
    // Reads the typed text into the value. Returns false when the text was
    // refused (the field then shows its value again).
    virtual bool commitInput() { return true; }
    // The text shown while the field has the focus, and while it has not.
    virtual QString editText() const { return text(); }
    virtual QString displayText() const { return text(); }
    // Shows the value again in the form that fits the focus.
    void refreshText();

    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool navigate(QKeyEvent* e);
    int captionWidth() const;
    QString caption_;
    QList<QKeyCombination> nextKeys_;
    QList<QKeyCombination> previousKeys_;
};

} // namespace tvn::controls
