// Recordsets. The rows of a result are read lazily (one step per row reached)
// and kept, so that moving back, bookmarks and finds work on every type but
// forward-only. An updatable recordset also keeps the row id of each row and
// writes through it; before any write on the connection every open recordset
// reads the rest of its rows, so a statement never steps over rows that are
// changing (the set of rows is fixed when the recordset is opened, as in a
// Jet dynaset; rows added through the recordset are appended at its end).

#include "platform/dao/DaoInternal.h"
#include "platform/dao/JetSql.h"

#include <QRegularExpression>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tvn::dao {

namespace detail {

namespace {
// Both marks are negative while row positions start at 0, so pos can hold either kind and the test
// pos >= 0 tells a row from a mark.
constexpr long kBof = -1;
constexpr long kEof = -2;

// A deleted row keeps its place in the deque with the flag set. Positions therefore do not shift,
// which bookmarks, rowidPos and the keys of storedReals depend on.
struct Row {
    qint64 rowid = 0;
    bool deleted = false;
};

// True when the SQL (outside literals and quoted names) groups,
// removes duplicates or combines results: such rows cannot be written back.
bool aggregatesOrCombines(const QString& sql)
{
    // The scan copies the text outside quotes and puts one space for each quoted run, so that the
    // words on either side do not join. WHERE a = 'UNION' is thus not taken for a union. A doubled
    // quote needs no case of its own: in 'it''s' the first run closes and a second one opens at
    // once.
    QString plain;
    plain.reserve(sql.size());
    QChar quote;
    for (QChar ch : sql) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('`')) {
            quote = ch;
            plain += QLatin1Char(' ');
            continue;
        }
        if (ch == QLatin1Char('[')) {
            quote = QLatin1Char(']');
            plain += QLatin1Char(' ');
            continue;
        }
        plain += ch;
    }
    static const QRegularExpression re(
        QStringLiteral("\\b(GROUP\\s+BY|DISTINCT|UNION|INTERSECT|EXCEPT|HAVING)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(plain).hasMatch();
}

// A table or view name on its own ("m_insd", "[m insd]"), or an empty text.
QString bareName(const QString& source)
{
    // "[m insd]" gives m insd, without the brackets. The other pattern refuses white space,
    // quotes, parentheses and comparison signs, so a whole SELECT statement fits neither and gives
    // the empty text by which the planner knows it is SQL.
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]+)\\]$"));
    static const QRegularExpression plain(QStringLiteral("^[^\\s\\[\\]'\"(),;*=<>]+$"));
    if (auto m = bracketed.match(source); m.hasMatch())
        return m.captured(1);
    if (plain.match(source).hasMatch())
        return source;
    return {};
}

// The position after a leading "SELECT" (and "ALL"), or -1.
int afterSelect(const QString& sql)
{
    // "SELECT a FROM t" gives 7 and "SELECT ALL a FROM t" gives 11, the place where another column
    // can be put in front of the list. Text that starts otherwise, such as a WITH clause, gives -1
    // and its recordset stays read-only.
    static const QRegularExpression re(
        QStringLiteral("^\\s*SELECT\\s+(ALL\\s+)?"), QRegularExpression::CaseInsensitiveOption);
    auto m = re.match(sql);
    return m.hasMatch() ? int(m.capturedEnd(0)) : -1;
}

// The fields of an index carry their direction as a leading sign: "-b" is column b descending, "b"
// or "+b" ascending.
QString fieldBase(const QString& f)
{
    return f.startsWith(QLatin1Char('-')) || f.startsWith(QLatin1Char('+')) ? f.mid(1) : f;
}

bool isWholeNumberType(int type)
{
    return type == dbByte || type == dbInteger || type == dbLong;
}
} // namespace

// The state behind one Recordset. pos is where the caller stands, curPos is the row whose values
// are in cur, and the two differ whenever rows are read ahead. Code that reads cur must therefore
// go through requireCurrent or loadRow first. Rows enter through fetchOne, or at the end through
// update and positionAtRowid; they leave only when start clears the lot.
struct RecordsetCore {
    std::shared_ptr<DbCore> db;
    bool closed = false;
    int type = dbOpenDynaset;
    int options = 0;
    bool updatable = false;
    QString sql; // the rows, in SQLite SQL (without the index order of a table recordset)
    QList<tvn::Value> params;
    TableInfoPtr table; // the table written to
    Stmt stmt;
    bool stmtDone = true;
    int valueOffset = 0; // 1 when column 0 is the row id
    int n = 0; // number of fields
    QList<Field> fields;
    std::vector<int> colType;
    std::vector<int> baseColumn; // field -> field index of the table, -1 when not writable
    QHash<QString, int> names;
    // How rows are kept. An updatable recordset keeps the row id of each
    // row and reads a row again by its id when it is visited again (as a
    // Jet dynaset does); only its expression columns are kept. Other
    // recordsets keep every value of every row read. slotOf gives the
    // place of a column in a kept row (-1: read again by row id).
    bool keyset = false;
    // With fields a, an expression and b, a keyset holds -1, 0, -1 and m is 1, while a recordset
    // without keyset holds 0, 1, 2 and m is 3.
    std::vector<int> slotOf;
    int m = 0; // kept values per row
    // Deques: the rows already read never move while more are read.
    std::deque<Row> rows;
    std::deque<tvn::Value> values; // (rows.size() - firstKept) * m
    size_t firstKept = 0; // forward-only: rows behind are dropped
    // The values of one row, the current one as a rule.
    std::vector<tvn::Value> cur;
    // The last text read from each text column, as stored and as read: the
    // rows of a result repeat their short codes, and a text equal to the one
    // before shares its value instead of being decoded again.
    struct LastText {
        std::string stored;
        tvn::Value value;
    };
    std::vector<LastText> lastText;
    // The REALs that whole-number columns hold, which value() reads rounded
    // half to even as Jet stored them, by row and field (row * n + field):
    // few or none. storedValue() reads them as they are.
    QHash<qint64, double> storedReals;
    // Those of the row being read, by column of its statement, until the
    // row is read whole. readValue finds them as it rounds, so a field that
    // holds none costs nothing more to read.
    HeldReals heldReals;
    // The row that cur holds, or -1 when cur belongs to none, as after start or a failed reload.
    long curPos = -1;
    // Row id -> position; built on the first Seek and kept up to date after.
    QHash<qint64, long> rowidPos;
    bool rowidIndexed = false;
    long pos = kBof;
    // Rows read so far and not deleted. It is the full count only once the statement has been read
    // to its end.
    long live = 0;
    QString indexName;
    Index index;
    int editMode = dbEditNone;
    // The record being edited or added, by field. assigned marks the fields that were set, and
    // update writes those alone.
    std::vector<tvn::Value> buffer;
    std::vector<char> assigned;
    bool noMatch = false;
    // Position of the row last added or changed by update, -1 when there is none since the last
    // start.
    long lastModified = -1;
    QHash<QByteArray, std::shared_ptr<Stmt>> writeStmts;
    sqlite3_stmt* lastWrite = nullptr; // the statement of the last write, for the same columns
    bool lastInsert = false;
    std::vector<int> lastCols;
    Stmt reloadStmt;
    Stmt deleteStmt;
    QString findCriteria;
    Stmt findStmt;
    QHash<QString, std::shared_ptr<Stmt>> seekStmts;

