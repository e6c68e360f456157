// The start of the program up to the visible main menu, on a database of
// the current version with 5,000 patients: the single-instance check, the
// start-up sequence behind the splash (settings, update check with the
// shipped settings and no server host, opening and upgrade check, repair),
// the first-start checks, the menu's arrangement and its first paint. The
// one-second hold of the splash lines is set to 0. Run by hand.

#include "app/SingleInstance.h"
#include "app/frmMainMenu.h"
#include "app/frmSplash.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/win/MsgBox.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tvn;

namespace {

constexpr int kPatients = 5000;

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    db::setAppPathForTests(dir().path());
    db::programContext().iniFilePathForTests = dir().filePath(QStringLiteral("tavenna.ini"));
    app::setInstanceLockPathForTests(dir().filePath(QStringLiteral("tavenna.lock")));
    app::frmSplash::setHoldTimeForTests(0);
    const QString path = dir().filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(path);
    auto d = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
    dao::Transaction t(*d);
    d->Execute(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1310000001', 'ステーション', '2')"));
    d->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
    for (int i = 1; i <= kPatients; ++i)
        d->Execute(
            QStringLiteral(
                "INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, pat_address, insd_no) "
                "VALUES (?, ?, ?, '2', #1935/04/01#, ?, ?)"),
            dao::dbFailOnError,
            { Value(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))),
                Value(QStringLiteral("利用者 %1").arg(i)), Value(QStringLiteral("リヨウシャ %1").arg(i)),
                Value(QStringLiteral("東京都千代田区一番町%1").arg(i)),
                Value(QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'))) });
    t.commit();
    d->Close();
}

void BM_StartToVisibleMainMenu(benchmark::State& state)
{
    prepare();
    win::ScriptedMessages msgs;
    for (auto _ : state) {
        app::frmMainMenu menu;
        if (!menu.Load())
            state.SkipWithError("refused");
        menu.show();
        QCoreApplication::processEvents(); // the first paint
        benchmark::DoNotOptimize(menu.isVisible());
        state.PauseTiming();
        menu.hide();
        state.ResumeTiming();
    }
    if (!msgs.asked().isEmpty())
        state.SkipWithError(msgs.prompts().join(u'|').toStdString().c_str());
}
BENCHMARK(BM_StartToVisibleMainMenu)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
