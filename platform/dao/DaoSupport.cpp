/*
 * Turns failures into numbered engine errors with Japanese text, and moves values between SQLite's
 * storage forms and Jet's field types. A SQLite failure runs from throwSqlite through sqliteError,
 * which picks the finest result code, to mappedError for number and wording, and then to noted,
 * which may keep the description as a rollback cause. On the way in, toFieldType shapes a value
 * for its field and bindValue stores it; on the way out, readValue rebuilds it from the column
 * type that parseDeclaredType found. The noted causes are shared by all connections of the process
 * under one mutex and stay until forgetRollbackCause; the busy timeout for tests is an atomic read
 * by setBusyTimeout.
 */
#include "platform/dao/DaoInternal.h"
#include "platform/dao/ForeignTypes.h"
#include "platform/types/FileCause.h"
#include "platform/types/Seams.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

namespace tvn::dao::detail {

// ---- errors ---------------------------------------------------------------

QString describe(int number, const QString& arg)
{
    // Texts without a %1 drop arg. Those with one show it in place, and an empty arg just makes
    // the marker vanish, so callers with nothing to add may leave it out.
    switch (number) {
    case 7:
        return QStringLiteral("メモリが不足しています。");
    case errBadFileName:
        return QStringLiteral("ファイル名 '%1' が正しくありません。").arg(arg);
    case errEngine:
        return QStringLiteral("データベース エラーが発生しました。(%1)").arg(arg);
    case errInvalidArgument:
        return QStringLiteral("引数が正しくありません。%1").arg(arg);
    case 3019:
        return QStringLiteral("カレント インデックスが設定されていないため、この操作は実行できません。");
    case errUpdateWithoutEdit:
        return QStringLiteral("Edit または AddNew を実行せずに Update または CancelUpdate を実行しました。");
    case errNoCurrentRecord:
        return QStringLiteral("カレント レコードがありません。");
    case errDuplicateKey:
        return QStringLiteral(
            "インデックスまたは主キーに重複する値が生成されるため、変更できませんでした。%1")
            .arg(arg);
    case errFileNotFound:
        return QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(arg);
    case errDiskFull:
        return QStringLiteral("ディスクの空き容量が不足しています。");
    case errReadOnly:
        return QStringLiteral("データベースまたはオブジェクトが読み取り専用のため、更新できません。");
    case errNoTransaction:
        return QStringLiteral(
            "トランザクションが開始されていないため、コミットまたはロールバックできません。");
    case errDiskIo:
        return QStringLiteral("ディスクまたはネットワークでエラーが発生しました。%1").arg(arg);
    case errInvalidPath:
        return QStringLiteral("'%1' は正しいパスではありません。").arg(arg);
    case errFileInUse:
        return QStringLiteral("ファイル '%1' はほかのユーザーが使用中のため、排他的に開けません。").arg(arg);
    case errCorrupt:
        return QStringLiteral("データベース '%1' を開けません。ファイルが壊れている可能性があります。")
            .arg(arg);
    case errCannotLockFile:
        return QStringLiteral("ファイル '%1' をロックできませんでした。").arg(arg);
    case errCannotOpenFile:
        return QStringLiteral(
            "ファイル '%1' を開けません。ほかのユーザーが排他的に使用しているか、アクセス許可がありません。")
            .arg(arg);
    case errPrimaryKeyNull:
        return QStringLiteral("主キーのフィールド '%1' に Null は使用できません。").arg(arg);
    case errTooFewParameters:
        return QStringLiteral("パラメータが少なすぎます。%1").arg(arg);
    case errCannotExecuteSelect:
        return QStringLiteral("選択クエリは実行できません。");
    case errSyntax:
        return QStringLiteral("SQL の構文エラーです。%1").arg(arg);
    case errInputTableNotFound:
        return QStringLiteral("入力テーブルまたはクエリ '%1' が見つかりませんでした。").arg(arg);
    case 3085:
        return QStringLiteral("式に未定義の関数 '%1' があります。").arg(arg);
    case errCharactersAfterEnd:
        return QStringLiteral("SQL ステートメントの後に文字があります。");
    case errFieldTooSmall:
        return QStringLiteral("フィールド '%1' が小さすぎるため、データを格納できません。").arg(arg);
    case errCannotUpdateField:
        return QStringLiteral("フィールド '%1' は更新できません。").arg(arg);
    case 3159:
        return QStringLiteral("ブックマークが正しくありません。");
    case errRecordDeleted:
        return QStringLiteral("レコードは削除されています。");
    case errFieldExists:
        return QStringLiteral("フィールド '%1' は既に存在します。").arg(arg);
    case 3201:
        return QStringLiteral("関連テーブルにレコードが必要なため、変更できません。");
    case errDatabaseExists:
        return QStringLiteral("データベース '%1' は既に存在します。").arg(arg);
    case errTableExists:
        return QStringLiteral("テーブル '%1' は既に存在します。").arg(arg);
    case errTableInUse:
        return QStringLiteral("テーブル '%1' は使用中のため、ロックできませんでした。").arg(arg);
    case errUpdateLocked:
        return QStringLiteral("ほかのユーザーがロックしているため、更新できませんでした。");
    case errTableLocked:
        return QStringLiteral("ほかのユーザーがロックしているため、データベースを使用できませんでした。");
    case errDatabaseLocked:
        return QStringLiteral("データベース '%1' はほかのユーザーが排他的に使用中です。").arg(arg);
    case errInvalidOperation:
        return QStringLiteral("この操作は実行できません。%1").arg(arg);
    case errNotSupported:
        return QStringLiteral("この種類のオブジェクトでは、この操作はサポートされていません。");
    case 3264:
        return QStringLiteral("フィールドが定義されていないため、テーブル '%1' を追加できません。").arg(arg);
    case errItemNotFound:
        return QStringLiteral("コレクションにアイテム '%1' が見つかりません。").arg(arg);
    case errFieldInIndex:
        return QStringLiteral("フィールド '%1' はインデックスの一部のため、削除できません。").arg(arg);
    case 3283:
        return QStringLiteral("主キーは既に存在します。");
    case errRequiredNull:
        return QStringLiteral("フィールド '%1' には値が必要です。").arg(arg);
    case errZeroLength:
        return QStringLiteral("フィールド '%1' に長さ 0 の文字列は入力できません。").arg(arg);
    case errValidationRule:
        return QStringLiteral("入力規則に違反しています。%1").arg(arg);
    case errUnrecognizedFormat:
        return QStringLiteral("'%1' はデータベース ファイルとして認識できません。").arg(arg);
    case errNumericOverflow:
        return QStringLiteral("数値フィールドのオーバーフローです。%1").arg(arg);
    case errObjectInvalid:
        return QStringLiteral("オブジェクトは閉じられています。");
    case errTypeConversion:
        return QStringLiteral("データ型の変換エラーです。%1").arg(arg);
    }
    // Numbers without a text of their own still give a message. This matters because mappedError
    // passes on whatever number a rule trigger raised.
    return QStringLiteral("データベース エラー %1 が発生しました。%2").arg(number).arg(arg);
}

void fail(int number, const QString& arg)
{
    throw Error(number, describe(number, arg));
}

void failWrite(int error, const QString& path)
{
    // The full-disk group shows just the system's cause, without the path. An error of 0 matches
    // no case and so falls to the general write failure, which names the file.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw Error(errDiskFull, fileErrorText(error));
    default:
        throw Error(
            errDiskIo, QStringLiteral("ファイル '%1' に書き込めません。%2").arg(path, fileErrorText(error)));
    }
}