    ~RecordsetCore() { detach(); }

    // Runs from Close and again from the destructor, so closed is set first and a second call does
    // nothing. Leaving the list of the connection keeps it from draining a recordset that is gone.
    // lastWrite is a bare pointer into a statement of writeStmts and is dropped before they are.
    void detach() noexcept
    {
        if (closed)
            return;
        closed = true;
        if (db)
            db->recordsets.removeAll(this);
        stmt = Stmt();
        lastWrite = nullptr;
        writeStmts.clear();
        reloadStmt = Stmt();
        deleteStmt = Stmt();
        findStmt = Stmt();
        seekStmts.clear();
    }

    // A recordset can outlive its connection: the shared core is then still there but its handle
    // is null, and the call fails in the same way as on a closed recordset.
    void checkOpen() const
    {
        if (closed || !db || !db->db)
            fail(errObjectInvalid);
    }

    sqlite3* h() const { return db->db; }

    // ---- reading --------------------------------------------------------

    QString rowsSql() const
    {
        // Only a table recordset with an index chosen gets an order. For the index fields a and -b
        // the text ends in ORDER BY a, b DESC and then the row id, which settles the order of rows
        // with equal keys in the same way as the search in seek does.
        if (type != dbOpenTable || index.Fields.isEmpty())
            return sql;
        QStringList order;
        for (const QString& f : index.Fields)
            order << quoteIdent(fieldBase(f))
                    + (f.startsWith(QLatin1Char('-')) ? QLatin1String(" DESC") : QLatin1String(""));
        if (!table->rowidName.isEmpty())
            order << quoteIdent(table->rowidName);
        return sql + QLatin1String(" ORDER BY ") + order.join(QLatin1String(", "));
    }

    // Runs the statement from the beginning, for opening, Requery and setIndex alike. What was
    // known by position is thrown away, so bookmarks taken before no longer mean the same rows.
    // Without fetchFirst the statement counts as finished: no stored row is read, and the
    // recordset is empty until rows are added.
    void start(bool fetchFirst)
    {
        rows.clear();
        values.clear();
        storedReals.clear();
        rowidPos.clear();
        rowidIndexed = false;
        firstKept = 0;
        curPos = -1;
        live = 0;
        pos = kBof;
        lastModified = -1;
        editMode = dbEditNone;
        stmt = db->cachedStmt(rowsSql());
        const int wanted = sqlite3_bind_parameter_count(stmt.get());
        // Too few parameters is an error that tells how many are needed; surplus ones are ignored,
        // since only the wanted number is bound.
        if (params.size() < wanted)
            fail(errTooFewParameters, QStringLiteral("%1 個必要です。").arg(wanted));
        for (int i = 0; i < wanted; ++i)
            bindValue(h(), stmt.get(), i + 1, params[i]);
        // The columns must be set up before the first row is read: setupColumns gives n, which
        // sizes the arrays below, and slotOf, by which fetchOne decides what to keep.
        setupColumns();
        cur.assign(size_t(n), tvn::Value());
        lastText.assign(size_t(n), LastText());
        buffer.assign(size_t(n), tvn::Value());
        assigned.assign(size_t(n), 0);
        stmtDone = !fetchFirst;
        // pos is still kBof while the first row is read, so the dropping of rows in fetchOne,
        // which needs pos >= 0, does not begin yet.
        if (fetchFirst)
            pos = fetchOne() ? 0 : kEof;
        else
            pos = kEof;
    }

