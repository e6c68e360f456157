/*
 * Builds a Jet 4 file from tables and rows, page by page. The constructor sets up the catalogue as
 * table 0; addTable reserves a table's pages, and addRow encodes a row and places it on the
 * table's current page, which is written out once a row no longer fits. finish() then adds the
 * catalogue's rows and writes the pages still held, the page maps, the definitions and the header.
 * The definitions wait until then because they carry the row counts and the places of the maps.
 * Page numbers past the first three come from one counter, and failures throw.
 */
#include "tests/import/JetWriter.h"

#include "tests/import/JetFormat.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tvn::test {

namespace {

using jetformat::kFirstOffsetAt;
using jetformat::kRowCountAt;
constexpr int kPageSize = jetformat::kPage;
// A data or long-value page: type, a constant, the free space, the owner
// (the table definition's page, or "LVAL"), four unknown bytes, the row
// count, then the row offsets; the rows fill the page from its end.
// The longest memo kept in its row, and the longest on one long-value page.
constexpr int kInlineMemo = 64;
constexpr int kSinglePageMemo = 4000;
// With its four-byte link a piece takes 4004 bytes, which fits the 4080 an empty page offers. The
// number is even, so a cut never falls inside a two-byte character.
constexpr int kChainPiece = 4000;

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// Keeps the low 16 bits of the value and overwrites bytes that must already be there; the append
// functions make the room first.
void put16(QByteArray& b, int at, std::uint32_t v)
{
    qToLittleEndian<quint16>(quint16(v), b.data() + at);
}
void put32(QByteArray& b, int at, std::uint32_t v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}
void append16(QByteArray& b, std::uint32_t v)
{
    b.append(2, '\0');
    put16(b, int(b.size()) - 2, v);
}
void append32(QByteArray& b, std::uint32_t v)
{
    b.append(4, '\0');
    put32(b, int(b.size()) - 4, v);
}

// Copies the characters in the machine's byte order, which is the file's order on a little-endian
// machine.
QByteArray ucs2(const QString& s)
{
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Jet 4's text: "FF FE" and one byte a character when every character is
// below U+0100 (and none is U+0000), UCS-2 otherwise.
QByteArray encodeText(const QString& s)
{
    const bool narrow
        = std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0 && c.unicode() < 0x100; });
    // An empty text passes the test above, as there is no character to fail it, and would
    // otherwise be stored as the bare two-byte mark. "Ab" becomes FF FE 41 62.
    if (!narrow || s.isEmpty())
        return ucs2(s);
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s)
        out.append(char(c.unicode()));
    return out;
}

// A size of -1 marks a type of variable length. A yes/no column has size 0 and still counts as
// fixed, which keeps it out of the text offsets.
int fixedSizeOf(JetType t)
{
    switch (t) {
    case JetType::Bool:
        return 0; // the value is the row's null bit
    case JetType::Byte:
        return 1;
    case JetType::Integer:
        return 2;
    case JetType::Long:
    case JetType::Single:
        return 4;
    case JetType::Currency:
    case JetType::Double:
    case JetType::Date:
        return 8;
    case JetType::Guid:
        return 16;
    case JetType::Decimal:
        return 17;
    case JetType::Text:
    case JetType::Memo:
        return -1;
    }
    return -1;
}

// The header page is "encrypted" from 0x18 on with RC4 under a fixed key;
// RC4 is its own inverse.
void rc4(unsigned char* data, int length)
{
    const unsigned char key[4] = { 0xC7, 0xDA, 0x39, 0x6B };
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    // The key stream starts with the first byte of the range, so a reader must begin decoding at
    // the same offset to get the bytes back.
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

} // namespace

// Empties a file that is already at the path, and throws when it cannot be opened for writing.
JetWriter::JetWriter(const QString& path)
    : file_(path)
{
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(QStringLiteral("cannot write ") + path);
    nextPage_ = 3; // 0 header, 1 the file's page map, 2 the catalogue's definition
    // Adding the table takes no page, so the two lines below give the catalogue its reserved page
    // 2 and its first data page, which is page 3.
    addTableDef(QStringLiteral("MSysObjects"),
        { { QStringLiteral("Id"), JetType::Long }, { QStringLiteral("ParentId"), JetType::Long },
            { QStringLiteral("Name"), JetType::Text, 255 }, { QStringLiteral("Type"), JetType::Integer },
            { QStringLiteral("Flags"), JetType::Long }, { QStringLiteral("LvProp"), JetType::Memo } },
        true);
    tables_.front().tdefPage = 2;
    tables_.front().current = newDataPage(2);
}