void failRead(int error, const QString& path)
{
    throw Error(errDiskIo,
        QStringLiteral("ファイル '%1' を読めません。%2").arg(path, fileErrorText(error, FileUse::Reading)));
}

void failOpen(int error, const QString& path)
{
    // fail does not return, so the text below is built for other causes than a missing file.
    if (error == ENOENT)
        fail(errFileNotFound, path);
    throw Error(errCannotOpenFile,
        QStringLiteral("ファイル '%1' を開けません。%2").arg(path, fileErrorText(error, FileUse::Reading)));
}

namespace {
// "...: table.column" -> "column"
QString columnOfMessage(const QString& msg)
{
    // Traced: "UNIQUE constraint failed: Orders.Code, Orders.Line" is cut after the last colon to
    // "Orders.Code, Orders.Line", at the first comma to "Orders.Code", and after the last dot to
    // "Code". A key of several columns is thus named by its first one. A message without a colon
    // gives an empty name.
    const int colon = msg.lastIndexOf(QLatin1Char(':'));
    QString name = colon >= 0 ? msg.mid(colon + 1).trimmed() : QString();
    const int comma = name.indexOf(QLatin1Char(','));
    if (comma >= 0)
        name = name.left(comma);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1) : name;
}
}

namespace {
// The errno behind the connection's last I/O error, 0 when none is known.
// SQLite keeps it for the call that failed where it can; a failed write to
// the database file leaves it with the file alone.
int systemErrno(sqlite3* db)
{
    if (!db)
        return 0;
    // The connection's own errno comes first; the file is asked when that is 0.
    if (const int e = sqlite3_system_errno(db))
        return e;
    int e = 0;
    // e is used when the file control succeeded; a refusal counts as no known cause.
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &e) == SQLITE_OK ? e : 0;
}

