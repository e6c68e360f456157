#pragma once

#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "platform/net/Http.h"

#include <QDateTime>
#include <QDir>
#include <QString>

namespace tvn::test {

// The moment whose address of the information page the update tests' child
// programs ask for, so that the test's server serves it there.
inline const QDateTime kPageMoment { QDate(2024, 4, 1), QTime(9, 5, 7) };

// Makes a child program of the update tests the program of folder: its
// settings file there, the update check in mode, the network taken as
// connected.
inline void useProgramFolder(const QString& folder, int mode)
{
    db::setAppPathForTests(folder);
    db::programContext().iniFilePathForTests = QDir(folder).filePath(QStringLiteral("tavenna.ini"));
    db::GetIniFileName();
    db::programContext().settings.UpdateCheckMode = mode;
    net::setConnectionProbeForTests([] { return true; });
}

} // namespace tvn::test
