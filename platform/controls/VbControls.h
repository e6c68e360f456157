#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRadioButton>
#include <functional>
#include <vector>

// Visual Basic's event cascade for the controls whose handlers the screens
// rely on: setting the value of an option, a check box or a combo's
// selection by program raises the same click signal as the user's click;
// setting the value it already has, disabling or hiding raises nothing.
// Screens connect their handler to click() and nothing else.

namespace tvn::controls {

// A check box. value(): 0 unticked, 1 ticked, 2 greyed.
class VbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit VbCheckBox(QWidget* parent = nullptr);
    explicit VbCheckBox(const QString& text, QWidget* parent = nullptr);
    int value() const;
    void setValue(int v);

signals:
    // The value changed, by the user or by the program.
    void click();
};

// An option button of a group (the buttons of one parent exclude each
// other). click() is raised when it becomes selected, by the user or by the
// program, and when the user clicks it while it is already selected, as VB
// does; turning it off raises nothing.
class VbOptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit VbOptionButton(QWidget* parent = nullptr);
    explicit VbOptionButton(const QString& text, QWidget* parent = nullptr);
    bool value() const { return isChecked(); }
    // false unselects it, leaving its group with nothing selected.
    void setValue(bool on);

signals:
    void click();

private:
    void init();
    bool checkedAtPress_ = false;
};

// A combo box. click() is raised when the selected entry changes, by the
// user or by the program (listIndex -1 included), and when the user picks
// the entry that is already selected.
class VbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VbComboBox(QWidget* parent = nullptr);
    int listIndex() const { return currentIndex(); }
    void setListIndex(int i) { setCurrentIndex(i); }
    // ItemData as a whole number (0 when the entry has none).
    int itemDataInt(int index) const { return itemData(index).toInt(); }
    // The width in pixels the opened list has at least (the combo's own
    // width otherwise). Set before it opens, so that a screen of many lists
    // does not build them all when it is made.
    void setPopupMinimumWidth(int pixels) { popupMinimumWidth_ = pixels; }
    void showPopup() override;

signals:
    void click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool changedInInteraction_ = false;
    int popupMinimumWidth_ = 0;
};

// A control array: controls of one kind under whole-number indexes, with one
// handler per event that receives the index. Controls may be added at any
// time; handlers connected before are connected to them too.
template <class W> class ControlArray {
public:
    void add(int index, W* w)
    {
        items_[index] = w;
        for (const auto& connectTo : connectors_)
            connectTo(index, w);
    }
    W* operator[](int index) const { return at(index); }
    W* at(int index) const { return items_.value(index); }
    bool contains(int index) const { return items_.contains(index) && items_.value(index); }
    QList<int> indexes() const { return items_.keys(); }
    int count() const { return int(items_.size()); }
    int lBound() const { return items_.isEmpty() ? 0 : items_.firstKey(); }
    int uBound() const { return items_.isEmpty() ? -1 : items_.lastKey(); }

    // Calls handler(index) whenever `signal` of a member is emitted (the
    // signal's own arguments are dropped). `context` ends the connections.
    template <class Signal> void connect(Signal signal, QObject* context, std::function<void(int)> handler)
    {
        auto connectTo = [signal, context, handler](int index, W* w) {
            QObject::connect(w, signal, context, [handler, index] { handler(index); });
        };
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            if (it.value())
                connectTo(it.key(), it.value());
        connectors_.push_back(connectTo);
    }

private:
    QMap<int, QPointer<W>> items_;
    std::vector<std::function<void(int, W*)>> connectors_;
};

} // namespace tvn::controls
