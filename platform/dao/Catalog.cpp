// The catalogue: tables, fields and indexes, and the field rules of Jet.
//
// Where each property lives:
//  - Type and Size: the declared column type ("TEXT(10)", "LONG INTEGER",
//    "DATETIME TEXT", ...; see declaredType()); AutoNumber is the row id alias
//    ("INTEGER PRIMARY KEY AUTOINCREMENT").
//  - DefaultValue: the column's DEFAULT clause.
//  - Required and AllowZeroLength: the table tvn_sys_fields (one row per
//    field); a field without a row is Required when declared NOT NULL and has
//    AllowZeroLength off, as a field made by Jet's SQL.
//  - Primary: the table tvn_sys_indexes; an index is stored in SQLite as
//    "<table>:<index>" because Jet's index names are per table.
//  - The rules themselves (Size, Required, AllowZeroLength, no null in a
//    primary key) are two triggers per table, "tvn_sys_rules_ins:<table>"
//    and "tvn_sys_rules_upd:<table>", made from the above whenever the table
//    changes, so every write path (recordsets, Execute, other programs using
//    this layer) meets them. They raise "tvn:<error number>:<field>".
//    Duplicates in unique indexes are SQLite's own unique indexes.

#include "platform/dao/DaoInternal.h"

#include <QMutex>

namespace tvn::dao {

namespace detail {

// Tries the case-folded map first and falls back to a scan of the fields. The scan is needed while
// loadTable is still building the table: it asks for field names before the map is filled. A hit
// in the map is compared once more with the real name. Gives -1 when no field has the name.
int TableInfo::fieldIndex(const QString& name) const
{
    if (const auto it = byFoldedName.constFind(name.toCaseFolded());
        it != byFoldedName.constEnd() && fields[*it].Name.compare(name, Qt::CaseInsensitive) == 0)
        return *it;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
// Both tables must be there; one alone counts as none, since the callers read or write either of
// them after a true answer.
bool metaTablesExist(sqlite3* db)
{
    Stmt st(db,
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('%1','%2')")
            .arg(QLatin1String(kFieldsMeta), QLatin1String(kIndexesMeta)));
    return sqlite3_step(st.get()) == SQLITE_ROW && sqlite3_column_int(st.get(), 0) == 2;
}

// Turns the text of a DEFAULT clause into a DefaultValue: (5) gives 5, 'it''s' gives it's, and
// NULL or no clause gives an empty text. A default that is itself the empty string comes back as
// two double quotes, so that it can be told from having no default.
QString defaultFromSql(const QString& dflt)
{
    QString d = dflt.trimmed();
    if (d.isEmpty() || d.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return {};
    while (d.startsWith(QLatin1Char('(')) && d.endsWith(QLatin1Char(')')))
        d = d.mid(1, d.size() - 2).trimmed();
    if (d.size() >= 2 && d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\''))) {
        d = d.mid(1, d.size() - 2);
        d.replace(QLatin1String("''"), QLatin1String("'"));
        if (d.isEmpty())
            return QStringLiteral("\"\"");
    }
    return d;
}

QString ruleTriggerName(const char* kind, const QString& table)
{
    return QStringLiteral("tvn_sys_rules_%1:%2").arg(QLatin1String(kind), table);
}

QString ruleMessage(int number, const QString& field)
{
    return quoteLiteral(QStringLiteral("tvn:%1:%2").arg(number).arg(field));
}

// IF EXISTS is needed because a table whose fields have nothing to check gets no rule triggers at
// all.
void dropRuleTriggers(sqlite3* db, const QString& table)
{
    exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoteIdent(ruleTriggerName("ins", table))));
    exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoteIdent(ruleTriggerName("upd", table))));
}

