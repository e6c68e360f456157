// The pages of a Jet file read as bytes: the header, table definitions with
// the pages they continue on, page maps and rows. Offsets are those of the
// Jet 3 (Access 97) and Jet 4 (Access 2000) formats.

#include "import/jetreader/JetPages.h"

#include "import/jetreader/JetReaderExit.h"
#include "import/jetreader/JetStage.h"

#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace tvn::import::jetreader {

namespace {

// Where a table definition keeps its counts and entries, by format.
struct DefinitionLayout {
    size_t rows, maxColumns, varColumns, columns, realIndexes, usedPages, freePages, entriesStart;
    size_t realIndexSize, columnSize;
    size_t type, number, varIndex, flags, fixedOffset, size;
    size_t nameLengthSize;
};

constexpr DefinitionLayout kJet4Definition { 16, 41, 43, 45, 51, 55, 59, 63, 12, 25, 0, 5, 7, 15, 21, 23, 2 };
constexpr DefinitionLayout kJet3Definition { 12, 21, 23, 25, 31, 35, 39, 43, 8, 18, 0, 1, 3, 13, 14, 16, 1 };

// Every column type code of Jet: yes/no, byte, integer, long, currency,
// single, double, date, binary, text, OLE object, memo, GUID, decimal.
bool isJetType(int type)
{
    return (type >= 0x01 && type <= 0x0C) || type == 0x0F || type == 0x10;
}

// The bytes a value of a type of numbers takes in the fixed part of a row
// (byte, integer, long, currency, single, double, date, GUID, decimal); 0
// for the other types.
int numberSize(int type)
{
    switch (type) {
    case 0x02:
        return 1;
    case 0x03:
        return 2;
    case 0x04:
    case 0x06:
        return 4;
    case 0x05:
    case 0x07:
    case 0x08:
        return 8;
    case 0x0F:
        return 16;
    case 0x10:
        return 17;
    default:
        return 0;
    }
}

// The column's type agrees with its flags and size: a yes/no value or a
// number lies in the fixed part of a row, a number with its type's size; a
// memo or OLE object is never there. (A text or binary value may be of
// fixed length.)
bool typeAgrees(int type, bool fixed, int size)
{
    if (type == 0x0B || type == 0x0C)
        return !fixed;
    if (type == 0x01)
        return fixed;
    const int numbers = numberSize(type);
    return numbers == 0 || (fixed && size == numbers);
}

quint16 u16(const unsigned char* p)
{
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const unsigned char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// The bytes of a definition read in order, with a bound no read may cross.
class DefinitionBytes {
public:
    DefinitionBytes(const std::vector<unsigned char>& bytes, size_t end)
        : bytes_(bytes)
        , end_(end)
    {
    }
    // The n bytes at the cursor, which moves past them; Damaged when they
    // would cross the end of the definition.
    const unsigned char* take(size_t n)
    {
        if (n > end_ || at_ > end_ - n)
            throw Damaged();
        const unsigned char* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }
    void skip(quint64 n)
    {
        if (n > end_ - at_)
            throw Damaged();
        at_ += size_t(n);
    }

private:
    const std::vector<unsigned char>& bytes_;
    size_t end_;
    size_t at_ = 0;
};

// A column name's bytes as text: Jet 4 names are UTF-16LE (or Jet 4's
// compressed form); Access 97 names are in the Windows code page, decoded
// here only when they are ASCII.
void decodeName(JetColumnDef& col, const unsigned char* bytes, size_t length, bool jet3)
{
    if (!jet3) {
        const bool compressed = length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
        if (!compressed && length % 2 != 0)
            throw Damaged();
        col.name = DecodeJet4Text(bytes, length);
        return;
    }
    // Beyond ASCII the name is kept byte for byte (one character a byte),
    // to be told apart from the others but never shown or compared to
    // libmdb's.
    col.decoded = std::all_of(bytes, bytes + length, [](unsigned char c) { return c > 0 && c < 0x80; });
    col.name = QString::fromLatin1(reinterpret_cast<const char*>(bytes), qsizetype(length));
}

// Jet gives each fixed column bytes of its own in a row's fixed part, one
// after the other (a yes/no value has none: it is the row's null bit). Two
// columns sharing a byte is a changed place or type, which would read one
// column's bytes as the other's value.
void checkFixedPlaces(const std::vector<JetColumnDef>& columns)
{
    std::vector<std::pair<int, int>> spans; // each column's first byte and the byte after
    for (const JetColumnDef& c : columns)
        if (c.fixedBytes() > 0)
            spans.emplace_back(c.fixedOffset, c.fixedOffset + c.fixedBytes());
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            throw Damaged();
}

} // namespace

int JetPages::open(const QString& path)
{
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return kNoFile;
    size_ = file_.size();
    // The header: a zero, the bytes 01 00 00, the format's name, and at 0x14
    // its version (0 for Jet 3, above for Jet 4 and its successors).
    const QByteArray head = file_.read(0x18);
    if (head.size() < 0x18 || head.at(0) != 0 || head.mid(1, 3) != QByteArray("\x01\x00\x00", 3)
        || (head.mid(4, 16) != QByteArray("Standard Jet DB\0", 16)
            && head.mid(4, 16) != QByteArray("Standard ACE DB\0", 16)))
        return kNotJet;
    const quint32 version = qFromLittleEndian<quint32>(head.constData() + 0x14);
    if (version > 0x06)
        return kNotJet;
    jet3_ = version == 0;
    pageSize_ = jet3_ ? 2048 : 4096;
    if (size_ % qint64(pageSize_) != 0)
        return kCutShort;
    if (size_ / qint64(pageSize_) > qint64(0xFFFFFF))
        return kNotJet; // more pages than a page pointer can name
    pageCount_ = std::uint32_t(size_ / qint64(pageSize_));
    buffer_.resize(pageSize_);
    return kRead;
}

const unsigned char* JetPages::page(std::uint32_t number)
{
    if (number >= pageCount_)
        throw CutShort();
    if (holds_ && held_ == number)
        return buffer_.data();
    holds_ = false;
    if (!file_.seek(qint64(number) * qint64(pageSize_))
        || file_.read(reinterpret_cast<char*>(buffer_.data()), qint64(pageSize_)) != qint64(pageSize_))
        throw CutShort();
    held_ = number;
    holds_ = true;
    return buffer_.data();
}

std::pair<const unsigned char*, size_t> JetPages::row(std::uint32_t pageAndRow)
{
    const unsigned char* p = page(pageAndRow >> 8);
    const unsigned row = pageAndRow & 0xFF;
    // A data page: its type, then the count of its rows and their offsets;
    // each row runs from its offset to the one before it (the first, to the
    // end of the page). The top bits of an offset are flags.
    const size_t counted = rowCountAt();
    const unsigned rows = u16(p + counted);
    if (p[0] != 0x01 || row >= rows || counted + 2 + 2 * size_t(rows) > pageSize_)
        throw Damaged();
    const size_t start = u16(p + counted + 2 + 2 * row) & 0x1FFF;
    const size_t end = row == 0 ? pageSize_ : (u16(p + counted + 2 * row) & 0x1FFF);
    if (start < counted + 2 + 2 * size_t(rows) || start > end || end > pageSize_)
        throw Damaged();
    return { p + start, end - start };
}

JetTableDef ReadTableDef(JetPages& pages, std::uint32_t firstPage)
{
    const DefinitionLayout& at = pages.jet3() ? kJet3Definition : kJet4Definition;
    const size_t pageSize = pages.pageSize();
    // The first page whole, then from each page it continues on the bytes
    // after that page's 8-byte header, until the definition's length (at
    // byte 8, the bytes after the first 8) is held.
    std::vector<unsigned char> bytes;
    const unsigned char* p = pages.page(firstPage);
    if (p[0] != 0x02)
        throw Damaged();
    bytes.assign(p, p + pageSize);
    const quint64 length = 8 + quint64(u32(p + 8));
    if (length < at.entriesStart)
        throw Damaged();
    QSet<std::uint32_t> visited { firstPage };
    std::uint32_t next = u32(p + 4);
    while (bytes.size() < length) {
        if (next == 0 || visited.contains(next))
            throw Damaged();
        visited.insert(next);
        p = pages.page(next);
        if (p[0] != 0x02)
            throw Damaged();
        bytes.insert(bytes.end(), p + 8, p + pageSize);
        next = u32(p + 4);
    }

    DefinitionBytes in(bytes, size_t(length));
    const unsigned char* head = in.take(at.entriesStart);
    JetTableDef def;
    def.rows = u32(head + at.rows);
    def.maxColumns = u16(head + at.maxColumns);
    def.varColumns = u16(head + at.varColumns);
    const unsigned count = u16(head + at.columns);
    def.usedPages = u32(head + at.usedPages);
    def.freePages = u32(head + at.freePages);
    // A column's number is read by libmdb as one byte: no table of Jet has
    // more than 255 columns.
    if (count > unsigned(def.maxColumns) || def.maxColumns > 256)
        throw Damaged();
    in.skip(quint64(u32(head + at.realIndexes)) * at.realIndexSize);

    std::vector<bool> numberTaken(size_t(def.maxColumns), false);
    std::vector<bool> slotTaken(size_t(def.varColumns), false);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* e = in.take(at.columnSize);
        JetColumnDef col;
        col.type = e[at.type];
        col.number = u16(e + at.number);
        col.varIndex = u16(e + at.varIndex);
        col.fixed = (e[at.flags] & 0x01) != 0;
        col.fixedOffset = col.fixed ? u16(e + at.fixedOffset) : 0;
        col.size = u16(e + at.size);
        if (!isJetType(col.type) || !typeAgrees(col.type, col.fixed, col.size) || col.number >= def.maxColumns
            || numberTaken[size_t(col.number)])
            throw Damaged();
        numberTaken[size_t(col.number)] = true;
        if (!col.fixed) {
            if (col.varIndex >= def.varColumns || slotTaken[size_t(col.varIndex)])
                throw Damaged();
            slotTaken[size_t(col.varIndex)] = true;
        }
        def.columns.push_back(col);
    }
    QSet<QString> names;
    for (JetColumnDef& col : def.columns) {
        const unsigned char* size = in.take(at.nameLengthSize);
        const size_t nameLength = pages.jet3() ? size[0] : u16(size);
        decodeName(col, in.take(nameLength), nameLength, pages.jet3());
        const QString key = col.decoded ? col.name.toCaseFolded() : col.name;
        if (col.name.isEmpty() || names.contains(key))
            throw Damaged();
        names.insert(key);
    }
    std::sort(def.columns.begin(), def.columns.end(),
        [](const JetColumnDef& a, const JetColumnDef& b) { return a.number < b.number; });
    checkFixedPlaces(def.columns);
    return def;
}

