#pragma once

// The small layout and drawing pieces every detail frame of the schedule
// screen is built from.

#include "platform/controls/VbControls.h"
#include "schedule/PanelState.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>

namespace tvn::schedule::frameui {

inline QString u16(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// The controls of one array of a panel state drawn into their widgets.
template <class W, int First, int Last>
void showPanelCtls(controls::ControlArray<W>& widgets, const PanelCtls<First, Last>& ctls)
{
    for (int i = First; i <= Last; ++i) {
        W* w = widgets.at(i);
        if (!w)
            continue;
        const QSignalBlocker block(w);
        w->setChecked(ctls[i].on);
        w->setEnabled(ctls[i].enabled);
        w->setHidden(!ctls[i].visible);
    }
}

inline void showPanelCombo(QComboBox* box, const PanelCombo& combo)
{
    const QSignalBlocker block(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    if (shown != combo.entries) {
        box->clear();
        box->addItems(combo.entries);
    }
    box->setCurrentIndex(combo.index);
    box->setEnabled(combo.enabled);
    box->setHidden(!combo.visible);
}

// A text box drawn from its state; the text is set only when it differs, so
// the cursor stays where the user types. usable: the panel's own switch.
inline void showPanelText(QLineEdit* box, const PanelText& text, bool usable = true)
{
    const QSignalBlocker block(box);
    if (box->text() != text.text)
        box->setText(text.text);
    box->setEnabled(usable && text.enabled);
}

inline QLabel* frameLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lbl_") + text);
    return l;
}

// A row of widgets, left-aligned.
inline QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    auto* r = new QHBoxLayout;
    r->setSpacing(4);
    for (QWidget* w : widgets)
        r->addWidget(w);
    r->addStretch();
    return r;
}

// The tab strip that fills a frame.
inline QTabWidget* frameTabs(QWidget* frame, const char* name)
{
    auto* col = new QVBoxLayout(frame);
    col->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(frame);
    tabs->setObjectName(QString::fromLatin1(name));
    col->addWidget(tabs);
    return tabs;
}

// A tab page with a column of rows.
inline QVBoxLayout* tabPage(QTabWidget* tabs, const QString& caption)
{
    auto* page = new QWidget(tabs);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(2);
    tabs->addTab(page, caption);
    return col;
}

} // namespace tvn::schedule::frameui