// Gives the CREATE text SQLite keeps for an object, or an empty text when there is none. syncRules
// compares it with the text it would create, so a missing trigger and a trigger that is not needed
// look the same.
QString existingSql(sqlite3* db, const QString& type, const QString& name)
{
    Stmt st(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type=? AND name=?"));
    bindValue(db, st.get(), 1, tvn::Value(type));
    bindValue(db, st.get(), 2, tvn::Value(name));
    if (sqlite3_step(st.get()) == SQLITE_ROW)
        return columnText(st.get(), 0);
    return {};
}

// Binds the parameters in list order to the places 1, 2, ... and steps once, which completes the
// single writes it is used for. A returned row is accepted and dropped; other results throw.
void runSql(sqlite3* db, const QString& sql, const QList<tvn::Value>& params)
{
    Stmt st(db, sql);
    for (int i = 0; i < params.size(); ++i)
        bindValue(db, st.get(), i + 1, params[i]);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throwSqlite(db, rc);
}

// Runs f inside a savepoint; the catalogue cache is dropped either way.
template <class F> void inSavepoint(DbCore& core, F&& f)
{
    // The first three calls stand outside the try: if one of them throws, no savepoint has been
    // opened here and there is nothing to roll back. The commit stands inside it, so a commit that
    // fails is rolled back like a failing f, and the error goes on to the caller.
    core.checkWritable();
    core.beforeWrite();
    core.begin("tvn_catalog");
    try {
        f();
        core.commit("tvn_catalog");
    } catch (...) {
        core.rollback("tvn_catalog");
        core.schemaChanged();
        throw;
    }
    core.schemaChanged();
}

// Expects a field that went through normalized(). NOCASE makes comparisons and unique indexes on
// text take "abc" and "ABC" as equal (SQLite does this for the letters A to Z only). Required is
// not written as NOT NULL; it goes to the field's row in the meta table and from there into the
// rule triggers.
QString columnDefinition(const Field& f)
{
    QString def = quoteIdent(f.Name) + QLatin1Char(' ') + declaredType(f);
    if (f.autoIncrement())
        def += QLatin1String(" PRIMARY KEY AUTOINCREMENT");
    if (f.Type == dbText || f.Type == dbMemo)
        def += QLatin1String(" COLLATE NOCASE");
    const QString lit = defaultLiteral(f);
    if (!lit.isEmpty())
        def += QLatin1String(" DEFAULT ") + lit;
    return def;
}

// Works on a copy and returns the field as it will be stored, or throws before anything is
// written. A text field of size 0 becomes 255, and 256 is refused; the size of other types follows
// from the type, whatever the caller gave.
Field normalized(Field f)
{
    if (f.Name.trimmed().isEmpty())
        fail(errInvalidArgument, QStringLiteral("フィールド名がありません。"));
    if (f.autoIncrement() && f.Type != dbLong)
        fail(errInvalidArgument, QStringLiteral("オートナンバーは長整数型のフィールドだけに設定できます。"));
    if (f.Type == dbText) {
        if (f.Size == 0)
            f.Size = 255;
        if (f.Size < 1 || f.Size > 255)
            fail(errInvalidArgument, QStringLiteral("テキスト型のサイズは 1 から 255 です。"));
    } else {
        declaredType(f); // checks the type
        f.Size = fixedSize(f.Type);
    }
    // The attributes are built anew from the type; of the caller's bits only the AutoNumber one
    // survives.
    f.Attributes = (f.Type == dbText || f.Type == dbMemo ? dbVariableField : dbFixedField)
        | (f.Attributes & dbAutoIncrField);
    return f;
}

// The row is replaced as a whole, because the table's primary key is the table name with the field
// name. A caller that changes one flag must therefore pass the other with its present value.
void writeFieldMeta(sqlite3* db, const QString& table, const Field& f)
{
    runSql(db,
        QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, field_name, required, allow_zero_length) "
                       "VALUES (?, ?, ?, ?)")
            .arg(QLatin1String(kFieldsMeta)),
        { tvn::Value(table), tvn::Value(f.Name), tvn::Value(f.Required ? 1 : 0),
            tvn::Value(f.AllowZeroLength ? 1 : 0) });
}

// A leading '-' means descending, a leading '+' or none ascending: the fields "-Day" and "+No"
// give Day DESC, No ASC. The sign is taken off before the name is quoted, else SQLite would look
// for a column whose name contains it.
QString indexColumns(const Index& idx)
{
    QStringList cols;
    for (const QString& raw : idx.Fields) {
        const bool desc = raw.startsWith(QLatin1Char('-'));
        const QString name
            = raw.startsWith(QLatin1Char('-')) || raw.startsWith(QLatin1Char('+')) ? raw.mid(1) : raw;
        cols << quoteIdent(name) + (desc ? QLatin1String(" DESC") : QLatin1String(" ASC"));
    }
    return cols.join(QLatin1String(", "));
}

// Checks an index before any SQL runs. The fields and the indexes already there come as lists of
// their own because createTable calls this for a table that does not exist yet; it adds each
// accepted index to the list, so two indexes of one new table are checked against each other too.
void checkIndex(
    const TableInfo& t, const Index& idx, const QList<Field>& fields, const QList<Index>& existing)
{
    if (idx.Name.trimmed().isEmpty() || idx.Fields.isEmpty())
        fail(errInvalidArgument, QStringLiteral("インデックスの名前またはフィールドがありません。"));
    for (const Index& e : existing) {
        if (e.Name.compare(idx.Name, Qt::CaseInsensitive) == 0)
            fail(errInvalidOperation, QStringLiteral("インデックス '%1' は既に存在します。").arg(idx.Name));
        if (idx.Primary && e.Primary)
            fail(3283);
    }
    for (const QString& raw : idx.Fields) {
        const QString name
            = raw.startsWith(QLatin1Char('-')) || raw.startsWith(QLatin1Char('+')) ? raw.mid(1) : raw;
        bool found = false;
        for (const Field& f : fields)
            found = found || f.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (!found)
            fail(errItemNotFound, name);
    }
    Q_UNUSED(t);
}

// SQLite sees a primary index as a plain unique one; that it is primary is recorded only in the
// meta table, which must exist by then. A unique index in SQLite still takes several nulls, so the
// caller has to run syncRules afterwards to have null refused in the key's fields.
void createIndexRaw(DbCore& core, const QString& table, const Index& idx)
{
    exec(core.db,
        QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
            .arg(idx.Unique || idx.Primary ? QStringLiteral("UNIQUE ") : QString(),
                quoteIdent(sqliteIndexName(table, idx.Name)), quoteIdent(table), indexColumns(idx)));
    if (idx.Primary)
        runSql(core.db,
            QStringLiteral("INSERT OR REPLACE INTO %1 (table_name, index_name, is_primary) VALUES (?, ?, 1)")
                .arg(QLatin1String(kIndexesMeta)),
            { tvn::Value(table), tvn::Value(idx.Name) });
}

