#pragma once

#include "schedule/frmSc_Main.h"

#include <QString>

namespace tvn::test {

// Opens a new schedule screen for patient 1 ("100", 山田 花子) in May 2015
// in the monthly view, in place of w (deleted).
inline void openMay2015Screen(schedule::frmSc_Main*& w, const QString& mode)
{
    delete w;
    w = new schedule::frmSc_Main;
    w->setPatient(1, QStringLiteral("100"), QStringLiteral("山田 花子"), 2015, 5);
    w->SetupScMain(mode);
    w->show();
    w->ChangeScView(1);
}

} // namespace tvn::test