// Does not call finish(): a writer dropped before that leaves a file without header, maps and
// definitions.
JetWriter::~JetWriter() = default;

// Only hands out the number; nothing is written until a writePage for it.
std::uint32_t JetWriter::allocatePage()
{
    return nextPage_++;
}

QByteArray JetWriter::newDataPageBytes(std::uint32_t owner)
{
    QByteArray b(kPageSize, '\0');
    b[0] = 0x01;
    b[1] = 0x01;
    // The free space of an empty page: 4096 less the 14 bytes before the offsets, so 4082.
    put16(b, 2, kPageSize - kFirstOffsetAt);
    put32(b, 4, owner);
    return b;
}

JetWriter::Page JetWriter::newDataPage(std::uint32_t owner)
{
    Page p;
    p.number = allocatePage();
    p.bytes = newDataPageBytes(owner);
    p.freeEnd = kPageSize;
    return p;
}

// The offsets grow up from byte 14 and the rows down from the page's end, and a row fits while the
// gap also holds its own two-byte offset. An empty page thus takes a row of up to 4080 bytes. On
// false the page is unchanged, so the caller can write it out and try a new one.
bool JetWriter::placeRow(Page& page, const QByteArray& row, int* rowNumber)
{
    const int offsetsEnd = kFirstOffsetAt + 2 * (page.rows + 1);
    if (page.freeEnd - offsetsEnd < row.size())
        return false;
    page.freeEnd -= int(row.size());
    std::memcpy(page.bytes.data() + page.freeEnd, row.constData(), size_t(row.size()));
    put16(page.bytes, kFirstOffsetAt + 2 * page.rows, std::uint32_t(page.freeEnd));
    if (rowNumber)
        *rowNumber = page.rows;
    ++page.rows;
    put16(page.bytes, kRowCountAt, std::uint32_t(page.rows));
    put16(page.bytes, 2, std::uint32_t(page.freeEnd - offsetsEnd));
    return true;
}

// Seeks to the page's place, so pages may be written in any order, as they are: a table's
// definition page is numbered before its data pages and written after them.
void JetWriter::writePage(std::uint32_t number, const QByteArray& bytes)
{
    if (bytes.size() != kPageSize)
        fail(QStringLiteral("page size"));
    if (!file_.seek(qint64(number) * kPageSize) || file_.write(bytes) != kPageSize)
        fail(QStringLiteral("cannot write page %1").arg(number));
}

// Writes the current page and notes it for the table's page map if it holds rows. With more set,
// an empty page of the same table takes its place; finish() passes false, as no row follows.
void JetWriter::flushData(Table& t, bool more)
{
    if (t.current.rows > 0) {
        writePage(t.current.number, t.current.bytes);
        t.dataPages.push_back(t.current.number);
    } else {
        // A page taken and never filled stays an empty page of nobody's.
        writePage(t.current.number, newDataPageBytes(0));
    }
    if (more)
        t.current = newDataPage(t.tdefPage);
}

// Works out each column's place in a row and returns the table's index, which is its handle. The
// caller must still give the table its definition page and first data page.
int JetWriter::addTableDef(const QString& name, const QList<JetColumn>& columns, bool system)
{
    Table t;
    t.name = name;
    t.system = system;
    for (const JetColumn& c : columns) {
        Column col;
        col.def = c;
        col.number = int(t.columns.size());
        const int size = fixedSizeOf(c.type);
        col.fixed = size >= 0;
        // Fixed columns lie one after the other in the order given: a Long, an Integer and a
        // Double get offsets 0, 4 and 6, in a fixed part of 14 bytes.
        if (col.fixed) {
            col.fixedOffset = t.fixedSize;
            col.fixedSize = size;
            t.fixedSize += size;
        } else {
            if (c.type == JetType::Text && (c.size < 1 || c.size > 255))
                fail(QStringLiteral("text size of ") + c.name);
            col.varIndex = t.varCount++;
        }
        t.columns.push_back(col);
    }
    tables_.push_back(std::move(t));
    return int(tables_.size()) - 1;
}

int JetWriter::addTable(const QString& name, const QList<JetColumn>& columns)
{
    if (finished_)
        fail(QStringLiteral("finished"));
    const int handle = addTableDef(name, columns, false);
    Table& t = tables_[size_t(handle)];
    // The definition's page is numbered now, because each data page names it as owner, but it is
    // written by finish().
    t.tdefPage = allocatePage();
    t.current = newDataPage(t.tdefPage);
    return handle;
}

