// The copy of a Jet file's tables, read through mdbtools (libmdb), into a
// database of the program's own engine. The copy streams row by row, so the
// memory taken does not grow with the file.

// glib first: mdbtools.h includes it inside extern "C", where its C++
// parts cannot stand.
#include <glib.h>
#include <mdbtools.h>

#include "import/jetreader/JetStage.h"

#include "import/SourceTables.h"
#include "import/SqliteOldDatabase.h"
#include "import/jetreader/JetPages.h"
#include "import/jetreader/JetReaderExit.h"
#include "platform/dao/Dao.h"
#include "platform/dao/Error.h"
#include "platform/dao/ForeignTypes.h"
#include "platform/types/Sjis.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace tvn::import::jetreader {

namespace {

// Which value type of the program's engine holds a Jet column; 0 for a
// kind no Jet 4 table of the earlier version holds. Binary values, OLE
// objects, GUIDs and decimals, which no table of the current database has,
// are staged as null under their own type, so that a column whose type was
// changed to one of them is told as a column of another type, not as one
// the source lacks.
int stagedType(int jetType)
{
    switch (jetType) {
    case MDB_BOOL:
        return dao::dbBoolean;
    case MDB_BYTE:
        return dao::dbByte;
    case MDB_INT:
        return dao::dbInteger;
    case MDB_LONGINT:
        return dao::dbLong;
    case MDB_MONEY:
        return dao::dbCurrency;
    case MDB_FLOAT:
        return dao::dbSingle;
    case MDB_DOUBLE:
        return dao::dbDouble;
    case MDB_DATETIME:
        return dao::dbDate;
    case MDB_TEXT:
    case MDB_MEMO:
        return dao::dbMemo;
    case MDB_BINARY:
    case MDB_OLE:
        return dao::dbBinary;
    case MDB_REPID:
        return dao::dbGUID;
    case MDB_NUMERIC:
        return dao::dbDecimal;
    default:
        return 0;
    }
}

// The bytes a value of a fixed-size type takes.
int fixedSize(int jetType)
{
    switch (jetType) {
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
        return 4;
    case MDB_MONEY:
    case MDB_DOUBLE:
    case MDB_DATETIME:
        return 8;
    default:
        return 0;
    }
}

// Owns a table definition read by libmdb.
struct JetTable {
    MdbTableDef* def = nullptr;
    JetTable() = default;
    JetTable(const JetTable&) = delete;
    JetTable& operator=(const JetTable&) = delete;
    ~JetTable()
    {
        if (def)
            mdb_free_tabledef(def);
    }
    MdbColumn* column(unsigned i) const
    {
        return static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
    }
};

// Owns the open file.
struct JetFile {
    MdbHandle* mdb = nullptr;
    ~JetFile()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

class Stager {
public:
    Stager(MdbHandle* mdb, JetPages& pages)
        : mdb_(mdb)
        , pages_(pages)
        , pageSize_(size_t(mdb->fmt->pg_size))
    {
    }
    // Copies the table into db in one transaction; throws Damaged, and
    // CutShort for a long value past the end of the file.
    void stage(MdbCatalogEntry* entry, const JetTableDef& checked, dao::Database& db);
    // Reads every row of the table through libmdb, each checked against the
    // definition, and calls take after each; throws Damaged when a row
    // holds more columns than the definition or the rows read are not
    // those the definition counts.
    template <class Take> void eachRow(MdbTableDef* table, const JetTableDef& checked, Take take);

private:
    tvn::Value value(MdbColumn* col);
    QString text(const unsigned char* bytes, size_t length) const;
    tvn::Value memo(MdbColumn* col);
    // The value's place in the page buffer, checked to lie inside it.
    const unsigned char* place(const MdbColumn* col, size_t need) const;
    // The row libmdb has just read: the count of columns it holds, and the
    // end of its fixed part (from its start).
    struct RowShape {
        unsigned columns = 0;
        qint64 fixedEnd = 0;
    };
    RowShape rowShape(const MdbTableDef* table) const;

