#pragma once

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tvn::import::jetreader {

// The file is cut short: a page it points to lies past its end.
struct CutShort { };
// A structure of the file (a table definition, a page map, a long value's
// chain, a row) does not hold together.
struct Damaged { };

// The pages of a Jet file (Access 97 or 2000) as the file holds them, read
// apart from libmdb, so that every structure the reader follows is checked
// on the bytes themselves before libmdb is let at it.
class JetPages {
public:
    // Opens the file: kRead (0) when it is a Jet file of whole pages,
    // kNotJet when its first bytes are no Jet header, kCutShort when its
    // length is no whole number of pages.
    int open(const QString& path);

    bool jet3() const { return jet3_; }
    size_t pageSize() const { return pageSize_; }
    std::uint32_t pageCount() const { return pageCount_; }
    qint64 fileSize() const { return size_; }
    // Where a data page keeps the count of its rows (its offsets follow).
    size_t rowCountAt() const { return jet3_ ? 8 : 12; }

    // The page's bytes (pageSize() of them), valid until the next call;
    // throws CutShort for a page past the end.
    const unsigned char* page(std::uint32_t number);
    // The bytes of one row of a data page, given as its page and row
    // (page << 8 | row): the page must lie inside the file (else CutShort)
    // and be a data page that holds the row (else Damaged). The bytes stay
    // valid until the next call.
    std::pair<const unsigned char*, size_t> row(std::uint32_t pageAndRow);

private:
    QFile file_;
    bool jet3_ = false;
    size_t pageSize_ = 4096;
    std::uint32_t pageCount_ = 0;
    qint64 size_ = 0;
    std::vector<unsigned char> buffer_;
    std::uint32_t held_ = 0;
    bool holds_ = false;
};

// A column of a table definition.
struct JetColumnDef {
    int type = 0; // Jet's type code
    int number = 0; // its place in a row (deleted columns count)
    int varIndex = 0; // a variable column's place among them
    bool fixed = false;
    int fixedOffset = 0; // a fixed column's place in the row's fixed part
    int size = 0; // the bytes its entry gives it
    QString name; // Access 97: only a name of ASCII letters is decoded
    bool decoded = true; // false for an Access 97 name beyond ASCII
    // The bytes the value takes in the fixed part of a row: none but for
    // a fixed column that is no yes/no (whose value is the row's null bit).
    int fixedBytes() const { return fixed && type != 0x01 ? size : 0; }
};

// A table definition as the file's pages hold it.
struct JetTableDef {
    std::uint32_t rows = 0;
    int maxColumns = 0; // the most columns a row may hold
    int varColumns = 0; // the slots of variable columns a row may hold
    std::vector<JetColumnDef> columns; // by number
    std::uint32_t usedPages = 0; // the map of the table's pages (page << 8 | row)
    std::uint32_t freePages = 0; // the map of those with free space
};

// Reads the definition that begins on the page, with every page it
// continues on, and checks it: each page lies inside the file (else
// CutShort) and is a definition page; the column entries and their names
// lie inside the definition's length and agree with its counts; each column
// number comes once, no two names are alike, every type is one of Jet's
// and agrees with the column's flags and size, and no two fixed columns
// share a byte of the row's fixed part. Throws Damaged otherwise.
JetTableDef ReadTableDef(JetPages& pages, std::uint32_t firstPage);

// Checks the maps of the definition: the page of each lies inside the file,
// and so does every page the map of the table's pages names (else
// CutShort); a map of a kind Jet does not write is Damaged.
void CheckPageMaps(JetPages& pages, const JetTableDef& def);

// True when the name is made of A-Z, a-z, 0-9 and _ alone (the names of
// the tables the import reads and of their columns).
bool PlainName(const QString& name);

} // namespace tvn::import::jetreader
