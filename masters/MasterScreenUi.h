#pragma once

#include "common/WindowUi.h"
#include "platform/controls/VbControls.h"

#include <QPushButton>

#include <functional>

namespace tvn::masters {

// What only the master screens share. The helpers of every screen (wait
// cursor, font, RunOnMainDatabase, the close guards, AddArrayButton) are in
// common/WindowUi.h.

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
