/*
 * Finds where a Jet 4 file keeps its names, rows and values, and notes for the bytes found which
 * of them a change would touch. ReadJetLayout hands the file to a LayoutReader, whose read() takes
 * the catalogue first, then the definition of each table the catalogue lists, then the tables'
 * rows and the memos kept off them. The order counts: rows are cut up by the column entries, and
 * the last pass over the long-value pages needs pieceOwners_, which the memos have filled by then.
 * Anything unexpected throws, so a caller gets a whole layout or none.
 */
#include "tests/import/JetLayout.h"

#include <QtEndian>
#include <map>
#include <stdexcept>
#include <utility>

namespace tvn::test {

namespace {

// A definition: its length, row count, column counts, then its columns'
// entries of 25 bytes, then their names.
constexpr int kLayoutVarColumnsAt = 43;
// These offsets count within the definition's own stream, which readDefinition joins from its
// pages, not within the file.
constexpr int kLayoutColumnsAt = 45;
constexpr int kLayoutEntriesAt = 63;
constexpr int kLayoutEntrySize = 25;

[[noreturn]] void layoutFail(const QString& what)
{
    throw std::runtime_error(("layout: " + what).toStdString());
}

// Holds the file by reference, so the bytes must outlive the reader. read() moves the layout out
// at its end, so one reader serves for one read.
class LayoutReader {
public:
    explicit LayoutReader(const QByteArray& file)
        : file_(file)
    {
        if (file.isEmpty() || file.size() % jetformat::kPage != 0)
            layoutFail(QStringLiteral("not whole pages"));
        // One list of owners a byte, so that a file offset is the index. A byte may have several
        // owners: the null bits of eight columns share one.
        layout_.owners.resize(size_t(file.size()));
    }
    JetLayout read();

private:
    unsigned u8(qint64 at) const
    {
        check(at, 1);
        return static_cast<unsigned char>(file_[at]);
    }
    unsigned u16(qint64 at) const
    {
        check(at, 2);
        return qFromLittleEndian<quint16>(file_.constData() + at);
    }
    std::uint32_t u32(qint64 at) const
    {
        check(at, 4);
        return qFromLittleEndian<quint32>(file_.constData() + at);
    }
    // The end may touch the end of the file but not pass it: in a file of 4096 bytes, four bytes
    // at 4092 are read and four at 4093 throw.
    void check(qint64 at, qint64 n) const
    {
        if (at < 0 || at + n > file_.size())
            layoutFail(QStringLiteral("read past the end at %1").arg(at));
    }
    int pages() const { return int(file_.size() / jetformat::kPage); }
    // The bytes of a text as the writer stores names: compressed or UCS-2.
    QString text(const std::vector<qint64>& bytes) const;
    // Adds without looking for duplicates: the offset that parts two neighbouring pieces of the
    // same memo lists that memo twice.
    void own(qint64 at, const JetLayout::Owner& o) { layout_.owners[size_t(at)].push_back(o); }
    void own(const std::vector<qint64>& bytes, const JetLayout::Owner& o)
    {
        for (qint64 at : bytes)
            own(at, o);
    }

    void readDefinition(JetLayout::Table& t, std::uint32_t page);
    void readRows(JetLayout::Table& t, int table);
    // Where the row of the page begins and ends on it.
    std::pair<int, int> rowBounds(std::uint32_t page, int number) const;
    void readLongValue(JetLayout::Table& t, int table, int row, int column);

