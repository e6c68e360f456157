#pragma once

#include "tests/import/JetFormat.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace tvn::test {

// Where a Jet 4 file written by JetWriter keeps what it holds, found by
// reading its pages: for the tests that damage a precise place of a file
// and must know which value or name each changed byte belongs to.
struct JetLayout {
    // What a byte of the file stores. A value owns its own bytes (a memo
    // its field, its long-value rows and their places) and the bytes that
    // place it in its row (the offsets that bound a text, its null bit); a
    // row owns what places all its values (its place on its page, its
    // column and text counts); a name owns its characters.
    struct Owner {
        enum Kind { Value, Row, TableName, ColumnName } kind = Value;
        int table = 0; // in tables
        int row = 0;
        int column = 0;
        int bit = -1; // the owner only when this bit of the byte changes (a null bit)
    };

    struct Column {
        QString name;
        int type = 0;
        bool fixed = false;
        int varIndex = 0;
        int fixedOffset = 0;
        int size = 0; // the bytes of a fixed value
        qint64 typeAt = 0; // the first byte of its entry in the definition
        std::vector<qint64> nameBytes;
    };
    struct Row {
        std::uint32_t page = 0;
        int number = 0; // on its page
        qint64 at = 0; // where it begins in the file
        qint64 end = 0; // where the next byte after it lies
        qint64 offsetEntryAt = 0; // its entry in the page's row offsets
        // Each column's own bytes (empty for a null value); for a text or
        // memo column, its bytes in the row.
        std::vector<std::vector<qint64>> values;
        // The entries that bound the row's texts: entry i begins the i-th
        // and ends the one before; the last is the end of the data.
        std::vector<qint64> varOffsetAt;
    };
    // A memo kept off its row: its field, and its rows on long-value pages
    // (each a piece of the text, on a chain after the page and row of the
    // next piece).
    struct LongValue {
        int row = 0;
        int column = 0;
        qint64 fieldAt = 0; // the length with its flags, then the first piece's page and row
        bool chained = false;
        std::vector<std::uint32_t> pieces; // page << 8 | row, in the chain's order
        std::vector<qint64> pieceAt; // where each piece begins in the file
    };
    struct Table {
        QString name;
        std::vector<std::uint32_t> definitionPages; // the first, then those it continues on
        qint64 definitionBytes = 0; // the length of the definition
        int catalogueRow = -1; // its row in the catalogue
        std::vector<Column> columns;
        std::vector<std::uint32_t> dataPages;
        std::vector<Row> rows; // in the order of the pages and of their rows
        std::vector<LongValue> longValues;
    };

    Table catalogue; // MSysObjects
    std::vector<Table> tables; // the user tables, in the catalogue's order
    std::vector<std::uint32_t> longValuePages;
    std::vector<std::vector<Owner>> owners; // by the byte's offset in the file

    // The page of a definition, a data or a long-value page.
    static qint64 pageAt(std::uint32_t page) { return qint64(page) * jetformat::kPage; }
    int table(const QString& name) const; // -1 when missing
    int column(const Table& t, const QString& name) const; // -1 when missing
};

// Reads the layout of a sound file of JetWriter; throws std::runtime_error
// on anything the writer does not write.
JetLayout ReadJetLayout(const QByteArray& file);
// Where the type byte of the table's column stands in the file (the first
// byte of its entry in the definition); -1 when there is no such column.
qint64 ColumnTypeAt(const JetLayout& layout, const QString& table, const QString& column);

} // namespace tvn::test