    // Reads one more row, appends it and leaves its values in cur with curPos on it, whatever row
    // the caller stands on. It does not touch pos. Returns false at the end and on each later
    // call, because stmtDone stays set.
    bool fetchOne()
    {
        if (stmtDone)
            return false;
        sqlite3_stmt* st = stmt.get();
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            Row r;
            if (valueOffset) {
                r.rowid = sqlite3_column_int64(st, 0);
                // The index by row id gets the new position before the push, when rows.size() is
                // still the number the row is about to have.
                if (rowidIndexed)
                    rowidPos.insert(r.rowid, long(rows.size()));
            }
            rows.push_back(r);
            for (int i = 0; i < n; ++i) {
                cur[size_t(i)] = readColumn(st, i);
                if (slotOf[size_t(i)] >= 0)
                    values.push_back(cur[size_t(i)]);
            }
            curPos = long(rows.size()) - 1;
            if (!heldReals.empty())
                keepHeldReals(curPos, valueOffset);
            ++live;
            // pos is still the row being left. When MoveNext goes from row 4 to row 5, the values
            // of the rows before 4 are dropped and those of 4 stay, so stepping through a large
            // result keeps about two rows of values. The Row entries themselves remain, so
            // positions go on counting from the start.
            if (type == dbOpenForwardOnly && pos >= 0 && size_t(pos) > firstKept) {
                // Rows behind a forward-only recordset are never read again.
                for (; firstKept < size_t(pos); ++firstKept)
                    for (int i = 0; i < m; ++i)
                        values.pop_front();
            }
            return true;
        }
        stmtDone = true;
        if (rc == SQLITE_DONE) {
            sqlite3_reset(st); // ends the read
            return false;
        }
        // The error is built from the handle before the reset, which is itself a call on that
        // handle. stmtDone is already set, so a failed read is not taken up again until the next
        // start.
        const Error e = sqliteError(h(), rc);
        sqlite3_reset(st);
        throw e;
    }

    // Field i of the row the statement stands on.
    tvn::Value readColumn(sqlite3_stmt* st, int i)
    {
        const int c = i + valueOffset;
        const int t = colType[size_t(i)];
        if (t != dbText && t != dbMemo)
            return readValue(st, c, t, &heldReals);
        sqlite3_value* v = sqlite3_column_value(st, c);
        const int stored = sqlite3_value_type(v);
        if (stored == SQLITE_NULL)
            return {};
        if (stored != SQLITE_TEXT)
            return readValue(st, c, t);
        // The text is asked for before its length, so that sqlite3_value_bytes counts the bytes of
        // the UTF-8 form. Comparing by length also keeps texts with embedded zero characters
        // apart. A null pointer means that SQLite could not supply the text, and readValue deals
        // with the column instead.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (!p)
            return readValue(st, c, t);
        const std::string_view text(p, std::size_t(sqlite3_value_bytes(v)));
        LastText& last = lastText[size_t(i)];
        // Null here means that nothing usable is remembered yet; without that test an empty first
        // text would equal the empty stored string and be returned as null.
        if (last.value.isNull() || last.stored != text) {
            last.value = readValue(st, c, t);
            last.stored.assign(text);
        }
        return last.value;
    }

    // Keeps the REALs behind the fields of row that read rounded (column c
    // of the statement is field c - offset), found while it was read. Cold,
    // as the next: few fields hold one, and the code that reads the others
    // stays lean.
    [[gnu::cold]] void keepHeldReals(long row, int offset)
    {
        // Row and field are folded into one number: with n = 5, row 3 and field 1 give 3 * 5 + 1 =
        // 16. The row is widened first so that the product is computed in 64 bits.
        for (const auto& [c, real] : heldReals)
            storedReals.insert(qint64(row) * n + (c - offset), real);
        heldReals.clear();
    }

    // Forgets what the fields of row that loadRow reads again held before.
    [[gnu::cold]] void forgetStoredReals(long row)
    {
        for (int c = 0; c < n; ++c)
            if (slotOf[size_t(c)] < 0 && isWholeNumberType(colType[size_t(c)]))
                storedReals.remove(qint64(row) * n + c);
    }

    // Reads to the end of the result. cur is left on the last row read, so a caller that needs its
    // own row must load it again.
    void drain()
    {
        while (fetchOne()) { }
    }

    // Makes row i available (reading on as needed); false when there is none.
    bool have(long i)
    {
        // A negative i skips the loop and gives false without reading. Otherwise rows are read one
        // at a time until position i exists, whether or not the row there is deleted.
        while (long(rows.size()) <= i)
            if (!fetchOne())
                return false;
        return i >= 0;
    }

    bool anyLive()
    {
        if (live > 0)
            return true;
        while (fetchOne())
            if (live > 0)
                return true;
        return false;
    }

    // Puts the values of row i into cur.
    void loadRow(long i)
    {
        // A row already in cur is not read again, so a change made elsewhere shows only after
        // another row has been loaded in between.
        if (curPos == i)
            return;
        // Kept values come first, from the deque: row 7 with firstKept = 5 and m = 3 begins at (7
        // - 5) * 3 = 6. For a keyset these are just the columns that cannot be written; the table
        // is asked for the rest below.
        Row& r = rows[size_t(i)];
        for (int c = 0; c < n; ++c)
            if (slotOf[size_t(c)] >= 0)
                cur[size_t(c)] = values[(size_t(i) - firstKept) * size_t(m) + size_t(slotOf[size_t(c)])];
        curPos = i;
        if (!keyset || r.deleted)
            return;
        if (!reloadStmt) {
            // Columns with a kept value are selected as NULL so that column c of this statement is
            // still field c. With a, an expression and b the list is a, NULL, b. The statement has
            // no row id in front, which is why its held REALs are stored with offset 0.
            QStringList cols;
            for (int c = 0; c < n; ++c)
                cols << (slotOf[size_t(c)] < 0 ? quoteIdent(table->fields[baseColumn[size_t(c)]].Name)
                                               : QStringLiteral("NULL"));
            reloadStmt = db->cachedStmt(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                            .arg(cols.join(QLatin1String(", ")), quoteIdent(table->name),
                                                quoteIdent(table->rowidName)));
        }
        sqlite3_stmt* st = reloadStmt.get();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, r.rowid);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                if (slotOf[size_t(c)] < 0)
                    cur[size_t(c)] = readValue(st, c, colType[size_t(c)], &heldReals);
            // Old entries go before the new ones come in. In the other order, a REAL just found in
            // this row would be forgotten at once.
            if (!storedReals.isEmpty())
                forgetStoredReals(i);
            if (!heldReals.empty())
                keepHeldReals(i, 0);
        } else if (rc == SQLITE_DONE) {
            r.deleted = true; // removed by another writer
            --live;
        } else {
            const Error e = sqliteError(h(), rc);
            sqlite3_reset(st);
            // cur may now mix the kept values of this row with those of another, so it is marked
            // as belonging to none and the next visit loads it again.
            curPos = -1;
            throw e;
        }
        sqlite3_reset(st);
    }

    bool isCurrent() const { return pos >= 0 && pos < long(rows.size()); }

    // Leaves the current row loaded in cur, or fails: closed, standing on no row, or standing on a
    // deleted one. The deleted flag is tested after loadRow because the reload may be what finds
    // the row missing.
    void requireCurrent()
    {
        checkOpen();
        if (!isCurrent())
            fail(errNoCurrentRecord);
        loadRow(pos);
        if (rows[size_t(pos)].deleted)
            fail(errRecordDeleted);
    }

    // First row at or after from that is not deleted, reading on as far as needed; kEof when the
    // result ends first.
    long nextLive(long from)
    {
        for (long i = from; have(i); ++i)
            if (!rows[size_t(i)].deleted)
                return i;
        return kEof;
    }

    // Looks only among rows already read. That is enough when going back from a row, since those
    // before it have been read; a caller that starts from the end must drain first.
    long prevLive(long from)
    {
        for (long i = std::min(from, long(rows.size()) - 1); i >= 0; --i)
            if (!rows[size_t(i)].deleted)
                return i;
        return kBof;
    }

    // Drops a pending edit without writing it and without an error. The moves, finds, Seek and
    // Delete call it, so an Edit or AddNew not followed by Update is lost. The buffer keeps its
    // old values, which Edit and AddNew overwrite.
    void leaveEdit() { editMode = dbEditNone; }

    void notForwardOnly() const
    {
        if (type == dbOpenForwardOnly)
            fail(errNotSupported);
    }

    void requireUpdatable() const
    {
        if (!updatable)
            fail(errReadOnly);
    }

    // ---- columns --------------------------------------------------------

    // Columns as the plan of the source has them, when it has them.
    std::shared_ptr<const ColumnSetup> planColumns;

    // Copies the result of setupColumns for the cached plan, so that a later opening of the same
    // source need not look its columns up again.
    std::shared_ptr<const ColumnSetup> columnSetup() const
    {
        auto c = std::make_shared<ColumnSetup>();
        c->n = n;
        c->fields = fields;
        c->colType = colType;
        c->baseColumn = baseColumn;
        c->names = names;
        c->keyset = keyset;
        c->slotOf = slotOf;
        c->m = m;
        return c;
    }

    void setupColumns()
    {
        sqlite3_stmt* st = stmt.get();
        const int count = sqlite3_column_count(st);
        // The count is compared so that a plan is not applied to a statement with another number
        // of columns, which would put the arrays below out of step with it.
        if (planColumns && planColumns->n == count - valueOffset) {
            const ColumnSetup& c = *planColumns;
            n = c.n;
            fields = c.fields;
            colType = c.colType;
            baseColumn = c.baseColumn;
            names = c.names;
            keyset = c.keyset;
            slotOf = c.slotOf;
            m = c.m;
            return;
        }
        n = count - valueOffset;
        fields.clear();
        colType.assign(size_t(n), 0);
        baseColumn.assign(size_t(n), -1);
        names.clear();
        // The table of the column before: the columns of a table come
        // together, and the schema cannot change while they are set up.
        TableInfoPtr lastTable;
        for (int i = 0; i < n; ++i) {
            const int c = i + valueOffset;
            const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
            const char* tbl = sqlite3_column_table_name(st, c);
            const char* origin = sqlite3_column_origin_name(st, c);
            Field f;
            bool fromTable = false;
            if (tbl && origin) {
                const QString tname = QString::fromUtf8(tbl);
                const QString fname = QString::fromUtf8(origin);
                TableInfoPtr ti;
                // The table to be written is compared first and ti then shares its very pointer,
                // which the test ti == table below relies on.
                if (table && table->name.compare(tname, Qt::CaseInsensitive) == 0)
                    ti = table;
                else if (lastTable && lastTable->name.compare(tname, Qt::CaseInsensitive) == 0)
                    ti = lastTable;
                else
                    ti = lastTable = db->table(tname);
                const int fi = ti ? ti->fieldIndex(fname) : -1;
                if (fi >= 0) {
                    f = ti->fields[fi];
                    fromTable = true;
                    // A column can be written only when it comes straight from the table being
                    // written. Columns of other tables and expressions keep -1, and setValue
                    // refuses them.
                    if (updatable && ti == table)
                        baseColumn[size_t(i)] = fi;
                }
                f.SourceTable = ti ? ti->name : tname;
                f.SourceField = fi >= 0 ? f.Name : fname;
            }
            if (!fromTable) {
                // Expressions have no declared type, so parseDeclaredType gets an empty text and
                // decides their type alone.
                const char* decl = sqlite3_column_decltype(st, c);
                const ColumnType ct = parseDeclaredType(decl ? QString::fromUtf8(decl) : QString());
                f.Type = ct.type;
                f.Size = ct.size;
                f.Attributes = f.Type == dbText || f.Type == dbMemo ? dbVariableField : dbFixedField;
            }
            f.Name = name;
            colType[size_t(i)] = f.Type;
            // When two columns have the same name, the first one answers to it; the later one can
            // still be reached by number.
            if (!names.contains(name))
                names.insert(name, i);
            fields << f;
        }
        // Rows can be reloaded only if each has its row id, which needs the extra column 0. In
        // that case the writable columns get no slot, and the others are numbered without gaps.
        keyset = updatable && valueOffset == 1;
        slotOf.assign(size_t(n), -1);
        m = 0;
        for (int i = 0; i < n; ++i)
            if (!keyset || baseColumn[size_t(i)] < 0)
                slotOf[size_t(i)] = m++;
    }

    int fieldIndex(const QString& name) const
    {
        // Tries the exact name, then the name without regard to case, then "table.field" split at
        // the last dot. The last form is compared with the source names, so it takes the real name
        // of a table and not an alias used in the query.
        const auto it = names.constFind(name);
        if (it != names.constEnd())
            return *it;
        for (int i = 0; i < n; ++i)
            if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0) {
            const QString t = name.left(dot), f = name.mid(dot + 1);
            for (int i = 0; i < n; ++i)
                if (fields[i].SourceTable.compare(t, Qt::CaseInsensitive) == 0
                    && fields[i].SourceField.compare(f, Qt::CaseInsensitive) == 0)
                    return i;
        }
        return -1;
    }

    int fieldOrThrow(const QString& name) const
    {
        const int i = fieldIndex(name);
        if (i < 0)
            fail(errItemNotFound, name);
        return i;
    }

    void checkField(int i) const
    {
        if (i < 0 || i >= n)
            fail(errItemNotFound, QString::number(i));
    }

    // While editing the value comes from the buffer, otherwise from the current row. The reference
    // points into buffer or cur, so it holds its value only until that is filled again, for
    // instance by a move and another read.
    const tvn::Value& value(int i)
    {
        checkOpen();
        checkField(i);
        if (editMode != dbEditNone) {
            // Reading an AutoNumber not yet set during AddNew reserves it and marks it assigned,
            // so that update inserts the very number the caller has seen and a second read does
            // not take another. The test for >= 0 leaves out columns that are not of the table,
            // which carry -1.
            if (editMode == dbEditAdd && !assigned[size_t(i)] && baseColumn[size_t(i)] >= 0
                && baseColumn[size_t(i)] == table->autoField) {
                // Jet gives the new AutoNumber as soon as the record is added.
                db->beforeWrite();
                buffer[size_t(i)] = tvn::Value(reserveAutoNumber(*db, *table));
                assigned[size_t(i)] = 1;
            }
            return buffer[size_t(i)];
        }
        requireCurrent();
        return cur[size_t(i)];
    }

    // The REAL that field i of the current row holds where value(i) read
    // it rounded; none while editing.
    std::optional<double> storedReal(int i) const
    {
        // Call it after value(i) has loaded the row: the entries of a row appear as it is read and
        // are renewed by a reload. Fields that hold no such REAL give nothing.
        if (editMode != dbEditNone || storedReals.isEmpty())
            return std::nullopt;
        const auto it = storedReals.constFind(qint64(pos) * n + i);
        return it == storedReals.constEnd() ? std::nullopt : std::optional<double>(*it);
    }

    // ---- writing --------------------------------------------------------

    sqlite3_stmt* writeStatement(bool insert, const std::vector<int>& cols)
    {
        if (lastWrite && lastInsert == insert && lastCols == cols)
            return lastWrite;
        lastInsert = insert;
        lastCols = cols;
        lastWrite = writeStatementFor(insert, cols);
        return lastWrite;
    }

    sqlite3_stmt* writeStatementFor(bool insert, const std::vector<int>& cols)
    {
        // The key is the kind of statement followed by the raw bytes of the column numbers, so
        // each set and order of columns has its own statement. Order matters because the
        // parameters are bound in the order of cols.
        QByteArray key(1, insert ? 'I' : 'U');
        for (int c : cols)
            key.append(reinterpret_cast<const char*>(&c), sizeof c);
        if (auto it = writeStmts.constFind(key); it != writeStmts.constEnd())
            return (*it)->get();
        QString sqlText;
        QStringList names;
        for (int c : cols)
            names << quoteIdent(table->fields[baseColumn[size_t(c)]].Name);
        if (insert) {
            // With no field set there is no column list to write, and SQLite wants DEFAULT VALUES
            // for such a row.
            if (cols.empty())
                sqlText = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(table->name));
            else
                sqlText
                    = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoteIdent(table->name), names.join(QLatin1String(", ")),
                              QStringList(int(cols.size()), QStringLiteral("?")).join(QLatin1String(", ")));
        } else {
            for (QString& nm : names)
                nm += QLatin1String(" = ?");
            // The row id is the last parameter, number cols.size() + 1, which update binds after
            // the new values.
            sqlText = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                          .arg(quoteIdent(table->name), names.join(QLatin1String(", ")),
                              quoteIdent(table->rowidName));
        }
        auto s = std::make_shared<Stmt>(db->cachedStmt(sqlText));
        writeStmts.insert(key, s);
        return s->get();
    }

    int autoColumn() const
    {
        for (int c = 0; c < n; ++c)
            if (baseColumn[size_t(c)] >= 0 && baseColumn[size_t(c)] == table->autoField)
                return c;
        return -1;
    }

    // Writes the assigned fields as an INSERT after AddNew or an UPDATE after Edit. If the
    // statement fails, editMode and the buffer stay as they are, so the caller can correct a value
    // and call Update again or give up with CancelUpdate.
    void update()
    {
        checkOpen();
        if (editMode == dbEditNone)
            fail(errUpdateWithoutEdit);
        db->checkWritable();
        // This makes the open recordsets read their remaining rows, this one included, so cur may
        // stand on another row afterwards. The Edit branch therefore calls requireCurrent again.
        db->beforeWrite();
        std::vector<int> cols;
        for (int c = 0; c < n; ++c)
            if (assigned[size_t(c)] && baseColumn[size_t(c)] >= 0)
                cols.push_back(c);
        // Two columns of a query may name the same field; the later one wins.
        for (size_t a = 0; a < cols.size(); ++a)
            for (size_t b = a + 1; b < cols.size(); ++b)
                if (baseColumn[size_t(cols[a])] == baseColumn[size_t(cols[b])]) {
                    // If fields 0 and 2 both name column 4 of the table, cols {0, 2, 3} becomes
                    // {2, 3}. The step back makes the loop look at the same place again; at a = 0
                    // the unsigned index wraps and ++a brings it back to 0.
                    cols.erase(cols.begin() + long(a));
                    --a;
                    break;
                }
        if (editMode == dbEditAdd) {
            const int autoCol = autoColumn();
            // An AutoNumber that was neither set nor read is reserved here if the table works with
            // reserved numbers. Otherwise the column is left out of the INSERT.
            if (autoCol >= 0 && !assigned[size_t(autoCol)] && autoNumbersReserved(*db, *table)) {
                buffer[size_t(autoCol)] = tvn::Value(reserveAutoNumber(*db, *table));
                assigned[size_t(autoCol)] = 1;
                cols.push_back(autoCol);
            }
            sqlite3_stmt* st = writeStatement(true, cols);
            sqlite3_reset(st);
            for (size_t k = 0; k < cols.size(); ++k)
                bindValue(h(), st, int(k) + 1, buffer[size_t(cols[k])]);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_DONE) {
                const Error e = sqliteError(h(), rc);
                sqlite3_reset(st);
                throw e;
            }
            sqlite3_reset(st);
            // The new row joins at the end and pos does not move, so the caller still stands where
            // it did before AddNew and reaches the row through lastModified. Its expression
            // columns get null values as placeholders; the table columns are read by row id when
            // the row is visited.
            Row r;
            r.rowid = sqlite3_last_insert_rowid(h());
            if (rowidIndexed)
                rowidPos.insert(r.rowid, long(rows.size()));
            rows.push_back(r);
            values.resize(values.size() + size_t(m));
            ++live;
            lastModified = long(rows.size()) - 1;
        } else {
            requireCurrent();
            if (!cols.empty()) {
                sqlite3_stmt* st = writeStatement(false, cols);
                sqlite3_reset(st);
                for (size_t k = 0; k < cols.size(); ++k)
                    bindValue(h(), st, int(k) + 1, buffer[size_t(cols[k])]);
                sqlite3_bind_int64(st, int(cols.size()) + 1, rows[size_t(pos)].rowid);
                const int rc = sqlite3_step(st);
                if (rc != SQLITE_DONE) {
                    const Error e = sqliteError(h(), rc);
                    sqlite3_reset(st);
                    throw e;
                }
                sqlite3_reset(st);
                // An UPDATE counts its row even when the values stay the same, so 0 means that the
                // row id no longer exists. The edit is ended here, as there is nothing left to
                // write to.
                if (sqlite3_changes64(h()) == 0) {
                    rows[size_t(pos)].deleted = true;
                    --live;
                    editMode = dbEditNone;
                    fail(errRecordDeleted);
                }
                for (int c = 0; c < n; ++c) {
                    if (!assigned[size_t(c)])
                        continue;
                    if (curPos == pos)
                        cur[size_t(c)] = buffer[size_t(c)];
                    // The field now holds what was just written, so a REAL remembered from the
                    // earlier read no longer applies.
                    storedReals.remove(qint64(pos) * n + c);
                }
            }
            lastModified = pos;
        }
        editMode = dbEditNone;
    }

    // Deletes the current row and stays on its position. Reading there then fails with
    // errRecordDeleted until the caller moves; MoveNext goes on from the following position as
    // usual.
    void remove()
    {
        checkOpen();
        requireUpdatable();
        leaveEdit();
        requireCurrent();
        db->checkWritable();
        db->beforeWrite();
        if (!deleteStmt)
            deleteStmt = db->cachedStmt(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                            .arg(quoteIdent(table->name), quoteIdent(table->rowidName)));
        sqlite3_stmt* st = deleteStmt.get();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, rows[size_t(pos)].rowid);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const Error e = sqliteError(h(), rc);
            sqlite3_reset(st);
            throw e;
        }
        sqlite3_reset(st);
        rows[size_t(pos)].deleted = true;
        --live;
    }

    // ---- seek and find --------------------------------------------------

    void positionAtRowid(qint64 rowid)
    {
        if (!rowidIndexed) {
            // The first Seek enters the rows read so far, and fetchOne adds each later one.
            // Reading on stops as soon as the wanted row id turns up, and the lookup is repeated
            // after each row because an insertion can invalidate the iterator.
            for (size_t i = 0; i < rows.size(); ++i)
                rowidPos.insert(rows[i].rowid, long(i));
            rowidIndexed = true;
        }
        auto it = rowidPos.constFind(rowid);
        while (it == rowidPos.constEnd() && fetchOne())
            it = rowidPos.constFind(rowid);
        if (it == rowidPos.constEnd()) {
            // A row written after this recordset was opened: it joins at the end.
            Row r;
            r.rowid = rowid;
            rowidPos.insert(rowid, long(rows.size()));
            rows.push_back(r);
            values.resize(values.size() + size_t(m));
            ++live;
            pos = long(rows.size()) - 1;
            return;
        }
        pos = *it;
    }

    // Lets SQLite find the row id of the first row that fits, then moves to that row's position.
    // When nothing fits, pos stays where it was and noMatch is set.
    void seek(const QString& comparison, const QList<tvn::Value>& keys)
    {
        checkOpen();
        if (type != dbOpenTable)
            fail(errNotSupported);
        if (indexName.isEmpty())
            fail(3019);
        const QString cmp = comparison.trimmed();
        const bool eq = cmp == QLatin1String("=");
        const bool forward = cmp == QLatin1String(">=") || cmp == QLatin1String(">");
        const bool backward = cmp == QLatin1String("<=") || cmp == QLatin1String("<");
        if (!eq && !forward && !backward)
            fail(errInvalidArgument, QStringLiteral("比較演算子 '%1' は使用できません。").arg(comparison));
        const int k = int(keys.size());
        // Fewer keys than the index has fields are allowed; they apply to its leading fields.
        if (k < 1 || k > index.Fields.size())
            fail(errInvalidArgument, QStringLiteral("キーの数が正しくありません。"));
        leaveEdit();
        // The comparison and the number of keys fix the statement for a given index, so the index
        // is not in the key and setIndex empties this cache.
        const QString cacheKey = cmp + QLatin1Char('/') + QString::number(k);
        std::shared_ptr<Stmt> st = seekStmts.value(cacheKey);
        if (!st) {
            QStringList cols;
            QList<bool> desc;
            for (int j = 0; j < k; ++j) {
                cols << quoteIdent(fieldBase(index.Fields[j]));
                desc << index.Fields[j].startsWith(QLatin1Char('-'));
            }
            QStringList terms;
            if (eq) {
                QStringList parts;
                for (int j = 0; j < k; ++j)
                    parts << QStringLiteral("%1 = ?%2").arg(cols[j]).arg(j + 1);
                terms << parts.join(QLatin1String(" AND "));
            } else {
                const bool strict = cmp.size() == 1;
                // Compares field by field, as the index sorts. For ">=" with the fields a and -b
                // the terms are (a > ?1), (a = ?1 AND b < ?2) and (a = ?1 AND b = ?2), joined by
                // OR; ">" leaves out the last one. The sign turns at b because descending order
                // puts smaller values later.
                for (int j = 0; j < k; ++j) {
                    QStringList parts;
                    for (int e = 0; e < j; ++e)
                        parts << QStringLiteral("%1 = ?%2").arg(cols[e]).arg(e + 1);
                    const bool later = forward != desc[j];
                    parts << QStringLiteral("%1 %2 ?%3")
                                 .arg(cols[j], later ? QStringLiteral(">") : QStringLiteral("<"))
                                 .arg(j + 1);
                    terms << QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
                }
                if (!strict) {
                    QStringList parts;
                    for (int j = 0; j < k; ++j)
                        parts << QStringLiteral("%1 = ?%2").arg(cols[j]).arg(j + 1);
                    terms << QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
                }
            }
            QStringList order;
            for (const QString& f : index.Fields) {
                // Backward searches reverse the whole order, so LIMIT 1 gives the nearest row
                // before the keys instead of the first of the table. With a and -b that is a DESC,
                // b ASC, and the row id is reversed too.
                const bool d = f.startsWith(QLatin1Char('-')) != backward;
                order << quoteIdent(fieldBase(f)) + (d ? QLatin1String(" DESC") : QLatin1String(" ASC"));
            }
            order << quoteIdent(table->rowidName)
                    + (backward ? QLatin1String(" DESC") : QLatin1String(" ASC"));
            st = std::make_shared<Stmt>(
                db->cachedStmt(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                                   .arg(quoteIdent(table->rowidName), quoteIdent(table->name),
                                       terms.join(QLatin1String(" OR ")), order.join(QLatin1String(", ")))));
            seekStmts.insert(cacheKey, st);
        }
        sqlite3_stmt* s = st->get();
        sqlite3_reset(s);
        for (int j = 0; j < k; ++j) {
            const int fi = table->fieldIndex(fieldBase(index.Fields[j]));
            // Each key is converted to the type of its field first, so that it is compared in the
            // form a value set through the recordset would have.
            bindValue(h(), s, j + 1, fi >= 0 ? toFieldType(keys[j], table->fields[fi]) : keys[j]);
        }
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(s, 0);
            sqlite3_reset(s);
            positionAtRowid(rowid);
            noMatch = false;
            return;
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throwSqlite(h(), rc);
        noMatch = true;
    }

    bool matches(long i)
    {
        loadRow(i);
        if (rows[size_t(i)].deleted)
            return false;
        sqlite3_stmt* st = findStmt.get();
        sqlite3_reset(st);
        // Parameter c + 1 stands for field c, as prepareFind numbers them.
        for (int c = 0; c < n; ++c)
            bindValue(h(), st, c + 1, cur[size_t(c)]);
        const int rc = sqlite3_step(st);
        // The statement selects from a single made-up row, so it yields a row each time; anything
        // else is an error and not a failed match.
        if (rc != SQLITE_ROW) {
            const Error e = sqliteError(h(), rc);
            sqlite3_reset(st);
            throw e;
        }
        const bool yes = sqlite3_column_int(st, 0) != 0;
        sqlite3_reset(st);
        return yes;
    }

    void prepareFind(const QString& criteria)
    {
        if (findStmt && criteria == findCriteria)
            return;
        // The criterion is tested by SQLite on the values in cur, given as one row under the field
        // names. For a number id and a text cd the inner part is SELECT ?1 AS id, ?2 COLLATE
        // NOCASE AS cd, so cd = 'ab' also matches AB. NOCASE folds ASCII letters only. A criterion
        // that comes out null falls to ELSE 0 and does not match.
        const QString expr = translateJetExpression(criteria);
        QStringList cols;
        for (int c = 0; c < n; ++c) {
            const bool text = fields[c].Type == dbText || fields[c].Type == dbMemo;
            cols << QStringLiteral("?%1%2 AS %3")
                        .arg(c + 1)
                        .arg(
                            text ? QStringLiteral(" COLLATE NOCASE") : QString(), quoteIdent(fields[c].Name));
        }
        findStmt = Stmt(h(),
            QStringLiteral("SELECT CASE WHEN (%1) THEN 1 ELSE 0 END FROM (SELECT %2)")
                .arg(expr, cols.join(QLatin1String(", "))));
        findCriteria = criteria;
    }

    // dir: +1 forward from `from`, -1 backward.
    void find(const QString& criteria, long from, int dir)
    {
        checkOpen();
        notForwardOnly();
        leaveEdit();
        prepareFind(criteria);
        if (dir > 0) {
            // Forward finds read on only until a match. When none is found, pos keeps its old
            // value in both directions and only noMatch tells the caller.
            for (long i = std::max(from, 0L); have(i); ++i) {
                if (matches(i)) {
                    pos = i;
                    noMatch = false;
                    return;
                }
            }
        } else {
            drain();
            // LONG_MAX as the start means from the last row; it is cut to the last position once
            // the rows have been read.
            for (long i = std::min(from, long(rows.size()) - 1); i >= 0; --i) {
                if (matches(i)) {
                    pos = i;
                    noMatch = false;
                    return;
                }
            }
        }
        noMatch = true;
    }
};

