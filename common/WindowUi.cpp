/*
 * Gives screens their shared window handling: pointer, font, centring, database runs and close
 * guards. The pointer helpers all work on Qt's one stack of override cursors, so each push needs a
 * matching pop or a final DefaultPointer, which empties the stack.
 */
#include "common/WindowUi.h"

#include "common/Confirm.h"
#include "common/MainDatabaseOpener.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWidget>

namespace tvn {

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    const QCursor* shown = QApplication::overrideCursor();
    // Only a wait cursor on top is popped; another override shape lying there stays.
    if (shown && shown->shape() == Qt::WaitCursor)
        QApplication::restoreOverrideCursor();
}

void HourglassPointer()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void DefaultPointer()
{
    // overrideCursor answers null once the stack is empty, which ends the loop.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QStringList ScreenFontFamilies()
{
    return { QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic") };
}

QFont ScreenFont(double pointSize)
{
    QFont font;
    font.setFamilies(ScreenFontFamilies());
    font.setPointSizeF(pointSize);
    return font;
}

void CenterForm(QWidget* form)
{
    if (!form)
        return;
    const WaitCursor wait;
    if (const QScreen* screen = form->screen()) {
        const QRect area = screen->geometry();
        // The screen's own offset is added: on a screen 1920 wide that starts at x 1920, a frame
        // 800 wide goes to 960 - 400 + 1920 = 2480.
        form->move(area.width() / 2 - form->frameGeometry().width() / 2 + area.left(),
            area.height() / 2 - form->frameGeometry().height() / 2 + area.top());
    }
}

bool RunOnMainDatabase(const std::function<bool(dao::Database&)>& work)
{
    HourglassPointer();
    try {
        dao::DatabasePtr db = OpenMainDatabaseForScreens();
        // A null db skips work and gives false.
        const bool ok = db && work(*db);
        DefaultPointer();
        return ok;
    } catch (const std::exception& e) {
        DefaultPointer();
        win::MsgBox(QString::fromUtf8(e.what()));
        return false;
    }
}

bool AcceptCloseDiscardingChanges(QCloseEvent* e, bool& changed)
{
    if (changed && ConfirmDiscard() == win::vbCancel) {
        e->ignore();
        return false;
    }
    // Cleared so that a second close event does not ask again.
    changed = false;
    e->accept();
    return true;
}

bool AcceptCloseSavingChanges(QCloseEvent* e, bool changed, const std::function<bool()>& save)
{
    if (changed) {
        const int answer = ConfirmSave();
        // save runs for Yes alone; No falls through to accept.
        if (answer == win::vbCancel || (answer == win::vbYes && !save())) {
            e->ignore();
            return false;
        }
    }
    e->accept();
    return true;
}

} // namespace tvn
