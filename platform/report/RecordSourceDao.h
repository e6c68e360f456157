#pragma once

#include "platform/dao/Dao.h"
#include "platform/report/Data.h"

#include <QList>
#include <QString>

namespace tvn::report {

// The bound data control of a design: a database file and a record source
// (a table name or a Jet SQL statement), read as a snapshot. Failures of the
// database layer reach the design's error event as ReportError with the
// engine's error number. Lives in its own target (tvn_report_dao) so that
// the print layer does not need the database layer.
class DaoRecordSource : public RecordSource {
public:
    // Opens the database file (shared, read-only) and the record source.
    DaoRecordSource(
        const QString& databaseName, const QString& recordSource, const QList<tvn::Value>& params = {});
    // Reads from a database that is already open; it stays open while the
    // source lives.
    DaoRecordSource(
        tvn::dao::DatabasePtr database, const QString& recordSource, const QList<tvn::Value>& params = {});
    ~DaoRecordSource() override;

    // Reads the record source again (the data control's Refresh).
    void refresh();

    void moveFirst() override;
    void moveNext() override;
    bool eof() const override;
    QStringList fieldNames() const override { return names_; }
    tvn::Value value(const QString& field) const override;

private:
    void open();
    tvn::dao::DatabasePtr db_;
    tvn::dao::RecordsetPtr rs_;
    QString source_;
    QList<tvn::Value> params_;
    QStringList names_;
};

} // namespace tvn::report
