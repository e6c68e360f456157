/*
 * Turns r_nib_form011 rows into printed invoice pages. A first query reads each row's month and
 * splits the keys into runs of neighbouring rows that share a layout; each run then queries its
 * own keys again through the design for that layout. One counting sink stands in front of the
 * caller's sink for the whole call, so the result covers the pages of all runs. The container
 * overload only wraps the container in a sink and sets the print range afterwards.
 */
#include "claimout/InvoicePrint.h"

#include "claimout/rptF3.h"
#include "common/acrA4_Base.h"
#include "db/DbSession.h"
#include "db/MainDatabase.h"
#include "platform/dao/Dao.h"
#include "platform/report/Page.h"

#include <memory>
#include <vector>

namespace tvn::claimout {

namespace {

// A month on or after this date prints through rptF3H2701; 2014-12 still goes to rptF3.
const QDate kLayout2015(2015, 1, 1);

// Passes pages through and counts them. A page counts only after the inner sink has taken it, so
// an exception from addPage leaves count unchanged.
class InvoiceCountingSink : public report::PageSink {
public:
    explicit InvoiceCountingSink(report::PageSink& sink)
        : sink_(sink)
    {
    }
    void addPage(report::Page&& page) override
    {
        sink_.addPage(std::move(page));
        ++count;
    }
    int count = 0;

private:
    report::PageSink& sink_;
};

// A design whose run error is kept for the caller.
template <class Design> class InvoiceKeptErrors : public Design {
public:
    QString fault;

protected:
    // The base design sees the error first and may cancel its display itself, in which case no
    // text is kept. Otherwise the text goes to fault and the display is cancelled, so the caller
    // reports it.
    void error(int number, const QString& description, bool& cancelDisplay) override
    {
        Design::error(number, description, cancelDisplay);
        if (!cancelDisplay) {
            fault = description.isEmpty() ? QStringLiteral("エラー %1").arg(number) : description;
            cancelDisplay = true;
        }
    }
};

template <class Design> bool runInvoiceDesign(const QStringList& keys, report::PageSink& sink, QString* fault)
{
    InvoiceKeptErrors<Design> design;
    QList<Value> params;
    const QString sql = InvoiceRecordSource(keys, &params);
    design.PRF03Exec(nullptr, db::DbFilePath, sql, params);
    // A binding fault has to be checked before run(), which would otherwise start on a design
    // without its data.
    if (!design.bindFault().isEmpty()) {
        if (fault)
            *fault = design.bindFault();
        return false;
    }
    const bool ok = design.run(sink);
    if (!ok && fault)
        *fault = design.fault.isEmpty() ? QStringLiteral("請求書を印刷できませんでした。") : design.fault;
    return ok;
}

} // namespace

// Marks and params grow together, so the placeholders match the bound values: " 12 ", "abc", "7"
// gives IN (?, ?) with 12 and 7. Values are appended, so params should come in empty.
QString InvoiceRecordSource(const QStringList& keys, QList<Value>* params)
{
    QStringList marks;
    for (const QString& key : keys) {
        bool ok = false;
        const qint64 id = key.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        marks << QStringLiteral("?");
        params->append(Value(static_cast<long long>(id)));
    }
    // An empty IN () is not valid SQL; this query is valid and yields no rows.
    if (marks.isEmpty())
        return QStringLiteral("SELECT * FROM r_nib_form011 WHERE 1=0");
    return QStringLiteral("SELECT * FROM r_nib_form011 WHERE key_id IN (") + marks.join(QStringLiteral(", "))
        + u')';
}

int RunInvoiceReports(report::PageSink& sink, const QStringList& keys, QString* fault)
{
    // The rows' months in the order the designs read them: consecutive rows
    // of one layout print through one run of their design.
    std::vector<std::pair<bool, QStringList>> runs; // (from 2015-01, keys)
    try {
        db::DbSession session = db::DbSession::Main(true);
        if (!session.ok()) {
            if (fault)
                *fault = session.fault().message;
            return -1;
        }
        QList<Value> params;
        const QString sql = InvoiceRecordSource(keys, &params);
        auto rs = session.db().OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
        for (; !rs->Eof(); rs->MoveNext()) {
            const auto ym = rs->value(QStringLiteral("YM")).toDate();
            const bool late = ym && ym->date() >= kLayout2015;
            // Only a change of layout starts a new run, which keeps the database's order. 2014-12,
            // 2015-01, 2015-02 make two runs; 2015-01, 2014-12, 2015-02 make three. A row without
            // a month counts as the earlier layout.
            if (runs.empty() || runs.back().first != late)
                runs.emplace_back(late, QStringList {});
            runs.back().second << rs->value(QStringLiteral("key_id")).toString();
        }
    } catch (const std::exception& e) {
        if (fault)
            *fault = db::DbFaultOf(e).message;
        return -1;
    }
    InvoiceCountingSink counting(sink);
    for (const auto& [late, runKeys] : runs) {
        const bool ok = late ? runInvoiceDesign<rptF3H2701>(runKeys, counting, fault)
                             : runInvoiceDesign<rptF3>(runKeys, counting, fault);
        // Pages of earlier runs have already reached the sink and stay there, although the answer
        // is -1.
        if (!ok)
            return -1;
    }
    return counting.count;
}

int RunInvoiceReports(acrA4_Base& container, const QStringList& keys, QString* fault)
{
    ContainerPageSink sink(container);
    const int result = RunInvoiceReports(sink, keys, fault);
    // The range is set after a failure too, and toPage includes pages the container held before
    // this call.
    container.printer().fromPage = 1;
    container.printer().toPage = container.pages().count();
    return result;
}

} // namespace tvn::claimout
