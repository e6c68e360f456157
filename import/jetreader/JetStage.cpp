// The copy of a Jet file's tables, read through mdbtools (libmdb), into a
// database of the program's own engine. The copy streams row by row, so the
// memory taken does not grow with the file.

// glib first: mdbtools.h includes it inside extern "C", where its C++
// parts cannot stand.
#include <glib.h>
#include <mdbtools.h>

#include "import/jetreader/JetStage.h"

#include "import/SqliteOldDatabase.h"
#include "import/jetreader/JetReaderExit.h"
#include "platform/dao/Dao.h"
#include "platform/dao/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace tvn::import::jetreader {

namespace {

// A value of the table could not be read: the table is unreadable.
struct Unreadable { };

// Which value type of the program's engine holds a Jet column; 0 for the
// kinds the import does not read (binary, OLE objects, GUIDs, decimals),
// which no table of the current database has.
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
    explicit Stager(MdbHandle* mdb)
        : mdb_(mdb)
        , pageSize_(size_t(mdb->fmt->pg_size))
    {
    }
    // Copies the table into db in one transaction; throws Unreadable.
    void stage(MdbCatalogEntry* entry, dao::Database& db);

private:
    tvn::Value value(MdbColumn* col) const;
    QString text(const unsigned char* bytes, size_t length) const;
    tvn::Value memo(MdbColumn* col) const;
    // The value's place in the page buffer, checked to lie inside it.
    const unsigned char* place(const MdbColumn* col, size_t need) const;

    MdbHandle* mdb_;
    size_t pageSize_;
};

const unsigned char* Stager::place(const MdbColumn* col, size_t need) const
{
    if (col->cur_value_start < 0 || size_t(col->cur_value_start) > pageSize_
        || need > pageSize_ - size_t(col->cur_value_start))
        throw Unreadable();
    return mdb_->pg_buf + col->cur_value_start;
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

tvn::Value Stager::memo(MdbColumn* col) const
{
    // The field: the length with flags in its top bits, then the page and
    // row of the first long-value piece. 0x80: the text follows in the row;
    // 0x40: it fills one row of a long-value page; none: a chain of rows,
    // each beginning with the page and row of the next.
    if (col->cur_value_len < MDB_MEMO_OVERHEAD)
        throw Unreadable();
    const unsigned char* field = place(col, size_t(col->cur_value_len));
    const quint32 lengthAndFlags = qFromLittleEndian<quint32>(field);
    const size_t length = lengthAndFlags & 0x3FFFFFFF;
    if (lengthAndFlags & 0x80000000u) {
        if (length != size_t(col->cur_value_len - MDB_MEMO_OVERHEAD))
            throw Unreadable();
        return text(field + MDB_MEMO_OVERHEAD, length);
    }
    std::vector<unsigned char> bytes;
    qint32 pgRow = qFromLittleEndian<qint32>(field + 4);
    const bool single = (lengthAndFlags & 0x40000000u) != 0;
    for (int pieces = 0; bytes.size() < length; ++pieces) {
        void* buf = nullptr;
        int off = 0;
        size_t len = 0;
        if (pgRow == 0 || pieces > 100000 || mdb_find_pg_row(mdb_, pgRow, &buf, &off, &len) != 0)
            throw Unreadable();
        // libmdb finds the row without asking whether the page has it.
        const auto* page = static_cast<const unsigned char*>(buf);
        const unsigned rows = qFromLittleEndian<quint16>(page + mdb_->fmt->row_count_offset);
        if ((unsigned(pgRow) & 0xFF) >= rows || off < 0 || size_t(off) > pageSize_
            || len > pageSize_ - size_t(off))
            throw Unreadable();
        const unsigned char* row = page + off;
        if (single) {
            bytes.insert(bytes.end(), row, row + len);
            break;
        }
        if (len < 4)
            throw Unreadable();
        pgRow = qFromLittleEndian<qint32>(row);
        bytes.insert(bytes.end(), row + 4, row + len);
    }
    if (bytes.size() < length)
        throw Unreadable();
    bytes.resize(length);
    return text(bytes.data(), bytes.size());
}

tvn::Value Stager::value(MdbColumn* col) const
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
        throw Unreadable();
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
    case MDB_FLOAT: {
        float f = 0;
        std::memcpy(&f, p, sizeof f);
        return tvn::Value(double(f));
    }
    case MDB_DOUBLE: {
        double d = 0;
        std::memcpy(&d, p, sizeof d);
        return tvn::Value(d);
    }
    case MDB_DATETIME: {
        double d = 0;
        std::memcpy(&d, p, sizeof d);
        return tvn::Value(tvn::DateTime::fromSerial(d));
    }
    default:
        return {};
    }
}