    // A long value's piece (page << 8 | row) belongs to that value alone:
    // Jet writes a value's pieces with it and frees them with it (a row
    // deleted, a memo written anew), keeping no count of holders, so no
    // piece ever serves two values. Damaged when a value of the file has
    // taken it before.
    void takePiece(std::uint32_t pageAndRow);

    MdbHandle* mdb_;
    JetPages& pages_;
    size_t pageSize_;
    // Every long value's piece read in the file so far.
    QSet<std::uint32_t> pieces_;
};

void Stager::takePiece(std::uint32_t pageAndRow)
{
    if (pieces_.contains(pageAndRow))
        throw Damaged();
    pieces_.insert(pageAndRow);
}

const unsigned char* Stager::place(const MdbColumn* col, size_t need) const
{
    if (col->cur_value_start < 0 || size_t(col->cur_value_start) > pageSize_
        || need > pageSize_ - size_t(col->cur_value_start))
        throw Damaged();
    return mdb_->pg_buf + col->cur_value_start;
}

Stager::RowShape Stager::rowShape(const MdbTableDef* table) const
{
    // libmdb holds the data page in its buffer and has moved past the row,
    // which runs from its offset to the offset of the row before it (the
    // first row, to the end of the page). It begins with its count of
    // columns (two bytes in Jet 4, one in Access 97), then the fixed part;
    // it ends with its null bits, one for each column it holds, and before
    // them, when the table has variable columns, their count and the table
    // of their places.
    const bool jet3 = IS_JET3(mdb_);
    const size_t counted = pages_.rowCountAt();
    const unsigned row = table->cur_row - 1;
    if (table->cur_row == 0 || row >= qFromLittleEndian<quint16>(mdb_->pg_buf + counted)
        || counted + 2 * size_t(row) + 4 > pageSize_)
        throw Damaged();
    const auto offset = [&](unsigned r) {
        return qint64(qFromLittleEndian<quint16>(mdb_->pg_buf + counted + 2 + 2 * size_t(r)) & 0x1FFF);
    };
    const qint64 start = offset(row);
    const qint64 end = row == 0 ? qint64(pageSize_) : offset(row - 1);
    const qint64 countSize = jet3 ? 1 : 2;
    if (start + countSize > end || end > qint64(pageSize_))
        throw Damaged();
    const unsigned char* p = mdb_->pg_buf + start;
    RowShape shape;
    shape.columns = jet3 ? p[0] : qFromLittleEndian<quint16>(p);
    // Where the null bits begin, from the row's start.
    const qint64 nulls = (end - start) - (qint64(shape.columns) + 7) / 8;
    shape.fixedEnd = nulls;
    if (table->num_var_cols > 0) {
        // Jet 4: the count of variable columns in two bytes, before it the
        // place of each and the end of their data, two bytes each, the
        // first place (the end of the fixed part) nearest the count. Access
        // 97 keeps one byte for the count and for each place, with a table
        // of jumps between them in a long row: there the fixed part is
        // bounded by the table of places alone.
        const qint64 countAt = nulls - (jet3 ? 1 : 2);
        if (countAt < countSize)
            throw Damaged();
        const unsigned variables = jet3 ? p[countAt] : qFromLittleEndian<quint16>(p + countAt);
        const qint64 places = countAt - (jet3 ? 1 : 2) * (qint64(variables) + 1);
        shape.fixedEnd = places;
        if (!jet3 && places >= countSize)
            shape.fixedEnd = std::min<qint64>(places, qFromLittleEndian<quint16>(p + countAt - 2));
    }
    return shape;
}

QString Stager::text(const unsigned char* bytes, size_t length) const
{
    if (!IS_JET3(mdb_))
        return DecodeJet4Text(bytes, length);
    // An Access 97 file keeps its texts in the code page of the Windows that
    // wrote it (CP932 for this program's stations; the reader sets
    // MDB_JET3_CHARSET): libmdb converts them, at most three bytes of UTF-8
    // for each byte read, and the terminating zero.
    std::vector<char> out(length * 3 + 4);
    const int n
        = mdb_unicode2ascii(mdb_, reinterpret_cast<const char*>(bytes), length, out.data(), out.size());
    return QString::fromUtf8(out.data(), qsizetype(std::min<size_t>(size_t(std::max(n, 0)), out.size())));
}

tvn::Value Stager::memo(MdbColumn* col)
{
    // The field: the length with flags in its top bits, then the page and
    // row of the first long-value piece. 0x80: the text follows in the row;
    // 0x40: it fills one row of a long-value page; none: a chain of rows,
    // each beginning with the page and row of the next, the last with 0.
    if (col->cur_value_len < MDB_MEMO_OVERHEAD)
        throw Damaged();
    const unsigned char* field = place(col, size_t(col->cur_value_len));
    const quint32 lengthAndFlags = qFromLittleEndian<quint32>(field);
    const size_t length = lengthAndFlags & 0x3FFFFFFF;
    // No value is longer than the file that holds it: what is read for a
    // value stays within the file's size.
    if (qint64(length) > pages_.fileSize())
        throw Damaged();
    if (lengthAndFlags & 0x80000000u) {
        if (length != size_t(col->cur_value_len - MDB_MEMO_OVERHEAD))
            throw Damaged();
        return text(field + MDB_MEMO_OVERHEAD, length);
    }
    std::uint32_t pgRow = qFromLittleEndian<quint32>(field + 4);
    if (lengthAndFlags & 0x40000000u) {
        // Jet gives the row exactly the value's bytes: a row runs to the
        // start of the row before it, and nothing but the value is written.
        takePiece(pgRow);
        const auto [row, len] = pages_.row(pgRow);
        if (len != length)
            throw Damaged();
        return text(row, length);
    }
    // The chain ends exactly at the length announced, with no next piece;
    // no piece comes twice or serves another value, and there are no more
    // pieces than pages.
    std::vector<unsigned char> bytes;
    size_t pieces = 0;
    while (bytes.size() < length) {
        if (pgRow == 0 || quint64(pieces) >= pages_.pageCount())
            throw Damaged();
        takePiece(pgRow);
        ++pieces;
        const auto [row, len] = pages_.row(pgRow);
        if (len < 4 || len - 4 > length - bytes.size())
            throw Damaged();
        pgRow = qFromLittleEndian<quint32>(row);
        bytes.insert(bytes.end(), row + 4, row + len);
    }
    if (pgRow != 0)
        throw Damaged();
    return text(bytes.data(), bytes.size());
}

tvn::Value Stager::value(MdbColumn* col)
{
    // After a fetch libmdb leaves each value's place in the page buffer;
    // a yes/no value is the row's null bit, which it leaves as the length
    // (0 for Yes).
    if (col->col_type == MDB_BOOL)
        return tvn::Value(col->cur_value_len == 0);
    if (col->cur_value_len <= 0)
        return {};
    if (col->col_type == MDB_MEMO)
        return memo(col);
    if (col->col_type == MDB_TEXT)
        return tvn::Value(text(place(col, size_t(col->cur_value_len)), size_t(col->cur_value_len)));
    const int size = fixedSize(col->col_type);
    if (col->cur_value_len < size)
        throw Damaged();
    const unsigned char* p = place(col, size_t(size));
    switch (col->col_type) {
    case MDB_BYTE:
        return tvn::Value(int(p[0]));
    case MDB_INT:
        return tvn::Value(int(qFromLittleEndian<qint16>(p)));
    case MDB_LONGINT:
        return tvn::Value(qint64(qFromLittleEndian<qint32>(p)));
    case MDB_MONEY:
        return tvn::Value(tvn::Currency::fromRaw(qFromLittleEndian<qint64>(p)));
    // A sound file holds no "not a number" in a number column, and the copy
    // would hold it as null: a value lost without a word. It is a changed
    // byte.
    case MDB_FLOAT: {
        float f = 0;
        std::memcpy(&f, p, sizeof f);
        if (std::isnan(f))
            throw Damaged();
        return tvn::Value(double(f));
    }
    case MDB_DOUBLE: {
        double d = 0;
        std::memcpy(&d, p, sizeof d);
        if (std::isnan(d))
            throw Damaged();
        return tvn::Value(d);
    }
    case MDB_DATETIME: {
        // Jet keeps dates from the year 100 to 9999: a serial outside
        // them, or no number at all, is a changed byte.
        double d = 0;
        std::memcpy(&d, p, sizeof d);
        if (const auto date = tvn::DateTime::fromSerial(d))
            return tvn::Value(*date);
        throw Damaged();
    }
    default:
        return {};
    }
}

// libmdb reads the definition anew: what it read must be what was checked,
// so that the columns it gives are those of the file, each fixed value read
// from the bytes checked to be its own.
void agree(const JetTable& t, const JetTableDef& checked)
{
    if (t.def->num_cols != checked.columns.size() || t.def->num_rows != checked.rows
        || t.def->num_var_cols != unsigned(checked.varColumns))
        throw Damaged();
    for (unsigned i = 0; i < t.def->num_cols; ++i) {
        const MdbColumn* c = t.column(i);
        const JetColumnDef& d = checked.columns[i];
        if (c->col_type != d.type || c->col_num != d.number || (c->is_fixed != 0) != d.fixed
            || (d.fixedBytes() > 0 && (c->col_size != d.size || c->fixed_offset != d.fixedOffset))
            || (d.decoded && QString::fromUtf8(c->name) != d.name))
            throw Damaged();
    }
}

void Stager::stage(MdbCatalogEntry* entry, const JetTableDef& checked, dao::Database& db)
{
    JetTable t;
    t.def = mdb_read_table(entry);
    if (!t.def || !mdb_read_columns(t.def))
        throw Damaged();
    agree(t, checked);
    const QString name = QString::fromUtf8(t.def->name);
    // The import's own tables have plain names: any other character in a
    // column's name is a changed byte.
    if (SourceTables().contains(name, Qt::CaseInsensitive)) {
        for (const JetColumnDef& c : checked.columns)
            if (!c.decoded || !PlainName(c.name))
                throw Damaged();
    }
    dao::TableDef def = db.CreateTableDef(name);
    std::vector<MdbColumn*> cols;
    QStringList names;
    for (unsigned i = 0; i < t.def->num_cols; ++i) {
        MdbColumn* c = t.column(i);
        const int type = stagedType(c->col_type);
        const QString colName = QString::fromUtf8(c->name);
        if (type == 0 || !UsableName(colName) || !FindName(def.Fields().names(), colName).isEmpty())
            continue;
        dao::Field f = dao::TableDef::CreateField(colName, type);
        f.AllowZeroLength = true;
        def.Fields().Append(f);
        cols.push_back(c);
        names << QLatin1Char('[') + colName + QLatin1Char(']');
    }
    // The runs read a patient's rows (a care plan's problem rows) by their
    // link column.
    if (const SourceTable* source = FindSourceTable(name); source && source->patient) {
        const QString key = QString::fromLatin1(source->link);
        if (const QString col = FindName(def.Fields().names(), key); !col.isEmpty()) {
            dao::Index idx = dao::TableDef::CreateIndex(QStringLiteral("by_") + key);
            idx.Fields << col;
            def.Indexes().Append(idx);
        }
    }
    dao::Transaction tx(db, "import/stage");
    db.TableDefs().Append(def);
    const QString insert = QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                               .arg(name, names.join(QStringLiteral(", ")),
                                   QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    QList<tvn::Value> values;
    eachRow(t.def, checked, [&] {
        values.clear();
        for (MdbColumn* c : cols)
            values << value(c);
        db.Execute(insert, dao::dbFailOnError, values);
    });
    tx.commit();
}

template <class Take> void Stager::eachRow(MdbTableDef* table, const JetTableDef& checked, Take take)
{
    // A row written before columns were appended holds fewer, which read
    // as null; none holds more than its definition. A row written before
    // the first variable column has no table of their places, which libmdb
    // would read all the same from the bytes before the row's null bits:
    // such a row cannot be read.
    unsigned firstVariable = unsigned(checked.maxColumns);
    for (const JetColumnDef& c : checked.columns)
        if (!c.fixed)
            firstVariable = std::min(firstVariable, unsigned(c.number));
    // libmdb answers 0 both after the last row and at a page it cannot
    // read: only the count of the table definition tells the two apart.
    mdb_rewind_table(table);
    quint64 read = 0;
    while (mdb_fetch_row(table)) {
        const RowShape row = rowShape(table);
        const unsigned held = row.columns;
        if (held > unsigned(checked.maxColumns)
            || (held <= firstVariable && firstVariable < unsigned(checked.maxColumns)))
            throw Damaged();
        // Each fixed column the row holds lies inside its fixed part, after
        // the count of columns; libmdb would read the bytes of the row's
        // texts or of its end as its value.
        const qint64 countSize = IS_JET3(mdb_) ? 1 : 2;
        for (const JetColumnDef& c : checked.columns)
            if (c.fixedBytes() > 0 && unsigned(c.number) < held
                && countSize + c.fixedOffset + c.fixedBytes() > row.fixedEnd)
                throw Damaged();
        take();
        ++read;
    }
    if (read != table->num_rows)
        throw Damaged();
}

MdbCatalogEntry* catalogueEntry(MdbHandle* mdb, unsigned i)
{
    return static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
}

// Every table's row in the catalogue names a definition page inside the
// file (else CutShort) that no other row names (else Damaged).
void checkDefinitionPages(MdbHandle* mdb, const JetPages& pages)
{
    QSet<unsigned long> named;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        const MdbCatalogEntry* e = catalogueEntry(mdb, i);
        if (e->object_type != MDB_TABLE)
            continue;
        if (e->table_pg >= pages.pageCount())
            throw CutShort();
        if (named.contains(e->table_pg))
            throw Damaged();
        named.insert(e->table_pg);
    }
}

// Jet gives no table an empty name or one holding a control character:
// such a user table's row of the catalogue is damaged, and may hide a table
// the import reads.
void checkTableNames(MdbHandle* mdb)
{
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        MdbCatalogEntry* e = catalogueEntry(mdb, i);
        if (!mdb_is_user_table(e))
            continue;
        const QString name = QString::fromUtf8(e->object_name);
        if (name.isEmpty()
            || std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; }))
            throw Damaged();
    }
}

