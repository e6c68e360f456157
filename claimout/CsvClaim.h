#pragma once

#include "claimout/CsvWork.h"
#include "db/ReportStat.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace tvn::claimout {

// The claim work sets of an own office and month, built from the queued
// patients (w_print_queue rows of the office and month): the benefit
// statements "7131" (form 1) and "7132" (form 6) with the claim-summary
// lines "7111" of the invoice, and the care-management statements "8121"
// with their own "7111" lines. The builders write on the connection they are
// given (the run holds it) and move the report states of what they write to
// "4" (output under way); the run's confirmation settles them.

// What a builder answers: the work set's base name when it was built, a
// text beginning with "!NoData " and the table when there was nothing to
// claim, or "" with fault on a failure (the set is then incomplete).
struct CsvBuild {
    QString name;
    QString fault;
    bool built() const { return !name.isEmpty() && !name.startsWith(u'!'); }
    bool noData() const { return name.startsWith(u'!'); }
    bool failed() const { return name.isEmpty(); }
};

inline const QString kNoDataQueue = QStringLiteral("!NoData w_print_queue");
inline const QString kNoDataBase = QStringLiteral("!NoData q_npb_base");
inline const QString kNoDataNah = QStringLiteral("!NoData npb_nah");

// The invoice totals of the office and month of the queued patients (the
// 92 amounts of r_nib_form011, f00..f91) from which the "7111" lines are
// written, and the public-expense blocks of the month: law number and the
// first index of its block.
struct InvoiceTotals {
    QString pvdNo;
    std::array<Currency, 92> f {};
    struct Block {
        int law = 0;
        int column = 0;
    };
    QList<Block> pubBlocks;
};
// Builds the totals of the queued patients (in queue order) of the office
// and month on the run's connection, dated billDate; nullopt when no patient
// has claims; the states it moves go into the run's recorder. Throws on a
// failure.
using InvoiceTotalsSource
    = std::function<std::optional<InvoiceTotals>(dao::Database&, const QString& pvdNo, const QDate& month,
        const QDate& billDate, const QList<qint32>& patients, db::ReportStatRecorder* recorder)>;

// The "7111" lines of the totals: the service claims (kind 01) and the
// care-management claims (kind 02) of the insurance, the public-assistance
// blocks (law 12, kinds 01 and 02) and one line per public-expense block of
// the month; a block writes its line only when its count is above 0.
// Throws CsvFieldTooWide.
QStringList ClaimSummaryLines(const InvoiceTotals& totals, const QDate& month);

// The exchange-information number of a claim form: "1" 7131, "6" 7132,
// "2" 7142, "3" 7152, "4" 7162.
QString ClaimExchangeNumber(const QString& formId);
// The records of one statement of the form ("" lines when the patient has
// none). The run asks for forms "1" and "6"; the facility forms "3" and "4"
// add their emergency-care (03) and special-treatment (04) records. Throws
// CsvFieldTooWide and dao::Error.
QStringList ClaimStatementLines(
    dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month, const QString& formId);
// The emergency treatment management totals of a month (row rec_no 99 of
// npb_em_tr): the days are the counts of the code "229000", the units its
// points when all its rows agree, else the master's points of "229000" (500
// without it); no days clear the three totals. Throws dao::Error.
void SetEmTrData(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month);

// The claim work set (mode Claim). processMonth is the claim date whose
// year and month the header carries. The states "RESULT" of the patients
// whose statements were written move to 4, into recorder (the CSV run's).
CsvBuild basFncMakeCSV(dao::Database& db, const QString& pvdNo, const QDate& month, const QDate& processMonth,
    const InvoiceTotalsSource& invoice, db::ReportStatRecorder* recorder);
// The care-management work set (mode CareMgmt); the states "SvcUse" of its
// patients move to 4, into recorder.
CsvBuild basFncMakeCSVG2(dao::Database& db, const QString& pvdNo, const QDate& month,
    const QDate& processMonth, db::ReportStatRecorder* recorder);
// Puts the care-management set's statement lines into the claim set of the
// same office and month: kCsvDone, kCsvNoWorkFile or kCsv*Differs (the code
// of the last header line that differs), -1 with fault.
int basFncMergeCSVG2(const QString& claimSet, const QString& careSet, QString& fault);

} // namespace tvn::claimout