// Stores the bytes on the long-value page that the memos of all tables share, and returns the page
// shifted left by 8 with the row in the low byte. A chained value returns its first piece.
std::uint32_t JetWriter::storeLongValue(const QByteArray& data, bool chained)
{
    // The page is taken when the first memo needs it, so a file whose memos all stay in their rows
    // has none.
    if (lval_.bytes.isEmpty()) {
        lval_ = newDataPage(0);
        std::memcpy(lval_.bytes.data() + 4, "LVAL", 4);
    }
    auto place = [this](const QByteArray& row) {
        int rowNumber = 0;
        if (!placeRow(lval_, row, &rowNumber)) {
            writePage(lval_.number, lval_.bytes);
            lval_ = newDataPage(0);
            std::memcpy(lval_.bytes.data() + 4, "LVAL", 4);
            // A second refusal comes from an empty page, so another new page would not help.
            if (!placeRow(lval_, row, &rowNumber))
                fail(QStringLiteral("long value piece too large"));
        }
        return (lval_.number << 8) | std::uint32_t(rowNumber);
    };
    if (!chained)
        return place(data);
    // The pieces are stored from the last, so that each knows the next.
    std::uint32_t next = 0;
    for (qsizetype end = data.size(); end > 0;) {
        // Cuts at multiples of 4000: 9000 bytes are stored as 8000 to 9000, 4000 to 8000, then 0
        // to 4000. The - 1 matters when the end is itself a multiple: from 8000 it gives 4000,
        // where 8000 would be an empty piece and the loop would not move.
        const qsizetype start = std::max<qsizetype>(0, ((end - 1) / kChainPiece) * kChainPiece);
        QByteArray row;
        append32(row, next);
        row.append(data.mid(start, end - start));
        next = place(row);
        end = start;
    }
    // The piece stored last is the first of the text. A link of 0 can end the chain because page 0
    // is the header and holds no piece.
    return next;
}

// The 12 bytes in front are the length with its flags, the first piece's reference and a zero. The
// limits count encoded bytes, mark included: 62 characters below U+0100 make 64 bytes and stay in
// the row, while 63 go to a long-value page.
QByteArray JetWriter::memoField(const QByteArray& data)
{
    QByteArray f;
    const auto size = std::uint32_t(data.size());
    if (data.size() <= kInlineMemo) {
        append32(f, 0x80000000u | size);
        append32(f, 0);
        append32(f, 0);
        f.append(data);
    } else if (data.size() <= kSinglePageMemo) {
        append32(f, 0x40000000u | size);
        append32(f, storeLongValue(data, false));
        append32(f, 0);
    } else {
        append32(f, size);
        append32(f, storeLongValue(data, true));
        append32(f, 0);
    }
    return f;
}