// The tables the import reads are named in plain letters. A table named
// with a character CP932 lacks is none of them: a table of the station's
// own (a sound file may hold one), or one whose name a changed byte turned
// away from a table of the import's, which the file then lacks and the run
// tells. It is left alone, and is never taken for a table of the import's
// (some such characters, as the Kelvin sign, are letters without case).
bool foreignName(const QString& name)
{
    return !firstOutsideCp932(name).isEmpty();
}

// The first table the import reads whose name the catalogue gives to a
// system table or a query, or to two tables (a changed byte of a row: Jet
// keeps each name once); "" when none.
QString misplacedSourceTable(MdbHandle* mdb)
{
    QSet<QString> seen;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        MdbCatalogEntry* e = catalogueEntry(mdb, i);
        const QString name = QString::fromUtf8(e->object_name);
        if (foreignName(name) || !SourceTables().contains(name, Qt::CaseInsensitive))
            continue;
        if (e->object_type == MDB_QUERY || mdb_is_system_table(e))
            return name;
        if (e->object_type == MDB_TABLE) {
            if (seen.contains(name.toLower()))
                return name;
            seen.insert(name.toLower());
        }
    }
    return {};
}

// The catalogue's user table of the name, compared without case; null when
// the file has none.
MdbCatalogEntry* userTable(MdbHandle* mdb, const QString& wanted)
{
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        MdbCatalogEntry* e = catalogueEntry(mdb, i);
        const QString name = QString::fromUtf8(e->object_name);
        if (mdb_is_user_table(e) && UsableName(name) && !foreignName(name)
            && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

// An unpaired surrogate (half of a character that a full field cut) becomes
// U+FFFD: the import's text check refuses it, as CP932 lacks it, where the
// copy's UTF-8 would have turned the half into an unseen "?".
QString withLoneSurrogatesReplaced(QString s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            s[i] = QChar(QChar::ReplacementCharacter);
    }
    return s;
}

} // namespace

