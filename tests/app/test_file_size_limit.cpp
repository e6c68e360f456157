// The program under a session's limit of file sizes (ulimit -f) lower than
// its database: a save that grows the file fails, is told as that limit,
// and leaves the database whole; the program goes on (the second program
// tvn_file_limit_child, set up as the program's start sets it up).

#include "tests/support/FreshDatabase.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The rows of one query, each row's columns joined by '|'.
QStringList rowsOf(const QString& path, const char* sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList columns;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                rows << columns.join(u'|');
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

struct ChildEnd {
    bool normal = false; // ended by itself, not by a signal
    int code = -1;
    QStringList lines;
};

// Runs the second program on db under a limit of the given 512-byte blocks
// (0: none), saving rows rows.
ChildEnd saveUnderLimit(const QString& db, qint64 blocks, int rows)
{
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_file_limit_child");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const QString limit = blocks > 0 ? QStringLiteral("ulimit -f %1 || exit 99\n").arg(blocks) : QString();
    p.start(QStringLiteral("sh"),
        { QStringLiteral("-c"), limit + QStringLiteral("exec \"$0\" \"$1\" \"$2\""), child, db,
            QString::number(rows) });
    ChildEnd end;
    if (!p.waitForFinished(60'000)) {
        p.kill();
        p.waitForFinished();
        return end;
    }
    end.normal = p.exitStatus() == QProcess::NormalExit;
    end.code = p.exitCode();
    end.lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return end;
}

// The write past the limit is told as the session's limit, not as a disk
// or network error, and the program goes on to its next step instead of
// being ended by the signal (exit 153 through the shell); the file reads
// back whole with what it held. Without the limit the same save is written
// and grows the file: the limit stopped a write that goes through.
TEST(FileSizeLimit, ASaveThatGrowsTheDatabasePastTheSessionsLimitIsToldAndTheFileStaysWhole)
{
    tvn::test::TempDir dir;
    const QString db = dir.file(QStringLiteral("data.tvn"));
    tvn::test::createFreshDatabase(db);
    const char* const kept = "SELECT _section, _key, _value FROM m_db_info ORDER BY 1, 2";
    const QStringList info = rowsOf(db, kept);
    ASSERT_FALSE(info.isEmpty());
    const qint64 size = QFileInfo(db).size();
    // Half the file, at a page's bound.
    const qint64 blocks = size / 2 / 4096 * 8;
    constexpr int kRows = 20'000;

    const ChildEnd limited = saveUnderLimit(db, blocks, kRows);
    ASSERT_TRUE(limited.normal) << "ended by a signal";
    EXPECT_EQ(limited.code, 0);
    EXPECT_EQ(limited.lines,
        (QStringList { QStringLiteral("box このセッション（システム）のファイルサイズの上限（ulimit）のため、"
                                      "書き込めませんでした。ディスクやファイルが壊れているのではありません。"
                                      "上限を引き上げてから、もう一度実行してください。"),
            QStringLiteral("not saved") }));
    EXPECT_EQ(rowsOf(db, "PRAGMA integrity_check"), QStringList { QStringLiteral("ok") });
    EXPECT_EQ(rowsOf(db, "SELECT COUNT(*) FROM w_print_queue"), QStringList { QStringLiteral("0") });
    EXPECT_EQ(rowsOf(db, kept), info);

    const ChildEnd free = saveUnderLimit(db, 0, kRows);
    EXPECT_EQ(free.lines, QStringList { QStringLiteral("saved") });
    EXPECT_EQ(rowsOf(db, "SELECT COUNT(*) FROM w_print_queue"), QStringList { QString::number(kRows) });
    EXPECT_GT(QFileInfo(db).size(), size);
}

} // namespace
