#pragma once

#include "platform/controls/VbControls.h"
#include "platform/dao/Dao.h"

#include <QFont>
#include <QPushButton>
#include <QStringList>

#include <functional>

class QCloseEvent;
class QWidget;

namespace tvn {

// What the screens of every subsystem share around their calls into the
// logic. A screen helper that two screens need goes here (or beside it in
// common/), not into a copy in the subsystem's folder.

// The wait cursor for the lifetime of the object: shown when it is made and
// taken back when it goes (also on an exception). When DefaultPointer has
// already removed every wait cursor meanwhile, nothing is taken back.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The mouse pointer as the screens set it across handlers: the hourglass
// shown by one handler and removed by a later one. DefaultPointer removes
// every wait cursor shown, so a screen that opened ends with the normal
// pointer however many were shown on the way.
void HourglassPointer();
void DefaultPointer();

// The screens' Japanese fonts, best first (IPAex, Noto CJK, IPA).
QStringList ScreenFontFamilies();
// The screens' Japanese font at the point size.
QFont ScreenFont(double pointSize);

// Moves the window so that its centre is the centre of its screen, with the
// wait cursor shown meanwhile.
void CenterForm(QWidget* form);

// Opens the main database through the program's opening routine
// (MainDatabaseOpener.h) with the wait cursor shown and runs work on it. A
// failure to open has been explained by the opening routine; an exception
// of the work shows its text in a box (the pointer restored first). False
// when the database could not be opened, the work threw, or it answered
// false.
bool RunOnMainDatabase(const std::function<bool(dao::Database&)>& work);

// The close guard of a window with unsaved changes, for its closeEvent.
// While changed is set it asks ConfirmDiscard (common/Confirm.h): Cancel
// ignores the close and answers false; otherwise changed is cleared, the
// close accepted and true answered.
bool AcceptCloseDiscardingChanges(QCloseEvent* e, bool& changed);
// The same with ConfirmSave while changed is set: Yes runs save and a save
// that fails keeps the window open (nothing typed is lost), No closes
// without saving, Cancel keeps the window open. True when the close was
// accepted.
bool AcceptCloseSavingChanges(QCloseEvent* e, bool changed, const std::function<bool()>& save);

// A button of a control array, named "<name>_<index>", that Enter on the
// form does not press unless it has the focus.
inline QPushButton* AddArrayButton(controls::ControlArray<QPushButton>& array, QWidget* parent,
    const char* name, int index, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    b->setAutoDefault(false);
    array.add(index, b);
    return b;
}

} // namespace tvn
