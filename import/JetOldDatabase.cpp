// The earlier version's Jet file, read through mdbtools (libmdb).
//
// libmdb reads a table only from its first row to its last. The import asks
// for the rows of one patient at a time, so each table is copied once, on
// its first read, into a database of the program's own engine in a
// temporary folder, with an index on the patient; the reads are then
// answered there (SqliteOldDatabase). The copy streams row by row, so the
// memory taken does not grow with the file.

// glib first: mdbtools.h includes it inside extern "C", where its C++
// parts cannot stand.
#include <glib.h>
#include <mdbtools.h>

#include "import/Log.h"
#include "import/SqliteOldDatabase.h"
#include "platform/dao/Error.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace tvn::import {

namespace {

[[noreturn]] void failJet(int number, const QString& text)
{
    throw dao::Error(number, text);
}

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

} // namespace

class JetOldDatabase : public OldDatabase {
public:
    explicit JetOldDatabase(const QString& path);
    ~JetOldDatabase() override;

    QStringList tables() override { return tables_; }
    QStringList columns(const QString& table) override;
    std::unique_ptr<OldRows> rows(
        const QString& table, const QList<OldCondition>& where, const QStringList& orderBy) override;

private:
    MdbCatalogEntry* entry(const QString& table) const;
    void readTable(const QString& table, JetTable& t) const;
    void stage(const QString& table);
    tvn::Value value(MdbColumn* col) const;
    QString text(const unsigned char* bytes, size_t length) const;
    tvn::Value memo(MdbColumn* col) const;

    QString path_;
    MdbHandle* mdb_ = nullptr;
    QStringList tables_;
    QHash<QString, QStringList> columns_; // by the table's name in lower case
    QSet<QString> staged_; // the same
    QTemporaryDir dir_;
    std::unique_ptr<SqliteOldDatabase> copy_;
};

JetOldDatabase::JetOldDatabase(const QString& path)
    : path_(path)
{
    if (!QFileInfo(path).isFile())
        failJet(dao::errFileNotFound, QStringLiteral("ファイル '%1' が見つかりませんでした。").arg(path));
    // An Access 97 file keeps its texts in the code page of the Windows that
    // wrote it, which for this program's stations is Japanese (mdbtools
    // reads Western European unless told).
    if (qEnvironmentVariableIsEmpty("MDB_JET3_CHARSET"))
        qputenv("MDB_JET3_CHARSET", "CP932");
    mdb_ = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb_ || !mdb_read_catalog(mdb_, MDB_TABLE))
        failJet(dao::errUnrecognizedFormat,
            QStringLiteral("'%1' はTavennaVer.4のデータベース ファイルとして認識できません。").arg(path));
    for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
        if (mdb_is_user_table(e) && UsableName(QString::fromUtf8(e->object_name)))
            tables_ << QString::fromUtf8(e->object_name);
    }
}

JetOldDatabase::~JetOldDatabase()
{
    if (copy_)
        copy_->database().Close();
    if (mdb_)
        mdb_close(mdb_);
}

MdbCatalogEntry* JetOldDatabase::entry(const QString& table) const
{
    for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
        if (mdb_is_user_table(e)
            && QString::fromUtf8(e->object_name).compare(table, Qt::CaseInsensitive) == 0)
            return e;
    }
    return nullptr;
}

void JetOldDatabase::readTable(const QString& table, JetTable& t) const
{
    MdbCatalogEntry* e = entry(table);
    if (e)
        t.def = mdb_read_table(e);
    if (!t.def || !mdb_read_columns(t.def))
        failJet(dao::errCorrupt,
            QStringLiteral(
                "データベース '%1' のテーブル '%2' を読めません。ファイルが壊れている可能性があります。")
                .arg(path_, table));
}

QStringList JetOldDatabase::columns(const QString& table)
{
    const QString key = table.toLower();
    if (auto it = columns_.constFind(key); it != columns_.constEnd())
        return *it;
    if (!entry(table))
        return {};
    JetTable t;
    readTable(table, t);
    QStringList names;
    for (unsigned i = 0; i < t.def->num_cols; ++i)
        if (const QString name = QString::fromUtf8(t.column(i)->name); UsableName(name))
            names << name;
    columns_.insert(key, names);
    return names;
}

QString JetOldDatabase::text(const unsigned char* bytes, size_t length) const
{
    // UCS-2 or Jet 4's compressed form, to UTF-8: at most three bytes for
    // each byte read, and the terminating zero.
    std::vector<char> out(length * 3 + 4);
    const int n
        = mdb_unicode2ascii(mdb_, reinterpret_cast<const char*>(bytes), length, out.data(), out.size());
    return QString::fromUtf8(out.data(), qsizetype(std::min<size_t>(size_t(std::max(n, 0)), out.size())));
}

