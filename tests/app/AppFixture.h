#pragma once

#include "app/ScreenRegistry.h"
#include "app/SingleInstance.h"
#include "app/frmMainMenu.h"
#include "app/frmSplash.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/win/MsgBox.h"
#include "tests/support/FreshDatabase.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvn::test {

// The program's folder in a temporary directory: a new database, the
// settings file (no update check, no repair unless asked), the instance
// lock and no hold time on the splash. The test main resets the seams and
// the program context before each test, so the ender only counts.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::setAppPathForTests(dir.path());
        db::programContext().iniFilePathForTests = dir.file(QStringLiteral("tavenna.ini"));
        dbPath = dir.file(QStringLiteral("data.tvn"));
        createFreshDatabase(dbPath);
        writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" } });
        app::setInstanceLockPathForTests(dir.file(QStringLiteral("tavenna.lock")));
        app::frmSplash::setHoldTimeForTests(0);
        app::frmMainMenu::setInfoFetcherForTests([](const QString&, const QDateTime&) { return QString(); });
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget>& w : windows)
            if (w)
                delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // How often EndProgram has been called (the test's context has no ender).
    static int ended() { return db::programContext().endRequests; }

    void writeIni(const QList<std::pair<const char*, const char*>>& keys)
    {
        QFile f(dir.file(QStringLiteral("tavenna.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[tvn]\r\n");
        for (const auto& [k, v] : keys)
            f.write(QByteArray(k) + '=' + v + "\r\n");
    }

    void registerProviderInsurerPatient()
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        db->Execute(QStringLiteral(
            "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1310000001', 'ステーション', '2')"));
        db->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm) VALUES ('0001', '訪問 花子')"));
        db->Close();
    }

    TempDir dir;
    QString dbPath;
};

} // namespace tvn::test
