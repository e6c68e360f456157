// Usage: tvn_dao_lock_holder <database> <mode> [file...]
// hold-exclusive, hold-shared: opens the database, prints "ready" and keeps
//   it open until a line arrives on stdin.
// hold-transaction: opens it, begins a transaction, adds a row "pending" to
//   t_big, prints "ready"; on a line on stdin commits and prints "committed".
// hold-spilled-transaction: the same, and the transaction also changes every
//   row with a cache too small to hold the change, so that the file itself
//   is written before the commit.
// write-loop: opens it, prints "ready" and adds rows "w<n>" to t_big, each in
//   a transaction of its own, until a line arrives on stdin; then closes it
//   and prints "stopped <number of rows committed>".
// compact-loop, restore-loop <a> <b>: print "ready" and compact the database
//   in place, or put a and b in its place in turn, until killed (a refused
//   attempt is tried again).
// try-shared, try-exclusive: prints "ok" or "error <number> <description>".
// static-exit: opens it into a static connection, prints "ok" and ends
//   normally, so that the connection closes after the program's other statics.

#include "platform/dao/Dao.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <thread>

using namespace tvn::dao;

namespace {

void waitForLine()
{
    std::string line;
    std::getline(std::cin, line);
}

void writeLoop(const QString& path)
{
    auto db = DBEngine::defaultWorkspace().OpenDatabase(path);
    std::atomic<bool> stop { false };
    std::thread reader([&] {
        waitForLine();
        stop = true;
    });
    std::cout << "ready" << std::endl;
    long committed = 0;
    try {
        while (!stop) {
            Transaction tx(*db);
            db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES (?)"), dbFailOnError,
                { tvn::Value(QStringLiteral("w%1").arg(committed)) });
            tx.commit();
            ++committed;
        }
    } catch (const Error& e) {
        std::cout << "error " << e.number() << ' ' << e.description().toStdString() << std::endl;
    }
    reader.join();
    db->Close();
    std::cout << "stopped " << committed << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    if (mode == "static-exit") {
        static DatabasePtr kept;
        kept = DBEngine::defaultWorkspace().OpenDatabase(path);
        std::cout << "ok" << std::endl;
        return 0;
    }
    try {
        if (mode == "write-loop") {
            writeLoop(path);
            return 0;
        }
        if (mode == "compact-loop" || mode == "restore-loop") {
            const bool restore = mode == "restore-loop";
            if (restore && argc != 5)
                return 2;
            std::cout << "ready" << std::endl;
            for (long n = 0;; ++n) {
                try {
                    if (restore)
                        DBEngine::ReplaceDatabase(path, QString::fromLocal8Bit(argv[3 + n % 2]));
                    else
                        DBEngine::CompactDatabaseInPlace(path);
                } catch (const Error&) {
                    // refused while another process has it open: try again
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a moment for others to open it
            }
        }
        const bool exclusive = mode.find("exclusive") != std::string::npos;
        auto db = DBEngine::defaultWorkspace().OpenDatabase(path, exclusive);
        if (mode == "hold-transaction" || mode == "hold-spilled-transaction") {
            db->BeginTrans();
            db->Execute(QStringLiteral("INSERT INTO t_big (body) VALUES ('pending')"));
            if (mode == "hold-spilled-transaction") {
                // More than the cache holds: the journal is synced and the
                // file itself already changed, as in a long batch.
                sqlite3_exec(db->handle(), "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
                db->Execute(QStringLiteral("UPDATE t_big SET body = body & 'changed'"));
            }
            std::cout << "ready" << std::endl;
            waitForLine();
            db->CommitTrans();
            std::cout << "committed" << std::endl;
        } else if (mode.rfind("hold", 0) == 0) {
            std::cout << "ready" << std::endl;
            waitForLine();
        } else {
            std::cout << "ok" << std::endl;
        }
    } catch (const Error& e) {
        std::cout << "error " << e.number() << ' ' << e.description().toStdString() << std::endl;
    }
    return 0;
}