QMutex& autoMutex()
{
    static QMutex m;
    return m;
}
// The highest AutoNumber handed out per database and table, shared by all connections of this
// process. It is read and written only while autoMutex() is held. An entry only rises, so a number
// whose record was never saved is not handed out a second time.
QHash<QString, qint64>& autoReserved()
{
    static QHash<QString, qint64> h;
    return h;
}
} // namespace

// The names are compared without regard to case, so a lookup by table or field name finds its row
// however the name was typed. Running this again on a database that has the tables changes
// nothing, so callers that write meta rows call it first inside their savepoint.
void DbCore::ensureMetaTables()
{
    exec(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (table_name TEXT NOT NULL COLLATE NOCASE, "
                       "field_name TEXT NOT NULL COLLATE NOCASE, required INTEGER NOT NULL DEFAULT 0, "
                       "allow_zero_length INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (table_name, field_name))")
            .arg(QLatin1String(kFieldsMeta)));
    exec(db,
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (table_name TEXT NOT NULL COLLATE NOCASE, "
                       "index_name TEXT NOT NULL COLLATE NOCASE, is_primary INTEGER NOT NULL DEFAULT 0, "
                       "PRIMARY KEY (table_name, index_name))")
            .arg(QLatin1String(kIndexesMeta)));
}

