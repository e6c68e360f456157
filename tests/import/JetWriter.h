#pragma once

#include "platform/types/Value.h"

#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tvn::test {

// The column types of a Jet table that the writer stores (Jet's type codes).
enum class JetType : unsigned char {
    Bool = 0x01, // yes/no
    Byte = 0x02,
    Integer = 0x03, // 16 bits
    Long = 0x04, // 32 bits
    Currency = 0x05, // 64 bits of 1/10,000
    Single = 0x06,
    Double = 0x07,
    Date = 0x08, // days since 1899-12-30 as a double
    Text = 0x0A, // up to 255 characters
    Memo = 0x0C,
    // Kinds the earlier version's tables never hold, written as nulls only.
    Guid = 0x0F, // 16 bytes
    Decimal = 0x10, // 17 bytes
};

struct JetColumn {
    QString name;
    JetType type = JetType::Text;
    int size = 255; // characters, for Text
};

// Writes a Jet 4 database file (the Access 2000 format of the earlier
// version's data) holding user tables and their rows, for the tests and the
// benchmark of the import: a small, readable subset of the format that
// mdbtools reads. Texts are stored as Jet 4 stores them: compressed when
// every character is below U+0100, UCS-2 otherwise. Memos are stored in the
// row when short, on one long-value page when they fit one, and on a chain
// of long-value pages otherwise. No indexes, no properties, no deleted rows.
//
// Rows are written to the file as their pages fill, so a large file takes
// little memory. Every failure throws std::runtime_error.
class JetWriter {
public:
    explicit JetWriter(const QString& path);
    ~JetWriter();
    JetWriter(const JetWriter&) = delete;
    JetWriter& operator=(const JetWriter&) = delete;

    // Adds a table; answers its handle.
    int addTable(const QString& name, const QList<JetColumn>& columns);
    // One row: a value per column, in the columns' order (null where absent;
    // a null yes/no value is stored as No, as Jet has no null yes/no).
    void addRow(int table, const QList<tvn::Value>& values);
    // A row written before the table's later columns were appended: values
    // for its first columns alone (at least one, fewer than the table has),
    // and the row holds that many columns, as Jet leaves such rows.
    void addShortRow(int table, const QList<tvn::Value>& values);
    // The catalogue's row for the table: its type (1 a table, 5 a query)
    // and flags (0x80000002 marks a system table); a user table's unless
    // set.
    void setCatalogueRow(int table, int type, std::uint32_t flags);
    // One more catalogue row, of a user table of the name, that names the
    // table's definition.
    void addCatalogueAlias(int table, const QString& name);
    // The page of the table's definition.
    std::uint32_t definitionPage(int table) const;
    // Writes the catalogue, the table definitions and the page maps.
    void finish();

private:
    struct Column {
        JetColumn def;
        int number = 0;
        bool fixed = false;
        int fixedOffset = 0;
        int fixedSize = 0;
        int varIndex = 0;
    };
    struct Page {
        std::uint32_t number = 0;
        QByteArray bytes;
        int rows = 0;
        int freeEnd = 0; // where the lowest row begins
    };
    struct Table {
        QString name;
        bool system = false;
        std::vector<Column> columns;
        int varCount = 0;
        int fixedSize = 0;
        std::uint32_t tdefPage = 0;
        Page current;
        std::vector<std::uint32_t> dataPages;
        std::uint32_t rowCount = 0;
        int catalogueType = 1;
        std::uint32_t catalogueFlags = 0;
    };

    std::uint32_t allocatePage();
    Page newDataPage(std::uint32_t owner);
    static QByteArray newDataPageBytes(std::uint32_t owner);
    // Puts a row on the page; false when it does not fit. Answers the row's
    // number through rowNumber.
    static bool placeRow(Page& page, const QByteArray& row, int* rowNumber = nullptr);
    void writePage(std::uint32_t number, const QByteArray& bytes);
    // Writes the table's current page; with more, takes a new one.
    void flushData(Table& t, bool more);
    int addTableDef(const QString& name, const QList<JetColumn>& columns, bool system);
    // The row of the table's first values.size() columns.
    QByteArray encodeRow(Table& t, const QList<tvn::Value>& values);
    void placeTableRow(Table& t, const QByteArray& row);
    Table& userTable(int table);
    QByteArray memoField(const QByteArray& data);
    // Stores bytes on long-value pages; answers the page and row of the first.
    std::uint32_t storeLongValue(const QByteArray& data, bool chained);
    QByteArray tableDefinition(const Table& t, std::uint32_t usedMap, std::uint32_t freeMap) const;
    void writeTableDefinition(const Table& t, const QByteArray& stream);
    void writeHeader();

    QFile file_;
    std::uint32_t nextPage_ = 0;
    std::vector<Table> tables_;
    // More catalogue rows: a name and the table whose definition it names.
    std::vector<std::pair<QString, int>> aliases_;
    Page lval_;
    bool finished_ = false;
};

// A table with all its rows, for WriteJetFile.
struct JetTableData {
    QString name;
    QList<JetColumn> columns;
    QList<QList<tvn::Value>> rows;
};

// Writes the tables with their rows into a new Jet 4 file at path.
void WriteJetFile(const QString& path, const QList<JetTableData>& tables);

} // namespace tvn::test