// The engine's error of SQLite's result code.
Error mappedError(sqlite3* db, int rc, int primary, bool opening)
{
    // The message is copied at once, because a later call on the same connection may replace it.
    // Without a connection there is just SQLite's general text for rc, and the file name stays
    // empty.
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString file = db ? QString::fromUtf8(sqlite3_db_filename(db, "main")) : QString();
    auto e = [](int n, const QString& arg = {}) { return Error(n, describe(n, arg)); };
    // Despite its name, primary may hold an extended code; the low byte is the basic one.
    // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    switch (primary & 0xff) {
    case SQLITE_BUSY: {
        // Another program holds the file (a long write of its own): the
        // refusal names who has it open, as a refused exclusive opening does.
        const QString holders = holdersOf(QFileInfo(file).canonicalFilePath());
        // The same busy code gets two numbers: a database that could not be opened, or one already
        // open whose lock was not granted in time.
        if (opening)
            return Error(errDatabaseLocked,
                QStringLiteral("データベース '%1' は%2が使用中のため、開けませんでした。")
                    .arg(file, holders));
        return Error(errTableLocked,
            QStringLiteral("データベース '%1' は%2が使用中のため、ロックできませんでした。")
                .arg(file, holders));
    }
    case SQLITE_LOCKED:
        return e(errTableInUse, msg);
    case SQLITE_READONLY:
        return e(errReadOnly);
    case SQLITE_NOTADB:
        return e(errUnrecognizedFormat, file);
    case SQLITE_CORRUPT:
        return e(errCorrupt, file);
    case SQLITE_FULL:
        return e(errDiskFull);
    case SQLITE_IOERR:
        // The engine words every failed system call as an I/O error; the
        // system's own error tells a write past the session's limit of file
        // sizes (which the program takes as a failed write, not as its end).
        if (systemErrno(db) == EFBIG)
            return Error(errDiskFull, fileErrorText(EFBIG));
        return e(errDiskIo, msg);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return e(errCannotOpenFile, file);
    case SQLITE_MISMATCH:
        return e(errTypeConversion);
    case SQLITE_TOOBIG:
        return e(errFieldTooSmall, msg);
    case SQLITE_NOMEM:
        return e(7);
    case SQLITE_RANGE:
        return e(errTooFewParameters);
    case SQLITE_CONSTRAINT:
        // Here the whole extended code decides. If sqliteError could supply just the plain 19, no
        // inner case matches and the failure is told as a broken validation rule.
        switch (primary) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID:
            // The column stands in parentheses because this text takes arg as an addition at its
            // end, not as a name inside the sentence.
            return e(errDuplicateKey, QStringLiteral("(%1)").arg(columnOfMessage(msg)));
        case SQLITE_CONSTRAINT_NOTNULL:
            return e(errRequiredNull, columnOfMessage(msg));
        case SQLITE_CONSTRAINT_CHECK:
            return e(errValidationRule, msg);
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return e(3201);
        case SQLITE_CONSTRAINT_TRIGGER: {
            // Our field-rule triggers raise "tvn:<number>:<field>".
            if (msg.startsWith(QLatin1String("tvn:"))) {
                // The search starts at 4 to pass the colon of the prefix itself. For
                // "tvn:3314:Name" the second colon is at 8, so the number is the four characters
                // from 4 and the field is everything from 9, including further colons a field name
                // may hold.
                const int colon = msg.indexOf(QLatin1Char(':'), 4);
                bool ok = false;
                const int n = msg.mid(4, colon - 4).toInt(&ok);
                // Without a second colon indexOf gave -1, and the message is then treated as that
                // of an ordinary trigger, even if digits follow the prefix.
                if (ok && colon > 0)
                    return e(n, msg.mid(colon + 1));
            }
            return e(errValidationRule, msg);
        }
        default:
            return e(errValidationRule, msg);
        }
    default:
        break;
    }
    // What reaches this point is mostly the general SQLITE_ERROR, whose code does not tell the
    // cause, so SQLite's English wording is matched instead. These patterns depend on that
    // wording: if it changed, the errors would fall through to errEngine. "no such table:
    // main.Orders" captures "Orders", as the schema prefix is left out.
    static const QRegularExpression noTable(QStringLiteral("^no such table: (?:main\\.)?(.*)$"));
    static const QRegularExpression noColumn(QStringLiteral("^no such column: (.*)$"));
    static const QRegularExpression exists(
        QStringLiteral("^(?:table|index|view|trigger) (.*) already exists$"));
    static const QRegularExpression dupColumn(QStringLiteral("^duplicate column name: (.*)$"));
    static const QRegularExpression noFunction(QStringLiteral("^no such function: (.*)$"));
    if (auto m = noTable.match(msg); m.hasMatch())
        return e(errInputTableNotFound, m.captured(1));
    // Jet takes a name it cannot resolve for a parameter without a value, so an unknown column is
    // reported as a missing parameter rather than a missing field.
    if (auto m = noColumn.match(msg); m.hasMatch())
        return e(errTooFewParameters, QStringLiteral("'%1' が見つかりません。").arg(m.captured(1)));
    if (auto m = exists.match(msg); m.hasMatch())
        return e(errTableExists, m.captured(1));
    if (auto m = dupColumn.match(msg); m.hasMatch())
        return e(errFieldExists, m.captured(1));
    if (auto m = noFunction.match(msg); m.hasMatch())
        return e(3085, m.captured(1));
    // Tested after the anchored patterns, as these words may stand anywhere in the message.
    if (msg.contains(QLatin1String("syntax error")) || msg.contains(QLatin1String("incomplete input")))
        return e(errSyntax, msg);
    // The last resort keeps SQLite's own text, so that an unforeseen failure can still be told
    // apart.
    return e(errEngine, msg);
}

} // namespace

namespace {
// Guards the map below, which connections used on different threads share.
std::mutex causesMutex;
QHash<sqlite3*, QString>& causes()
{
    // Made at the first call, so it does not depend on the order in which static objects of other
    // sources are constructed. The key is the handle's address: closing the connection does not
    // remove an entry by itself, and a later connection may get the same address.
    static QHash<sqlite3*, QString> c;
    return c;
}

Error noted(sqlite3* db, int primary, Error e)
{
    // Codes outside this list leave an earlier note alone: a constraint error met after a full
    // disk must not hide the cause of the lost transaction. Within the list the newest failure
    // replaces the one before.
    switch (primary & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_INTERRUPT:
        if (db) {
            std::lock_guard g(causesMutex);
            causes().insert(db, e.description());
        }
        break;
    default:
        break;
    }
    // The error passes through unchanged, so that noting can be wrapped around its making.
    return e;
}
}

QString rollbackCause(sqlite3* db)
{
    std::lock_guard g(causesMutex);
    // Returns a copy made under the lock; a handle without a note gives a null string.
    return causes().value(db);
}

void forgetRollbackCause(sqlite3* db)
{
    std::lock_guard g(causesMutex);
    causes().remove(db);
}