// This and the next function let code that knows the core only by its declaration drain it or
// detach it.
void drainRecordset(RecordsetCore* rs)
{
    rs->drain();
}

void detachRecordset(RecordsetCore* rs) noexcept
{
    rs->detach();
}

} // namespace detail

using namespace detail;

// ---- opening ----------------------------------------------------------------

namespace {
// What the rows of a source are and whether they can be written.
RecordsetPlan planRecordset(DbCore& c, const QString& src, int type, bool writable)
{
    // Tries the source as a table, then as a view, then as SQL. A type of 0 means a table
    // recordset for a table and a dynaset for anything else.
    RecordsetPlan plan;
    const QString name = bareName(src);
    TableInfoPtr t = name.isEmpty() ? nullptr : c.table(name);
    if (t) {
        plan.type = type == 0 ? int(dbOpenTable) : type;
        if (plan.type == dbOpenTable || plan.type == dbOpenDynaset) {
            plan.table = t;
            plan.updatable = writable && !t->rowidName.isEmpty();
        }
        // The row id is put in front even when the recordset will not be written; valueOffset then
        // keeps it out of the fields.
        if (!t->rowidName.isEmpty()) {
            plan.valueOffset = 1;
            plan.sql = QStringLiteral("SELECT %1 AS \"%2\", * FROM %3")
                           .arg(quoteIdent(t->rowidName), QLatin1String(kRowidAlias), quoteIdent(t->name));
        } else {
            plan.sql = QStringLiteral("SELECT * FROM %1").arg(quoteIdent(t->name));
        }
        return plan;
    }
    if (type == dbOpenTable)
        fail(errInvalidOperation, QStringLiteral("テーブル形式で開けるのはテーブルだけです。"));
    plan.type = type == 0 ? int(dbOpenDynaset) : type;
    QString sqlText;
    if (!name.isEmpty()) {
        if (!c.viewExists(name))
            fail(errInputTableNotFound, name);
        sqlText = QStringLiteral("SELECT * FROM %1").arg(quoteIdent(name));
    } else {
        sqlText = c.translated(src);
    }
    plan.sql = sqlText;
    if (plan.type == dbOpenDynaset && writable && !aggregatesOrCombines(sqlText)) {
        // Updatable when its columns come from one table whose row id can be selected alongside.
        Stmt probe(c.db, sqlText);
        QString origin;
        bool single = true;
        for (int i = 0; i < sqlite3_column_count(probe.get()); ++i) {
            const char* tbl = sqlite3_column_table_name(probe.get(), i);
            if (!tbl)
                continue;
            const QString tn = QString::fromUtf8(tbl);
            if (origin.isEmpty())
                origin = tn;
            else if (origin.compare(tn, Qt::CaseInsensitive) != 0)
                single = false;
        }
        const int at = afterSelect(sqlText);
        TableInfoPtr base = single && !origin.isEmpty() ? c.table(origin) : nullptr;
        if (base && !base->rowidName.isEmpty() && at >= 0) {
            // The row id is tried with the table name and then without it, since an alias in the
            // query hides the real name. "SELECT x FROM t" becomes SELECT t.id AS the alias, x
            // FROM t when the row id is id. If neither form prepares, the plan keeps the plain
            // text and stays read-only.
            for (const QString& rowidExpr :
                { quoteIdent(base->name) + QLatin1Char('.') + quoteIdent(base->rowidName),
                    quoteIdent(base->rowidName) }) {
                const QString rewritten = sqlText.left(at) + rowidExpr
                    + QStringLiteral(" AS \"%1\", ").arg(QLatin1String(kRowidAlias)) + sqlText.mid(at);
                sqlite3_stmt* st = nullptr;
                const QByteArray u = rewritten.toUtf8();
                if (sqlite3_prepare_v2(c.db, u.constData(), int(u.size()), &st, nullptr) == SQLITE_OK && st) {
                    const char* tbl = sqlite3_column_table_name(st, 0);
                    // Preparing is not enough: the name could stand for something else in the
                    // query, so the added column must also come from the base table.
                    const bool ok
                        = tbl && base->name.compare(QString::fromUtf8(tbl), Qt::CaseInsensitive) == 0;
                    sqlite3_finalize(st);
                    if (ok) {
                        plan.sql = rewritten;
                        plan.valueOffset = 1;
                        plan.table = base;
                        plan.updatable = true;
                        break;
                    }
                } else {
                    sqlite3_finalize(st);
                }
            }
        }
    }
    return plan;
}
} // namespace

