#pragma once

#include "platform/controls/VbControls.h"
#include "platform/dao/Dao.h"

#include <QPushButton>

#include <QFont>
#include <functional>

namespace tvn::masters {

// What the master screens share around their calls into the logic.

void HourglassPointer();
// Removes every wait cursor shown.
void DefaultPointer();
// The screens' Japanese font at the point size.
QFont MasterScreenFont(double pointSize);

// Opens the main database with the hourglass shown and runs work on it. A
// database error shows its description in a box (the pointer restored
// first). False when the database could not be opened, the work threw, or
// it answered false.
bool RunOnMainDatabase(const std::function<bool(dao::Database&)>& work);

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

// The job buttons every master screen has: 0 "&DB登録", 1 削除, 2 閉じる.
inline void ConnectJobButtons(controls::ControlArray<QPushButton>& cmdJob, QObject* owner,
    std::function<void()> registerRow, std::function<void()> deleteRow, std::function<void()> close)
{
    cmdJob.connect(&QPushButton::clicked, owner, [=](int i) {
        if (i == 0)
            registerRow();
        else if (i == 1)
            deleteRow();
        else
            close();
    });
}

} // namespace tvn::masters
