#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::masters {

// The diseases and conditions (疾病・状態等) that entitle a medical-insurance
// patient to more visits: annexed table 7, annexed table 8 and the two
// severe-child classes, each with its two-digit code.
struct SippeiJoutai {
    int no; // running number, 1 to 39
    QString table; // "別表7", "別表8", "他"
    QString code;
    QString name;
    QString supplement; // empty except for codes 09 and 10
    QString fullName() const { return name + supplement; }
};

// The table in its fixed order.
const QList<SippeiJoutai>& SippeiJoutaiTable();

// Cleans a code text: the text is split at every single blank, each piece
// trimmed and kept only when it is two digits "0" to "9"; the pieces kept are
// joined by one blank in their order (duplicates and codes outside the table
// stay, nothing is sorted).
QString NormalizeSippeiJoutaiCds(const QString& codes);

// The names of the codes (table order), joined by one blank.
QString SippeiJoutaiNames(const QStringList& tableCodes);

} // namespace tvn::masters