// Plans the source or takes the plan from the cache, runs it, and only then enters the recordset
// in the list of the connection, so one whose start fails is not listed.
RecordsetPtr Database::OpenRecordset(
    const QString& source, int type, int options, const QList<tvn::Value>& params)
{
    DbCore& c = *core_;
    c.checkOpen();
    c.checkSchemaVersion();
    auto rc = std::make_unique<RecordsetCore>();
    rc->db = core_;
    rc->options = options;
    rc->params = params;
    const QString src = source.trimmed();
    const bool writable = !(options & dbReadOnly) && !c.readOnly;
    // Plans are kept per connection while the schema stays the same.
    const QString key = QString::number(type) + (writable ? u'w' : u'r') + src;
    auto it = c.conn->plans.constFind(key);
    if (it == c.conn->plans.constEnd()) {
        RecordsetPlan plan = planRecordset(c, src, type, writable);
        // The cache is emptied whole when it reaches 512 plans. It happens before the insertion,
        // so the iterator used below is that of the new plan.
        if (c.conn->plans.size() >= 512)
            c.conn->plans.clear();
        it = c.conn->plans.insert(key, std::move(plan));
    }
    rc->type = it->type;
    rc->sql = it->sql;
    rc->valueOffset = it->valueOffset;
    rc->table = it->table;
    rc->updatable = it->updatable;
    rc->planColumns = it->columns;
    rc->start(!(options & dbAppendOnly));
    if (!rc->planColumns) {
        rc->planColumns = rc->columnSetup();
        // The plan is looked up again instead of going through the old iterator, since it may have
        // left the cache while the recordset was started. The columns are then kept by this
        // recordset alone.
        if (auto again = c.conn->plans.find(key); again != c.conn->plans.end())
            again->columns = rc->planColumns;
    }
    c.recordsets.append(rc.get());
    return std::make_unique<Recordset>(std::move(rc));
}

