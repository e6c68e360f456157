#pragma once

#include "db/DbSession.h"
#include "medical/MedBillForPat.h"
#include "platform/types/DateTime.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace tvn::medical {

// The rules of the receipt editor that need no screen.

// 負担割合 as it stands after it was typed: the leading number at most 0
// (also a text without one, which the share reads as 0) gives "", above 10
// "10割", otherwise the number and "割".
QString MedBillFutanInput(const QString& text);

// A row of a line grid as the screen holds it: name, unit price, quantity,
// amount, tax flag ("1" taxed) and tax (the last two on the 保険外 grid).
struct MedBillRowTexts {
    QString name, tanka, suuryou, kingaku, taxFlg, tax;
};

// The cells a change of column (1 to 6) of a row brings along: the amount
// when unit price or quantity changed and both are numbers; on the 保険外
// grid the tax of the amount in the receipt's period when the flag is "1",
// else no tax.
void MedBillRecalcRow(
    MedBillRowTexts& row, bool hokengai, int changedColumn, const QDate& from, const QDate& to);
// The line of a row: every column, the amount 0 when it is no number; an
// insured line has no tax flag and no tax.
void MedBillLineFromRow(clsMedBillForPatDetail& line, const MedBillRowTexts& row, bool hokengai);
// The row of a line.
MedBillRowTexts MedBillRowFromLine(const clsMedBillForPatDetail& line, bool hokengai);
// The month's first day when aDate lies in another month than the month
// aYM, else aDate; the last day likewise.
QDate MedBillClampFrom(const QDate& aDate, const QDate& aYM);
QDate MedBillClampTo(const QDate& aDate, const QDate& aYM);
// A receipt's stored date as a date; the empty date (DateTime()) gives an
// invalid one.
QDate MedBillDateOf(const DateTime& d);

// The receipts of a month that has none, made from the patient's insurance
// periods of the month (with the 保険外 lines of the latest earlier month on
// the first), each with issue date now, its period within the month, and
// the receipt numbers that follow the highest stored one, in page order.
// Nothing is stored. A fault when the periods or the numbers could not be
// read; no receipt when the month has no insurance period. When the periods
// cannot price the month (ReadMedPeriodsOfMonth) no receipt is made and
// `problem` receives why; otherwise it is left empty.
db::DbFault CreateMedBillsOfMonth(
    dao::Database& db, clsMedBillForPatHeaderCollection& month, const DateTime& now, QString& problem);

// The next receipt number: the highest stored number plus 1 ("1" when none
// is a number).
QString NextMedBillNo(dao::Database& db);

// Stores a receipt as the screen shows it: a stored receipt is updated in
// place; a receipt made on the screen gets its row and keeps the number and
// issue date it showed (a new number only when it showed none). All or
// nothing.
MedBillOutcome SaveMedBillAsShown(dao::Database& db, clsMedBillForPatHeader& receipt);

// The heading of the warning after a print of the receipt editor whose
// receipt state ("MedINSD" at 3) could not be written; the cause follows.
inline const QString kReceiptStateNotWritten = QStringLiteral("領収書の印刷履歴を記録できませんでした。");

// A receipt line the hidden reload takes from the statement's items
// (med_meisai item ids): unit price, count (-1: none, quantity 1) and
// amount (-1: none, price x quantity).
struct MedReceiptFeeRow {
    const char* name;
    int price;
    int count;
    int amount;
};
const QList<MedReceiptFeeRow>& MedReceiptFeeRows();

// What the hidden reload takes from the month's statement of the patient and
// office: one insured line for each row of MedReceiptFeeRows whose amount is
// not 0 (the 24-hour line named 対応体制 above 4,000 yen), the statement's
// 本人・家族 code (f08), benefit rate in tenths (f16), public-expense rate
// and service days. found false without statement.
struct MedStatementForReceipt {
    bool found = false;
    Value honninCode;
    Value rateTenths;
    Value pubRate;
    QString svcDays; // f94
    QString kubun; // 区分 of the statement (MedStatementKubun)
    MedBillDetailList lines;
};
MedStatementForReceipt ReadMedStatementForReceipt(
    dao::Database& db, qint32 patId, const QDate& ym, const QString& pvdNo);
// 負担割合 of a statement: 100 - the larger of 10 x rate and the public
// rate, in tenths with "割"; "" for 0.
QString MedStatementFutan(const Value& rateTenths, const Value& pubRate);
// 区分 of a statement: the insurance kind by f05 modulo 8 ("社保", "国保" or
// "退職" when f06 is 2, "公費", "後期"), then for each public-expense name
// (f114, f116) the text inside its parentheses appended after a blank while
// the whole stays within 13 characters; trimmed.
QString MedStatementKubun(const Value& f05, const Value& f06, const Value& f114, const Value& f116);

// The 負担割合 and 区分 of the patient's latest receipt of an earlier month
// at the office (texts the staff may have changed by hand) and whether that
// receipt carries them on (kubunhikitugimode other than 0); found false when
// there is none.
struct EarlierReceiptTexts {
    bool found = false;
    QString futan;
    QString kubun;
    bool carried = false;
};
EarlierReceiptTexts ReadEarlierReceiptTexts(
    dao::Database& db, qint32 patId, const QDate& ym, const QString& pvdNo);

} // namespace tvn::medical
