#pragma once

#include "platform/types/Value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tvn {
class acrA4_Base;
}
namespace tvn::report {
class PageSink;
}

namespace tvn::claimout {

// The record source of the invoice designs over the r_nib_form011 rows of
// keys: "SELECT * FROM r_nib_form011 WHERE key_id IN (?, ...)" with each key
// bound as a number. A key that is no whole number is left out.
QString InvoiceRecordSource(const QStringList& keys, QList<tvn::Value>* params);

// Appends the invoice pages of the rows of keys to the container, one page
// per row in the order the database gives them, each row through the design
// of its own month (rptF3H2701 from 2015-01, rptF3 before), and sets the
// container's print range to all its pages. Answers the number of pages
// appended, or -1 when the rows could not be read (fault then says why).
int RunInvoiceReports(acrA4_Base& container, const QStringList& keys, QString* fault = nullptr);
// The same, handing each page to sink as soon as it is laid out.
int RunInvoiceReports(report::PageSink& sink, const QStringList& keys, QString* fault = nullptr);

} // namespace tvn::claimout