Error sqliteError(sqlite3* db, int rc, bool opening)
{
    // The extended code is taken just when it belongs to rc, since the connection may by now hold
    // the state of another call. With rc 19 and 2067 on the connection the result is 2067; with rc
    // 19 and 0 there, it stays 19.
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const int primary = (ext & 0xff) == (rc & 0xff) ? ext : rc;
    return noted(db, primary, mappedError(db, rc, primary, opening));
}

void throwSqlite(sqlite3* db, int rc, bool opening)
{
    throw sqliteError(db, rc, opening);
}

// ---- SQLite helpers -------------------------------------------------------

namespace {
// How long a statement waits for another program's lock, in milliseconds.
constexpr int kBusyTimeout = 3000;
// 0 means no override. Atomic, since a test may set it while another thread opens a connection.
std::atomic<int> g_busyTimeoutForTests { 0 };
const SeamReset resetBusyTimeout([] { g_busyTimeoutForTests = 0; });
}

void setBusyTimeout(sqlite3* db)
{
    // Read once, so that the test and the use see the same number. The wait is set on the
    // connection at this moment; a later change of the override does not reach it until this
    // function runs for it again.
    const int forTests = g_busyTimeoutForTests;
    sqlite3_busy_timeout(db, forTests > 0 ? forTests : kBusyTimeout);
}

QString quoteIdent(const QString& name)
{
    // Inner quotes are doubled before the outer ones are added; the other order would double the
    // outer ones too. The name a"b becomes "a""b".
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString quoteLiteral(const QString& text)
{
    // SQLite knows no backslash escapes in literals, so doubling the apostrophe is all that is
    // needed: O'Brien becomes 'O''Brien'.
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

Stmt::Stmt(sqlite3* db, const QString& sql)
{
    // A named variable, because the bytes have to live until the prepare call is done. The length
    // is passed in bytes of UTF-8, not in characters of sql.
    const QByteArray u = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &s_, &tail);
    // On failure SQLite leaves the statement pointer null, so there is nothing to finalise
    // although the destructor does not run after a throwing constructor. A text that holds no
    // statement, such as a blank one, is no error: it leaves an empty Stmt, which tests false.
    if (rc != SQLITE_OK)
        throwSqlite(db, rc);
}

void exec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    // Runs the statements of the text one after another and stops at the first failure. Those
    // before it keep their effect unless the caller holds a transaction or savepoint.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The separate message copy is not needed, since throwSqlite reads the text from the
    // connection. Freeing a null pointer does nothing.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc);
}

char* BoundTexts::take(std::size_t n)
{
    // used_ and cap_ describe the newest block alone. With 16000 of 16384 bytes used, a request
    // for 500 does not fit in the remaining 384, so a new block starts and the rest of the old one
    // is given up. A request above 16384 gets a block of exactly its size. The first request must
    // be at least 1: with n 0 no block would be made, and back() needs one.
    if (cap_ - used_ < n) {
        const std::size_t size = std::max<std::size_t>(n, 16384);
        // The vector moves just the owning pointers when it grows, not the blocks, so addresses
        // already bound to a statement stay good.
        blocks_.emplace_back(new char[size]);
        used_ = 0;
        cap_ = size;
    }
    char* p = blocks_.back().get() + used_;
    used_ += n;
    return p;
}

namespace {
// Binds bytes that SQLite copies, or, with texts, bytes kept there that it
// reads in place.
int bindBytes(sqlite3_stmt* st, int index, const char* p, std::size_t n, BoundTexts* texts)
{
    // SQLite has to copy here, because the callers pass stack buffers or byte arrays that end
    // before the statement runs.
    if (!texts)
        return sqlite3_bind_text(st, index, p, int(n), SQLITE_TRANSIENT);
    // An empty text still takes one byte, which keeps the precondition of BoundTexts::take and
    // gives a pointer that is not null; a null pointer would bind NULL instead of an empty text.
    char* kept = texts->take(n ? n : 1);
    std::memcpy(kept, p, n);
    return sqlite3_bind_text(st, index, kept, int(n), SQLITE_STATIC);
}
}

void bindValue(sqlite3* db, sqlite3_stmt* st, int index, const tvn::Value& v, BoundTexts* texts)
{
    int rc = SQLITE_OK;
    switch (v.kind()) {
    case tvn::Value::Kind::Null:
        rc = sqlite3_bind_null(st, index);
        break;
    case tvn::Value::Kind::Text: {
        // A short text of ASCII characters (the codes and numbers most
        // values are) is converted on the stack.
        const QString& text = *v.textIf();
        // Counts UTF-16 units. As an ASCII character is one byte in UTF-8, a text of up to 64
        // units fits the buffer of the same size.
        constexpr qsizetype kShort = 64;
        if (text.size() <= kShort) {
            char buf[kShort];
            const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
            // Stops at the first character outside ASCII, and the half-filled buffer is then
            // dropped: "A-100" runs to i = 5 and is bound from the stack, while "A東" stops at 1
            // and goes through toUtf8. An empty text ends at once with i = 0 and is bound as an
            // empty text, not as NULL.
            qsizetype i = 0;
            for (; i < text.size() && p[i] < 0x80; ++i)
                buf[i] = char(p[i]);
            if (i == text.size()) {
                rc = bindBytes(st, index, buf, std::size_t(i), texts);
                break;
            }
        }
        const QByteArray u = text.toUtf8();
        rc = bindBytes(st, index, u.constData(), std::size_t(u.size()), texts);
        break;
    }
    case tvn::Value::Kind::Int:
        rc = sqlite3_bind_int64(st, index, v.toInt());
        break;
    case tvn::Value::Kind::Double:
        rc = sqlite3_bind_double(st, index, v.toDouble());
        break;
    case tvn::Value::Kind::Currency:
        rc = sqlite3_bind_double(st, index, v.toCurrency().toDouble());
        break;
    case tvn::Value::Kind::Date: {
        // Exactly the length of "YYYY-MM-DD HH:MM:SS", with no room for a terminator, as the
        // length is passed along. When toIso answers 0 the string form below is used instead.
        char buf[19];
        if (const int n = v.toDate()->toIso(buf)) {
            rc = bindBytes(st, index, buf, std::size_t(n), texts);
            break;
        }
        const QByteArray u = v.toDate()->toIso().toLatin1();
        rc = bindBytes(st, index, u.constData(), std::size_t(u.size()), texts);
        break;
    }
    case tvn::Value::Kind::Bool:
        rc = sqlite3_bind_int(st, index, v.toBool() ? -1 : 0);
        break;
    }
    // One test for all the kinds above, each of which leaves its result in rc.
    if (rc != SQLITE_OK)
        throwSqlite(db, rc);
}

