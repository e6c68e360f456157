// The statement save killed at any moment: a second program
// (tvn_npb_save_child) saves the claim as two different states in turn and
// is killed (SIGKILL) after a growing number of saves. The database then
// passes the integrity check and holds one of the two states whole: header,
// lines and totals together.

#include "tests/claims/NpbEditorFixture.h"

#include <QCoreApplication>
#include <QProcess>

namespace tvn::test {
namespace {

class NpbSaveKills : public NpbEditorTest { };

TEST_F(NpbSaveKills, TheClaimIsOneStateOrTheOtherWhole)
{
    addVisitClaim();
    addDtl("1", "131015", 389, 1, 389);
    for (int saves : { 1, 2, 3, 5, 8, 13 }) {
        SCOPED_TRACE(saves);
        QProcess child;
        child.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_npb_save_child"), { dbPath });
        for (int read = 0; read < saves;)
            if (child.canReadLine())
                read += child.readLine().startsWith("saved") ? 1 : 0;
            else
                ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        child.kill();
        child.waitForFinished();

        EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("*"), QStringLiteral("1")),
            QStringList { QStringLiteral("ok") });
        const QStringList base
            = rows(QStringLiteral("npb_base"), QStringLiteral("planner_nm"), QStringLiteral("1"));
        ASSERT_EQ(base.size(), 1);
        const QString s = base[0];
        ASSERT_TRUE(s == u"A" || s == u"B") << s.toStdString();
        EXPECT_EQ(rows(QStringLiteral("npb_dtl"), QStringLiteral("svc_cd, comment"), QStringLiteral("1"), {},
                      QStringLiteral("svc_cd")),
            (QStringList { QStringLiteral("131010 ") + s, QStringLiteral("131015 ") + s }));
        EXPECT_EQ(rows(QStringLiteral("npb_sum"), QStringLiteral("plan_pts"), QStringLiteral("1")),
            QStringList { s == u"A" ? QStringLiteral("1000") : QStringLiteral("2000") });
    }
}

} // namespace
} // namespace tvn::test