// Lays out a row as its column count, the fixed part, the texts, the end of the data, the text
// offsets from last to first, their count and the null bits. It may get fewer values than the
// table has columns; they then belong to the first columns.
QByteArray JetWriter::encodeRow(Table& t, const QList<tvn::Value>& values)
{
    const int n = int(values.size());
    // The fixed part and the variable columns of the row's columns alone.
    int fixedSize = 0;
    int varCount = 0;
    for (int i = 0; i < n; ++i) {
        const Column& c = t.columns[size_t(i)];
        if (c.fixed)
            fixedSize = std::max(fixedSize, c.fixedOffset + c.fixedSize);
        else
            varCount = std::max(varCount, c.varIndex + 1);
    }
    QByteArray row;
    append16(row, std::uint32_t(n));
    // A null keeps its zeroed room here, so that the fixed columns after it stay at their offsets.
    QByteArray fixed(fixedSize, '\0');
    QByteArray nulls((n + 7) / 8, '\0');
    // A set bit means that the value is there; column 9 is bit 1 of the second byte.
    auto present = [&nulls](int col) { nulls[col / 8] = char(nulls[col / 8] | (1 << (col % 8))); };
    std::vector<QByteArray> var(static_cast<size_t>(varCount));
    for (int i = 0; i < n; ++i) {
        const Column& c = t.columns[size_t(i)];
        const tvn::Value& v = values[c.number];
        // The value itself goes into the null bit, so a false is stored just as a null of another
        // type would be.
        if (c.def.type == JetType::Bool) {
            if (v.toBool())
                present(c.number);
            continue;
        }
        if (v.isNull())
            continue;
        present(c.number);
        char* at = fixed.data() + c.fixedOffset;
        switch (c.def.type) {
        case JetType::Byte:
            *at = char(v.toInt());
            break;
        case JetType::Integer:
            qToLittleEndian<qint16>(qint16(v.toInt()), at);
            break;
        case JetType::Long:
            qToLittleEndian<qint32>(qint32(v.toInt()), at);
            break;
        case JetType::Currency:
            qToLittleEndian<qint64>(v.toCurrency().raw(), at);
            break;
        case JetType::Single: {
            const float f = float(v.toDouble());
            std::memcpy(at, &f, 4);
            break;
        }
        case JetType::Double: {
            const double d = v.toDouble();
            std::memcpy(at, &d, 8);
            break;
        }
        case JetType::Date: {
            // A value that gives no date is written as the serial of a default DateTime.
            const double d = v.toDate().value_or(tvn::DateTime()).serial();
            std::memcpy(at, &d, 8);
            break;
        }
        case JetType::Text: {
            const QString s = v.toString();
            // The limit counts characters, not encoded bytes, and a longer text throws instead of
            // being cut.
            if (s.size() > c.def.size)
                fail(QStringLiteral("text longer than %1: %2").arg(c.def.size).arg(c.def.name));
            var[size_t(c.varIndex)] = encodeText(s);
            break;
        }
        case JetType::Memo:
            // May write a full long-value page to the file before this row has a place on its own
            // page.
            var[size_t(c.varIndex)] = memoField(encodeText(v.toString()));
            break;
        case JetType::Guid:
        case JetType::Decimal:
            fail(QStringLiteral("only nulls are written in %1").arg(c.def.name));
            break;
        case JetType::Bool:
            break;
        }
    }
    row.append(fixed);
    if (varCount == 0) {
        // A row without text or memo columns: no end of the data, no
        // offsets and no count of them.
        row.append(nulls);
        return row;
    }
    std::vector<int> offsets;
    for (const QByteArray& data : var) {
        // Offsets count from the row's start, its column count included. For a Long, the text "Ab"
        // and a null text they are 6 and 10, and the data ends at 10, so the null has no length.
        offsets.push_back(int(row.size()));
        row.append(data);
    }
    append16(row, std::uint32_t(row.size())); // the end of the data
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
        append16(row, std::uint32_t(*it));
    append16(row, std::uint32_t(varCount));
    row.append(nulls);
    return row;
}

// Refuses handle 0, the catalogue, whose rows finish() makes, and refuses any table once the file
// is finished.
JetWriter::Table& JetWriter::userTable(int table)
{
    if (finished_ || table <= 0 || table >= int(tables_.size()))
        fail(QStringLiteral("no such table"));
    return tables_[size_t(table)];
}

// A row that does not fit sends the current page to the file and goes on a new one; if it fails
// there too, it is over the 4080 bytes an empty page can take. The count goes into the table's
// definition.
void JetWriter::placeTableRow(Table& t, const QByteArray& row)
{
    if (!placeRow(t.current, row)) {
        flushData(t, true);
        if (!placeRow(t.current, row))
            fail(QStringLiteral("row too large for a page in ") + t.name);
    }
    ++t.rowCount;
}

void JetWriter::addRow(int table, const QList<tvn::Value>& values)
{
    Table& t = userTable(table);
    if (values.size() != qsizetype(t.columns.size()))
        fail(QStringLiteral("row of %1 values for %2 columns of %3")
                 .arg(values.size())
                 .arg(t.columns.size())
                 .arg(t.name));
    placeTableRow(t, encodeRow(t, values));
}

// Writes a row that states fewer columns than its table has, the values being those of the first
// columns. ReadJetLayout throws on such a row.
void JetWriter::addShortRow(int table, const QList<tvn::Value>& values)
{
    Table& t = userTable(table);
    if (values.isEmpty() || values.size() >= qsizetype(t.columns.size()))
        fail(QStringLiteral("a short row of %1 values for the %2 columns of %3")
                 .arg(values.size())
                 .arg(t.columns.size())
                 .arg(t.name));
    placeTableRow(t, encodeRow(t, values));
}

void JetWriter::setCatalogueRow(int table, int type, std::uint32_t flags)
{
    Table& t = userTable(table);
    t.catalogueType = type;
    t.catalogueFlags = flags;
}