// ---- Recordset --------------------------------------------------------------

Recordset::Recordset(std::unique_ptr<RecordsetCore> core)
    : d_(std::move(core))
{
}

Recordset::~Recordset() = default;

int Recordset::type() const
{
    return d_->type;
}

bool Recordset::updatable() const
{
    return d_->updatable;
}

bool Recordset::isOpen() const
{
    return !d_->closed && d_->db && d_->db->db;
}

// An empty recordset is at both ends at once: pos is one mark, and anyLive confirms that there is
// no row for the other. Standing on a deleted row counts as neither.
bool Recordset::Eof() const
{
    d_->checkOpen();
    return d_->pos == kEof || (d_->pos == kBof && !d_->anyLive());
}

bool Recordset::Bof() const
{
    d_->checkOpen();
    return d_->pos == kBof || (d_->pos == kEof && !d_->anyLive());
}

void Recordset::MoveFirst()
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.leaveEdit();
    if (r.type == dbOpenForwardOnly && r.pos > 0)
        fail(errNotSupported);
    // The position is taken over only once a row is found, so pos is unchanged when the call
    // fails. MoveLast does the same.
    const long p = r.nextLive(0);
    if (p == kEof)
        fail(errNoCurrentRecord);
    r.pos = p;
}

void Recordset::MoveLast()
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.leaveEdit();
    r.drain();
    const long p = r.prevLive(long(r.rows.size()) - 1);
    if (p == kBof)
        fail(errNoCurrentRecord);
    r.pos = p;
}

