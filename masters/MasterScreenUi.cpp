/*
 * Provides the wait cursor, the screen font and a wrapper that runs database work under that
 * cursor and reports exceptions.
 */
#include "masters/MasterScreenUi.h"

#include "db/MainDatabase.h"
#include "platform/win/MsgBox.h"

#include <QApplication>

namespace tvn::masters {

void HourglassPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void DefaultPointer()
{
    // Override cursors form a stack, so this loop removes every one, however often
    // HourglassPointer was called.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QFont MasterScreenFont(double pointSize)
{
    QFont font;
    font.setFamilies({ QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP") });
    font.setPointSizeF(pointSize);
    return font;
}

bool RunOnMainDatabase(const std::function<bool(dao::Database&)>& work)
{
    HourglassPointer();
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        const bool ok = db && work(*db);
        DefaultPointer();
        return ok;
    } catch (const std::exception& e) {
        // Restored before the box opens, as MsgBox would otherwise show under the wait cursor.
        DefaultPointer();
        win::MsgBox(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace tvn::masters
