#pragma once

// The bare figure the layer's writes are measured against: rows read once
// from a table and written again with the plain SQLite C API, one prepared
// INSERT bound and stepped per row, on a connection kept open for the run.

#include <QByteArray>
#include <QString>
#include <sqlite3.h>
#include <vector>

namespace tvn::bench {

class BareConnection {
public:
    explicit BareConnection(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db_, 3000);
    }
    ~BareConnection() { sqlite3_close_v2(db_); }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;
    sqlite3* get() const { return db_; }
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// The rows of table that match where (a fixed text of the benchmark), kept
// as SQLite values, with the prepared INSERT that writes them again.
class BareRows {
public:
    BareRows(sqlite3* db, const QByteArray& table, const QByteArray& where = "1")
        : db_(db)
        , table_(table)
        , where_(where)
    {
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(
            db, ("SELECT * FROM \"" + table + "\" WHERE " + where).constData(), -1, &sel, nullptr);
        columns_ = sqlite3_column_count(sel);
        QByteArray cols, marks;
        for (int i = 0; i < columns_; ++i) {
            cols += (i ? ", \"" : "\"") + QByteArray(sqlite3_column_name(sel, i)) + '"';
            marks += i ? ", ?" : "?";
        }
        while (sqlite3_step(sel) == SQLITE_ROW)
            for (int i = 0; i < columns_; ++i)
                values_.push_back(sqlite3_value_dup(sqlite3_column_value(sel, i)));
        sqlite3_finalize(sel);
        columnList_ = cols;
        sqlite3_prepare_v2(db,
            ("INSERT INTO \"" + table + "\" (" + cols + ") VALUES (" + marks + ")").constData(), -1, &insert_,
            nullptr);
    }
    ~BareRows()
    {
        for (sqlite3_value* v : values_)
            sqlite3_value_free(v);
        sqlite3_finalize(insert_);
    }
    BareRows(const BareRows&) = delete;
    BareRows& operator=(const BareRows&) = delete;

    int rows() const { return columns_ ? int(values_.size()) / columns_ : 0; }
    int columns() const { return columns_; }
    const QByteArray& columnList() const { return columnList_; }
    sqlite3_value* value(int row, int column) const
    {
        return values_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)];
    }
    void remove() const
    {
        sqlite3_exec(
            db_, ("DELETE FROM \"" + table_ + "\" WHERE " + where_).constData(), nullptr, nullptr, nullptr);
    }
    // Writes the rows again through the one prepared INSERT.
    void insert() const
    {
        for (std::size_t r = 0; r < values_.size(); r += std::size_t(columns_)) {
            for (int i = 0; i < columns_; ++i)
                sqlite3_bind_value(insert_, i + 1, values_[r + std::size_t(i)]);
            sqlite3_step(insert_);
            sqlite3_reset(insert_);
        }
    }

private:
    sqlite3* db_;
    QByteArray table_, where_, columnList_;
    int columns_ = 0;
    std::vector<sqlite3_value*> values_;
    sqlite3_stmt* insert_ = nullptr;
};

} // namespace tvn::bench