void Recordset::MoveNext()
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.leaveEdit();
    if (r.pos == kEof || (r.pos == kBof && !r.anyLive()))
        fail(errNoCurrentRecord);
    // From before the first row the move goes to the first one, and after the last it sets kEof
    // without an error. A further MoveNext from there fails.
    r.pos = r.nextLive(r.pos == kBof ? 0 : r.pos + 1);
}

void Recordset::MovePrevious()
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.notForwardOnly();
    r.leaveEdit();
    if (r.pos == kBof || (r.pos == kEof && !r.anyLive()))
        fail(errNoCurrentRecord);
    if (r.pos == kEof)
        r.drain();
    r.pos = r.prevLive(r.pos == kEof ? long(r.rows.size()) - 1 : r.pos - 1);
}

void Recordset::Move(long n)
{
    if (n == 0) {
        d_->requireCurrent();
        return;
    }
    // Passing an end is an error only on the first step. With three rows and pos = 1, Move(5) goes
    // to 2, then to kEof, and stops there quietly.
    for (long i = 0; i < std::labs(n); ++i) {
        if (i > 0 && (d_->pos == kEof || d_->pos == kBof))
            break;
        if (n > 0)
            MoveNext();
        else
            MovePrevious();
    }
}

// Gives the rows not deleted, reading the rest of the result first, which takes time on a large
// one. A forward-only recordset is not read ahead and gives the number of rows reached so far.
long Recordset::RecordCount() const
{
    d_->checkOpen();
    if (d_->type != dbOpenForwardOnly)
        d_->drain();
    return d_->live;
}

