#include "db/Schema.h"

namespace tvn::db {

namespace {
using schemaText::s;

// Every document table: the row number, the editor's key (equal to ID)
// and the patient, then the document's own columns.
TableSpec document(const QString& name, QList<ColumnSpec> own)
{
    TableSpec t { name, { AutoNumber(s(u"ID")), Long(s(u"key_id")), Long(s(u"pat_id")), Date(s(u"d01")) },
        { PrimaryKey({ s(u"ID") }), PlainIndex(s(u"key_id"), { s(u"key_id") }) } };
    t.columns << own;
    return t;
}

QList<ColumnSpec> memos(const QString& prefix, int from, int to)
{
    QList<ColumnSpec> out;
    for (int n = from; n <= to; ++n)
        out << Memo(prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
    return out;
}

QList<ColumnSpec> texts(const QString& prefix, int from, int to)
{
    QList<ColumnSpec> out;
    for (int n = from; n <= to; ++n)
        out << Text(prefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')), 255);
    return out;
}
}

// The nursing documents: home-care points, information to municipalities,
// nursing record I, report, care plan and the care plan's problem rows.
QList<TableSpec> documentTables()
{
    return {
        document(s(u"f04b"), {}),
        document(
            s(u"f05"), QList<ColumnSpec> { Long(s(u"n01")), Text(s(u"t15"), 255), Text(s(u"t16"), 255) }),
        document(s(u"f06"), {}),
        document(s(u"f07"),
            QList<ColumnSpec> {} << memos(s(u"t"), 9, 12) << Text(s(u"o20"), 255) << Text(s(u"t13"), 255)
                                 << Date(s(u"d04")) << texts(s(u"t"), 14, 17)),
        document(s(u"f08"),
            QList<ColumnSpec> {} << memos(s(u"t"), 7, 9) << Text(s(u"o20"), 255) << texts(s(u"t"), 10, 13)),
        { s(u"f08sub"), { AutoNumber(s(u"ID")), Long(s(u"key_id")), Memo(s(u"t01")) },
            { PrimaryKey({ s(u"ID") }), PlainIndex(s(u"key_id"), { s(u"key_id") }) } },
    };
}

} // namespace tvn::db
