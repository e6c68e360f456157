/*
 * Gives the backup tests a small program folder with known data, and tools to watch what a run
 * does to it. Message boxes are answered by a rule and recorded, while files and tables are read
 * and changed directly through Qt and SQLite, past the program's own database layer. A test
 * typically takes the database's bytes from the fixture, runs a backup or restore, then compares
 * the bytes and looks for leftover folders.
 */
#pragma once

#include "db/Backup.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "db/Schema.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/db/backup/BackupAnswers.h"
#include "tests/support/FreshDatabase.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace tvn::test {

// Answers every message box through a rule and records what was asked.
class RuleMessages : public win::MessageService {
public:
    using Rule = std::function<int(const win::MsgBoxRequest&)>;
    explicit RuleMessages(Rule rule)
        : rule_(std::move(rule))
    {
        // Installs itself for its lifetime and keeps the service it replaced. Nested objects must
        // end in reverse order, as local variables do; otherwise a destructor would put back a
        // service that is already gone.
        previous_ = win::setMessageService(this);
    }
    ~RuleMessages() override { win::setMessageService(previous_); }
    int ask(const win::MsgBoxRequest& request) override
    {
        // Recorded before the rule runs, so a rule that inspects the list finds the current
        // request at its end.
        asked.append(request);
        return rule_(request);
    }
    // The texts in the order asked, so a test can compare the whole course of a run.
    QStringList prompts() const
    {
        QStringList p;
        for (const auto& r : asked)
            p << r.prompt;
        return p;
    }
    bool anyContains(const QString& text) const
    {
        for (const auto& r : asked)
            if (r.prompt.contains(text))
                return true;
        return false;
    }
    QList<win::MsgBoxRequest> asked;

private:
    Rule rule_;
    win::MessageService* previous_ = nullptr;
};

// An unreadable file and an empty one both give an empty array; where that matters, the caller
// must check for it.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT here leaves this function but not the test that called it; the caller goes on unless
// it checks for fatal failures.
inline void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// Runs one or more statements separated by semicolons. The file must exist: without the create
// flag SQLite reports an error instead of making an empty database.
inline void exec(const QString& dbPath, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // Copied before sqlite3_free releases the text, because it is used again below.
    const QString message = QString::fromUtf8(err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
    // Checked after closing, so a failed statement doesn't leave the database open for the rest of
    // the test.
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

// Returns the first column of each row. A failed open or a bad statement gives an empty list, the
// same as no rows, and NULL becomes an empty string.
inline QStringList queryColumn(const QString& dbPath, const QString& sql)
{
    QStringList out;
    sqlite3* db = nullptr;
    // Opened for reading, so a query doesn't alter the bytes that tests compare afterwards.
    sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The statement goes first, as sqlite3_close refuses a connection that still has one;
    // finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A program folder with data.tvn holding three patients with their personal
// data, a removable-media folder beside it, and DbFilePath set.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = root.file(QStringLiteral("prog"));
        media = root.file(QStringLiteral("media"));
        ASSERT_TRUE(QDir().mkpath(app));
        ASSERT_TRUE(QDir().mkpath(media));
        db::setAppPathForTests(app);
        dbPath = app + QStringLiteral("/data.tvn");
        createFreshDatabase(dbPath);
        db::DbFilePath = dbPath;
        // The receipt header's name field, for a schema that does not have it yet.
        if (!queryColumn(dbPath, QStringLiteral("SELECT name FROM pragma_table_info('t_med_bill_header')"))
                 .contains(QStringLiteral("pat_nm")))
            exec(dbPath, QStringLiteral("ALTER TABLE t_med_bill_header ADD COLUMN pat_nm TEXT(64)"));
        // The third patient has number 42, not 3, so a result built from the row's position
        // instead of pat_id would show.
        exec(dbPath,
            QStringLiteral(
                "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, pat_zip_code, pat_address, pat_tel, "
                "insd_no) VALUES "
                "(1, '0001', '山田太郎', 'ヤマダタロウ', '100-0001', '東京都千代田区千代田1-1', "
                "'03-1111-2222', '1234567890'),"
                "(2, '0002', '鈴木花子', 'スズキハナコ', '530-0001', '大阪府大阪市北区梅田2-2', "
                "'06-3333-4444', '2345678901'),"
                "(42, '0042', '佐藤次郎', 'サトウジロウ', '060-0001', '北海道札幌市中央区北一条3-3', "
                "'011-555-6666', '3456789012');"
                "INSERT INTO m_med_ins_hist (pat_id, med_insd_no) VALUES (1, '記号123番号456');"
                "INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_j_no) VALUES (2, 12, '98765432');"
                "INSERT INTO t_med_bill_header (pat_id, pat_nm, jikofutan) VALUES (42, '佐藤次郎', '0');"
                "INSERT INTO print_work01 (pat_id, f18) VALUES (1, '山田太郎');"));
        // Taken after the last insert. A test that reshapes the database must read it again before
        // comparing.
        original = readAll(dbPath);
        ASSERT_FALSE(original.isEmpty());
    }
    // Runs the plain restore the user starts from backup, answering the
    // boxes by rule, and answers the boxes shown; the restore must fail.
    static QStringList restoreRefused(const QString& backup, const RuleMessages::Rule& rule = &usualAnswer)
    {
        // Must exist before the restore starts, as the boxes are answered through it; the texts
        // are collected before it goes.
        RuleMessages messages(rule);
        win::ScriptedFileDialogs dialogs;
        dialogs.then(backup);
        EXPECT_FALSE(db::RestoreDataBase(db::BackupPlain));
        return messages.prompts();
    }
    // The last two boxes of a restore whose copy could not replace the
    // database: why, then the failure.
    static QStringList lastTwo(const QStringList& told) { return told.mid(told.size() - 2); }
    static QStringList replacementFailed(const QString& why)
    {
        return { why, QStringLiteral("データのリストアに失敗しました") };
    }
    // Folders of the program's folder that a run left behind.
    QStringList tempDirsLeft() const
    {
        // Looks at the program folder itself, not deeper; an empty list means that the run removed
        // its temporary folders.
        return QDir(app).entryList({ QStringLiteral("$temp_*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    // Holds both the program and the media folder.
    TempDir root;
    QString app;
    QString media;
    QString dbPath;
    QByteArray original;
};

} // namespace tvn::test
