/*
 * Reads the public-expense kinds from their built-in data file into typed rows. parsePubExpKinds
 * leaves the header and column count to forEachDataRow, then converts and checks the fields of
 * each row; the small helpers add the file name to the faults. The first bad field throws, so no
 * partial list is returned. shippedPubExpKinds parses once and hands out the same list afterwards.
 */
#include "db/ShippedPubExp.h"

#include "db/ShippedMasters.h"

#include <stdexcept>

namespace tvn::data {
extern const char kPubExpTsv[];
extern const int kPubExpTsvSize;
}

namespace tvn::db {

namespace {
// parsePubExpKinds reads fields by their position in this list, so a change of order here must be
// made there and in the data file too.
const QStringList kColumns = { QStringLiteral("ins_type"), QStringLiteral("pub_exp_no"),
    QStringLiteral("pub_exp_kouban"), QStringLiteral("law_no"), QStringLiteral("pub_exp_nm"),
    QStringLiteral("pub_exp_snm"), QStringLiteral("rate"), QStringLiteral("sort_order"),
    QStringLiteral("valid_start"), QStringLiteral("valid_end"), QStringLiteral("svc_type_cd") };

[[noreturn]] void fault(int lineNo, const QString& what)
{
    dataFileFault("pub_exp.tsv", lineNo, what);
}

int number(const QString& text, int lineNo, const char* column)
{
    return dataFileNumber(text, "pub_exp.tsv", lineNo, column);
}

QDate isoDate(const QString& text, int lineNo, const char* column)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    // An empty field or an impossible day such as 2024-02-30 is a fault, so both ends of the
    // validity must be filled in.
    if (!d.isValid())
        fault(lineNo, QStringLiteral("%1 is not a date").arg(QLatin1String(column)));
    return d;
}
}

QList<PubExpKindRow> parsePubExpKinds(const QByteArray& tsv)
{
    QList<PubExpKindRow> rows;
    forEachDataRow("pub_exp.tsv", tsv, kColumns, [&](int lineNo, const QStringList& f) {
        PubExpKindRow r;
        r.insType = f[0];
        if (r.insType != u"1" && r.insType != u"2")
            fault(lineNo, QStringLiteral("ins_type is neither 1 nor 2"));
        r.pubExpNo = number(f[1], lineNo, "pub_exp_no");
        r.kouban = f[2];
        r.lawNo = f[3];
        r.name = f[4];
        r.shortName = f[5];
        r.rate = number(f[6], lineNo, "rate");
        r.sortOrder = number(f[7], lineNo, "sort_order");
        r.validStart = isoDate(f[8], lineNo, "valid_start");
        r.validEnd = isoDate(f[9], lineNo, "valid_end");
        // Codes are separated by spaces, and repeated spaces do no harm; an empty field gives a
        // kind without service types.
        r.svcTypes = f[10].split(u' ', Qt::SkipEmptyParts);
        for (const QString& svc : r.svcTypes)
            if (svc.size() != 2 || !svc[0].isDigit() || !svc[1].isDigit())
                fault(lineNo, QStringLiteral("service type %1 is not two digits").arg(svc));
        rows << r;
    });
    return rows;
}

const QList<PubExpKindRow>& shippedPubExpKinds()
{
    static const QList<PubExpKindRow> rows
        = parsePubExpKinds(QByteArray::fromRawData(data::kPubExpTsv, data::kPubExpTsvSize));
    return rows;
}

} // namespace tvn::db
