#pragma once

#include "claimout/CsvWork.h"
#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <exception>

namespace tvn::claimout {

// What the builders of the work sets share: the month as the tables key it,
// the readers of a row's columns in the record formats, the texts of their
// failures and the writing of a set's four files.

// "yyyymm".
QString CsvYyyymm(const QDate& d);

// The readers of one row's columns in the record formats (no row: "0" for
// a number, an empty quoted field for a text).
struct CsvFields {
    const dao::Recordset* rs;
    QString num(const char* col, int w) const { return basFncFmtNum(rs, kFmtValue, w, QLatin1String(col)); }
    QString numText(const char* col, int w) const
    {
        return basFncFmtNum(rs, kFmtText, w, QLatin1String(col));
    }
    QString date8(const char* col) const
    {
        return basFncFmtNum(rs, kFmtPattern, 8, QLatin1String(col), QStringLiteral("yyyymmdd"));
    }
    QString month6(const char* col) const
    {
        return basFncFmtNum(rs, kFmtPattern, 6, QLatin1String(col), QStringLiteral("yyyymm"));
    }
    QString text(const char* col, int w) const { return basFncFmtHan(rs, kFmtText, w, QLatin1String(col)); }
    QString text(const QString& col, int w) const { return basFncFmtHan(rs, kFmtText, w, col); }
};

// Why an office number names no work set: none given, or not the ten
// digits a claim file carries; "" when base (the set's name) is one.
QString CsvOfficeRefusal(const QString& pvdNo, const QString& base);
// A value too wide for its field, met while writing for whom (where).
QString CsvTooWideFault(const CsvFieldTooWide& e, const QString& where);
// Any other failure: the engine's number and description, or the text.
QString CsvFailureFault(const std::exception& e);

// Writes a set's three data files and its header; a file that fails is
// removed and fault says why.
bool WriteWorkSetFiles(
    const WorkSetPaths& paths, const QStringList data[3], const WorkSetHeader& header, QString& fault);

} // namespace tvn::claimout
