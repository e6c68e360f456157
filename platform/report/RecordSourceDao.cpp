/*
 * Feeds a report with the rows of a database snapshot. Both constructors end in open(), which
 * fills the recordset and the field names that the other methods rely on. Calls to the database
 * layer run inside guarded, so that its errors leave as ReportError.
 */
#include "platform/report/RecordSourceDao.h"

#include "platform/report/Report.h"

namespace tvn::report {

namespace {

// Runs a call of the database layer, turning its errors into report errors.
template <class F> auto guarded(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const tvn::dao::Error& e) {
        // Only the database layer's own error type is translated; other exceptions pass through
        // unchanged.
        throw ReportError(e.number(), e.description());
    }
}

} // namespace

DaoRecordSource::DaoRecordSource(
    const QString& databaseName, const QString& recordSource, const QList<tvn::Value>& params)
    : source_(recordSource)
    , params_(params)
{
    db_ = guarded(
        [&] { return tvn::dao::DBEngine::defaultWorkspace().OpenDatabase(databaseName, false, true); });
    open();
}

DaoRecordSource::DaoRecordSource(
    tvn::dao::DatabasePtr database, const QString& recordSource, const QList<tvn::Value>& params)
    : db_(std::move(database))
    , source_(recordSource)
    , params_(params)
{
    open();
}

DaoRecordSource::~DaoRecordSource() = default;

void DaoRecordSource::open()
{
    guarded([&] {
        rs_ = db_->OpenRecordset(source_, tvn::dao::dbOpenSnapshot, 0, params_);
        names_.clear();
        for (int i = 0; i < rs_->fieldCount(); ++i)
            names_ << rs_->fieldName(i);
    });
}

// Lets go of the old snapshot before opening the new one, and reads the field names again.
void DaoRecordSource::refresh()
{
    rs_.reset();
    open();
}

void DaoRecordSource::moveFirst()
{
    guarded([&] {
        // Bof and Eof together mean no rows, where MoveFirst would raise an error.
        if (!(rs_->Bof() && rs_->Eof()))
            rs_->MoveFirst();
    });
}

void DaoRecordSource::moveNext()
{
    guarded([&] {
        if (!rs_->Eof())
            rs_->MoveNext();
    });
}

bool DaoRecordSource::eof() const
{
    return guarded([&] { return rs_->Eof(); });
}

// Gives an empty Value when there is no current row or the field is unknown, instead of an error.
tvn::Value DaoRecordSource::value(const QString& field) const
{
    return guarded([&]() -> tvn::Value {
        if (rs_->Eof() || rs_->Bof())
            return {};
        const int i = rs_->fieldIndex(field);
        return i < 0 ? tvn::Value() : rs_->value(i);
    });
}

} // namespace tvn::report