// Builds the description of a table from SQLite's schema and then lays the meta tables over it.
// Gives null when there is no such table (a view counts as none) and throws on an SQLite error.
// The name is found in any case, and the stored spelling is used from there on.
TableInfoPtr DbCore::loadTable(const QString& name)
{
    QString realName, createSql;
    {
        Stmt st = cachedStmt(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
        bindValue(db, st.get(), 1, tvn::Value(name));
        const int rc = sqlite3_step(st.get());
        if (rc == SQLITE_DONE)
            return nullptr;
        if (rc != SQLITE_ROW)
            throwSqlite(db, rc);
        realName = columnText(st.get(), 0);
        createSql = columnText(st.get(), 1);
    }
    auto t = std::make_shared<TableInfo>();
    t->name = realName;
    const QString upperSql = createSql.toUpper();
    // White space is reduced first, so that the two words are also found when a line break or
    // several blanks stand between them.
    const bool withoutRowid = upperSql.simplified().contains(QLatin1String("WITHOUT ROWID"));
    int pkCount = 0;
    int pkField = -1;
    QStringList pkTypes;
    {
        Stmt st = cachedStmt(
            QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
        bindValue(db, st.get(), 1, tvn::Value(realName));
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            Field f;
            f.Name = columnText(st.get(), 0);
            const QString decl = columnText(st.get(), 1);
            const ColumnType ct = parseDeclaredType(decl);
            f.Type = ct.type;
            f.Size = ct.size;
            f.Required = sqlite3_column_int(st.get(), 2) != 0;
            f.DefaultValue = defaultFromSql(columnText(st.get(), 3));
            f.Attributes = f.Type == dbText || f.Type == dbMemo ? dbVariableField : dbFixedField;
            // The pk column is 0 for a field outside the primary key and its position from 1 for
            // one inside. pkField keeps the last such field and is used only when the key has
            // exactly one.
            if (sqlite3_column_int(st.get(), 4) > 0) {
                ++pkCount;
                pkField = int(t->fields.size());
                pkTypes << decl.trimmed().toUpper();
            }
            t->fields << f;
        }
        if (rc != SQLITE_DONE)
            throwSqlite(db, rc);
    }
    // SQLite makes a column an alias of the row id only when it is the sole key column and its
    // declared type is exactly INTEGER; a key declared LONG INTEGER is an ordinary column. Such a
    // field is presented as a long integer AutoNumber, and its own name serves as the row id's
    // name.
    if (!withoutRowid && pkCount == 1 && pkTypes.first() == QLatin1String("INTEGER")) {
        Field& f = t->fields[pkField];
        f.Type = dbLong;
        f.Size = 4;
        f.Attributes = dbFixedField | dbAutoIncrField;
        t->autoField = pkField;
        t->rowidName = f.Name;
        t->sequence = upperSql.contains(QLatin1String("AUTOINCREMENT"));
    } else if (!withoutRowid) {
        // A column may itself be called rowid and then hides the row id under that name, so the
        // first of the three names that no field uses is taken: with a field "rowid" it is
        // "_rowid_". If all three are used, or the table has no row id, rowidName stays empty.
        for (const char* candidate : { "rowid", "_rowid_", "oid" }) {
            if (t->fieldIndex(QLatin1String(candidate)) < 0) {
                t->rowidName = QLatin1String(candidate);
                break;
            }
        }
    }
    t->byFoldedName.reserve(t->fields.size());
    for (int i = int(t->fields.size()) - 1; i >= 0; --i)
        t->byFoldedName.insert(t->fields[i].Name.toCaseFolded(), i); // the first field of a name stays
    const bool meta = metaTablesPresent();
    QStringList primaryNames;
    if (meta) {
        Stmt st = cachedStmt(
            QStringLiteral("SELECT field_name, required, allow_zero_length FROM %1 WHERE table_name=?")
                .arg(QLatin1String(kFieldsMeta)));
        bindValue(db, st.get(), 1, tvn::Value(realName));
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const int i = t->fieldIndex(columnText(st.get(), 0));
            // A row can name a field that is no longer in the table; it is passed over here, and
            // syncAllRules deletes such rows.
            if (i < 0)
                continue;
            // The two sources are joined: a column declared NOT NULL stays Required even when its
            // row says 0. AllowZeroLength has no counterpart in the SQL declaration and is taken
            // from the row alone.
            t->fields[i].Required = t->fields[i].Required || sqlite3_column_int(st.get(), 1) != 0;
            t->fields[i].AllowZeroLength = sqlite3_column_int(st.get(), 2) != 0;
        }
        Stmt pi = cachedStmt(QStringLiteral("SELECT index_name FROM %1 WHERE table_name=? AND is_primary<>0")
                                 .arg(QLatin1String(kIndexesMeta)));
        bindValue(db, pi.get(), 1, tvn::Value(realName));
        while (sqlite3_step(pi.get()) == SQLITE_ROW)
            primaryNames << columnText(pi.get(), 0);
    }
    {
        Stmt st = cachedStmt(
            QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY seq DESC"));
        bindValue(db, st.get(), 1, tvn::Value(realName));
        Stmt cols = cachedStmt(
            QStringLiteral("SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key=1 ORDER BY seqno"));
        const QString prefix = realName + QLatin1Char(':');
        while (sqlite3_step(st.get()) == SQLITE_ROW) {
            const QString sqlName = columnText(st.get(), 0);
            Index idx;
            // Takes the table's prefix off: in the table Orders, "Orders:ByDay" becomes ByDay. An
            // index made by plain SQL without the prefix keeps its whole name.
            idx.Name = sqlName.startsWith(prefix, Qt::CaseInsensitive) ? sqlName.mid(prefix.size()) : sqlName;
            idx.Unique = sqlite3_column_int(st.get(), 1) != 0;
            const QString origin = columnText(st.get(), 2);
            idx.Primary = origin == QLatin1String("pk");
            for (const QString& p : std::as_const(primaryNames))
                idx.Primary = idx.Primary || p.compare(idx.Name, Qt::CaseInsensitive) == 0;
            // The index behind a PRIMARY KEY clause has a name generated by SQLite, so it is shown
            // as PrimaryKey. The generated name stays in indexSqlNames, where dropIndex recognises
            // it.
            if (idx.Primary && origin == QLatin1String("pk"))
                idx.Name = QStringLiteral("PrimaryKey");
            // One statement serves every index of the table; it must be reset before it can be
            // bound to the next index name.
            cols.reset();
            bindValue(db, cols.get(), 1, tvn::Value(sqlName));
            bool expression = false;
            while (sqlite3_step(cols.get()) == SQLITE_ROW) {
                // A key part that is an expression has no column name. Such an index cannot be
                // given as a list of fields, so it is left out as a whole.
                if (sqlite3_column_type(cols.get(), 0) == SQLITE_NULL)
                    expression = true;
                idx.Fields << (sqlite3_column_int(cols.get(), 1) ? QStringLiteral("-") : QString())
                        + columnText(cols.get(), 0);
            }
            if (expression)
                continue;
            // The two lists run in parallel: the name at a position in indexSqlNames belongs to
            // the index at the same position in indexes. Whatever adds to one must add to the
            // other.
            t->indexes << idx;
            t->indexSqlNames << sqlName;
        }
    }
    // An INTEGER PRIMARY KEY made by SQL is the table's primary key without an index of its own.
    if (t->autoField >= 0) {
        bool hasPrimary = false;
        for (const Index& i : std::as_const(t->indexes))
            hasPrimary = hasPrimary || i.Primary;
        if (!hasPrimary && !meta) {
            Index idx;
            idx.Name = QStringLiteral("PrimaryKey");
            idx.Fields << t->fields[t->autoField].Name;
            idx.Primary = idx.Unique = true;
            t->indexes << idx;
            // The empty name marks a key that has no index in SQLite, and makes dropIndex refuse
            // it.
            t->indexSqlNames << QString();
        }
    }
    return t;
}

bool DbCore::metaTablesPresent()
{
    // A table made or dropped on this connection changes its schema version,
    // which forgets the answer.
    checkSchemaVersion();
    // A negative value means not asked yet; 0 and 1 are the remembered answer.
    if (conn->metaTables < 0)
        conn->metaTables = metaTablesExist(db) ? 1 : 0;
    return conn->metaTables == 1;
}

// Derives both rule triggers from the table as it stands now, so it has to run after the columns,
// the meta rows and the indexes have been written, and inside the same savepoint. A table that
// does not exist is passed over.
void DbCore::syncRules(const QString& table)
{
    const TableInfoPtr t = loadTable(table);
    if (!t)
        return;
    QStringList primaryFields;
    for (const Index& i : t->indexes)
        if (i.Primary)
            for (const QString& f : i.Fields)
                primaryFields << (f.startsWith(QLatin1Char('-')) ? f.mid(1) : f);
    QStringList ins, upd;
    // The update rule fires only when a checked column is set: an UPDATE
    // that sets none of them (a flag, an amount) cannot break a rule.
    QStringList checked;
    for (int i = 0; i < t->fields.size(); ++i) {
        // The AutoNumber field gets no rule: a record inserted without a number is given one by
        // SQLite, so a null there is not an error.
        if (i == t->autoField)
            continue;
        const Field& f = t->fields[i];
        const QString col = quoteIdent(f.Name);
        QStringList conds;
        const bool inPrimary = primaryFields.contains(f.Name, Qt::CaseInsensitive);
        // A field that is both Required and in the primary key reports the Required error.
        if (f.Required || inPrimary)
            conds << QStringLiteral("WHEN NEW.%1 IS NULL THEN RAISE(ABORT, %2)")
                         .arg(col, ruleMessage(f.Required ? errRequiredNull : errPrimaryKeyNull, f.Name));
        // length() counts characters of a text, not bytes, so a field of size 10 takes ten kanji.
        // For null it gives null, the comparison is not true, and the rule does not fire.
        if (f.Type == dbText)
            conds << QStringLiteral("WHEN length(NEW.%1) > %2 THEN RAISE(ABORT, %3)")
                         .arg(col)
                         .arg(f.Size)
                         .arg(ruleMessage(errFieldTooSmall, f.Name));
        if ((f.Type == dbText || f.Type == dbMemo) && !f.AllowZeroLength)
            conds << QStringLiteral("WHEN NEW.%1 = '' THEN RAISE(ABORT, %2)")
                         .arg(col, ruleMessage(errZeroLength, f.Name));
        for (const QString& c : std::as_const(conds)) {
            ins << c;
            // mid(5) cuts off the leading "WHEN " so that the test for a change can go in front,
            // giving "WHEN NEW.x IS NOT OLD.x AND NEW.x IS NULL THEN ...". A record that already
            // breaks a rule can thus still be updated in its other fields. Every condition above
            // must begin with exactly these five characters.
            upd << QStringLiteral("WHEN NEW.%1 IS NOT OLD.%1 AND ").arg(col) + c.mid(5);
        }
        if (!conds.isEmpty())
            checked << col;
    }
    // All conditions of a table become one CASE, which stops at the first that is true; a record
    // that breaks several rules reports the first one in field order. Without conditions the text
    // is empty and no trigger is made.
    auto make = [&](const char* kind, const QString& event, const QStringList& cases) {
        const QString name = ruleTriggerName(kind, t->name);
        const QString sql = cases.isEmpty()
            ? QString()
            : QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT CASE %4 END; END")
                  .arg(quoteIdent(name), event, quoteIdent(t->name), cases.join(QLatin1Char(' ')));
        // When the stored text is already the wanted one, nothing is written. This spares a schema
        // change, after which prepared statements have to be compiled again.
        if (existingSql(db, QStringLiteral("trigger"), name) == sql)
            return;
        exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(quoteIdent(name)));
        if (!sql.isEmpty())
            exec(db, sql);
    };
    make("ins", QStringLiteral("INSERT"), ins);
    // The column list is empty only when there are no update conditions either, and then this text
    // is not used.
    make("upd", QStringLiteral("UPDATE OF %1").arg(checked.join(QStringLiteral(", "))), upd);
}

