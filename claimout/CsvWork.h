#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Value.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <stdexcept>

namespace tvn::claimout {

// The claim CSV for transmission is made in two stages. A builder reads the
// claim tables of one own office and month and writes a work set under the
// program folder's "csv_wk": three data files of finished lines and a
// header file. The writer then copies the lines to the chosen medium with a
// control record, record numbers and an end record. Every work and output
// file is Shift-JIS (CP932) with CR LF line ends.

// Result codes of the builders' merge, the check and the writer.
inline constexpr int kCsvDone = 1;
inline constexpr int kCsvStopped = 3;
inline constexpr int kCsvNoWorkFile = 10;
inline constexpr int kCsvInsurerDiffers = 20;
inline constexpr int kCsvOfficeDiffers = 21;
inline constexpr int kCsvPrefectureDiffers = 22;
inline constexpr int kCsvMonthDiffers = 23;
QString basFncCSVResultMsg(int code);

// The closing sentences of the three stages, after the fault's own text.
inline const QString kCsvBuildStopped = QStringLiteral("CSV作成処理を中断します。");
inline const QString kCsvHandOverStopped = QStringLiteral("CSVのメディアへの書き出し処理を中断します。");
inline const QString kCsvWriteStopped = QStringLiteral("CSV出力処理を中断します。");

// The kinds of work set.
enum class CsvMode {
    Claim = 0, // 001 "7111", 002 empty, 003 "7131"/"7132", header 000
    Benefit = 1, // 004 "8211", 006 empty, 005 "8221", header 010
    CareMgmt = 2, // 007 "7111", 008 empty, 009 "8121", header 020
    Combined = 3, // "billwork": 001, 002, 003, 000
};

// The header file of a work set: seven lines.
struct WorkSetHeader {
    QString insrNo = QStringLiteral("\"000000\""); // with its quotes
    QString pvdNo = QStringLiteral("0000000000");
    QString prefNo = QStringLiteral("00");
    QString procYm = QStringLiteral("000000");
    qint32 count1 = 0, count2 = 0, count3 = 0;
    QByteArray bytes() const; // the seven lines, CP932, CR LF
};

struct WorkSetPaths {
    QString data[3];
    QString header;
    qint64 EstSize = 0; // estimated output size in bytes
};

// The folder of the work sets: "csv_wk" under the program folder.
QString CsvWorkDir();
// The base name of an office's month: the office number and the month as
// era letter, two-digit era year and month ("1371234567H2703"). "" when the
// office number is not ten digits (it names a file).
QString CsvBaseName(const QString& pvdNo, const QDate& month);
// The paths of a work set of the base name (for Combined the base name is
// ignored: "billwork").
WorkSetPaths CsvWorkSetPaths(const QString& baseName, CsvMode mode);

// The check before the writer: the four files exist, the header read, the
// output size estimated. code is kCsvDone, kCsvNoWorkFile, or -1 with fault.
struct WorkSetCheck {
    int code = -1;
    WorkSetPaths paths;
    WorkSetHeader header;
    QString fault;
};
WorkSetCheck basFncChkWkFile(const QString& baseName, CsvMode mode);
// Reads a header file into header (a file of zero bytes leaves it as it was).
// False with fault when it cannot be read.
bool ReadWorkSetHeader(const QString& path, WorkSetHeader& header, QString& fault);
// Deletes the four files of a work set.
void DeleteWorkSet(const WorkSetPaths& paths);

// The lines of a text file in CP932 without their line ends (the last line
// end optional). False with fault when it cannot be read: the path and the
// cause, as the file layer tells it.
bool ReadCp932Lines(const QString& path, QList<QByteArray>& lines, QString& fault);
// Writes bytes to a file, replacing it only once the whole file is written;
// on failure nothing is left under the name and fault tells why.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& fault);
// Writes a file of a work set: in place and without syncing it to disk (the
// set lives only until the writer of its run has copied it out); a failed
// write removes the file, and fault tells why.
bool WriteWorkFile(const QString& path, const QByteArray& bytes, QString& fault);

// Field formats --------------------------------------------------------------

// A value too wide for its field: the set stops naming the field instead of
// cutting the number.
class CsvFieldTooWide : public std::runtime_error {
public:
    explicit CsvFieldTooWide(const QString& field);
    QString field;
};

// How a formatter reads its value: 1 the value itself, 2 its text, 3 the
// value formatted with a pattern ("yyyymm", "yyyymmdd" on a date).
inline constexpr int kFmtValue = 1;
inline constexpr int kFmtText = 2;
inline constexpr int kFmtPattern = 3;

// A number zero-padded to width (a negative one "-" and width - 1 digits),
// fractions rounded half away from zero; empty for a null value or empty
// text. Throws CsvFieldTooWide(field) when it takes more than width
// characters.
QString FmtNum(const Value& v, int mode, int width, const QString& field, const QString& pattern = {});
// Half-width text in quotes: each character narrowed and kept when it is one
// byte in CP932 (kanji and hiragana are left out; a voiced kana becomes its
// two half-width characters), cut to width characters without parting a
// kana from its voicing mark, trimmed, quotes doubled.
QString FmtHan(const Value& v, int mode, int width, const QString& pattern = {});
// Characters start..start+width-1 (from 1) of the text through the same
// filter, padded with blanks to width, in quotes.
QString FmtHanPart(const Value& v, int mode, int start, int width, const QString& pattern = {});
// Full-width text of width bytes (width / 2 characters) in quotes: the text
// and one blank, widened, cut or padded with ideographic spaces.
QString FmtZen(const Value& v, int mode, int widthBytes, const QString& pattern = {});

// The same read from a recordset's column: with no row (none given or at
// its end) FmtNum gives "0" and the text formats an empty quoted field.
QString basFncFmtNum(
    const dao::Recordset* rs, int mode, int width, const QString& column, const QString& pattern = {});
QString basFncFmtHan(
    const dao::Recordset* rs, int mode, int width, const QString& column, const QString& pattern = {});
QString basFncFmtHanPart(const dao::Recordset* rs, int mode, int start, int width, const QString& column,
    const QString& pattern = {});
QString basFncFmtZen(
    const dao::Recordset* rs, int mode, int widthBytes, const QString& column, const QString& pattern = {});

// A unit price as its two digits before the point and two after (11.40
// gives "1140"); throws CsvFieldTooWide(field) at 100 or more.
QString FmtUnitPrice(const Value& v, const QString& field);

} // namespace tvn::claimout
