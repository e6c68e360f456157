#include "db/Schema.h"

#include <algorithm>

namespace tvn::db {

namespace {
using schemaText::s;

// Every document table: the row number, the editor's key (equal to ID)
// and the patient, then the document's own columns. The preparation of a
// month's row looks for the patient's latest document by the patient.
TableSpec document(const QString& name, QList<ColumnSpec> own)
{
    TableSpec t { name, { AutoNumber(s(u"ID")), Long(s(u"key_id")), Long(s(u"pat_id")) },
        { PrimaryKey({ s(u"ID") }), PlainIndex(s(u"key_id"), { s(u"key_id") }),
            PlainIndex(s(u"pat_id"), { s(u"pat_id") }) } };
    t.columns << own;
    return t;
}

QString numbered(const QString& prefix, int n, int width = 2)
{
    return prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// The columns prefix+from .. prefix+to of one kind, each made by make.
template <class Make> QList<ColumnSpec> run(const QString& prefix, int from, int to, Make make)
{
    QList<ColumnSpec> out;
    for (int n = from; n <= to; ++n)
        out << make(numbered(prefix, n));
    return out;
}

ColumnSpec text255(const QString& name)
{
    return Text(name, 255);
}

// The text columns t<from>..t<to>: Memo for the numbers in memos (the free
// texts of several lines), Text(255) for the others.
QList<ColumnSpec> texts(int from, int to, std::initializer_list<int> memos = {})
{
    QList<ColumnSpec> out;
    for (int n = from; n <= to; ++n)
        out << (std::find(memos.begin(), memos.end(), n) != memos.end() ? Memo(numbered(s(u"t"), n))
                                                                        : text255(numbered(s(u"t"), n)));
    return out;
}

QList<ColumnSpec> dates(int from, int to)
{
    return run(s(u"d"), from, to, [](const QString& n) { return Date(n); });
}

QList<ColumnSpec> numbers(int from, int to)
{
    return run(s(u"n"), from, to, [](const QString& n) { return Dbl(n); });
}

// Option groups of codes as whole numbers: o10, o20, ... with two digits
// (width 2), o010, o020, ... with three (width 3).
QList<ColumnSpec> options(int count, int width = 2)
{
    QList<ColumnSpec> out;
    for (int n = 1; n <= count; ++n)
        out << Integer(numbered(s(u"o"), n * 10, width));
    return out;
}
}

// The nursing documents: home-care guidance, information to municipalities,
// nursing record I, report, care plan and the care plan's problem rows.
// Texts carry TEXT affinity (Text or Memo), option codes, list indexes and
// numbers are numbers, dates are dates. Columns that the upgrade steps of
// older files add keep the kind those steps give them (f05.n01 Long, the
// o20 of f07 and f08 text).
QList<TableSpec> documentTables()
{
    return {
        document(s(u"f04b"),
            QList<ColumnSpec> {} << texts(0, 19, { 2, 10, 11, 12, 14, 15, 16, 17, 18 }) << dates(0, 4)
                                 << numbers(0, 4) << Integer(s(u"b00")) << options(11, 3)
                                 << text255(s(u"c10"))),
        document(s(u"f05"),
            QList<ColumnSpec> {} << texts(0, 16) << dates(0, 1) << Integer(s(u"b00")) << Integer(s(u"b01"))
                                 << Dbl(s(u"n00")) << Long(s(u"n01")) << options(6)),
        document(s(u"f06"),
            QList<ColumnSpec> {} << texts(0, 53, { 4, 5, 6, 7, 8, 33, 34, 35, 40, 53 }) << Integer(s(u"b00"))
                                 << dates(0, 3) << numbers(0, 5) << options(7)),
        document(s(u"f07"),
            QList<ColumnSpec> {} << texts(0, 17, { 5, 6, 7, 8, 9, 10, 11, 12 }) << dates(0, 4)
                                 << Integer(s(u"o10")) << text255(s(u"o20")) << text255(s(u"b00"))
                                 << text255(s(u"b01")) << Text(s(u"form_type"), 1)),
        document(s(u"f08"),
            QList<ColumnSpec> {} << texts(0, 13, { 5, 6, 7, 8, 9 }) << dates(0, 1) << Integer(s(u"o10"))
                                 << text255(s(u"o20")) << Text(s(u"form_type"), 1)),
        { s(u"f08sub"),
            { AutoNumber(s(u"ID")), Long(s(u"key_id")), Long(s(u"F8_ID")), Date(s(u"d00")),
                text255(s(u"t00")), Memo(s(u"t01")) },
            { PrimaryKey({ s(u"ID") }), PlainIndex(s(u"key_id"), { s(u"key_id") }),
                PlainIndex(s(u"F8_ID"), { s(u"F8_ID") }) } },
    };
}

} // namespace tvn::db