// Brings the triggers of all tables in line with the catalogue in one savepoint, so a failure in
// one table leaves all of them as they were. A read-only database is left alone.
void DbCore::syncAllRules()
{
    if (readOnly)
        return;
    begin("tvn_rules");
    try {
        if (metaTablesExist(db)) {
            exec(db,
                QStringLiteral(
                    "DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM pragma_table_info(table_name) p "
                    "WHERE p.name = field_name COLLATE NOCASE)")
                    .arg(QLatin1String(kFieldsMeta)));
            exec(db,
                QStringLiteral(
                    "DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM sqlite_master m WHERE m.type='index' "
                    "AND m.name = table_name || ':' || index_name COLLATE NOCASE)")
                    .arg(QLatin1String(kIndexesMeta)));
        }
        // Rule triggers of tables that are gone went with them.
        for (const QString& name : tableNames())
            syncRules(name);
        commit("tvn_rules");
    } catch (...) {
        rollback("tvn_rules");
        schemaChanged();
        throw;
    }
    schemaChanged();
}

// Everything that can be checked without writing is checked first, against normalized copies of
// the fields; def itself is not changed.
void createTable(DbCore& core, const TableDef& def)
{
    core.checkWritable();
    const QString name = def.Name.trimmed();
    if (name.isEmpty())
        fail(errInvalidArgument, QStringLiteral("テーブル名がありません。"));
    if (isSystemTable(name))
        fail(errInvalidArgument, QStringLiteral("テーブル名 '%1' は使用できません。").arg(name));
    // SQLite keeps tables and views in one set of names, so a view of the name is in the way as
    // well.
    if (core.table(name) || core.viewExists(name))
        fail(errTableExists, name);
    if (def.Fields().count() == 0)
        fail(3264, name);
    QList<Field> fields;
    int autos = 0;
    for (const Field& raw : def.Fields()) {
        const Field f = normalized(raw);
        for (const Field& e : std::as_const(fields))
            if (e.Name.compare(f.Name, Qt::CaseInsensitive) == 0)
                fail(errFieldExists, f.Name);
        autos += f.autoIncrement() ? 1 : 0;
        fields << f;
    }
    // Each AutoNumber is written as a PRIMARY KEY of its column, and SQLite takes only one per
    // table.
    if (autos > 1)
        fail(errInvalidArgument, QStringLiteral("オートナンバーのフィールドは 1 つだけです。"));
    QList<Index> indexes;
    TableInfo probe;
    for (const Index& idx : def.Indexes()) {
        checkIndex(probe, idx, fields, indexes);
        indexes << idx;
    }
    QStringList defs;
    for (const Field& f : std::as_const(fields))
        defs << columnDefinition(f);
    inSavepoint(core, [&] {
        // The order matters: the rows for fields and indexes need the meta tables, an index needs
        // its table, and syncRules reads all of them to make the triggers.
        core.ensureMetaTables();
        exec(core.db,
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdent(name), defs.join(QLatin1String(", "))));
        for (const Field& f : std::as_const(fields))
            writeFieldMeta(core.db, name, f);
        for (const Index& idx : std::as_const(indexes))
            createIndexRaw(core, name, idx);
        core.syncRules(name);
    });
}

