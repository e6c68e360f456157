#include "db/Schema.h"

namespace tvn::db {

namespace {
using schemaText::s;

QString f(int n)
{
    return QStringLiteral("f%1").arg(n, 2, 10, QLatin1Char('0'));
}

// One medical home-nursing fee statement per patient, office, month and
// insurance period. Item columns "F" + five digits and f31 to f70 belong
// to files of earlier versions and are not part of the table any more.
TableSpec statements()
{
    TableSpec t { s(u"print_work01"), {},
        { PrimaryKey({ s(u"id") }), PlainIndex(s(u"pat_month"), { s(u"f00"), s(u"pvd_no"), s(u"f02") }) } };
    QList<ColumnSpec>& c = t.columns;
    c << AutoNumber(s(u"id")) << Long(f(0)) << Long(s(u"pat_id")) << Text(s(u"pvd_no"), 10) << Date(f(2))
      << Text(f(1), 20) << Text(f(3), 2) << Text(f(4), 7) << Text(f(24), 255);
    // Insurance and public expenses.
    c << Integer(f(5)) << Integer(f(6)) << Integer(f(7)) << Integer(f(8)) << Text(f(9), 10) << Text(f(10), 8)
      << Text(f(11), 8) << Text(f(12), 10) << Text(f(13), 8) << Text(f(14), 8) << Text(f(15), 10)
      << Integer(f(16)) << Text(f(17), 20) << Text(s(u"med_insr_nm"), 64) << Long(s(u"pubrate"))
      << Text(f(114), 64) << Text(f(115), 64) << Text(f(116), 64) << Text(f(117), 64);
    // Patient.
    c << Text(f(18), 64) << Text(f(19), 1) << Date(f(20)) << Date(f(21)) << Text(f(22), 255)
      << Text(f(23), 10) << Text(f(95), 255) << Memo(f(25)) << Memo(f(26)) << Text(s(u"kijunkokuji2_1"), 255)
      << Text(s(u"kijunkokuji2_1_cd"), 255) << Text(s(u"kijunkokuji2_1_1"), 255)
      << Text(s(u"kijunkokuji2_1_2"), 255) << Text(s(u"kijunkokuji2_1_3"), 255)
      << withDefault(Text(s(u"kijunkokuji2_1_4"), 255), QStringLiteral("\"1\""))
      << withDefault(Text(s(u"kijunkokuji2_1_5"), 255), QStringLiteral("\"1\""));
    // Doctor's instruction periods.
    for (int n : { 27, 28, 29, 30 })
        c << Date(f(n));
    for (int n = 123; n <= 138; ++n)
        c << Date(f(n));
    // Visits, days and end of care.
    c << Date(f(71)) << Date(f(72)) << Integer(f(73)) << Integer(f(74)) << Integer(f(75)) << Text(f(94), 31)
      << Integer(f(93)) << Text(f(76), 255) << Date(f(77)) << Text(s(u"placedead"), 255);
    // Doctor, information provision and remarks.
    c << Text(f(78), 255) << Text(f(79), 255) << Date(f(80)) << Memo(f(81)) << Text(s(u"f3001"), 255)
      << Text(s(u"f3002"), 255) << Text(s(u"f3003"), 255) << Memo(f(82)) << Memo(f(83));
    for (int n = 1; n <= 10; ++n)
        c << Text(QStringLiteral("tokki%1").arg(n), 255);
    c << Memo(f(92));
    // Amounts.
    c << Cur(f(84)) << Cur(f(85)) << Cur(f(86)) << Dbl(f(87)) << Dbl(f(111)) << Dbl(f(112)) << Dbl(f(113))
      << Cur(f(88)) << Cur(f(89)) << Cur(f(90)) << Cur(f(91));
    for (int n = 118; n <= 122; ++n)
        c << Long(f(n));
    return t;
}

// An invoice table: text fields t01.. and number fields n01.. up to the
// given last numbers.
TableSpec invoice(const QString& name, int lastText, int lastNumber)
{
    TableSpec t { name,
        { AutoNumber(s(u"ID")), Long(s(u"key_id")), Text(s(u"pvd_no"), 10), Date(s(u"ym")), Date(s(u"d00")),
            Date(s(u"d01")), Text(s(u"insr_no"), 8), Text(s(u"insr_nm"), 64),
            Text(s(u"jigyoushashimei"), 64) },
        { PrimaryKey({ s(u"ID") }) } };
    for (int n = 1; n <= lastText; ++n)
        t.columns << Text(QStringLiteral("t%1").arg(n, 2, 10, QLatin1Char('0')), 255);
    for (int n = 1; n <= lastNumber; ++n)
        t.columns << Long(QStringLiteral("n%1").arg(n, 2, 10, QLatin1Char('0')));
    return t;
}

// The social-insurance invoice: the office block t00, the labels of the 18
// public-expense rows t04 to t21 and the remarks t22; its cells are rows of
// f10meisai.
TableSpec socialInsuranceInvoice()
{
    TableSpec t { s(u"f10"),
        { AutoNumber(s(u"ID")), Long(s(u"key_id")), Text(s(u"pvd_no"), 10), Date(s(u"ym")), Date(s(u"d00")),
            Date(s(u"d01")), Text(s(u"jigyoushashimei"), 64), Text(s(u"t00"), 255) },
        { PrimaryKey({ s(u"ID") }) } };
    for (int n = 4; n <= 22; ++n)
        t.columns << Text(QStringLiteral("t%1").arg(n, 2, 10, QLatin1Char('0')), 255);
    return t;
}

// The patients' medical receipts of a month, one row per receipt. mbid
// counts up and is never handed out twice (AUTOINCREMENT), so a receipt
// number that once named a receipt never names another.
TableSpec receiptHeaders()
{
    ColumnSpec cap = Text(s(u"jikofutan"), 255);
    cap.allowZeroLength = false;
    return { s(u"t_med_bill_header"),
        { AutoNumber(s(u"mbid")), Long(s(u"pat_id")), Date(s(u"ym")), Text(s(u"pvd_no"), 10),
            Text(s(u"bill_no"), 20), Text(s(u"pat_no"), 20), Text(s(u"pat_nm"), 64), Date(s(u"seikyuufrom")),
            Date(s(u"seikyuuto")), Date(s(u"issue_date")), Text(s(u"futan"), 10), Text(s(u"honnin"), 10),
            Text(s(u"kubun"), 255), Text(s(u"svc_days_list"), 31), Text(s(u"bikou"), 255),
            Cur(s(u"kingaku11")), Cur(s(u"kingaku12")), Cur(s(u"kingaku22")), Cur(s(u"kingakukei")),
            withDefault(Integer(s(u"kubunhikitugimode")), QStringLiteral("0")), cap,
            Long(s(u"meisaishoid")) },
        { PrimaryKey({ s(u"mbid") }),
            PlainIndex(s(u"pat_month"), { s(u"pat_id"), s(u"ym"), s(u"pvd_no") }) } };
}

// The lines of the receipts: insured lines and lines outside the insurance,
// numbered from 1 in each list.
TableSpec receiptLines()
{
    return { s(u"t_med_bill_detail"),
        { Long(s(u"mbid")), Long(s(u"pat_id")), Date(s(u"ym")), Text(s(u"pvd_no"), 10), Long(s(u"line_no")),
            YesNo(s(u"hokengai")), Text(s(u"item_name"), 255), Cur(s(u"tanka")), Cur(s(u"suuryou")),
            Cur(s(u"kingaku")), YesNo(s(u"taxflg")), Cur(s(u"shouhizei")) },
        { PlainIndex(s(u"receipt"), { s(u"mbid") }) } };
}
}

// Medical billing: statements and their items, invoices and their items,
// and the receipts with their lines.
QList<TableSpec> medicalTables()
{
    return {
        statements(),
        { s(u"med_meisai"), { required(Long(s(u"id"))), required(Long(s(u"itemid"))), Cur(s(u"itemvalue")) },
            { IndexSpec { s(u"pk_med_meisai"), { s(u"id"), s(u"itemid") }, true, true } } },
        invoice(s(u"f09"), 20, 100),
        invoice(s(u"f09kouki"), 20, 80),
        socialInsuranceInvoice(),
        { s(u"f10meisai"), { required(Long(s(u"f10id"))), required(Long(s(u"nid"))), Cur(s(u"nvalue")) },
            { IndexSpec { s(u"f10meisai_pk"), { s(u"f10id"), s(u"nid") }, true, true } } },
        receiptHeaders(),
        receiptLines(),
    };
}

} // namespace tvn::db
