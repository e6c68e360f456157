// The month confirm killed at any moment: a second program
// (tvn_month_save_child) stores two different months in turn and is killed
// (SIGKILL) after a growing number of saves. The database then passes the
// integrity check and holds one of the two months whole: its rows, its weekly
// rows and its report states together.

#include "schedule/ScheduleTables.h"
#include "tests/schedule/KillMonths.h"
#include "tests/schedule/ScheduleFixture.h"

#include <QCoreApplication>
#include <QProcess>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

class MonthSaveKills : public ScheduleTest { };

TEST_F(MonthSaveKills, TheMonthIsOneOrTheOtherWhole)
{
    for (int saves : { 1, 2, 3, 5, 8, 13 }) {
        SCOPED_TRACE(saves);
        QProcess child;
        child.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_month_save_child"), { dbPath });
        for (int read = 0; read < saves;)
            if (child.canReadLine())
                read += child.readLine().startsWith("saved") ? 1 : 0;
            else
                ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished();

        EXPECT_EQ(column(QStringLiteral("PRAGMA integrity_check")), QStringList({ QStringLiteral("ok") }));
        const QStringList types = column(QStringLiteral("SELECT DISTINCT svc_type_cd FROM t_svc_result"));
        ASSERT_EQ(types.size(), 1);
        const bool a = types[0] == u"13";
        const qint32 patId = killMonth().patId;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")), a ? 2 : 3);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_weekly_svc_plan")), a ? 1 : 2);
        EXPECT_EQ(reportStates(patId, 2021, 3), QStringList({ a ? q(u"RESULT=0") : q(u"MedRSLT=0") }));
        conn_->Close();
        conn_.reset();
    }
}