void Stager::stage(MdbCatalogEntry* entry, dao::Database& db)
{
    JetTable t;
    t.def = mdb_read_table(entry);
    if (!t.def || !mdb_read_columns(t.def))
        throw Unreadable();
    const QString name = QString::fromUtf8(t.def->name);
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
    for (const QString& key : { QStringLiteral("pat_id"), QStringLiteral("f8_id") }) {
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
    // libmdb answers 0 both after the last row and at a page it cannot
    // read: only the count of the table definition tells the two apart.
    mdb_rewind_table(t.def);
    QList<tvn::Value> values;
    quint64 read = 0;
    while (mdb_fetch_row(t.def)) {
        values.clear();
        for (MdbColumn* c : cols)
            values << value(c);
        db.Execute(insert, dao::dbFailOnError, values);
        ++read;
    }
    if (read != t.def->num_rows)
        throw Unreadable();
    tx.commit();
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
        return out;
    }
    for (size_t i = 0; i + 1 < length; i += 2)
        out += QChar(unit(i));
    return out;
}

StageResult StageJetFile(const QString& jetPath, const QString& copyPath, const QStringList& tables)
{
    if (!QFileInfo(jetPath).isFile())
        return { kNoFile, {} };
    if (QFileInfo::exists(copyPath))
        return { kCopyFailed, {} };
    JetFile file;
    file.mdb = mdb_open(QFile::encodeName(jetPath).constData(), MDB_NOFLAGS);
    if (!file.mdb || !mdb_read_catalog(file.mdb, MDB_ANY))
        return { kNotJet, {} };
    MdbHandle* mdb = file.mdb;
    // The catalogue is a table too: a page of it that cannot be read would
    // hide whole tables, so it must give every row it counts.
    {
        MdbCatalogEntry objects {};
        objects.mdb = mdb;
        objects.object_type = MDB_TABLE;
        objects.table_pg = 2;
        std::strcpy(objects.object_name, "MSysObjects");
        JetTable catalog;
        catalog.def = mdb_read_table(&objects);
        if (!catalog.def || catalog.def->num_rows != mdb->num_catalog)
            return { kTableUnreadable, QStringLiteral("MSysObjects") };
    }
    QString current;
    try {
        dao::DBEngine::CreateDatabase(copyPath);
        dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(copyPath);
        Stager stager(mdb);
        for (const QString& wanted : tables) {
            for (unsigned i = 0; i < mdb->num_catalog; ++i) {
                auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
                const QString name = QString::fromUtf8(e->object_name);
                if (!mdb_is_user_table(e) || !UsableName(name)
                    || name.compare(wanted, Qt::CaseInsensitive) != 0)
                    continue;
                current = name;
                stager.stage(e, *db);
                break;
            }
        }
        db->Close();
    } catch (const Unreadable&) {
        return { kTableUnreadable, current };
    } catch (const dao::Error& e) {
        return { e.number() == dao::errDiskFull ? kDiskFull : kCopyFailed, {} };
    }
    return { kRead, {} };
}

} // namespace tvn::import::jetreader
