// The start of the program up to the visible main menu, on a database of
// the current version with 5,000 patients: the single-instance check, the
// start-up sequence behind the splash (settings, update check with the
// shipped settings and no server host, opening and upgrade check, repair),
// the first-start checks, the menu's arrangement and its first paint, on a
// file of 5,000 patients and on one grown to about 200 MB by three years of
// recorded visits. The one-second hold of the splash lines is set to 0. Run
// by hand.

#include "app/SingleInstance.h"
#include "app/frmMainMenu.h"
#include "app/frmSplash.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/win/MsgBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <set>
#include <sqlite3.h>

using namespace tvn;

namespace {

constexpr int kPatients = 5000;

// A program folder with its database for each size of ballast.
QTemporaryDir& dir(int ballastMb)
{
    static std::map<int, QTemporaryDir> dirs;
    return dirs[ballastMb];
}

// Recorded visits of other patients, written with the plain SQLite C API,
// until the file has grown by about mb megabytes (three station-years are
// about 200 MB).
void addBallast(const QString& path, int mb)
{
    if (mb <= 0)
        return;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no, start_time, "
        "end_time, "
        "temp_flg) VALUES (?, ?, ?, ?, '13', '1310000001', '9:30', '10:30', NULL)",
        -1, &st, nullptr);
    const qint64 rows = qint64(mb) * 1024 * 1024 / 100;
    for (qint64 i = 0; i < rows; ++i) {
        const QDate day = QDate(2012, 4, 1).addDays(int(i % 1095));
        const QByteArray date = day.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int64(st, 1, 1000 + i % 300);
        sqlite3_bind_int(st, 2, day.year());
        sqlite3_bind_int(st, 3, day.month());
        sqlite3_bind_text(st, 4, date.constData(), int(date.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void prepare(int ballastMb)
{
    static std::set<int> done;
    QTemporaryDir& d = dir(ballastMb);
    db::setAppPathForTests(d.path());
    db::programContext().iniFilePathForTests = d.filePath(QStringLiteral("tavenna.ini"));
    app::setInstanceLockPathForTests(d.filePath(QStringLiteral("tavenna.lock")));
    app::frmSplash::setHoldTimeForTests(0);
    if (!done.insert(ballastMb).second)
        return;
    const QString path = d.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(path);
    {
        auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(path);
        dao::Transaction t(*conn);
        conn->Execute(QStringLiteral(
            "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1310000001', 'ステーション', '2')"));
        conn->Execute(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区')"));
        for (int i = 1; i <= kPatients; ++i)
            conn->Execute(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, "
                                         "pat_birthday, pat_address, insd_no) "
                                         "VALUES (?, ?, ?, '2', #1935/04/01#, ?, ?)"),
                dao::dbFailOnError,
                { Value(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))),
                    Value(QStringLiteral("利用者 %1").arg(i)), Value(QStringLiteral("リヨウシャ %1").arg(i)),
                    Value(QStringLiteral("東京都千代田区一番町%1").arg(i)),
                    Value(QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'))) });
        t.commit();
        conn->Close();
    }
    addBallast(path, ballastMb);
}

// state.range(0): megabytes of ballast in the file.
void BM_StartToVisibleMainMenu(benchmark::State& state)
{
    prepare(int(state.range(0)));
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
    state.counters["file_MB"]
        = double(QFileInfo(dir(int(state.range(0))).filePath(QStringLiteral("data.tvn"))).size()) / 1048576.0;
    if (!msgs.asked().isEmpty())
        state.SkipWithError(msgs.prompts().join(u'|').toStdString().c_str());
}
BENCHMARK(BM_StartToVisibleMainMenu)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