    const QByteArray& file_;
    JetLayout layout_;
    // The memo each long-value row belongs to: table, row, column.
    std::map<std::uint32_t, JetLayout::Owner> pieceOwners_;
};

// Takes the place of each byte instead of a slice, because a name in a definition can run over a
// page's end and go on after the next page's header. In the UCS-2 form the low byte comes first,
// so 41 00 gives U+0041.
QString LayoutReader::text(const std::vector<qint64>& bytes) const
{
    QString out;
    if (bytes.size() >= 2 && u8(bytes[0]) == 0xFF && u8(bytes[1]) == 0xFE) {
        for (size_t i = 2; i < bytes.size(); ++i)
            out += QChar(char16_t(u8(bytes[i])));
        return out;
    }
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += QChar(char16_t(u8(bytes[i]) | (u8(bytes[i + 1]) << 8)));
    return out;
}

void LayoutReader::readDefinition(JetLayout::Table& t, std::uint32_t page)
{
    // Bytes 4 to 7 of each definition page name the next one, and 0 ends the chain. The limit on
    // the count stops a chain that leads back into itself.
    for (std::uint32_t p = page; p != 0; p = u32(JetLayout::pageAt(p) + 4)) {
        if (p >= std::uint32_t(pages()) || u8(JetLayout::pageAt(p)) != 0x02 || t.definitionPages.size() > 64)
            layoutFail(QStringLiteral("definition page %1").arg(p));
        t.definitionPages.push_back(p);
    }
    // The definition as one stream: all of its first page, and each further
    // page after its 8-byte header.
    std::vector<qint64> at;
    // Maps each position of the stream to its place in the file: position 4096 is byte 8 of the
    // second page.
    for (size_t i = 0; i < t.definitionPages.size(); ++i)
        for (int b = i == 0 ? 0 : 8; b < jetformat::kPage; ++b)
            at.push_back(JetLayout::pageAt(t.definitionPages[i]) + b);
    // Reads the two bytes one by one, since they may lie on different pages, as positions 4095 and
    // 4096 do.
    auto s16 = [&](size_t s) {
        if (s + 2 > at.size())
            layoutFail(QStringLiteral("definition too short"));
        return u8(at[s]) | (u8(at[s + 1]) << 8);
    };
    // The length stored at byte 8 leaves out the first 8 bytes of the definition, so they are
    // added back.
    t.definitionBytes = qint64(s16(8) | (s16(10) << 16)) + 8;
    const unsigned n = s16(kLayoutColumnsAt);
    if (s16(kLayoutVarColumnsAt) > n)
        layoutFail(QStringLiteral("variable columns"));
    size_t s = kLayoutEntriesAt;
    for (unsigned i = 0; i < n; ++i, s += kLayoutEntrySize) {
        JetLayout::Column c;
        c.type = int(u8(at[s]));
        c.typeAt = at[s];
        // The number must be the entry's position, because the null bits and a row's values are
        // looked up by position.
        if (s16(s + 5) != i)
            layoutFail(QStringLiteral("column number"));
        c.varIndex = int(s16(s + 7));
        c.fixed = (u8(at[s + 15]) & 0x01) != 0;
        c.fixedOffset = int(s16(s + 21));
        // The bytes of a fixed value, as its entry states them (a yes/no
        // value, kept as the row's null bit, has none in the row).
        c.size = c.fixed && c.type != 0x01 ? int(s16(s + 23)) : 0;
        t.columns.push_back(c);
    }
    // The names follow the last entry in the order of the entries, each after its length in bytes,
    // so s simply runs on from the loop above.
    for (JetLayout::Column& c : t.columns) {
        const unsigned length = s16(s);
        s += 2;
        if (s + length > at.size())
            layoutFail(QStringLiteral("column name"));
        c.nameBytes.assign(at.begin() + qsizetype(s), at.begin() + qsizetype(s + length));
        c.name = text(c.nameBytes);
        s += length;
    }
}

// Rows fill a page from its end, so a row ends where the one before it begins, and row 0 at the
// page's end. With offsets 4000 and 3900, row 0 is 4000 to 4096 and row 1 is 3900 to 4000. The
// mask drops the flags, and a row without bytes is refused.
std::pair<int, int> LayoutReader::rowBounds(std::uint32_t page, int number) const
{
    const qint64 p = JetLayout::pageAt(page);
    if (number < 0 || unsigned(number) >= u16(p + jetformat::kRowCountAt))
        layoutFail(QStringLiteral("row %1 of page %2").arg(number).arg(page));
    const int begin = int(u16(p + jetformat::kFirstOffsetAt + 2 * number) & jetformat::kOffsetMask);
    const int end = number == 0
        ? jetformat::kPage
        : int(u16(p + jetformat::kFirstOffsetAt + 2 * (number - 1)) & jetformat::kOffsetMask);
    if (begin >= end)
        layoutFail(QStringLiteral("row bounds on page %1").arg(page));
    return { begin, end };
}

// The table is its index in the layout, or -1 for the catalogue, whose rows are recorded but get
// no owners here. The data pages are found by trying each page for the definition's page number as
// its owner, without the file's page maps.
void LayoutReader::readRows(JetLayout::Table& t, int table)
{
    const bool user = table >= 0;
    const std::uint32_t owner = t.definitionPages.front();
    int varColumns = 0;
    for (const JetLayout::Column& c : t.columns)
        varColumns += c.fixed ? 0 : 1;
    for (int page = 1; page < pages(); ++page) {
        const qint64 p = JetLayout::pageAt(std::uint32_t(page));
        if (u8(p) != 0x01 || u32(p + 4) != owner)
            continue;
        t.dataPages.push_back(std::uint32_t(page));
        const int count = int(u16(p + jetformat::kRowCountAt));
        for (int number = 0; number < count; ++number) {
            const auto [begin, end] = rowBounds(std::uint32_t(page), number);
            JetLayout::Row r;
            r.page = std::uint32_t(page);
            r.number = number;
            r.at = p + begin;
            r.end = p + end;
            r.offsetEntryAt = p + jetformat::kFirstOffsetAt + 2 * number;
            const int rowIndex = int(t.rows.size());
            const int cols = int(u16(r.at));
            // The null bits close the row, one a column in whole bytes: 9 columns take 2 bytes.
            const qint64 nullAt = r.end - (cols + 7) / 8;
            // A row that states fewer columns than the definition, such as addShortRow writes, is
            // refused here.
            if (cols != int(t.columns.size()))
                layoutFail(QStringLiteral("a row of %1 columns in %2").arg(cols).arg(t.name));
            std::vector<unsigned> varOffsets;
            if (varColumns > 0) {
                // The count of texts stands just before the null bits and the offsets run
                // backwards from it. With nullAt 40 and two texts, the count is at 38, the first
                // text's offset at 36, the second's at 34 and the end of the data at 32.
                const int n = int(u16(nullAt - 2));
                for (int i = 0; i <= n; ++i) {
                    r.varOffsetAt.push_back(nullAt - 4 - 2 * i);
                    varOffsets.push_back(u16(nullAt - 4 - 2 * i));
                }
            }
            r.values.resize(t.columns.size());
            for (int i = 0; i < cols; ++i) {
                const JetLayout::Column& c = t.columns[size_t(i)];
                const bool present = (u8(nullAt + i / 8) >> (i % 8)) & 1;
                if (!present)
                    continue;
                // The fixed part begins after the row's two-byte column count.
                qint64 from = r.at + 2 + c.fixedOffset;
                qint64 to = from + c.size;
                if (!c.fixed) {
                    if (size_t(c.varIndex) + 1 >= varOffsets.size())
                        layoutFail(QStringLiteral("text offsets"));
                    from = r.at + varOffsets[size_t(c.varIndex)];
                    to = r.at + varOffsets[size_t(c.varIndex) + 1];
                }
                // An empty text has equal bounds and so gets no bytes, just as a null does; the
                // null bit tells them apart.
                for (qint64 b = from; b < to; ++b)
                    r.values[size_t(i)].push_back(b);
            }
            t.rows.push_back(r);
            if (!user)
                continue;
            // What places the row and its values.
            const JetLayout::Owner row { JetLayout::Owner::Row, table, rowIndex, 0, -1 };
            own(r.at, row);
            own(r.at + 1, row);
            for (int b = 0; b < 2; ++b) {
                own(r.offsetEntryAt + b, row);
                // The same offset is also where the next row of the page ends, so a change to it
                // moves both rows.
                if (number + 1 < count)
                    own(r.offsetEntryAt + b, { JetLayout::Owner::Row, table, rowIndex + 1, 0, -1 });
            }
            if (varColumns > 0) {
                own(nullAt - 2, row);
                own(nullAt - 1, row);
            }
            for (int i = 0; i < cols; ++i) {
                const JetLayout::Column& c = t.columns[size_t(i)];
                const JetLayout::Owner value { JetLayout::Owner::Value, table, rowIndex, i, -1 };
                own(r.values[size_t(i)], value);
                // Owned for null values too, since setting the bit would turn the null into a
                // value. Column 10 has bit 2 of the second byte.
                own(nullAt + i / 8, { JetLayout::Owner::Value, table, rowIndex, i, i % 8 });
                if (c.fixed)
                    continue;
                for (const int entry : { c.varIndex, c.varIndex + 1 }) {
                    own(r.varOffsetAt[size_t(entry)], value);
                    own(r.varOffsetAt[size_t(entry)] + 1, value);
                }
                // Reads the field from t.rows, so the row must have been added there before this
                // call.
                if (c.type == 0x0C && !r.values[size_t(i)].empty())
                    readLongValue(t, table, rowIndex, i);
            }
        }
    }
}

// Follows a memo's 12-byte field to its text. The top bit of the length means that the text is in
// the row, the next bit that it is one piece elsewhere, and neither that it is a chain.
void LayoutReader::readLongValue(JetLayout::Table& t, int table, int row, int column)
{
    const std::vector<qint64>& field = t.rows[size_t(row)].values[size_t(column)];
    if (field.size() < 12)
        layoutFail(QStringLiteral("memo field"));
    const std::uint32_t flags = u32(field.front());
    if (flags & 0x80000000u)
        return; // in the row
    JetLayout::LongValue v;
    v.row = row;
    v.column = column;
    v.fieldAt = field.front();
    v.chained = (flags & 0x40000000u) == 0;
    const JetLayout::Owner value { JetLayout::Owner::Value, table, row, column, -1 };
    // A reference is the page shifted left by 8 with the row in the low byte: 0x1203 is row 3 of
    // page 0x12.
    for (std::uint32_t next = u32(field.front() + 4); next != 0;) {
        const std::uint32_t page = next >> 8;
        if (page >= std::uint32_t(pages()) || v.pieces.size() > 64)
            layoutFail(QStringLiteral("long value chain"));
        const auto [begin, end] = rowBounds(page, int(next & 0xFF));
        v.pieces.push_back(next);
        v.pieceAt.push_back(JetLayout::pageAt(page) + begin);
        pieceOwners_[next] = value;
        for (qint64 b = JetLayout::pageAt(page) + begin; b < JetLayout::pageAt(page) + end; ++b)
            own(b, value);
        // Only a chained piece begins with a reference to the next; in a single piece those bytes
        // are already text.
        next = v.chained ? u32(JetLayout::pageAt(page) + begin) : 0;
    }
    t.longValues.push_back(v);
}

JetLayout LayoutReader::read()
{
    JetLayout::Table& catalogue = layout_.catalogue;
    catalogue.name = QStringLiteral("MSysObjects");
    readDefinition(catalogue, 2);
    readRows(catalogue, -1);
    const int id = layout_.column(catalogue, QStringLiteral("Id"));
    const int name = layout_.column(catalogue, QStringLiteral("Name"));
    if (id < 0 || name < 0)
        layoutFail(QStringLiteral("catalogue columns"));
    for (size_t r = 0; r < catalogue.rows.size(); ++r) {
        JetLayout::Table t;
        t.catalogueRow = int(r);
        const std::vector<qint64>& idBytes = catalogue.rows[r].values[size_t(id)];
        if (idBytes.size() != 4)
            layoutFail(QStringLiteral("catalogue row"));
        t.name = text(catalogue.rows[r].values[size_t(name)]);
        readDefinition(t, u32(idBytes.front()) & 0x00FFFFFF);
        // An alias in the catalogue gives a second table over the same definition, with its own
        // index and its own owners.
        layout_.tables.push_back(std::move(t));
    }
    for (size_t i = 0; i < layout_.tables.size(); ++i) {
        JetLayout::Table& t = layout_.tables[i];
        own(catalogue.rows[size_t(t.catalogueRow)].values[size_t(name)],
            { JetLayout::Owner::TableName, int(i), 0, 0, -1 });
        for (size_t c = 0; c < t.columns.size(); ++c)
            own(t.columns[c].nameBytes, { JetLayout::Owner::ColumnName, int(i), 0, int(c), -1 });
        readRows(t, int(i));
    }
    // A long-value row's offset begins it and ends the row after it.
    for (int page = 1; page < pages(); ++page) {
        const qint64 p = JetLayout::pageAt(std::uint32_t(page));
        if (u8(p) != 0x01 || file_.mid(p + 4, 4) != "LVAL")
            continue;
        layout_.longValuePages.push_back(std::uint32_t(page));
        const int count = int(u16(p + jetformat::kRowCountAt));
        for (int number = 0; number < count; ++number) {
            // Offset entry n begins piece n and ends piece n + 1, so both memos own it where both
            // are known.
            for (const int piece : { number, number + 1 }) {
                const auto it = pieceOwners_.find((std::uint32_t(page) << 8) | std::uint32_t(piece));
                if (it == pieceOwners_.end())
                    continue;
                own(p + jetformat::kFirstOffsetAt + 2 * number, it->second);
                own(p + jetformat::kFirstOffsetAt + 2 * number + 1, it->second);
            }
        }
    }
    return std::move(layout_);
}

} // namespace

int JetLayout::table(const QString& name) const
{
    for (size_t i = 0; i < tables.size(); ++i)
        if (tables[i].name == name)
            return int(i);
    return -1;
}

int JetLayout::column(const Table& t, const QString& name) const
{
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].name == name)
            return int(i);
    return -1;
}

JetLayout ReadJetLayout(const QByteArray& file)
{
    return LayoutReader(file).read();
}

// Looks in the user tables, not in the catalogue's own definition, and matches both names exactly,
// case included.
qint64 ColumnTypeAt(const JetLayout& layout, const QString& table, const QString& column)
{
    for (const JetLayout::Table& t : layout.tables)
        for (const JetLayout::Column& c : t.columns)
            if (t.name == table && c.name == column)
                return c.typeAt;
    return -1;
}

} // namespace tvn::test
