// Prepared statements kept per connection, so that a statement run again
// (an INSERT in a loop, a query opened for every patient) is only reset and
// bound again instead of being translated and prepared anew.

#include "platform/dao/DaoInternal.h"

namespace tvn::dao::detail {

namespace {
// Enough for the statements one screen or run repeats; more are finalised
// when they come back.
constexpr int kMaxIdleStatements = 256;
}

void Stmt::release() noexcept
{
    if (!s_)
        return;
    if (cache_)
        cache_->give(key_, s_, generation_);
    else
        sqlite3_finalize(s_);
    s_ = nullptr;
    cache_ = nullptr;
}

Stmt StatementCache::take(sqlite3* db, const QString& sql)
{
    Stmt out;
    auto it = idle_.find(sql);
    if (it != idle_.end() && !it->empty()) {
        out.s_ = it->back();
        it->pop_back();
        --idleCount_;
    } else {
        const QByteArray u = sql.toUtf8();
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &out.s_, &tail);
        if (rc != SQLITE_OK)
            throwSqlite(db, rc);
        if (tail && QByteArray(tail).trimmed().size() > 0) {
            sqlite3_finalize(out.s_);
            out.s_ = nullptr;
            fail(errCharactersAfterEnd);
        }
        if (!out.s_)
            return out; // an empty text
    }
    out.cache_ = this;
    out.key_ = sql;
    out.generation_ = generation_;
    return out;
}

void StatementCache::give(const QString& key, sqlite3_stmt* st, quint64 generation) noexcept
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (generation != generation_ || idleCount_ >= kMaxIdleStatements) {
        sqlite3_finalize(st);
        return;
    }
    idle_[key].push_back(st);
    ++idleCount_;
}

void StatementCache::clear() noexcept
{
    for (auto& list : idle_)
        for (sqlite3_stmt* st : list)
            sqlite3_finalize(st);
    idle_.clear();
    idleCount_ = 0;
    ++generation_;
}

void Connection::forgetSchema() noexcept
{
    tables.clear();
    plans.clear();
    stmts.clear();
    metaTables = -1;
}

void Connection::closeDb() noexcept
{
    forgetSchema();
    translated.clear();
    schemaVersionStmt = Stmt();
    schemaVersion = -1;
    if (db) {
        forgetRollbackCause(db);
        sqlite3_close_v2(db); // statements still out are finalised by their holders
    }
    db = nullptr;
}

} // namespace tvn::dao::detail
