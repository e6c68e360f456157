#pragma once

#include "import/OldDatabase.h"

#include <exception>

namespace tvn::import {

// A failure to read the earlier version's database during a run: the file
// (or the copy it was staged into) can no longer be read. Not a fault of
// the row or patient being taken but of the whole source, so the run that
// meets it ends and rolls back whole. The number and description are the
// failure's own.
class SourceFailure : public dao::Error {
public:
    using dao::Error::Error;
};

// The source as a run reads it: every failure of a call of the source, or
// of the rows it gives, is thrown as SourceFailure, so that a run tells a
// source that fails from a row the current database refuses by the type of
// what it caught. Reads what source reads; does not own it.
class GuardedSource : public OldDatabase {
public:
    explicit GuardedSource(OldDatabase& source)
        : source_(source)
    {
    }

    QStringList tables() override;
    QStringList columns(const QString& table) override;
    int columnType(const QString& table, const QString& column) override;
    std::unique_ptr<OldRows> rows(const QString& table, const QList<OldCondition>& where = {},
        const QStringList& orderBy = {}) override;
    // Reads the table whole as source does, so that a table source has
    // read whole before is not read again.
    void readWhole(const QString& table) override;

private:
    OldDatabase& source_;
};

// The failure as a SourceFailure with its number and description.
[[noreturn]] void ThrowSourceFailure(const std::exception& e);

} // namespace tvn::import