// Adds a second catalogue row that leads to the same definition page, so the table can be found
// under both names. The call to userTable is there for its check of the handle.
void JetWriter::addCatalogueAlias(int table, const QString& name)
{
    userTable(table);
    aliases_.emplace_back(name, table);
}

// Unlike userTable, takes 0 for the catalogue and still answers after finish(), when the finished
// file is at hand.
std::uint32_t JetWriter::definitionPage(int table) const
{
    if (table < 0 || table >= int(tables_.size()))
        fail(QStringLiteral("no such table"));
    return tables_[size_t(table)].tdefPage;
}

// Builds the definition as one stream, whatever its length. Its first 8 bytes double as the first
// page's header, whose link to the next page writeTableDefinition fills in.
QByteArray JetWriter::tableDefinition(const Table& t, std::uint32_t usedMap, std::uint32_t freeMap) const
{
    QByteArray b(63, '\0');
    b[0] = 0x02;
    b[1] = 0x01;
    put32(b, 16, t.rowCount);
    b[40] = t.system ? 0x53 : 0x4E;
    const auto n = std::uint32_t(t.columns.size());
    put16(b, 41, n);
    put16(b, 43, std::uint32_t(t.varCount));
    put16(b, 45, n);
    put32(b, 55, usedMap);
    put32(b, 59, freeMap);
    for (const Column& c : t.columns) {
        QByteArray e(25, '\0');
        e[0] = char(c.def.type);
        put16(e, 5, std::uint32_t(c.number));
        put16(e, 7, std::uint32_t(c.fixed ? 0 : c.varIndex));
        put16(e, 9, std::uint32_t(c.number));
        const bool text = c.def.type == JetType::Text || c.def.type == JetType::Memo;
        if (text)
            put16(e, 11, 0x0409); // the general sort order
        e[15] = char((c.fixed ? 0x01 : 0x00) | 0x02); // fixed; may be null
        e[16] = char(text ? 0x01 : 0x00); // compressed unicode
        put16(e, 21, std::uint32_t(c.fixedOffset));
        // A text's length is stated in bytes at two a character, so a size of 50 gives 100. A
        // yes/no column states 1 although it takes no byte in the row.
        const int length = c.def.type == JetType::Text ? c.def.size * 2
            : c.def.type == JetType::Memo              ? 0
            : c.def.type == JetType::Bool              ? 1
                                                       : c.fixedSize;
        put16(e, 23, std::uint32_t(length));
        b.append(e);
    }
    for (const Column& c : t.columns) {
        const QByteArray name = ucs2(c.def.name);
        append16(b, std::uint32_t(name.size()));
        b.append(name);
    }
    append16(b, 0xFFFF);
    b.append(16, '\0'); // nothing read ends at the last byte of a page
    // Set last, when the size is final; the first 8 bytes are not counted.
    put32(b, 8, std::uint32_t(b.size() - 8));
    return b;
}

void JetWriter::writeTableDefinition(const Table& t, const QByteArray& stream)
{
    // The first page holds the definition's first 4096 bytes; each further
    // page, linked from the one before, an 8-byte header and 4088 more.
    std::vector<QByteArray> pages;
    pages.push_back(stream.left(kPageSize).leftJustified(kPageSize, '\0'));
    // A stream of 5000 bytes puts 4096 on the first page and the other 904 after the header of a
    // second.
    for (qsizetype at = kPageSize; at < stream.size(); at += kPageSize - 8) {
        QByteArray p(8, '\0');
        p[0] = 0x02;
        p[1] = 0x01;
        p.append(stream.mid(at, kPageSize - 8));
        pages.push_back(p.leftJustified(kPageSize, '\0'));
    }
    std::vector<std::uint32_t> numbers { t.tdefPage };
    // Further pages are numbered only here, so the file's final page count is not known until the
    // last definition is written.
    for (size_t i = 1; i < pages.size(); ++i)
        numbers.push_back(allocatePage());
    for (size_t i = 0; i < pages.size(); ++i) {
        put32(pages[i], 4, i + 1 < pages.size() ? numbers[i + 1] : 0);
        writePage(numbers[i], pages[i]);
    }
}

