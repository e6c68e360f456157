#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>

class QKeyEvent;
class QWidget;

namespace tvn::controls {

// Moves the focus from `from` to the next (or previous) control of its
// window in tab order that is enabled, visible and takes the focus by Tab.
// Returns false when there is none.
bool moveFocus(QWidget* from, bool next);

// Keys that move the focus to the next and previous field, for any control
// (the input fields keep their own lists; see InputField). The navigator
// belongs to the widget it is installed on.
class FieldNavigator : public QObject {
    Q_OBJECT
public:
    static FieldNavigator* install(
        QWidget* w, QList<QKeyCombination> nextKeys, QList<QKeyCombination> previousKeys = {});
    // "{Enter}" moves on, "+{Enter}" (Shift+Enter) back.
    static FieldNavigator* installEnter(QWidget* w);

    void setNextKeys(QList<QKeyCombination> keys) { next_ = std::move(keys); }
    void setPreviousKeys(QList<QKeyCombination> keys) { previous_ = std::move(keys); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FieldNavigator(QWidget* owner);
    QList<QKeyCombination> next_;
    QList<QKeyCombination> previous_;
};

// Whether the key event matches one of the keys (Enter and Return count as
// the same key; the keypad flag is ignored).
bool matchesKey(const QList<QKeyCombination>& keys, const QKeyEvent* e);

} // namespace tvn::controls