// Records already in the table get the new field's default, or null without one. A Required field
// can be added all the same, because the rule is a trigger and not a NOT NULL: it meets new
// records and later changes of the field, not the values already there.
void addField(DbCore& core, const QString& table, const Field& raw)
{
    const TableInfoPtr t = core.tableOrThrow(table);
    const Field f = normalized(raw);
    if (t->fieldIndex(f.Name) >= 0)
        fail(errFieldExists, f.Name);
    if (f.autoIncrement())
        fail(errInvalidOperation,
            QStringLiteral("既存のテーブルにオートナンバーのフィールドは追加できません。"));
    inSavepoint(core, [&] {
        core.ensureMetaTables();
        exec(core.db,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteIdent(t->name), columnDefinition(f)));
        writeFieldMeta(core.db, t->name, f);
        core.syncRules(t->name);
    });
}

// A field used by an index is refused, as is the AutoNumber field, which is the table's key in
// SQLite.
void dropField(DbCore& core, const QString& table, const QString& field)
{
    const TableInfoPtr t = core.tableOrThrow(table);
    const int i = t->fieldIndex(field);
    if (i < 0)
        fail(errItemNotFound, field);
    const QString name = t->fields[i].Name;
    if (i == t->autoField)
        fail(errFieldInIndex, name);
    for (const Index& idx : t->indexes)
        for (const QString& f : idx.Fields)
            if ((f.startsWith(QLatin1Char('-')) ? f.mid(1) : f).compare(name, Qt::CaseInsensitive) == 0)
                fail(errFieldInIndex, name);
    inSavepoint(core, [&] {
        // The rule triggers name the column, and SQLite refuses to drop a column that a trigger
        // uses. They are removed first and made again by syncRules; if the drop fails, the
        // savepoint brings them back.
        dropRuleTriggers(core.db, t->name);
        exec(core.db,
            QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteIdent(t->name), quoteIdent(name)));
        if (metaTablesExist(core.db))
            runSql(core.db,
                QStringLiteral("DELETE FROM %1 WHERE table_name=? AND field_name=?")
                    .arg(QLatin1String(kFieldsMeta)),
                { tvn::Value(t->name), tvn::Value(name) });
        core.syncRules(t->name);
    });
}

// For either flag a negative number means leave it as it is: setRequired passes -1 for azl. The
// field is copied from the catalogue, so the row written carries the present value of the flag
// that was not given.
void setFieldFlags(DbCore& core, const QString& table, const QString& field, int required, int azl)
{
    const TableInfoPtr t = core.tableOrThrow(table);
    const int i = t->fieldIndex(field);
    if (i < 0)
        fail(errItemNotFound, field);
    Field f = t->fields[i];
    if (required >= 0)
        f.Required = required != 0;
    if (azl >= 0)
        f.AllowZeroLength = azl != 0;
    inSavepoint(core, [&] {
        core.ensureMetaTables();
        writeFieldMeta(core.db, t->name, f);
        core.syncRules(t->name);
    });
}

// If the table already holds duplicates, creating a unique index fails and the savepoint takes
// back the rest. The rules are made again because a primary index adds the null check for its
// fields.
void addIndex(DbCore& core, const QString& table, const Index& idx)
{
    const TableInfoPtr t = core.tableOrThrow(table);
    checkIndex(*t, idx, t->fields, t->indexes);
    inSavepoint(core, [&] {
        core.ensureMetaTables();
        createIndexRaw(core, t->name, idx);
        core.syncRules(t->name);
    });
}

