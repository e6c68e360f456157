#pragma once

#include "db/RowStamp.h"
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
// prefix: the lowest of all); typed characters match themselves. stamp,
// when given, gets the stamp of the row found (InsrStamp; no rows when
// none).
std::optional<InsrRecord> FindInsr(dao::Database& db, const QString& prefix, db::RowStamp* stamp = nullptr);
// The insurer of exactly that number, with its stamp like FindInsr.
std::optional<InsrRecord> LoadInsr(dao::Database& db, const QString& insrNo, db::RowStamp* stamp = nullptr);
// The stamp of the stored row of the number (no rows when none).
db::RowStamp InsrStamp(dao::Database& db, const QString& insrNo);
// Replaces the insurer's row (delete and insert in one transaction) when
// the stored rows are as the screen loaded them: the row of loadedNo
// (the insurer the screen searched; nullopt when none) still that of
// `loaded` when the number is unchanged (else Changed), and no row under
// any other number being saved (else Taken, as for a new insurer whose
// number another PC has stored). Nothing is written unless Saved. Throws
// dao::Error, leaving the stored row as it was.
[[nodiscard]] db::StampCheck SaveInsr(dao::Database& db, const InsrRecord& r,
    const std::optional<QString>& loadedNo, const db::RowStamp& loaded);
// Throws dao::Error.
void DeleteInsr(dao::Database& db, const QString& insrNo);

} // namespace tvn::masters
