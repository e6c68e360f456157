#pragma once

#include "db/DbSession.h"
#include "masters/clsMedIns.h"
#include "medical/MedBillForPat.h"
#include "medical/MedDayEval.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace tvn::medical {

// Builds the medical home-nursing fee statements (print_work01 rows with
// their med_meisai items) of a patient's month at one own office, one per
// insurance period of the month, and rebuilds the month's receipts. Answers
// the ids of the statements written, joined by ",", or one message between
// "[" and "]". A message is either a problem of the data (no visits, a visit
// day no period pays for, an insurance kind that cannot be told, a visit
// whose details do not fit ...), for which `failure` stays empty, or, with
// "エラーが発生しました：", a failure of the database (a read or write
// refused), which also goes to `failure`: then what it wrote may be half
// done, and the caller rolls it back. Runs on db, the fixing run's
// connection (inside its transaction when one is open; each period is a
// savepoint of its own). The receipts take their numbers from the run's
// numbering when one is given, else from the highest stored number.
QString Conv2MedResultWithMedHist(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month,
    db::DbFault& failure, MedBillNumbering* numbering = nullptr);

// What a month's insurance periods are read for, which decides the step
// after the mend that the refusal of a share names.
enum class MedMonthRead {
    // The fixing run of the month: after the mend, the month is fixed again.
    Fixing,
    // The receipts of a month fixed before (作成 on the receipt editor, the
    // receipt offer): after the mend, the month's fixing makes them.
    FixedMonth,
};

// The insurance periods of a patient's month, read for pricing it (the
// fixing, a receipt made or rebuilt): "" when they can price it, else the
// problem of the data that keeps the month from being priced: a benefit
// share that is no whole number or lies outside 0 to 10 tenths (which would
// make a negative or an inflated claim), told with the stored values, the
// way to where the staff mend them and the fixing of the month after the
// mend (as `at` needs it) on the fixing screen, one phrase a line (CR LF);
// periods then holds what was read. A failed read throws dao::Error: it is
// a failure, never an empty month.
QString ReadMedPeriodsOfMonth(
    dao::Database& db, masters::clsMedInsList& periods, qint32 patId, const QDate& month, MedMonthRead at);

// Rebuilds and stores only the receipts of a patient, office and month from
// the same computation; the statements and the report states stay as they
// are. Each receipt keeps the id of its period's statement. `problem`
// receives the problem of the data that keeps the month from its receipts
// (that of ReadMedPeriodsOfMonth), with no fault; a fault says that the
// database refused a read or write. In both cases nothing is stored.
db::DbFault CreateMedBillForPat(qint32 patId, const QString& pvdNo, const QDate& month, QString& problem);

// Insurance header codes of a statement ---------------------------------------

// The statement's insurance kind from the period's insurance type: 1 社保,
// 2 国保, 3 公費単独, 4 後期 (the type's number modulo 8; "10" 退職 gives 2);
// 0 when it cannot be told.
int MedInsKind(const QString& medInsType);
// The marker of the kind (f06): 1 後期, 2 退職, else 0.
int MedInsMarker(const QString& medInsType);
// The number of payers (f07) of a statement with n public expenses: 1 単独,
// 2 2併, 3 3併; a 公費単独 statement does not count its first public expense.
int MedPayerCount(bool single, int pubExpCount);
// The person class (f08): "1" to "5" give 1 to 5, anything else 0.
int MedPersonClass(const QString& medInsSelfFlg);

// The built-in short name of a medical public expense by its law number, used
// when its kind is missing; "" for other law numbers or modes.
QString MedPubExpShortName(int lawNo, int mode);
// The label of a medical public-expense kind: its law number, then its short
// name (or its name when that is empty) in brackets; nullopt when the kind is
// not in m_pub_exp. Throws dao::Error when it cannot be read.
std::optional<QString> GetMedPubExpLabel(dao::Database& db, int pubExpNo);
// The label, or without a kind its law number and the built-in short name of
// mode 1 or 2 in brackets. Throws dao::Error when it cannot be read.
QString GetMedPubExpName(dao::Database& db, int pubExpNo, int mode);

// Shares of a statement -------------------------------------------------------

// One public expense of the period as the shares see it.
struct MedShareExp {
    int pubExpNo = 0;
    int rate = 0; // percent the public expense covers
    std::optional<Currency> patShare; // the patient's monthly share, when set
};

struct MedShareInput {
    QString medInsType;
    QString medInsSelfFlg;
    int medInsRate = 0; // benefit rate in tenths
    std::optional<Currency> highCostLimit; // 高額療養費 monthly limit
    QList<MedShareExp> pubExps; // the period's public expenses, in order
    Currency total; // all line amounts
    Currency pub1; // parts borne by public expense 1 and 2
    Currency pub2;
};

// Claims and burdens of the statement (null: empty column).
struct MedShareResult {
    Value f84; // insurance claim
    Value f85; // insurance burden at the high-cost limit
    Value f88; // public expense 1 claim
    Value f89; // public expense 1 burden
    Value f90; // public expense 2 claim
    Value f91; // public expense 2 burden
    bool capped = false; // the insurance burden reached the high-cost limit
};

// The claims of the insurance and up to two public expenses, the insurance
// burden under the high-cost limit and the patient's burden under each
// public expense, rounded half away from zero to whole yen (to 10 yen for
// some public expenses under a reached limit).
MedShareResult ComputeMedShares(const MedShareInput& in);

// Lowers the receipt's self-pay cap to the high-cost limit when it has none
// or a higher one, and recomputes its patient share.
void LowerReceiptCap(clsMedBillForPatHeader& receipt, Currency limit);

// The carried value of a statement column a staff member may correct: the
// patient master's value when it holds more than line breaks (the disease
// text with three line breaks added), else the statement's own value when it
// exists already, else the value of the latest earlier statement of the same
// office, else "".
QString CarriedMedFieldValue(const QString& patientColumn, const std::optional<Value>& patientValue,
    const std::optional<Value>& ownValue, const std::optional<Value>& earlierValue);

// The fault of the first visit day of the month that no period pays for
// (days before the 1st are not checked); no fault when every day is covered.
db::DbFault CheckMedCoverage(
    const QList<MedVisitRow>& rows, const masters::clsMedInsList& periods, const QDate& month);

} // namespace tvn::medical
