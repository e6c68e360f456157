// The start of the program up to the visible main menu, each sample in a
// fresh process, on a database of the current version with 5,000 patients
// grown by three station-years of recorded visits (about 200 MB) on disk.
// The child runs what main() runs: the single-instance check, the start-up
// sequence behind the splash (settings, update check with no server host,
// opening and upgrade check, repair when due), the first-start checks, the
// menu's arrangement and its first paint; the one-second hold of the splash
// lines is set to 0. It reports as soon as the menu has painted.
//
// Side by side, in pairs A B A B, the bare start (bench_startup_bare): a Qt
// application that opens the same file with SQLite, reads its schema once
// and paints a window. A third case starts the program with a damaged
// settings file: one line of 20 MB before the settings (--damaged-pairs).
//
// Run by hand, pinned to one core:
//   taskset -c 3 build-bench/bench/bench_startup [--pairs 15] [--damaged-pairs 3]
//       [--ballast 200] [--dir /dev/shm/start] [--junk bytes|invalid|text] [--compare PATH]
// --dir keeps the fixture in that folder and reuses it on the next run.
// --compare names another build of this benchmark (an earlier version of the
// program): its start is measured in the same pairs, as a third series.

#include "app/ProgramUi.h"
#include "app/SingleInstance.h"
#include "app/frmMainMenu.h"
#include "app/frmSplash.h"
#include "bench/BenchMode.h"
#include "bench/app/FreshProcess.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "db/Settings.h"
#include "platform/dao/Dao.h"
#include "platform/types/Sjis.h"
#include "platform/win/MsgBox.h"
#include "platform/win/WindowsHabitsUi.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>
#include <sqlite3.h>

using namespace tvn;

namespace {

const int kPatients = tvn::bench::Scaled(5000, 100);
constexpr qsizetype kDamagedLineBytes = 20 * 1024 * 1024;

QString dataFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("data.tvn"));
}

// The settings file of a case's folder.
QString iniFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("tavenna.ini"));
}

// ---- the fixture ----------------------------------------------------------

// Recorded visits of other patients, written with the plain SQLite C API,
// until the file has grown by about mb megabytes.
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
        "end_time, temp_flg) VALUES (?, ?, ?, ?, '13', '1310000001', '9:30', '10:30', NULL)",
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

void fillDatabase(const QString& path, int ballastMb)
{
    db::createNewDatabase(path);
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
    addBallast(path, ballastMb);
}

// The settings as the settings screen writes them, with the database named
// and one fee changed, so the child can tell that they were read.
QByteArray settingsFileFor(const QString& dbPath)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("x.ini"));
    db::Settings s;
    s.DailyFee = Currency::fromInt(700);
    if (!db::SaveSettings(ini, dbPath, s))
        return {};
    QFile f(ini);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One line of 20 MB, no line break: arbitrary bytes (NULs, broken two-byte
// characters, "=", "["), bytes that are no CP932 at all, or valid CP932 text.
QByteArray damagedLine(const QString& kind)
{
    QByteArray line;
    line.reserve(kDamagedLineBytes);
    std::mt19937 random(55);
    if (kind == QLatin1String("invalid"))
        return QByteArray(kDamagedLineBytes, '\xFF');
    if (kind == QLatin1String("text")) {
        const QByteArray kanji = toCp932(QStringLiteral("訪問看護記録書の一部が壊れた行"));
        while (line.size() < kDamagedLineBytes)
            line += kanji;
        line.truncate(kDamagedLineBytes);
        return line;
    }
    while (line.size() < kDamagedLineBytes) {
        const char c = char(random() & 0xff);
        if (c != '\r' && c != '\n')
            line += c;
    }
    return line;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The folders of the cases: "start" with the database and the settings
// file, "damaged" with a settings file that begins with the damaged line
// and names the same database.
bool prepare(const QString& root, int ballastMb, const QString& junk)
{
    const QString start = QDir(root).filePath(QStringLiteral("start"));
    const QString damaged = QDir(root).filePath(QStringLiteral("damaged"));
    QDir().mkpath(start);
    QDir().mkpath(damaged);
    const QString path = dataFile(start);
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "building the fixture in %s ...\n", qPrintable(root));
        fillDatabase(path, ballastMb);
    }
    const QByteArray ini = settingsFileFor(path);
    return !ini.isEmpty() && writeFile(iniFile(start), ini)
        && writeFile(iniFile(damaged), damagedLine(junk) + "\r\n" + ini);
}

// ---- the children -----------------------------------------------------------

