#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tvn::claims {

// The claim chooser "帳票(様式)・事業所選択" as plain functions: the statements
// built for a patient's month, in the order the chooser lists them.

// One statement of the month.
struct ClaimChooserRow {
    QDate month; // first day
    QString pvdNo, pvdNm; // of m_pvd: empty when the office is not registered
    QString formLabel; // "2", "2-2", "3", "4", "5", "医" or ""
    qint32 statementId = 0; // print_work01.id; 0 for a long-term-care form
};

struct ClaimChooserList {
    bool patientFound = false;
    QString patLabel; // "利用者名: 山田花子 (ID:0001)"
    QList<ClaimChooserRow> rows;
};

// The label of a claim form: form_id 1 "2" (様式第二), 2 "3", 3 "4", 4 "5",
// 6 "2-2"; "" for any other.
QString NpbFormLabel(const QString& formId);
// The form id the long-term-care editor takes for a label: "6" for "2-2",
// else the label's number less one; "" for "医" and any other label.
QString FormIdOfLabel(const QString& label);

// Months as the chooser shows them ("H31年01月", "R07年04月") and read back in
// any era (nullopt for a text that is no month).
QString ClaimMonthText(const QDate& month);
std::optional<QDate> ReadClaimMonth(const QString& text);

// The patient and the statements of the month: the long-term-care forms
// (npb_base) and the medical statements (print_work01), sorted by month
// text, office number and form label. Throws dao::Error.
ClaimChooserList ReadClaimChooser(dao::Database& db, qint32 patId, const QDate& month);

} // namespace tvn::claims
