#pragma once

#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tvn::medical {

// A medical statement's patient and month, as the receipt offer lists it.
struct PatMonth {
    qint32 patId = 0;
    QDate month; // first day
    QString patCd;
    QString patNm;
};

// The statements of patients in the master from the month `cutOff` on that
// have no receipt of their patient and month at any office, by month and
// patient. Throws dao::Error when they cannot be read.
QList<PatMonth> ReadStatementsWithoutReceipt(dao::Database& db, const QDate& cutOff);

// The list of the offer: before each new month a heading "[令和7年5月分]",
// then one line per row with the patient's name and, when the patient has a
// code, " (code)"; every line starts with a CR LF.
QString FormatPatMonthList(const QList<PatMonth>& rows);

// Offers to build the receipts that the statements of last month and later
// lack (last month counted from today) and, on Yes, builds them for every
// own office. Answers whether receipts were built. A failure while building
// is shown with its patient and month and ends the offer; the receipts built
// before it stay. A patient whose month cannot be priced (its benefit share)
// gets no receipt, the others go on, and a list at the end names each such
// patient and month once, with why and how the receipts are made after the
// mend (the month's fixing).
bool MakeReceiptData(dao::Database& db, const QDate& today = QDate::currentDate());

// Makes the database upgrade run the offer when it reaches the version that
// brought the receipts.
void InstallReceiptOffer();

} // namespace tvn::medical