QString columnText(sqlite3_stmt* st, int col)
{
    // The text is fetched before its length: the first call may convert the stored value to UTF-8,
    // and the byte count is then that of the converted text. A NULL column gives a null string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString();
}

// ---- types ----------------------------------------------------------------

int fixedSize(int type)
{
    // Jet's sizes in bytes, not what SQLite uses on disk. 0 stands for types whose length varies
    // or that are not listed.
    switch (type) {
    case dbBoolean:
        return 1;
    case dbByte:
        return 1;
    case dbInteger:
        return 2;
    case dbLong:
        return 4;
    case dbCurrency:
        return 8;
    case dbSingle:
        return 4;
    case dbDouble:
        return 8;
    case dbDate:
        return 8;
    default:
        return 0;
    }
}

ColumnType parseDeclaredType(const QString& declared)
{
    ColumnType t;
    const QString d = declared.trimmed().toUpper();
    // An expression column has no declaration and keeps type 0, which readValue takes as a sign to
    // go by storage class.
    if (d.isEmpty())
        return t;
    // The leading word decides, so the two-word forms that declaredType writes come back as the
    // type they were made from: "LONG INTEGER" gives "LONG", and "TEXT(50)" gives "TEXT".
    int end = 0;
    while (end < d.size() && (d[end].isLetterOrNumber() || d[end] == QLatin1Char('_')))
        ++end;
    const QString word = d.left(end);
    auto sizeArg = [&]() {
        const int open = d.indexOf(QLatin1Char('('));
        const int close = d.indexOf(QLatin1Char(')'), open + 1);
        // Missing parentheses count as size 0, as does a content that is not one whole number,
        // such as "10,2".
        if (open < 0 || close < 0)
            return 0;
        return d.mid(open + 1, close - open - 1).trimmed().toInt();
    };
    static const QHash<QString, int> words = {
        { QStringLiteral("TEXT"), dbText },
        { QStringLiteral("VARCHAR"), dbText },
        { QStringLiteral("CHAR"), dbText },
        { QStringLiteral("NVARCHAR"), dbText },
        { QStringLiteral("NCHAR"), dbText },
        { QStringLiteral("CHARACTER"), dbText },
        { QStringLiteral("STRING"), dbText },
        { QStringLiteral("MEMO"), dbMemo },
        { QStringLiteral("LONGTEXT"), dbMemo },
        { QStringLiteral("CLOB"), dbMemo },
        { QStringLiteral("NOTE"), dbMemo },
        { QStringLiteral("NTEXT"), dbMemo },
        { QStringLiteral("BYTE"), dbByte },
        { QStringLiteral("TINYINT"), dbByte },
        { QStringLiteral("SHORT"), dbInteger },
        { QStringLiteral("SMALLINT"), dbInteger },
        { QStringLiteral("INTEGER2"), dbInteger },
        { QStringLiteral("LONG"), dbLong },
        { QStringLiteral("INT"), dbLong },
        { QStringLiteral("INTEGER"), dbLong },
        { QStringLiteral("INTEGER4"), dbLong },
        { QStringLiteral("BIGINT"), dbLong },
        { QStringLiteral("COUNTER"), dbLong },
        { QStringLiteral("AUTOINCREMENT"), dbLong },
        { QStringLiteral("CURRENCY"), dbCurrency },
        { QStringLiteral("MONEY"), dbCurrency },
        { QStringLiteral("SINGLE"), dbSingle },
        { QStringLiteral("REAL"), dbSingle },
        { QStringLiteral("FLOAT4"), dbSingle },
        { QStringLiteral("DOUBLE"), dbDouble },
        { QStringLiteral("FLOAT"), dbDouble },
        { QStringLiteral("FLOAT8"), dbDouble },
        { QStringLiteral("NUMERIC"), dbDouble },
        { QStringLiteral("DECIMAL"), dbDouble },
        { QStringLiteral("JETDECIMAL"), dbDecimal },
        { QStringLiteral("BINARY"), dbBinary },
        { QStringLiteral("GUID"), dbGUID },
        { QStringLiteral("DATETIME"), dbDate },
        { QStringLiteral("DATE"), dbDate },
        { QStringLiteral("TIME"), dbDate },
        { QStringLiteral("TIMESTAMP"), dbDate },
        { QStringLiteral("YESNO"), dbBoolean },
        { QStringLiteral("BIT"), dbBoolean },
        { QStringLiteral("LOGICAL"), dbBoolean },
        { QStringLiteral("BOOLEAN"), dbBoolean },
        { QStringLiteral("BOOL"), dbBoolean },
    };
    // DECIMAL and JETDECIMAL differ on purpose of the table: the first, as plain SQL writes it,
    // reads as a Double, the second is the layer's own name for a dbDecimal column.
    t.type = words.value(word, 0);
    if (t.type == 0) {
        // Unknown names: by SQLite's affinity rules.
        if (d.contains(QLatin1String("INT")))
            t.type = dbLong;
        else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT"))
            || d.contains(QLatin1String("CLOB")))
            t.type = dbText;
        else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA"))
            || d.contains(QLatin1String("DOUB")))
            t.type = dbDouble;
    }
    // "TEXT", "TEXT(0)" and "TEXT(x)" all get 255, Jet's longest text field, and "TEXT(50)" gets
    // 50. The fallback above gets a size too: "VARYING CHARACTER(30)" is text of 30. A size
    // written after any other type is ignored.
    if (t.type == dbText) {
        const int n = sizeArg();
        t.size = n > 0 ? n : 255;
    } else {
        t.size = fixedSize(t.type);
    }
    return t;
}

