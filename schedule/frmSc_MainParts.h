#pragma once

// The small builders the schedule screen's parts share (the frame, the
// service panel, the week and month views). For frmSc_Main*.cpp only.

#include "schedule/ScheduleCalendar.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace tvn::schedule::scmain {

inline QPushButton* makeButton(const QString& caption, QWidget* parent, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

inline QComboBox* timeCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(ScheduleTimes());
    // A time may be typed as well as chosen ("930" and Enter gives "9:30").
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setCurrentIndex(-1);
    c->setMaxVisibleItems(16);
    return c;
}

inline QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace tvn::schedule::scmain