int Recordset::fieldCount() const
{
    d_->checkOpen();
    return d_->n;
}

QString Recordset::fieldName(int i) const
{
    d_->checkOpen();
    d_->checkField(i);
    return d_->fields[i].Name;
}

const Field& Recordset::fieldInfo(int i) const
{
    d_->checkOpen();
    d_->checkField(i);
    return d_->fields[i];
}

int Recordset::fieldIndex(const QString& field) const
{
    return d_->fieldIndex(field);
}

tvn::Value Recordset::value(const QString& field) const
{
    return d_->value(d_->fieldOrThrow(field));
}

tvn::Value Recordset::value(int i) const
{
    return d_->value(i);
}

const tvn::Value& Recordset::valueRef(int i) const
{
    return d_->value(i);
}

tvn::Value Recordset::storedValue(const QString& field) const
{
    const int i = d_->fieldOrThrow(field);
    // Read first: it loads the row, and with it what its fields hold. Read
    // through valueRef, so that the core's value() keeps its few callers and
    // stays inlined in the usual reads.
    const tvn::Value& read = valueRef(i);
    const std::optional<double> real = d_->storedReal(i);
    return real ? tvn::Value(*real) : read;
}

void Recordset::setValue(const QString& field, const tvn::Value& v)
{
    setValue(d_->fieldOrThrow(field), v);
}

void Recordset::setValue(int i, const tvn::Value& v)
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.checkField(i);
    if (r.editMode == dbEditNone)
        fail(errUpdateWithoutEdit);
    const int base = r.baseColumn[size_t(i)];
    // An AutoNumber may be given while adding but not changed in an existing row.
    if (base < 0 || (base == r.table->autoField && r.editMode == dbEditInProgress))
        fail(errCannotUpdateField, r.fields[i].Name);
    // The buffer holds the value in the type of the field, so value() gives back the converted
    // form before Update as well.
    r.buffer[size_t(i)] = toFieldType(v, r.fields[i]);
    r.assigned[size_t(i)] = 1;
}

void Recordset::Edit()
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.requireUpdatable();
    r.leaveEdit();
    r.requireCurrent();
    // The whole row is copied so that fields not set can still be read during the edit. Clearing
    // assigned keeps them out of the UPDATE.
    for (int c = 0; c < r.n; ++c)
        r.buffer[size_t(c)] = r.cur[size_t(c)];
    std::fill(r.assigned.begin(), r.assigned.end(), 0);
    r.editMode = dbEditInProgress;
}

void Recordset::AddNew()
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.requireUpdatable();
    // The defaults are there to be read while adding. They are not marked as assigned, so the
    // INSERT leaves those columns out and the table supplies its own defaults.
    for (int c = 0; c < r.n; ++c)
        r.buffer[size_t(c)] = r.baseColumn[size_t(c)] >= 0 ? defaultAsValue(r.fields[c]) : tvn::Value();
    std::fill(r.assigned.begin(), r.assigned.end(), 0);
    r.editMode = dbEditAdd;
}

void Recordset::Update()
{
    d_->update();
}

void Recordset::CancelUpdate()
{
    d_->checkOpen();
    if (d_->editMode == dbEditNone)
        fail(errUpdateWithoutEdit);
    d_->leaveEdit();
}

void Recordset::Delete()
{
    d_->remove();
}

int Recordset::editMode() const
{
    return d_->editMode;
}

void Recordset::setIndex(const QString& indexName)
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    if (r.type != dbOpenTable)
        fail(errNotSupported);
    int at = -1;
    for (int i = 0; i < r.table->indexes.size(); ++i)
        if (r.table->indexes[i].Name.compare(indexName, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0)
        fail(errItemNotFound, indexName);
    r.index = r.table->indexes[at];
    r.indexName = r.index.Name;
    r.seekStmts.clear();
    // Runs the rows again in the order of the new index. Bookmarks taken before are positions in
    // the old order and must not be used any more.
    r.start(true);
}

QString Recordset::index() const
{
    return d_->indexName;
}

void Recordset::Seek(const QString& comparison, const QList<tvn::Value>& keys)
{
    d_->seek(comparison, keys);
}

bool Recordset::NoMatch() const
{
    return d_->noMatch;
}

void Recordset::FindFirst(const QString& criteria)
{
    d_->find(criteria, 0, +1);
}

void Recordset::FindNext(const QString& criteria)
{
    RecordsetCore& r = *d_;
    if (r.pos == kEof) {
        r.noMatch = true;
        return;
    }
    // The search starts after the current row, so repeating the call steps from match to match.
    r.find(criteria, r.pos == kBof ? 0 : r.pos + 1, +1);
}

void Recordset::FindLast(const QString& criteria)
{
    d_->find(criteria, LONG_MAX, -1);
}

void Recordset::FindPrevious(const QString& criteria)
{
    RecordsetCore& r = *d_;
    if (r.pos == kBof) {
        r.noMatch = true;
        return;
    }
    r.find(criteria, r.pos == kEof ? LONG_MAX : r.pos - 1, -1);
}

namespace {
QByteArray encodeBookmark(long pos)
{
    // Widened to 64 bits, so a bookmark is 8 bytes whatever the size of long. It is a bare
    // position and means something only to the recordset that gave it, until its next start.
    const qint64 p = pos;
    return QByteArray(reinterpret_cast<const char*>(&p), sizeof p);
}
}

QByteArray Recordset::bookmark() const
{
    d_->requireCurrent();
    return encodeBookmark(d_->pos);
}

void Recordset::setBookmark(const QByteArray& bm)
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.notForwardOnly();
    // Bytes of any other length leave p at -1 and are refused like a position out of range. Rows
    // not yet read are refused too; a bookmark cannot come from one.
    qint64 p = -1;
    if (bm.size() == sizeof p)
        std::memcpy(&p, bm.constData(), sizeof p);
    if (p < 0 || p >= qint64(r.rows.size()) || r.rows[size_t(p)].deleted)
        fail(3159, QString());
    r.leaveEdit();
    r.pos = long(p);
}

QByteArray Recordset::lastModified() const
{
    d_->checkOpen();
    if (d_->lastModified < 0)
        fail(errNoCurrentRecord);
    return encodeBookmark(d_->lastModified);
}

// Runs the same statement with the same parameters again. Rows added earlier take their place in
// the result, and an index chosen with setIndex still gives the order.
void Recordset::Requery()
{
    RecordsetCore& r = *d_;
    r.checkOpen();
    r.start(!(r.options & dbAppendOnly));
}

void Recordset::Close()
{
    d_->detach();
}

// Appends one parameter for each id, in the order of the marks, so the text must go into the SQL
// after the marks of parameters already in the list. The ids 4 and 9 give "?, ?"; an empty list
// gives an empty text and adds nothing.
QString InListMarks(const QList<qint32>& ids, QList<tvn::Value>& params)
{
    QStringList marks;
    for (const qint32 id : ids) {
        marks << QStringLiteral("?");
        params << tvn::Value(id);
    }
    return marks.join(QStringLiteral(", "));
}

} // namespace tvn::dao