void CheckPageMaps(JetPages& pages, const JetTableDef& def)
{
    // The map of pages with free space is read by libmdb but never
    // followed: its page must be there.
    pages.page(def.freePages >> 8);
    const auto [row, length] = pages.row(def.usedPages);
    if (length < 1)
        throw Damaged();
    const std::vector<unsigned char> map(row, row + length);
    const quint64 count = pages.pageCount();
    // A map of the first kind: the first page, then one bit a page after it.
    const auto checkBits = [count](const unsigned char* bits, size_t bytes, quint64 first) {
        for (size_t i = 0; i < bytes; ++i) {
            if (bits[i] == 0)
                continue;
            for (int b = 0; b < 8; ++b)
                if ((bits[i] & (1 << b)) && first + i * 8 + quint64(b) >= count)
                    throw CutShort();
        }
    };
    if (map[0] == 0) {
        if (map.size() < 5)
            throw Damaged();
        checkBits(map.data() + 5, map.size() - 5, u32(map.data() + 1));
    } else if (map[0] == 1) {
        // The second kind: the pages of bitmaps, each of a page's bytes
        // after its first four, one bit a page of its stretch of the file.
        const quint64 stretch = quint64(pages.pageSize() - 4) * 8;
        for (size_t i = 0; i + 5 <= map.size(); i += 4) {
            const std::uint32_t bitmap = u32(map.data() + 1 + i);
            if (bitmap == 0)
                continue;
            const unsigned char* bits = pages.page(bitmap);
            checkBits(bits + 4, pages.pageSize() - 4, (i / 4) * stretch);
        }
    } else {
        throw Damaged();
    }
}

bool PlainName(const QString& name)
{
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_';
    });
}

} // namespace tvn::import::jetreader