QString DecodeJet4Text(const unsigned char* bytes, size_t length)
{
    QString out;
    out.reserve(qsizetype(length / 2 + 1));
    const auto unit = [&](size_t i) { return char16_t(bytes[i] | (bytes[i + 1] << 8)); };
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        size_t i = 2;
        while (i < length) {
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += QChar(char16_t(bytes[i]));
                ++i;
            } else if (i + 1 < length) {
                out += QChar(unit(i));
                i += 2;
            } else {
                break;
            }
        }
        return withLoneSurrogatesReplaced(std::move(out));
    }
    for (size_t i = 0; i + 1 < length; i += 2)
        out += QChar(unit(i));
    return withLoneSurrogatesReplaced(std::move(out));
}

StageResult StageJetFile(const QString& jetPath, const QString& copyPath, const QStringList& tables)
{
    if (!QFileInfo(jetPath).isFile())
        return { kNoFile, {} };
    if (QFileInfo::exists(copyPath))
        return { kCopyFailed, {} };
    JetPages pages;
    if (const int opened = pages.open(jetPath); opened != kRead)
        return { opened, {} };
    JetFile file;
    file.mdb = mdb_open(QFile::encodeName(jetPath).constData(), MDB_NOFLAGS);
    if (!file.mdb)
        return { kNotJet, {} };
    MdbHandle* mdb = file.mdb;
    QString current = QStringLiteral("MSysObjects");
    try {
        // The catalogue is a table too: its definition and pages are
        // checked, and it must give every row it counts, or whole tables
        // would hide.
        const JetTableDef objects = ReadTableDef(pages, 2);
        CheckPageMaps(pages, objects);
        Stager stager(mdb, pages);
        {
            MdbCatalogEntry entry {};
            entry.mdb = mdb;
            entry.object_type = MDB_TABLE;
            entry.table_pg = 2;
            std::strcpy(entry.object_name, "MSysObjects");
            JetTable catalogue;
            catalogue.def = mdb_read_table(&entry);
            if (!catalogue.def || !mdb_read_columns(catalogue.def))
                throw Damaged();
            stager.eachRow(catalogue.def, objects, [] {});
        }
        // libmdb's catalogue is every row just read and counted.
        if (!mdb_read_catalog(mdb, MDB_ANY))
            throw Damaged();
        checkDefinitionPages(mdb, pages);
        checkTableNames(mdb);
        if (const QString misplaced = misplacedSourceTable(mdb); !misplaced.isEmpty())
            return { kTableUnreadable, misplaced };
        // Every table's definition and maps are checked before any is
        // copied, so that a file cut short is told as such.
        std::vector<std::pair<MdbCatalogEntry*, JetTableDef>> found;
        for (const QString& wanted : tables) {
            if (MdbCatalogEntry* e = userTable(mdb, wanted)) {
                current = QString::fromUtf8(e->object_name);
                JetTableDef def = ReadTableDef(pages, std::uint32_t(e->table_pg));
                CheckPageMaps(pages, def);
                found.emplace_back(e, std::move(def));
            }
        }
        current.clear();
        dao::DBEngine::CreateDatabase(copyPath);
        dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(copyPath);
        for (const auto& [entry, def] : found) {
            current = QString::fromUtf8(entry->object_name);
            stager.stage(entry, def, *db);
        }
        db->Close();
    } catch (const CutShort&) {
        return { kCutShort, {} };
    } catch (const Damaged&) {
        return { kTableUnreadable, current };
    } catch (const std::bad_alloc&) {
        // Beyond the reader's memory limit, which grows with the file's
        // size: what the table claims does not fit the file.
        return { kTableUnreadable, current };
    } catch (const dao::Error& e) {
        return { e.number() == dao::errDiskFull ? kDiskFull : kCopyFailed, current };
    }
    return { kRead, {} };
}

} // namespace tvn::import::jetreader
