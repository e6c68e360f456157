/*
 * Stands between the import and a source database so that a std::exception raised while reading
 * reaches the caller as a SourceFailure, the kind that ends the run instead of counting against
 * one patient. GuardedSource forwards each call under guardedRead, and rows() also wraps the
 * cursor it returns, so failures while stepping or fetching values are turned too.
 */
#include "import/SourceGuard.h"

#include <utility>

namespace tvn::import {

namespace {

// Runs read() and answers its result; a failure becomes a SourceFailure.
template <class Read> auto guardedRead(Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const SourceFailure&) {
        // Rethrown as it is, so that the number and description set first survive nested guards.
        throw;
    } catch (const std::exception& e) {
        ThrowSourceFailure(e);
    }
}

class GuardedRows : public OldRows {
public:
    explicit GuardedRows(std::unique_ptr<OldRows> rows)
        : rows_(std::move(rows))
    {
    }
    bool next() override
    {
        return guardedRead([this] { return rows_->next(); });
    }
    int columnCount() const override
    {
        return guardedRead([this] { return rows_->columnCount(); });
    }
    QString columnName(int i) const override
    {
        return guardedRead([this, i] { return rows_->columnName(i); });
    }
    const tvn::Value& value(int i) const override
    {
        // The return type is spelled out because the lambda would otherwise return a copy, and the
        // reference handed on would point to a dead temporary.
        return guardedRead([this, i]() -> const tvn::Value& { return rows_->value(i); });
    }

private:
    std::unique_ptr<OldRows> rows_;
};

} // namespace

void ThrowSourceFailure(const std::exception& e)
{
    // A dao::Error keeps its number and description; other exceptions get number 0 and the text of
    // what().
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        throw SourceFailure(d->number(), d->description());
    throw SourceFailure(0, QString::fromLocal8Bit(e.what()));
}

QStringList GuardedSource::tables()
{
    return guardedRead([this] { return source_.tables(); });
}

QStringList GuardedSource::columns(const QString& table)
{
    return guardedRead([this, &table] { return source_.columns(table); });
}

int GuardedSource::columnType(const QString& table, const QString& column)
{
    return guardedRead([&] { return source_.columnType(table, column); });
}

std::unique_ptr<OldRows> GuardedSource::rows(
    const QString& table, const QList<OldCondition>& where, const QStringList& orderBy)
{
    // The inner guard covers opening the rows, the wrapper every later read from them.
    return std::make_unique<GuardedRows>(guardedRead([&] { return source_.rows(table, where, orderBy); }));
}

void GuardedSource::readWhole(const QString& table)
{
    guardedRead([this, &table] { source_.readWhole(table); });
}

} // namespace tvn::import