void JetWriter::writeHeader()
{
    QByteArray h(kPageSize, '\0');
    h[1] = 0x01;
    std::memcpy(h.data() + 4, "Standard Jet DB", 15);
    put32(h, 0x14, 0x01); // Jet 4
    // Comes after the fields are set. The version at 0x14 lies before the encoded range and stays
    // readable.
    rc4(reinterpret_cast<unsigned char*>(h.data()) + 0x18, 128);
    writePage(0, h);
    QByteArray map(kPageSize, '\0');
    map[0] = 0x05;
    map[1] = 0x01;
    writePage(1, map);
}

// Closes the file in an order where each step needs the one before: catalogue rows fill pages,
// flushing lists the pages, the maps are made from those lists, and the definitions refer to the
// maps. A further call after success does nothing.
void JetWriter::finish()
{
    if (finished_)
        return;
    // The catalogue: one row for each user table, its definition's page as Id.
    {
        Table& catalogue = tables_.front();
        const auto add = [&](const Table& t, const QString& name, int type, std::uint32_t flags) {
            // The values follow the order of the columns given in the constructor. The flags pass
            // through a signed 32-bit number because the column is a Long: 0x80000000 is stored as
            // -2147483648.
            const QByteArray row = encodeRow(catalogue,
                { qint64(t.tdefPage), qint64(0x0F000001), name, type, qint64(qint32(flags)), tvn::Value() });
            if (!placeRow(catalogue.current, row)) {
                flushData(catalogue, true);
                placeRow(catalogue.current, row);
            }
            ++catalogue.rowCount;
        };
        // Starts at 1, so the catalogue does not list itself.
        for (size_t i = 1; i < tables_.size(); ++i)
            add(tables_[i], tables_[i].name, tables_[i].catalogueType, tables_[i].catalogueFlags);
        for (const auto& [name, table] : aliases_)
            add(tables_[size_t(table)], name, 1, 0);
    }
    for (Table& t : tables_)
        flushData(t, false);
    if (lval_.rows > 0)
        writePage(lval_.number, lval_.bytes);

    // Each table's map of its data pages (a row of type 0: the first page,
    // then one bit a page), and an empty map of pages with free space.
    Page maps = newDataPage(0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mapRows;
    auto placeMap = [&](const QByteArray& row) {
        int rowNumber = 0;
        if (!placeRow(maps, row, &rowNumber)) {
            writePage(maps.number, maps.bytes);
            maps = newDataPage(0);
            if (!placeRow(maps, row, &rowNumber))
                fail(QStringLiteral("page map too large"));
        }
        return (maps.number << 8) | std::uint32_t(rowNumber);
    };
    QByteArray emptyMap(5, '\0');
    // One empty map serves as the free-space map of every table.
    const std::uint32_t freeMap = placeMap(emptyMap);
    for (const Table& t : tables_) {
        QByteArray map(5, '\0');
        if (!t.dataPages.empty()) {
            const std::uint32_t first = *std::min_element(t.dataPages.begin(), t.dataPages.end());
            const std::uint32_t last = *std::max_element(t.dataPages.begin(), t.dataPages.end());
            put32(map, 1, first);
            // Bit 0 stands for the table's first data page. Pages 5, 7 and 14 need (14 - 5) / 8 +
            // 1 = 2 bytes, with bits 0 and 2 set in the first and bit 1 in the second.
            QByteArray bits(int((last - first) / 8 + 1), '\0');
            for (std::uint32_t p : t.dataPages)
                bits[int((p - first) / 8)] = char(bits[int((p - first) / 8)] | (1 << ((p - first) % 8)));
            map.append(bits);
        }
        mapRows.emplace_back(placeMap(map), freeMap);
    }
    writePage(maps.number, maps.bytes);

    for (size_t i = 0; i < tables_.size(); ++i)
        writeTableDefinition(tables_[i], tableDefinition(tables_[i], mapRows[i].first, mapRows[i].second));
    writeHeader();
    // Done after the definitions have taken their last pages, so that the file ends on a whole
    // page and covers each number handed out.
    file_.resize(qint64(nextPage_) * kPageSize);
    if (!file_.flush())
        fail(QStringLiteral("cannot write the file"));
    file_.close();
    finished_ = true;
}

// The tables go into the catalogue in the order of the list. If a row is refused, the exception
// leaves an unfinished file at the path.
void WriteJetFile(const QString& path, const QList<JetTableData>& tables)
{
    JetWriter w(path);
    for (const JetTableData& t : tables) {
        const int handle = w.addTable(t.name, t.columns);
        for (const QList<tvn::Value>& row : t.rows)
            w.addRow(handle, row);
    }
    w.finish();
}

} // namespace tvn::test
