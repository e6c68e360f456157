#pragma once

// What the patient editor and its two row editors (care levels, medical
// insurance) share: the codes of the option groups and the history grids'
// helpers. For frmPatMaster*.cpp only.

#include "platform/controls/SpreadGrid.h"
#include "platform/controls/VbControls.h"

#include <QDate>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tvn::masters::patmaster {

using PatOptArray = controls::ControlArray<controls::VbOptionButton>;

// Codes of the option groups, by index.
inline const QStringList kPlannerCodes { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") };
inline const QStringList kSelfFlgCodes { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("5") };
inline const QStringList kInsTypeCodes { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
    QStringLiteral("4"), QStringLiteral("10") };

inline QString patOptionCode(const PatOptArray& a, const QStringList& codes)
{
    for (int i = 0; i < codes.size(); ++i)
        if (a[i]->value())
            return codes[i];
    return {};
}

inline void clearPatOptions(const PatOptArray& a)
{
    for (int i : a.indexes())
        a[i]->setValue(false);
}

// Selects the option of the code; any other code selects none.
inline void selectPatOption(const PatOptArray& a, const QStringList& codes, const QString& code)
{
    const int i = codes.indexOf(code);
    if (i >= 0)
        a[i]->setValue(true);
    else
        clearPatOptions(a);
}

// The id in column 1 of the grid line; nullopt outside the grid or when the
// cell holds no number.
inline std::optional<qint32> lineId(const controls::SpreadGrid* g, int row)
{
    if (row < 1 || row > g->maxRows())
        return std::nullopt;
    bool ok = false;
    const int id = g->text(1, row).toInt(&ok);
    return ok ? std::optional<qint32>(id) : std::nullopt;
}

inline QString gridDate(const std::optional<QDate>& d)
{
    return d ? d->toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

// The id and the date in column dateCol of every line of a history grid.
inline QList<std::pair<qint32, std::optional<QDate>>> gridLines(const controls::SpreadGrid* g, int dateCol)
{
    QList<std::pair<qint32, std::optional<QDate>>> lines;
    for (int row = 1; row <= g->maxRows(); ++row) {
        const QDate d = QDate::fromString(g->text(dateCol, row), QStringLiteral("yyyy/MM/dd"));
        lines.append({ lineId(g, row).value_or(-1), d.isValid() ? std::optional(d) : std::nullopt });
    }
    return lines;
}

// Fills a history grid with one line per entry of cells (the id first) and
// makes the line of selectedId, else line 1, the active one; answers that
// line, -1 when the grid is empty.
inline int fillHistoryGrid(controls::SpreadGrid* g, const QList<QStringList>& cells, qint32 selectedId)
{
    g->setMaxRows(int(cells.size()));
    int chosen = -1;
    for (int i = 0; i < cells.size(); ++i) {
        for (int c = 0; c < cells[i].size(); ++c)
            g->setText(c + 1, i + 1, cells[i][c]);
        if (cells[i].first() == QString::number(selectedId))
            chosen = i + 1;
    }
    if (chosen < 0 && !cells.isEmpty())
        chosen = 1;
    if (chosen > 0)
        g->setActiveCell(2, chosen);
    return chosen;
}

// "追加" and "更新" of a row frame.
inline void enableRowButtons(const controls::ControlArray<QPushButton>& buttons, bool on)
{
    buttons[0]->setEnabled(on);
    buttons[1]->setEnabled(on);
}

} // namespace tvn::masters::patmaster
