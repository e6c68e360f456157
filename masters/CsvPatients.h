#pragma once

#include "platform/dao/Dao.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tvn::masters {

// Patients taken over from the patient list another program writes as a CSV
// file: Shift-JIS (CP932), one patient per line, the fields ID, name,
// reading, sex, date of birth, age, postal code, address and telephone.

// Hiragana become katakana, then every full-width character its half-width
// form: letters, digits and signs, the ideographic space (a blank) and the
// katakana with their signs ("ガ" becomes "ｶ" followed by the voicing mark
// "ﾞ"). Characters without a half-width form stay as they are.
QString ToHalfWidthKatakana(const QString& s);

// The fields of one line, separated by commas; a comma inside double
// quotes belongs to its field. The quotes themselves are dropped, a doubled
// quote inside quotes stands for one quote.
QStringList SplitCsvLine(const QString& line);

// The lines of the file's text, each split into fields, with the reading
// (field 3) made half-width katakana. Lines end with CR LF (or LF alone);
// empty lines are passed over.
QList<QStringList> ParseCsvPatients(const QString& text);

// Reads the file as CP932 and parses it (ParseCsvPatients). nullopt when it
// cannot be read; error then says why in Japanese.
std::optional<QList<QStringList>> ReadCsvPatients(const QString& path, QString* error = nullptr);

// Whether m_insd holds a patient with exactly this ID, name and reading as
// the import stores them (an empty text is stored as null).
bool FindPatId(dao::Database& db, const QString& code, const QString& name, const QString& reading);

// One line as the list shows it: the fields by position (ID, name,
// converted reading, sex, date of birth, age, postal code, address,
// telephone); missing fields are empty.
struct CsvPatient {
    QString code, name, reading, sex, birthday, age, zipCode, address, tel;
    static CsvPatient fromFields(const QStringList& fields);
};

// Why a patient of the list cannot be stored: a date of birth that is no
// date, or a value the database refuses (a text longer than its column).
struct CsvLineError {
    qsizetype index; // of the patient in the list given
    QString description;
};

// Adds the patients as new rows of m_insd in one transaction and returns
// their new pat_id, in order (the numbers of the engine's counter, never
// used before). pat_sex is "1" for "男" and "2" otherwise, the postal code
// loses its "-", the date of birth is read as a date; empty texts are
// stored as null; nothing else of the row is set. Throws CsvLineError for a
// patient that cannot be stored and dao::Error for any other failure of the
// database; nothing is stored then.
QList<qint32> RegisterCsvPatients(dao::Database& db, const QList<CsvPatient>& patients);

} // namespace tvn::masters