void dropIndex(DbCore& core, const QString& table, const QString& index)
{
    const TableInfoPtr t = core.tableOrThrow(table);
    int at = -1;
    for (int i = 0; i < t->indexes.size(); ++i)
        if (t->indexes[i].Name.compare(index, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0)
        fail(errItemNotFound, index);
    const QString sqlName = t->indexSqlNames[at];
    // SQLite does not drop an index that stands for a UNIQUE or PRIMARY KEY clause, and a key that
    // is the row id has no index to drop.
    if (sqlName.isEmpty() || sqlName.startsWith(QLatin1String("sqlite_autoindex_")))
        fail(
            errInvalidOperation, QStringLiteral("インデックス '%1' はテーブルの定義の一部です。").arg(index));
    inSavepoint(core, [&] {
        exec(core.db, QStringLiteral("DROP INDEX %1").arg(quoteIdent(sqlName)));
        if (metaTablesExist(core.db))
            runSql(core.db,
                QStringLiteral("DELETE FROM %1 WHERE table_name=? AND index_name=?")
                    .arg(QLatin1String(kIndexesMeta)),
                { tvn::Value(t->name), tvn::Value(t->indexes[at].Name) });
        // Once a primary index is gone, its fields may be null again unless they are Required.
        core.syncRules(t->name);
    });
}

// SQLite removes the table's indexes and triggers together with it, so only the meta rows are left
// to delete and no rules have to be made.
void dropTable(DbCore& core, const QString& table)
{
    const TableInfoPtr t = core.tableOrThrow(table);
    inSavepoint(core, [&] {
        exec(core.db, QStringLiteral("DROP TABLE %1").arg(quoteIdent(t->name)));
        if (metaTablesExist(core.db)) {
            runSql(core.db,
                QStringLiteral("DELETE FROM %1 WHERE table_name=?").arg(QLatin1String(kFieldsMeta)),
                { tvn::Value(t->name) });
            runSql(core.db,
                QStringLiteral("DELETE FROM %1 WHERE table_name=?").arg(QLatin1String(kIndexesMeta)),
                { tvn::Value(t->name) });
        }
    });
}

// Removes both rule triggers without a savepoint of its own. Until syncRules runs for the table,
// writes to it are not checked by the rules.
void dropRules(DbCore& core, const QString& table)
{
    dropRuleTriggers(core.db, table);
}

// Takes the highest of three numbers and adds one: the largest in the table, the one in
// sqlite_sequence, and the last one handed out in this process. With 7, 9 and 8 the result is 10.
// In an empty table max() is null, which reads as 0, so the first number is 1. The table needs a
// row id name.
qint64 reserveAutoNumber(DbCore& core, const TableInfo& t)
{
    core.checkTransaction();
    qint64 next = 0;
    {
        Stmt st(core.db,
            QStringLiteral("SELECT max(%1) FROM %2").arg(quoteIdent(t.rowidName), quoteIdent(t.name)));
        if (sqlite3_step(st.get()) == SQLITE_ROW)
            next = sqlite3_column_int64(st.get(), 0);
    }
    if (t.sequence) {
        Stmt st(core.db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"));
        bindValue(core.db, st.get(), 1, tvn::Value(t.name));
        if (sqlite3_step(st.get()) == SQLITE_ROW)
            next = std::max<qint64>(next, sqlite3_column_int64(st.get(), 0));
    }
    const QString key = core.canonicalPath + QLatin1Char('\n') + t.name.toLower();
    {
        // The lookup and the insert stay under one lock; otherwise two threads could read the same
        // last number and hand out the same next one.
        QMutexLocker g(&autoMutex());
        next = std::max(next, autoReserved().value(key)) + 1;
        autoReserved().insert(key, next);
    }
    if (t.sequence) {
        // Storing the number at once makes SQLite's own numbering go on after it. The row for a
        // table is missing until its first number, and then the UPDATE changes nothing and the
        // INSERT makes it. The places ?1 and ?2 keep the parameter order the same in both
        // statements.
        runSql(core.db, QStringLiteral("UPDATE sqlite_sequence SET seq = ?2 WHERE name = ?1"),
            { tvn::Value(t.name), tvn::Value(next) });
        if (sqlite3_changes(core.db) == 0)
            runSql(core.db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                { tvn::Value(t.name), tvn::Value(next) });
    }
    return next;
}

// Tells whether numbers were handed out that SQLite does not know of. With a sequence they are in
// sqlite_sequence and SQLite counts on from there; without one they exist only in this process,
// and an insert that leaves the number to SQLite could take one of them.
bool autoNumbersReserved(const DbCore& core, const TableInfo& t)
{
    if (t.sequence)
        return false;
    QMutexLocker g(&autoMutex());
    return autoReserved().contains(core.canonicalPath + QLatin1Char('\n') + t.name.toLower());
}

} // namespace detail

using namespace detail;

// ---- FieldList ------------------------------------------------------------------

int FieldList::indexOf(const QString& name) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Throws for an unknown name instead of adding an entry. The reference points into the list, so it
// must not be kept across a change of the list.
const Field& FieldList::operator[](const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        fail(errItemNotFound, name);
    return items_[i];
}

const Field& FieldList::operator[](int i) const
{
    if (i < 0 || i >= items_.size())
        fail(errItemNotFound, QString::number(i));
    return items_[i];
}

QStringList FieldList::names() const
{
    QStringList n;
    for (const Field& f : items_)
        n << f.Name;
    return n;
}

namespace {
// Reads the table again after a change, so the list shows the fields or indexes as stored, for
// example with a text size of 0 turned into 255. A null pointer leaves that list as it is.
void refresh(const std::shared_ptr<TableBinding>& bind, QList<Field>* fields, QList<Index>* indexes)
{
    const TableInfoPtr t = bind->core()->tableOrThrow(bind->table);
    if (fields)
        *fields = t->fields;
    if (indexes)
        *indexes = t->indexes;
}
}

// A list bound to a table in the database changes the table at once. Otherwise the field is only
// collected, with no check but for a duplicate name; its type and size are checked when the table
// is created.
void FieldList::Append(const Field& f)
{
    if (bind_ && bind_->live) {
        addField(*bind_->core(), bind_->table, f);
        refresh(bind_, &items_, nullptr);
        return;
    }
    if (indexOf(f.Name) >= 0)
        fail(errFieldExists, f.Name);
    items_.append(f);
}

// On a bound list this drops the column together with its data; on an unbound one it only takes
// the entry out.
void FieldList::Delete(const QString& name)
{
    if (bind_ && bind_->live) {
        dropField(*bind_->core(), bind_->table, name);
        refresh(bind_, &items_, nullptr);
        return;
    }
    const int i = indexOf(name);
    if (i < 0)
        fail(errItemNotFound, name);
    items_.removeAt(i);
}

void FieldList::setRequired(const QString& name, bool on)
{
    if (bind_ && bind_->live) {
        setFieldFlags(*bind_->core(), bind_->table, name, on ? 1 : 0, -1);
        refresh(bind_, &items_, nullptr);
        return;
    }
    const int i = indexOf(name);
    if (i < 0)
        fail(errItemNotFound, name);
    items_[i].Required = on;
}

void FieldList::setAllowZeroLength(const QString& name, bool on)
{
    if (bind_ && bind_->live) {
        setFieldFlags(*bind_->core(), bind_->table, name, -1, on ? 1 : 0);
        refresh(bind_, &items_, nullptr);
        return;
    }
    const int i = indexOf(name);
    if (i < 0)
        fail(errItemNotFound, name);
    items_[i].AllowZeroLength = on;
}

// ---- IndexList ------------------------------------------------------------------

int IndexList::indexOf(const QString& name) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const Index& IndexList::operator[](const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        fail(errItemNotFound, name);
    return items_[i];
}

const Index& IndexList::operator[](int i) const
{
    if (i < 0 || i >= items_.size())
        fail(errItemNotFound, QString::number(i));
    return items_[i];
}

QStringList IndexList::names() const
{
    QStringList n;
    for (const Index& i : items_)
        n << i.Name;
    return n;
}

const Index* IndexList::primary() const
{
    for (const Index& i : items_)
        if (i.Primary)
            return &i;
    return nullptr;
}

// On an unbound list the fields the index names are not looked up yet, so indexes and fields may
// be appended in either order; createTable checks them.
void IndexList::Append(const Index& idx)
{
    if (bind_ && bind_->live) {
        addIndex(*bind_->core(), bind_->table, idx);
        refresh(bind_, nullptr, &items_);
        return;
    }
    if (indexOf(idx.Name) >= 0)
        fail(errInvalidOperation, QStringLiteral("インデックス '%1' は既に存在します。").arg(idx.Name));
    if (idx.Primary && primary())
        fail(3283);
    items_.append(idx);
}

void IndexList::Delete(const QString& name)
{
    if (bind_ && bind_->live) {
        dropIndex(*bind_->core(), bind_->table, name);
        refresh(bind_, nullptr, &items_);
        return;
    }
    const int i = indexOf(name);
    if (i < 0)
        fail(errItemNotFound, name);
    items_.removeAt(i);
}

// ---- TableDef -------------------------------------------------------------------

TableDef::TableDef()
    : bind_(std::make_shared<TableBinding>())
{
    // The table definition and its two lists share one binding, so setting it live in one place
    // switches all three from collecting to changing the database.
    fields_.bind_ = bind_;
    indexes_.bind_ = bind_;
}

TableDef::TableDef(const QString& name)
    : TableDef()
{
    Name = name;
}

Field TableDef::CreateField(const QString& name, int type, int size)
{
    Field f;
    f.Name = name;
    f.Type = type;
    // The size counts only for text, where 0 later becomes 255; for other types the argument is
    // ignored. Nothing is checked here beyond that.
    f.Size = type == dbText ? size : fixedSize(type);
    f.Attributes = type == dbText || type == dbMemo ? dbVariableField : dbFixedField;
    return f;
}

Index TableDef::CreateIndex(const QString& name)
{
    Index i;
    i.Name = name;
    return i;
}

// The binding holds the database weakly, so a definition that outlives its database is no longer
// live.
bool TableDef::isLive() const
{
    return bind_ && bind_->live && !bind_->db.expired();
}

// ---- TableDefList ---------------------------------------------------------------

bool TableDefList::contains(const QString& name) const
{
    return db_->core()->table(name) != nullptr;
}

// The lists are filled directly and not through Append, which on a live binding would try to add
// the fields to the table. They are a copy: a change made elsewhere shows only after the
// definition is fetched again.
TableDef TableDefList::operator[](const QString& name) const
{
    const auto& core = db_->core();
    const TableInfoPtr t = core->tableOrThrow(name);
    TableDef d(t->name);
    d.fields_.items_ = t->fields;
    d.indexes_.items_ = t->indexes;
    d.bind_->db = core;
    d.bind_->table = t->name;
    d.bind_->live = true;
    return d;
}

QStringList TableDefList::names() const
{
    return db_->core()->tableNames();
}

void TableDefList::Append(TableDef& def)
{
    const auto& core = db_->core();
    // If this throws, the definition is still unbound and can be corrected and appended again. The
    // name is trimmed afterwards just as createTable trimmed it, since the binding finds the table
    // by it.
    createTable(*core, def);
    def.Name = def.Name.trimmed();
    def.bind_->db = core;
    def.bind_->table = def.Name;
    def.bind_->live = true;
    refresh(def.bind_, &def.fields_.items_, &def.indexes_.items_);
}

void TableDefList::Append(TableDef&& def)
{
    TableDef& d = def;
    // The named reference is an lvalue, so this calls the overload above and not itself. The
    // binding made there ends with the temporary unless the caller keeps the object.
    Append(d);
}

void TableDefList::Delete(const QString& name)
{
    dropTable(*db_->core(), name);
}

void TableDefList::Refresh()
{
    // Nothing is read here; the cached descriptions are dropped and the tables are read again when
    // they are next asked for.
    db_->core()->schemaChanged();
}

} // namespace tvn::dao
