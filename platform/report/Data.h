#pragma once

#include "platform/types/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace tvn::report {

// Where a bound design reads its records: one current record at a time,
// values by field name (case-insensitive, as Jet's). The database layer
// adapts its recordsets to this; tests and designs that build their lines in
// code use MemoryRecordSource.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual void moveFirst() = 0;
    virtual void moveNext() = 0;
    virtual bool eof() const = 0;
    virtual QStringList fieldNames() const = 0;
    // The current record's value of a field; null for an unknown field.
    virtual tvn::Value value(const QString& field) const = 0;
};

// Records held in memory.
class MemoryRecordSource : public RecordSource {
public:
    explicit MemoryRecordSource(QStringList fieldNames);
    // One record; values in the order of the field names (missing ones null).
    void addRecord(std::vector<tvn::Value> values);
    int recordCount() const { return int(rows_.size()); }

    void moveFirst() override { pos_ = 0; }
    void moveNext() override
    {
        if (pos_ < rows_.size())
            ++pos_;
    }
    bool eof() const override { return pos_ >= rows_.size(); }
    QStringList fieldNames() const override { return names_; }
    tvn::Value value(const QString& field) const override;

private:
    QStringList names_;
    QHash<QString, int> index_; // lower-case name -> column
    std::vector<std::vector<tvn::Value>> rows_;
    std::size_t pos_ = 0;
};

// The fields of a report: those of its record source and those a design adds
// in DataInitialize. Names are case-insensitive.
class Fields {
public:
    // Adds a field (null) unless one of that name exists.
    void add(const QString& name);
    bool contains(const QString& name) const { return values_.contains(name.toLower()); }
    // Null for a field that does not exist.
    tvn::Value value(const QString& name) const { return values_.value(name.toLower()); }
    // Sets a field's value, adding the field when it does not exist.
    void setValue(const QString& name, const tvn::Value& v);
    QStringList names() const { return names_; }
    void clear();

private:
    QStringList names_;
    QHash<QString, tvn::Value> values_;
};

} // namespace tvn::report