QString declaredType(const Field& f)
{
    // The first word names the Jet type for parseDeclaredType, the second gives SQLite the
    // affinity. DATETIME alone would have numeric affinity; with TEXT behind it the ISO text stays
    // text. A type added here needs its first word in the table of parseDeclaredType as well, or
    // it reads back as something else.
    switch (f.Type) {
    case dbBoolean:
        return QStringLiteral("YESNO INTEGER");
    case dbByte:
        return QStringLiteral("BYTE INTEGER");
    case dbInteger:
        return QStringLiteral("SHORT INTEGER");
    case dbLong:
        // SQLite makes a primary key the row id alias just when its declared type is exactly
        // INTEGER. "LONG INTEGER" would give an ordinary column that is not numbered by itself.
        return f.autoIncrement() ? QStringLiteral("INTEGER") : QStringLiteral("LONG INTEGER");
    case dbCurrency:
        return QStringLiteral("CURRENCY REAL");
    case dbSingle:
        return QStringLiteral("SINGLE REAL");
    case dbDouble:
        return QStringLiteral("DOUBLE");
    case dbDate:
        return QStringLiteral("DATETIME TEXT");
    case dbText:
        return QStringLiteral("TEXT(%1)").arg(f.Size > 0 ? f.Size : 255);
    case dbMemo:
        return QStringLiteral("MEMO TEXT");
    case dbBinary:
        return QStringLiteral("BINARY BLOB");
    case dbGUID:
        return QStringLiteral("GUID BLOB");
    case dbDecimal:
        return QStringLiteral("JETDECIMAL BLOB");
    }
    // Reached for a type without a case above. fail does not return, so no value is needed after
    // it.
    fail(errInvalidArgument,
        QStringLiteral("フィールド '%1' のデータ型 %2 は使用できません。").arg(f.Name).arg(f.Type));
}

// ---- values ---------------------------------------------------------------