// What main() does, up to the first paint of the main menu, with the
// program's folder, settings file and instance lock in folder.
int runProgramStart(int argc, char** argv, const QString& folder)
{
    QApplication app(argc, argv);
    win::installWindowsHabits(&app);
    app::InstallProgramServices();
    app::RegisterScreens();
    db::setAppPathForTests(folder);
    db::programContext().iniFilePathForTests = iniFile(folder);
    app::setInstanceLockPathForTests(QDir(folder).filePath(QStringLiteral("tavenna.lock")));
    app::frmSplash::setHoldTimeForTests(0);
    win::ScriptedMessages msgs;

    auto menu = std::make_unique<app::frmMainMenu>();
    if (!menu->Load()) {
        bench::ReportFailure(QStringLiteral("the start was refused: ") + msgs.prompts().join(u'|'));
        return 1;
    }
    menu->show();
    QCoreApplication::processEvents(); // the first paint
    if (!msgs.asked().isEmpty()) {
        bench::ReportFailure(QStringLiteral("asked: ") + msgs.prompts().join(u'|'));
        return 1;
    }
    bench::ReportReady();
    if (db::settings().DailyFee != Currency::fromInt(700)
        || !db::DbFilePath.endsWith(QLatin1String("data.tvn")))
        std::fprintf(stderr, "the settings were not read as written\n");
    menu.reset();
    return 0;
}

// ---- the driver -------------------------------------------------------------

struct Series {
    const char* name;
    std::vector<double> wall;
    std::vector<double> cpu;
};

bool sample(Series& series, const QString& program, const QStringList& args)
{
    const bench::ProcessSample s = bench::RunFreshProcess(program, args);
    if (!s.ok) {
        std::fprintf(stderr, "%s: %s\n", series.name, qPrintable(s.failure));
        return false;
    }
    series.wall.push_back(s.wallMs);
    series.cpu.push_back(s.cpuMs);
    std::fprintf(stderr, "  %-22s wall %8.1f ms  cpu %8.1f ms\n", series.name, s.wallMs, s.cpuMs);
    return true;
}

void printSeries(const Series& s, const Series* base)
{
    const double wall = bench::Median(s.wall);
    const double cpu = bench::Median(s.cpu);
    std::printf("%-24s %3zu  wall %8.1f ms  cpu %8.1f ms", s.name, s.wall.size(), wall, cpu);
    if (base && !base->wall.empty())
        std::printf(
            "  (%.2fx / %.2fx bare)", wall / bench::Median(base->wall), cpu / bench::Median(base->cpu));
    std::printf("\n");
}

int drive(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int pairs = 15;
    int damagedPairs = 3;
    int ballastMb = 200;
    QString root;
    QString junk = QStringLiteral("bytes");
    QString compare;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--pairs"))
            pairs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--damaged-pairs"))
            damagedPairs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--ballast"))
            ballastMb = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--dir"))
            root = args[i + 1];
        else if (args[i] == QLatin1String("--junk"))
            junk = args[i + 1];
        else if (args[i] == QLatin1String("--compare"))
            compare = args[i + 1];
    }
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/bench_startup-XXXXXX"));
    if (root.isEmpty())
        root = tmp.path();
    if (!prepare(root, ballastMb, junk)) {
        std::fprintf(stderr, "the fixture could not be written in %s\n", qPrintable(root));
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_startup_bare"));
    const QString start = QDir(root).filePath(QStringLiteral("start"));
    const QString damaged = QDir(root).filePath(QStringLiteral("damaged"));
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));

    Series bareSeries { "bare Qt + SQLite", {}, {} };
    Series startSeries { "start to main menu", {}, {} };
    Series damagedSeries { "start, damaged ini", {}, {} };
    Series compareSeries { "compared: start", {}, {} };
    Series compareDamagedSeries { "compared: damaged ini", {}, {} };
    // One unmeasured start of each, so the file's pages are in the page
    // cache for every sample alike.
    bench::RunFreshProcess(bare, { dataFile(start) });
    bench::RunFreshProcess(self, { QStringLiteral("--child"), start });
    if (!compare.isEmpty())
        bench::RunFreshProcess(compare, { QStringLiteral("--child"), start });
    for (int i = 0; i < pairs; ++i) {
        if (!sample(bareSeries, bare, { dataFile(start) })
            || !sample(startSeries, self, { QStringLiteral("--child"), start }))
            return 1;
        if (!compare.isEmpty() && !sample(compareSeries, compare, { QStringLiteral("--child"), start }))
            return 1;
        if (i < damagedPairs && !sample(damagedSeries, self, { QStringLiteral("--child"), damaged }))
            return 1;
        if (i < damagedPairs && !compare.isEmpty()
            && !sample(compareDamagedSeries, compare, { QStringLiteral("--child"), damaged }))
            return 1;
    }
    std::printf("file %.1f MB in %s; damaged settings line %lld bytes (%s)\n",
        double(QFileInfo(dataFile(start)).size()) / 1048576.0, qPrintable(root), qlonglong(kDamagedLineBytes),
        qPrintable(junk));
    printSeries(bareSeries, nullptr);
    printSeries(startSeries, &bareSeries);
    if (!damagedSeries.wall.empty())
        printSeries(damagedSeries, &bareSeries);
    if (!compareSeries.wall.empty())
        printSeries(compareSeries, &bareSeries);
    if (!compareDamagedSeries.wall.empty())
        printSeries(compareDamagedSeries, &bareSeries);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runProgramStart(argc, argv, QString::fromLocal8Bit(argv[2]));
    return drive(argc, argv);
}
