#pragma once

#include "app/AppState.h"
#include "app/ScreenRegistry.h"
#include "app/SingleInstance.h"
#include "app/frmMainMenu.h"
#include "app/frmSplash.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "db/Settings.h"
#include "platform/win/MsgBox.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvn::test {

// The program's folder in a temporary directory: a new database, the
// settings file (no update check, no repair unless asked), the instance
// lock, no hold time on the splash, and enders that only count.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::setAppPathForTests(dir.path());
        db::setIniFilePathForTests(dir.file(QStringLiteral("tavenna.ini")));
        dbPath = dir.file(QStringLiteral("data.tvn"));
        db::createNewDatabase(dbPath);
        writeIni({ { "UpdateCheckMode", "-1" }, { "RepairDBOnStartUp", "0" } });
        app::setInstanceLockPathForTests(dir.file(QStringLiteral("tavenna.lock")));
        app::frmSplash::setHoldTimeForTests(0);
        app::setProgramEnderForTests([this] { ++ended; });
        db::setProgramEnder([this] { ++ended; });
        db::setSettingsScreenOpener({});
        app::frmMainMenu::setInfoFetcherForTests([](const QString&, const QDateTime&) { return QString(); });
        app::ScreenRegistry::clear();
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
        app::ScreenRegistry::clear();
        app::frmMainMenu::setInfoFetcherForTests({});
        app::setProgramEnderForTests({});
        db::setProgramEnder({});
        app::frmSplash::setHoldTimeForTests(1000);
        app::setInstanceLockPathForTests({});
        db::setIniFilePathForTests({});
        db::setAppPathForTests({});
        db::DbFilePath.clear();
        app::UpdateStatusText.clear();
    }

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
        db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1310000001', 'ステーション', '2')"));
        db->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
        db->Execute(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm) VALUES ('0001', '訪問 花子')"));
        db->Close();
    }

    TempDir dir;
    QString dbPath;
    int ended = 0;
};

} // namespace tvn::test