namespace {
bool isCanonicalDate(const char* p, int n)
{
    auto digits = [p](int from, int count) {
        for (int i = from; i < from + count; ++i)
            if (p[i] < '0' || p[i] > '9')
                return false;
        return true;
    };
    // The length is settled first, because the tests below read fixed positions up to 9 or 18.
    // Form alone is judged: "2024-13-40" passes here and is turned down by canonicalDate.
    if (n != 10 && n != 19)
        return false;
    if (!digits(0, 4) || p[4] != '-' || !digits(5, 2) || p[7] != '-' || !digits(8, 2))
        return false;
    if (n == 19
        && (p[10] != ' ' || !digits(11, 2) || p[13] != ':' || !digits(14, 2) || p[16] != ':'
            || !digits(17, 2)))
        return false;
    return true;
}

// A text in the canonical form (isCanonicalDate) as the date it names;
// nullopt for a day or time that does not exist. Read digit by digit: every
// date column of every row read passes here.
std::optional<tvn::DateTime> canonicalDate(const char* p, int n)
{
    auto num = [p](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (p[i] - '0');
        return v;
    };
    // QDate refuses days that do not exist, such as 2023-02-30. The callers then fall back to
    // other readings of the text, so the stored value is not lost.
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    if (!d.isValid())
        return std::nullopt;
    if (n == 10)
        return tvn::DateTime::fromDate(d);
    const QTime t(num(11, 2), num(14, 2), num(17, 2));
    if (!t.isValid())
        return std::nullopt;
    return tvn::DateTime::fromDateTime(d, t);
}

tvn::Value textValue(sqlite3_stmt* st, int col)
{
    return tvn::Value(columnText(st, col));
}

std::optional<double> strictNumber(const QString& text)
{
    bool ok = false;
    // The whole text must be a number: "12abc" and an empty text fail, " 1e3 " gives 1000. Qt also
    // accepts "inf" and "nan", which the finite test turns away.
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

[[noreturn]] void mismatch(const Field& f, const tvn::Value& v)
{
    fail(errTypeConversion,
        QStringLiteral("'%1' をフィールド '%2' に格納できません。").arg(v.toString(), f.Name));
}

std::int64_t roundHalfEven(double d)
{
    // 2.5 gives 2 and 3.5 gives 4. The cast needs a number within the 64-bit range, which
    // readValue checks before calling.
    return std::int64_t(std::nearbyint(d)); // the default rounding mode is to nearest, ties to even
}
}

tvn::Value readValue(sqlite3_stmt* st, int col, int type, HeldReals* held)
{
    // Asked before any value is fetched: once sqlite3_column_text has converted a column, SQLite
    // no longer defines what its type reads as.
    const int ct = sqlite3_column_type(st, col);
    if (ct == SQLITE_NULL)
        return {};
    switch (type) {
    case dbText:
    case dbMemo:
        return textValue(st, col);
    case dbByte:
    case dbInteger:
    case dbLong:
        if (ct == SQLITE_INTEGER)
            return tvn::Value(qint64(sqlite3_column_int64(st, col)));
        if (ct == SQLITE_FLOAT) {
            // A REAL beyond every whole number (another program's write,
            // or a damaged file) reads as the number it is, which toInt()
            // then refuses, rather than as a made-up one.
            const double d = sqlite3_column_double(st, col);
            // The limit lies just under 2^63, about 9.223e18, so the cast after rounding cannot
            // overflow. Written as a negation so that a NaN would take this way too.
            if (!(std::fabs(d) < 9.2e18))
                return tvn::Value(d);
            // A stored 2.5 in column 3 is returned as 2 and noted as (3, 2.5). Whole REALs such as
            // 4.0 are noted as well, and the list is added to, not cleared.
            if (held)
                held->emplace_back(col, d);
            return tvn::Value(qint64(roundHalfEven(d)));
        }
        // A text in a number column is handed on as it stands; no conversion is tried when
        // reading.
        return textValue(st, col);
    case dbCurrency:
        if (ct == SQLITE_INTEGER)
            return tvn::Value(tvn::Currency::fromInt(sqlite3_column_int64(st, col)));
        if (ct == SQLITE_FLOAT)
            return tvn::Value(tvn::Currency::fromDouble(sqlite3_column_double(st, col)));
        // A text that reads as an amount becomes Currency; other texts are passed on unchanged.
        if (auto c = tvn::Currency::parse(columnText(st, col)))
            return tvn::Value(*c);
        return textValue(st, col);
    case dbSingle:
    case dbDouble:
        // Integers are widened as well, so that a column of mixed storage gives one kind of value
        // for its numbers.
        if (ct == SQLITE_INTEGER || ct == SQLITE_FLOAT)
            return tvn::Value(sqlite3_column_double(st, col));
        return textValue(st, col);
    case dbDate:
        if (ct == SQLITE_TEXT) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
            const int n = sqlite3_column_bytes(st, col);
            // The fast way for the form bindValue writes. A text in another form, or one naming an
            // impossible day, goes on to the general parser, and if that fails too it is returned
            // as text.
            if (p && isCanonicalDate(p, n)) {
                if (auto d = canonicalDate(p, n))
                    return tvn::Value(*d);
            }
            const QString s = columnText(st, col);
            if (auto d = tvn::DateTime::parse(s))
                return tvn::Value(*d);
            return tvn::Value(s);
        }
        // A number that is no date (another program's write, or a damaged
        // file) reads as the number it is, as an unreadable text reads as
        // its text: shown and kept as stored, never as a made-up date.
        if (const auto d = tvn::DateTime::fromSerial(sqlite3_column_double(st, col)))
            return tvn::Value(*d);
        // Keeps the storage class, so an integer is not turned into a REAL.
        if (ct == SQLITE_INTEGER)
            return tvn::Value(qint64(sqlite3_column_int64(st, col)));
        return tvn::Value(sqlite3_column_double(st, col));
    case dbBoolean:
        // Any number but 0 is yes, so both Jet's -1 and the 1 of other programs read as true.
        if (ct == SQLITE_INTEGER || ct == SQLITE_FLOAT)
            return tvn::Value(sqlite3_column_double(st, col) != 0);
        return tvn::Value(tvn::Value(columnText(st, col)).toBool());
    default:
        break;
    }
    // Serves type 0 and the types without a case above, such as dbDecimal and dbGUID.
    switch (ct) {
    case SQLITE_INTEGER:
        return tvn::Value(qint64(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return tvn::Value(sqlite3_column_double(st, col));
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        const int n = sqlite3_column_bytes(st, col);
        // An expression like MAX over a date column has no declared type, and without this step
        // its result would come back as a plain text.
        if (p && isCanonicalDate(p, n)) {
            if (auto d = canonicalDate(p, n))
                return tvn::Value(*d);
        }
        return p ? tvn::Value(QString::fromUtf8(p, n)) : tvn::Value();
    }
    }
}

tvn::Value toFieldType(const tvn::Value& v, const Field& f)
{
    // Null fits every type here; whether the field may hold it is not judged in this function.
    if (v.isNull())
        return v;
    switch (f.Type) {
    case dbText:
    case dbMemo:
        // The text is not measured against f.Size, so a caller that cares about the length must
        // look at it separately.
        if (v.isText())
            return v;
        return tvn::Value(v.toString());
    case dbByte:
    case dbInteger:
    case dbLong: {
        double d = 0;
        if (v.isText()) {
            auto n = strictNumber(*v.textIf());
            if (!n)
                mismatch(f, v);
            d = *n;
        } else if (v.isDate()) {
            d = v.toDate()->serial();
        } else {
            d = v.toDouble();
        }
        // Rounding comes before the range test, so the rounded number counts: for a Byte, 255.4
        // becomes 255 and fits, while 255.5 becomes 256 and overflows.
        const double r = std::nearbyint(d);
        const double lo = f.Type == dbByte ? 0 : f.Type == dbInteger ? -32768 : -2147483648.0;
        const double hi = f.Type == dbByte ? 255 : f.Type == dbInteger ? 32767 : 2147483647.0;
        // The negated form also refuses a NaN, for which both comparisons are false.
        if (!(r >= lo && r <= hi))
            fail(errNumericOverflow, f.Name);
        return tvn::Value(qint64(r));
    }
    case dbCurrency: {
        // An amount beyond Currency's range shows itself as std::overflow_error, which is turned
        // into the engine's overflow number so that callers meet one kind of error.
        try {
            if (v.isText()) {
                auto c = tvn::Currency::parse(*v.textIf());
                if (!c)
                    mismatch(f, v);
                return tvn::Value(*c);
            }
            if (v.isDate())
                return tvn::Value(tvn::Currency::fromDouble(v.toDate()->serial()));
            // Yes is spelled out as -1, the same number bindValue stores for a yes/no value.
            if (v.isBool())
                return tvn::Value(tvn::Currency::fromInt(v.toBool() ? -1 : 0));
            return tvn::Value(v.toCurrency());
        } catch (const std::overflow_error&) {
            // Does not return, so control cannot run on into the next case.
            fail(errNumericOverflow, f.Name);
        }
    }
    case dbSingle:
    case dbDouble: {
        // Single and Double share this path; a Single is neither narrowed nor range-checked here.
        if (v.isText()) {
            auto n = strictNumber(*v.textIf());
            if (!n)
                mismatch(f, v);
            return tvn::Value(*n);
        }
        if (v.isDate())
            return tvn::Value(v.toDate()->serial());
        return tvn::Value(v.toDouble());
    }
    case dbDate: {
        // Blank text is refused first, so that it cannot become a date whatever toDate makes of
        // it.
        if (v.isText() && v.textIf()->trimmed().isEmpty())
            mismatch(f, v);
        if (auto d = v.toDate())
            return tvn::Value(*d);
        mismatch(f, v);
    }
    case dbBoolean: {
        if (v.isText()) {
            const QString t = v.textIf()->trimmed().toLower();
            // Compared trimmed and in lower case, so " Yes " counts. Other texts must be numbers:
            // "-1" and "2" are true, "0" is false, and "maybe" is a type mismatch.
            if (t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on"))
                return tvn::Value(true);
            if (t == QLatin1String("false") || t == QLatin1String("no") || t == QLatin1String("off"))
                return tvn::Value(false);
            auto n = strictNumber(t);
            if (!n)
                mismatch(f, v);
            return tvn::Value(*n != 0);
        }
        return tvn::Value(v.toBool());
    }
    default:
        // Types without a case, such as dbBinary, take the value as it comes.
        return v;
    }
}

namespace {
// The DefaultValue text without Jet's quotes or date signs.
QString unquotedDefault(const QString& text)
{
    const QString t = text.trimmed();
    // Both ends must carry the same sign, and the length test keeps a lone quote from being taken
    // for a pair. One pair is removed: #2024-01-31# gives 2024-01-31. Blanks inside the quotes
    // survive, because trimming was done outside them.
    if (t.size() >= 2
        && ((t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
            || (t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))
            || (t.startsWith(QLatin1Char('#')) && t.endsWith(QLatin1Char('#')))))
        return t.mid(1, t.size() - 2);
    return t;
}
}

tvn::Value defaultAsValue(const Field& f)
{
    if (f.DefaultValue.isEmpty())
        return {};
    try {
        return toFieldType(tvn::Value(unquotedDefault(f.DefaultValue)), f);
    } catch (const Error&) {
        // A default that does not fit its field counts as no default here, so filling in a new
        // record does not fail on it. defaultLiteral, by contrast, lets the same error through to
        // its caller.
        return {};
    }
}

QString defaultLiteral(const Field& f)
{
    if (f.DefaultValue.trimmed().isEmpty() && !(f.DefaultValue.size() >= 2))
        return {};
    // Goes through the field's type, so the literal has the form the column stores: for a Long
    // field "5" in quotes becomes the bare number 5, and for a text field a default of two quotes
    // becomes the empty literal ''.
    const tvn::Value v = toFieldType(tvn::Value(unquotedDefault(f.DefaultValue)), f);
    switch (v.kind()) {
    case tvn::Value::Kind::Null:
        return {};
    case tvn::Value::Kind::Text:
        // Jet's quotes are gone by now and SQL's are put on: "O'Brien" in double quotes ends as
        // 'O''Brien'.
        return quoteLiteral(*v.textIf());
    case tvn::Value::Kind::Int:
        return QString::number(v.toInt());
    case tvn::Value::Kind::Double:
        return tvn::numberText(v.toDouble());
    case tvn::Value::Kind::Currency:
        return v.toCurrency().toString();
    case tvn::Value::Kind::Date:
        // The same ISO text that bindValue writes, so rows filled by the default compare and sort
        // alike with rows written by the layer.
        return quoteLiteral(v.toDate()->toIso());
    case tvn::Value::Kind::Bool:
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    }
    return {};
}

} // namespace tvn::dao::detail

namespace tvn::dao {

void setBusyTimeoutForTests(int milliseconds)
{
    // A negative number is taken as 0, which brings back the normal wait. Connections already set
    // up keep theirs until setBusyTimeout is called for them again.
    detail::g_busyTimeoutForTests = std::max(milliseconds, 0);
}

} // namespace tvn::dao
