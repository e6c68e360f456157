/*
 * Turns the states of the service panels into text for tests, in two forms. The PrintTo overloads
 * sit in the namespace of the types they print, where GoogleTest finds them by argument-dependent
 * lookup, and they show enabled and visible flags for failure messages. The panelValues overloads
 * give a shorter string to compare, built on chosenCtls. dtlRow and itemWithDtl convert between an
 * item's detail slots and one "|"-separated row, so a table of cases can hold both input and
 * expected result as text.
 */
#pragma once

#include "schedule/PanelState.h"
#include "schedule/ShortStayMedPanel.h"
#include "schedule/ToolRentalPanel.h"
#include "schedule/VisitNursCarePanel.h"
#include "schedule/VisitNursMedPanel.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QStringList>
#include <ostream>

namespace tvn::schedule {

// Controls printed as index and flags: + on, - disabled, h hidden.
template <int First, int Last> std::string panelCtlsText(const PanelCtls<First, Last>& c)
{
    std::string out;
    for (int i = First; i <= Last; ++i) {
        // The flags follow the index in a fixed order, so control 3 that is on, disabled and
        // visible prints as "3+- ", and one that is off, enabled and visible as "3 ".
        const PanelCtl& x = c[i];
        out += std::to_string(i) + (x.on ? "+" : "") + (x.enabled ? "" : "-") + (x.visible ? "" : "h") + " ";
    }
    return out;
}

inline void PrintTo(const PanelTimes& t, std::ostream* os)
{
    *os << t.start.toStdString() << "-" << t.end.toStdString() << " / " << t.start2.toStdString() << "-"
        << t.end2.toStdString() << " class " << t.timeClass.toStdString();
}

inline void PrintTo(const VisitNursPanelState& s, std::ostream* os)
{
    *os << "opt " << panelCtlsText(s.opt) << "\nchk " << panelCtlsText(s.chk) << "\nremark "
        << s.remark.text.toStdString() << (s.remark.enabled ? "" : "-") << " tab " << s.tab << " times ";
    // This is no template, so the PanelTimes overload has to be declared above it.
    PrintTo(s.times, os);
}

inline void PrintTo(const MedNursPanelState& s, std::ostream* os)
{
    *os << "opt " << panelCtlsText(s.opt) << "\nchk " << panelCtlsText(s.chk) << "\nstaff "
        << s.staffCombo.index << " kinou " << s.kinouCombo.index << " terminal " << s.terminalCombo.index
        << " exTime " << s.exTime.index << (s.exTime.enabled ? "" : "-") << (s.exTime.visible ? "" : "h")
        << " recipients";
    for (const PanelText& t : s.recipients)
        *os << " [" << t.text.toStdString() << (t.enabled ? "" : "-") << "]";
    *os << " times ";
    PrintTo(s.times, os);
}

inline void PrintTo(const ShortStayMedPanelState& s, std::ostream* os)
{
    *os << s.facCmb.text().toStdString() << " frame " << s.frame << "\nopt " << panelCtlsText(s.opt)
        << "\nchk " << panelCtlsText(s.chk) << "\nfees";
    // Slot 0 is left out. The bound comes from srvDetailStr alone, so srvDetail must be at least
    // as long.
    for (std::size_t k = 1; k < s.srvDetailStr.size(); ++k)
        *os << " [" << s.srvDetailStr[k].toStdString() << " " << s.srvDetail[k].toStdString() << "]";
}

inline void PrintTo(const SpecFeeDialogState& d, std::ostream* os)
{
    *os << MakeSpecFeeSettingStr(d).toStdString() << " xnum " << d.xnum.index << (d.xnum.enabled ? "" : "-")
        << " boxes";
    for (const PanelCtl& box : d.boxes)
        *os << (box.on ? " +" : " .") << (box.enabled ? "" : "-");
}

inline void PrintTo(const ToolRow& r, std::ostream* os)
{
    *os << "[" << r.name.toStdString() << "|" << r.units.toStdString() << "|" << r.spUnits.toStdString()
        << "|" << r.remark.toStdString() << "]";
}

} // namespace tvn::schedule

namespace tvn::test {

// What a panel shows as chosen: the options selected and boxes ticked that
// are enabled (a disabled selection is not the user's), the texts and the
// combo choices.
template <int First, int Last> QString chosenCtls(const char* name, const schedule::PanelCtls<First, Last>& c)
{
    QString out = QString::fromLatin1(name);
    // Both ends of the range count. Visibility is not looked at: a hidden control that is on and
    // enabled is listed too.
    for (int i = First; i <= Last; ++i)
        if (c[i].on && c[i].enabled)
            out += QLatin1Char(' ') + QString::number(i);
    return out + QLatin1Char('\n');
}

inline QString panelValues(const schedule::VisitNursPanelState& s)
{
    // The remark goes in even when its field is disabled, unlike the options and boxes.
    return chosenCtls("opt", s.opt) + chosenCtls("chk", s.chk) + s.remark.text;
}

inline QString panelValues(const schedule::MedNursPanelState& s)
{
    QString out = chosenCtls("opt", s.opt) + chosenCtls("chk", s.chk);
    // Combos add their index, not their text, in this order; expected strings depend on it.
    for (const schedule::PanelCombo* c : { &s.staffCombo, &s.kinouCombo, &s.terminalCombo, &s.exTime })
        out += QString::number(c->index) + QLatin1Char(' ');
    // The brackets keep an empty recipient visible as "[]", so its position still shows.
    for (const schedule::PanelText& t : s.recipients)
        out += QLatin1Char('[') + t.text + QLatin1Char(']');
    return out;
}

// dtl01 .. dtlN of an item joined with "|", so a table row shows every slot.
inline QString dtlRow(const schedule::ScheduleItem& item, int last)
{
    QStringList values;
    for (int n = 1; n <= last; ++n)
        values << schedule::DtlValue(item, n);
    return values.join(QLatin1Char('|'));
}

// An item of kind text whose dtl01 .. dtlN are the "|"-separated values.
inline schedule::ScheduleItem itemWithDtl(const QString& text, const QString& row)
{
    schedule::ScheduleItem item;
    item.text = text;
    // split keeps empty parts: "a||c" sets slot 1 to "a", slot 2 to empty and slot 3 to "c". An
    // empty row still yields one empty value, for slot 1. Slots beyond the row are not touched.
    const QStringList values = row.split(QLatin1Char('|'));
    for (int n = 1; n <= values.size(); ++n)
        schedule::SetDtlValue(item, n, values[n - 1]);
    return item;
}

inline schedule::PanelContext panelMonth(int year, int month, const QString& nrsStatStr = q(u"要介護３"))
{
    return { QDate(year, month, 1), nrsStatStr };
}

} // namespace tvn::test
