/*
 * Turns Qt's own change signals of check boxes, option buttons and combo boxes into one click(),
 * so a change by program and one by the user take the same path. Choosing again what is already
 * chosen changes nothing in Qt, so it is told from a real change by a flag that is set or cleared
 * when the interaction starts and read when Qt reports its end.
 */
#include "platform/controls/VbControls.h"

#include <QAbstractItemView>

namespace tvn::controls {

VbCheckBox::VbCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
    connect(this, &QCheckBox::stateChanged, this, &VbCheckBox::click);
}

VbCheckBox::VbCheckBox(const QString& text, QWidget* parent)
    : VbCheckBox(parent)
{
    setText(text);
}

int VbCheckBox::value() const
{
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void VbCheckBox::setValue(int v)
{
    if (v == 2)
        setTristate(true);
    setCheckState(v == 1 ? Qt::Checked : (v == 2 ? Qt::PartiallyChecked : Qt::Unchecked));
}

VbOptionButton::VbOptionButton(QWidget* parent)
    : QRadioButton(parent)
{
    init();
}

VbOptionButton::VbOptionButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent)
{
    init();
}

void VbOptionButton::setValue(bool on)
{
    if (on || !isChecked() || !autoExclusive()) {
        setChecked(on);
        return;
    }
    // An exclusive button refuses to be turned off while it is the chosen one.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void VbOptionButton::init()
{
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            emit click();
    });
    // A click on the selected button changes nothing, yet VB reports it.
    connect(this, &QRadioButton::pressed, this, [this] { checkedAtPress_ = isChecked(); });
    connect(this, &QRadioButton::clicked, this, [this] {
        // A press that newly selects the button has already raised click() through toggled, so
        // only a button checked before the press raises it here.
        if (checkedAtPress_ && isChecked())
            emit click();
        checkedAtPress_ = false;
    });
}

VbComboBox::VbComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        changedInInteraction_ = true;
        emit click();
    });
    connect(this, &QComboBox::activated, this, [this] {
        // The user picked the entry that was already selected.
        if (!changedInInteraction_)
            emit click();
        changedInInteraction_ = false;
    });
}

void VbComboBox::showPopup()
{
    // A change by program sets the flag too, and no activated follows to clear it; left set, it
    // would hide the next pick of the selected entry.
    changedInInteraction_ = false;
    if (popupMinimumWidth_ > 0)
        view()->setMinimumWidth(popupMinimumWidth_);
    QComboBox::showPopup();
}

void VbComboBox::keyPressEvent(QKeyEvent* e)
{
    changedInInteraction_ = false;
    QComboBox::keyPressEvent(e);
}

void VbComboBox::wheelEvent(QWheelEvent* e)
{
    changedInInteraction_ = false;
    QComboBox::wheelEvent(e);
}

} // namespace tvn::controls

#include "moc_VbControls.cpp"