tvn::Value JetOldDatabase::memo(MdbColumn* col) const
{
    // The field: the length with flags in its top bits, then the page and
    // row of the first long-value piece. 0x80: the text follows in the row;
    // 0x40: it fills one row of a long-value page; none: a chain of rows,
    // each beginning with the page and row of the next.
    if (col->cur_value_len < MDB_MEMO_OVERHEAD)
        return {};
    unsigned char head[MDB_MEMO_OVERHEAD];
    std::memcpy(head, mdb_->pg_buf + col->cur_value_start, MDB_MEMO_OVERHEAD);
    const quint32 lengthAndFlags = qFromLittleEndian<quint32>(head);
    const quint32 length = lengthAndFlags & 0x3FFFFFFF;
    if (lengthAndFlags & 0x80000000u)
        return text(mdb_->pg_buf + col->cur_value_start + MDB_MEMO_OVERHEAD,
            size_t(col->cur_value_len - MDB_MEMO_OVERHEAD));
    std::vector<unsigned char> bytes;
    qint32 pgRow = qFromLittleEndian<qint32>(head + 4);
    const bool single = (lengthAndFlags & 0x40000000u) != 0;
    for (int pieces = 0; pgRow != 0 && bytes.size() < length; ++pieces) {
        void* buf = nullptr;
        int off = 0;
        size_t len = 0;
        if (pieces > 100000 || mdb_find_pg_row(mdb_, pgRow, &buf, &off, &len) != 0)
            failJet(dao::errCorrupt,
                QStringLiteral(
                    "データベース '%1' のメモ型の値を読めません。ファイルが壊れている可能性があります。")
                    .arg(path_));
        const auto* row = static_cast<const unsigned char*>(buf) + off;
        if (single) {
            bytes.insert(bytes.end(), row, row + len);
            break;
        }
        if (len < 4)
            break;
        pgRow = qFromLittleEndian<qint32>(row);
        bytes.insert(bytes.end(), row + 4, row + len);
    }
    bytes.resize(std::min<size_t>(bytes.size(), length));
    return text(bytes.data(), bytes.size());
}

tvn::Value JetOldDatabase::value(MdbColumn* col) const
{
    // After a fetch libmdb leaves each value's place in the page buffer;
    // a yes/no value is the row's null bit, which it leaves as the length
    // (0 for Yes).
    if (col->col_type == MDB_BOOL)
        return tvn::Value(col->cur_value_len == 0);
    if (col->cur_value_len <= 0)
        return {};
    const unsigned char* p = mdb_->pg_buf + col->cur_value_start;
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
    case MDB_TEXT:
        return tvn::Value(text(p, size_t(col->cur_value_len)));
    case MDB_MEMO:
        return memo(col);
    default:
        return {};
    }
}

void JetOldDatabase::stage(const QString& table)
{
    if (!copy_) {
        if (!dir_.isValid())
            failJet(dao::errCannotOpenFile, QStringLiteral("一時フォルダを作成できません。"));
        const QString file = dir_.filePath(QStringLiteral("ver4.tvn"));
        dao::DBEngine::CreateDatabase(file);
        copy_ = std::make_unique<SqliteOldDatabase>(dao::DBEngine::defaultWorkspace().OpenDatabase(file));
    }
    JetTable t;
    readTable(table, t);
    dao::Database& db = copy_->database();
    const QString name = QString::fromUtf8(t.def->name);
    dao::TableDef def = db.CreateTableDef(name);
    std::vector<MdbColumn*> cols;
    QStringList names;
    for (unsigned i = 0; i < t.def->num_cols; ++i) {
        MdbColumn* c = t.column(i);
        const int type = stagedType(c->col_type);
        const QString colName = QString::fromUtf8(c->name);
        if (!UsableName(colName))
            continue;
        if (type == 0) {
            qCInfo(lcImport) << "not read:" << name << colName << "of type" << c->col_type;
            continue;
        }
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
    mdb_rewind_table(t.def);
    QList<tvn::Value> values;
    while (mdb_fetch_row(t.def)) {
        values.clear();
        for (MdbColumn* c : cols)
            values << value(c);
        db.Execute(insert, dao::dbFailOnError, values);
    }
    tx.commit();
    copy_->refresh();
}

std::unique_ptr<OldRows> JetOldDatabase::rows(
    const QString& table, const QList<OldCondition>& where, const QStringList& orderBy)
{
    const QString name = FindName(tables_, table);
    if (name.isEmpty())
        return NoOldRows();
    if (!staged_.contains(name.toLower())) {
        stage(name);
        staged_.insert(name.toLower());
    }
    return copy_->rows(name, where, orderBy);
}

std::unique_ptr<OldDatabase> OpenJetOldDatabase(const QString& path)
{
    return std::make_unique<JetOldDatabase>(path);
}

} // namespace tvn::import
