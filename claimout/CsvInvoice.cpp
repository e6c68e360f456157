#include "claimout/CsvInvoice.h"

#include "claimout/InvoiceTotals.h"
#include "platform/dao/Error.h"
#include "platform/types/DateTime.h"

namespace tvn::claimout {

std::optional<InvoiceTotals> InvoiceTotalsOfQueue(dao::Database& db, const QString& pvdNo, const QDate& month,
    const QDate& billDate, const QList<qint32>& patients, db::ReportStatRecorder* recorder)
{
    // One totals run over the queued patients of the office and month: the
    // row it writes is the office's month, and the summary lines are read
    // back from it.
    InvoiceRun run(db, billDate, recorder);
    QString key;
    QStringList faults;
    for (const qint32 pat : patients) {
        const BillResult r = run.SumUp(pat, pvdNo, month);
        if (!r.key.isEmpty())
            key = r.key;
        if (!r.fault.isEmpty())
            faults << r.fault;
    }
    const BillResult closed = run.Close();
    if (!closed.key.isEmpty())
        key = closed.key;
    if (!closed.fault.isEmpty())
        faults << closed.fault;
    if (!faults.isEmpty())
        throw dao::Error(0, faults.join(QStringLiteral("\r\n")));
    if (key.isEmpty())
        return std::nullopt;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM r_nib_form011 WHERE key_id=?"),
        dao::dbOpenForwardOnly, 0, { Value(key.toLongLong()) });
    if (rs->Eof())
        return std::nullopt;
    InvoiceTotals t;
    t.pvdNo = rs->value(QStringLiteral("pvd_no")).toString();
    for (int i = 0; i < kBillTotals && i < int(t.f.size()); ++i) {
        const Value v = rs->value(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')));
        t.f[i] = v.isNull() ? Currency() : v.toCurrency();
    }
    // Every public-expense row of the invoice's layout of the month, laws 10
    // and 25 included, so that each block with a count has its line.
    for (long row = 4; row <= 16; ++row) {
        const int law = GetBillPubLawNo(row, month);
        const int column = law > 0 ? GetBillPubColumn(law, month) : 0;
        if (law > 0 && column > 0)
            t.pubBlocks.push_back({ law, column });
    }
    return t;
}

} // namespace tvn::claimout
