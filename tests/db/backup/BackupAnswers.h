#pragma once

#include "platform/win/MsgBox.h"

#include <QString>

namespace tvn::test {

// The usual answers to the questions of backup and restore: OK and Yes,
// except No to the question for a missing piece (there are no more disks).
inline int usualAnswer(const win::MsgBoxRequest& r)
{
    if (r.prompt.contains(QStringLiteral("が見つかりません")))
        return win::vbNo;
    switch (r.buttons()) {
    case win::vbYesNo:
    case win::vbYesNoCancel:
        return win::vbYes;
    default:
        return win::vbOK;
    }
}

} // namespace tvn::test
