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

// A line of the file that is not taken, and why (in Japanese).
struct CsvRefusedLine {
    int line; // from 1, as an editor counts the lines
    QString reason;
    bool operator==(const CsvRefusedLine&) const = default;
};

// What the file gives: the lines to take, and the lines left out.
struct CsvPatientsFile {
    QList<QStringList> lines;
    QList<CsvRefusedLine> refused;
};

// The lines of the file's text, each split into fields, with the reading
// (field 3) made half-width katakana. Lines end with CR LF (or LF alone);
// empty lines are passed over. A line is left out, with its reason, when a
// double quote is not closed (the rest of the line would be glued into one
// field) or when it has no name (a line of commas would be a nameless
// patient).
CsvPatientsFile ParseCsvPatients(const QString& text);

// Reads the file as CP932 and parses it (ParseCsvPatients). nullopt when it
// cannot be read or is refused whole; error then says why in Japanese. A
// file is refused whole when it is UTF-8 (its names would be stored
// garbled), holds bytes that are no CP932 character, or ends lines with CR
// alone (its patients would run into one line).
std::optional<CsvPatientsFile> ReadCsvPatients(const QString& path, QString* error = nullptr);

// The box telling the lines left out (at most the first ten, then how many
// more), or "" when none was.
QString CsvRefusedLinesMessage(const QList<CsvRefusedLine>& refused);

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
