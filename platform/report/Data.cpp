/*
 * Stores records and report fields under lower-cased keys, so lookups ignore case while the name
 * lists keep the given spelling and order.
 */
#include "platform/report/Data.h"

namespace tvn::report {

MemoryRecordSource::MemoryRecordSource(QStringList fieldNames)
    : names_(std::move(fieldNames))
{
    for (int i = 0; i < names_.size(); ++i)
        index_.insert(names_[i].toLower(), i);
}

void MemoryRecordSource::addRecord(std::vector<tvn::Value> values)
{
    // Pads a short record and cuts a long one, which lets value() index any row by column without
    // a check.
    values.resize(std::size_t(names_.size()));
    rows_.push_back(std::move(values));
}

tvn::Value MemoryRecordSource::value(const QString& field) const
{
    if (eof())
        return {};
    const int i = index_.value(field.toLower(), -1);
    return i < 0 ? tvn::Value() : rows_[pos_][std::size_t(i)];
}

void Fields::add(const QString& name)
{
    const QString key = name.toLower();
    if (values_.contains(key))
        return;
    names_ << name;
    values_.insert(key, {});
}

void Fields::setValue(const QString& name, const tvn::Value& v)
{
    const QString key = name.toLower();
    // Setting "Total" and then "TOTAL" keeps the one name "Total" with the later value.
    if (!values_.contains(key))
        names_ << name;
    values_.insert(key, v);
}

void Fields::clear()
{
    names_.clear();
    values_.clear();
}

} // namespace tvn::report
