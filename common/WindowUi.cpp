#include "common/WindowUi.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace tvn {

void CenterForm(QWidget* form)
{
    if (!form)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (const QScreen* screen = form->screen()) {
        const QRect area = screen->geometry();
        form->move(area.width() / 2 - form->frameGeometry().width() / 2 + area.left(),
            area.height() / 2 - form->frameGeometry().height() / 2 + area.top());
    }
    QApplication::restoreOverrideCursor();
}

} // namespace tvn
