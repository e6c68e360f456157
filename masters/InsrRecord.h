#pragma once

#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tvn::masters {

// One insurer (m_insr) as the insurer master edits it. A field holding only
// blanks is stored as null; any other text as typed.
struct InsrRecord {
    QString insr_no;
    QString insr_nm;
    QString insr_zip_code;
    QString insr_address;
    QString insr_tel;

    bool operator==(const InsrRecord&) const = default;
};

// Full-width ASCII characters and the ideographic space turned into their
// half-width forms ("１２３" → "123").
QString ToHalfWidth(const QString& s);

// Every insurer number in number order.
QStringList LoadInsrNos(dao::Database& db);
// The insurer with the lowest number that begins with prefix (an empty
// prefix: the lowest of all); typed characters match themselves.
std::optional<InsrRecord> FindInsr(dao::Database& db, const QString& prefix);
// Replaces the insurer's row (delete and insert in one transaction); throws
// dao::Error, leaving the stored row as it was.
void SaveInsr(dao::Database& db, const InsrRecord& r);
// Throws dao::Error.
void DeleteInsr(dao::Database& db, const QString& insrNo);

} // namespace tvn::masters
