// Runs the schema upgrade of a database as the program does at start, and
// kills itself (SIGKILL) at one point of the run, for the tests of a killed
// upgrade. The points are counted through the whole run: every SQL statement
// on the upgrade's connection, every checkpoint of the upgrade (a version
// written, a step's work committed), and the moments just before and just
// after each compaction. With point 0 the run goes to its end and prints each
// labelled point ("point <n> <label>"), then "total <n>" and "version <v>".
// A point that is a statement is passed before the statement runs.
//
// Usage: tvn_upgrade_child <program folder> <database> <point>

#include "db/MainDatabase.h"
#include "db/Upgrade.h"
#include "platform/dao/Dao.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

using namespace tvn;

namespace {
long long g_count = 0;
long long g_killAt = 0;

void pass(const QString& label = {})
{
    ++g_count;
    if (g_count == g_killAt)
        std::raise(SIGKILL);
    if (g_killAt == 0 && !label.isEmpty())
        std::printf("point %lld %s\n", g_count, qPrintable(label));
}

// Each statement is a point; one that adds a public-expense kind is labelled
// ("insert m_pub_exp"), so that a test can kill the run right after it.
int onStatement(unsigned, void*, void*, void* text)
{
    // text is the statement, or a comment naming a trigger that it runs.
    const char* sql = static_cast<const char*>(text);
    pass(qstrncmp(sql, "INSERT INTO m_pub_exp ", 22) == 0 ? QStringLiteral("insert m_pub_exp") : QString());
    return 0;
}

void watch(dao::Database& db)
{
    // A killed process loses nothing that it wrote; only a power cut would
    // need the syncs.
    sqlite3_exec(db.handle(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &onStatement, nullptr);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: tvn_upgrade_child <program folder> <database> <point>\n");
        return 2;
    }
    db::setAppPathForTests(QString::fromLocal8Bit(argv[1]));
    db::DbFilePath = QString::fromLocal8Bit(argv[2]);
    g_killAt = std::atoll(argv[3]);

    db::UpgradeHooks hooks;
    hooks.compact = [](dao::DatabasePtr& db) {
        pass(QStringLiteral("compact"));
        db::CompactMainDataBase(db);
        pass(QStringLiteral("compacted"));
        watch(*db);
    };
    hooks.checkpoint = [](const QString& point) { pass(point); };
    db::setUpgradeHooks(hooks);

    dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    watch(*db);
    const QString version = db::UpgradeDataBase(db);
    if (db)
        db->Close();
    std::printf("total %lld\nversion %s\n", g_count, qPrintable(version));
    return 0;
}
