#include "claimout/CsvWork.h"

#include "common/TextUtil.h"
#include "db/MainDatabase.h"
#include "masters/CsvPatients.h"
#include "platform/types/Era.h"
#include "platform/types/Sjis.h"
#include "platform/types/Value.h"
#include "platform/types/VbFormat.h"

#include "platform/win/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>

namespace tvn::claimout {

QString basFncCSVResultMsg(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("正常終了");
    case 2:
        return QStringLiteral("キャンセル");
    case 3:
        return QStringLiteral("中止");
    case 4:
        return QStringLiteral("再試行");
    case 5:
        return QStringLiteral("無視");
    case 6:
        return QStringLiteral("はい");
    case 7:
        return QStringLiteral("いいえ");
    case kCsvNoWorkFile:
        return QStringLiteral("ワークファイルが見つかりません。");
    case kCsvInsurerDiffers:
        return QStringLiteral("サービス事業所と居宅支援事業所の保険者番号が違います。");
    case kCsvOfficeDiffers:
        return QStringLiteral("サービス事業所と居宅支援事業所の事業所番号が違います。");
    case kCsvPrefectureDiffers:
        return QStringLiteral("サービス事業所と居宅支援事業所の都道府県番号が違います。");
    case kCsvMonthDiffers:
        return QStringLiteral("サービス事業所と居宅支援事業所の処理対象年月が違います。");
    default:
        return QStringLiteral("予期せぬエラー");
    }
}

QByteArray WorkSetHeader::bytes() const
{
    const QString text = insrNo + QStringLiteral("\r\n") + pvdNo + QStringLiteral("\r\n") + prefNo
        + QStringLiteral("\r\n") + procYm + QStringLiteral("\r\n") + QString::number(count1)
        + QStringLiteral("\r\n") + QString::number(count2) + QStringLiteral("\r\n") + QString::number(count3)
        + QStringLiteral("\r\n");
    return toCp932(text);
}

QString CsvWorkDir()
{
    return QDir(db::AppPath()).filePath(QStringLiteral("csv_wk"));
}

QString CsvBaseName(const QString& pvdNo, const QDate& month)
{
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    const Era* era = eraOf(month);
    if (!tenDigits.match(pvdNo).hasMatch() || !era)
        return {};
    return pvdNo + era->letter
        + QStringLiteral("%1%2")
              .arg(eraYear(month), 2, 10, QLatin1Char('0'))
              .arg(month.month(), 2, 10, QLatin1Char('0'));
}

WorkSetPaths CsvWorkSetPaths(const QString& baseName, CsvMode mode)
{
    static const char* const ext[4][4] = {
        { "001", "002", "003", "000" },
        { "004", "006", "005", "010" },
        { "007", "008", "009", "020" },
        { "001", "002", "003", "000" },
    };
    const int m = int(mode);
    const QString base = mode == CsvMode::Combined ? QStringLiteral("billwork") : baseName;
    const QDir dir(CsvWorkDir());
    WorkSetPaths p;
    for (int i = 0; i < 3; ++i)
        p.data[i] = dir.filePath(base + u'.' + QLatin1String(ext[m][i]));
    p.header = dir.filePath(base + u'.' + QLatin1String(ext[m][3]));
    return p;
}

bool ReadCp932Lines(const QString& path, QList<QByteArray>& lines, QString& fault)
{
    QFile f(path);
    // The errno of a failed call names its cause.
    const auto failed = [&](int error) {
        fault
            = path + QStringLiteral(": ") + win::fileErrorText(error, win::FileUse::Reading, f.errorString());
        return false;
    };
    errno = 0;
    if (!f.open(QIODevice::ReadOnly))
        return failed(errno);
    errno = 0;
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return failed(errno);
    lines.clear();
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        qsizetype stop = end;
        if (stop > start && all[stop - 1] == '\r')
            --stop;
        lines.push_back(all.mid(start, stop - start));
        start = end + 1;
    }
    return true;
}

namespace {
// A file writer's answer as the sets and the writer give it: on failure
// fault names the file and the cause.
bool written(bool ok, const QString& path, const QString& error, QString& fault)
{
    if (!ok)
        fault = path + QStringLiteral(": ") + error;
    return ok;
}
} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& fault)
{
    // Written beside and renamed over the name only when whole, flushed and
    // synced: a write that fails (a full disk) or a program that is stopped
    // midway leaves no partial file under the name (a partial output would
    // also take the next letter's place), and the failure names its cause.
    QString error;
    return written(win::writeFileAtomically(path, bytes, &error), path, error, fault);
}

bool WriteWorkFile(const QString& path, const QByteArray& bytes, QString& fault)
{
    // A work file is read back by the writer of the same run and deleted
    // after it; a run stopped midway builds its sets again. So it is written
    // without the disk syncs of an output file.
    QString error;
    return written(win::writeScratchFile(path, bytes, &error), path, error, fault);
}

bool ReadWorkSetHeader(const QString& path, WorkSetHeader& header, QString& fault)
{
    QList<QByteArray> lines;
    if (!ReadCp932Lines(path, lines, fault))
        return false;
    if (lines.isEmpty())
        return true;
    auto line = [&](int i) { return i < lines.size() ? fromCp932(lines[i]) : QString(); };
    auto count = [&](int i) { return WholeNumber<qint32>(std::round(Val(line(i)))).value_or(0); };
    header.insrNo = line(0);
    header.pvdNo = line(1);
    header.prefNo = line(2);
    header.procYm = line(3);
    header.count1 = count(4);
    header.count2 = count(5);
    header.count3 = count(6);
    return true;
}

WorkSetCheck basFncChkWkFile(const QString& baseName, CsvMode mode)
{
    WorkSetCheck check;
    check.paths = CsvWorkSetPaths(baseName, mode);
    for (const QString& p :
        { check.paths.data[0], check.paths.data[1], check.paths.data[2], check.paths.header })
        if (!QFileInfo::exists(p)) {
            check.code = kCsvNoWorkFile;
            return check;
        }
    if (!ReadWorkSetHeader(check.paths.header, check.header, check.fault)) {
        check.code = -1;
        return check;
    }
    // The data lines, a record-number prefix "2,nnnnnnnnn," of 12 bytes for
    // each line, the control record (75 bytes and its line end) and the end
    // record (11 bytes and its line end).
    qint64 size = 0;
    for (const QString& p : check.paths.data)
        size += QFileInfo(p).size();
    size += 12LL * (qint64(check.header.count1) + check.header.count2 + check.header.count3);
    check.paths.EstSize = size + 77 + 13;
    check.code = kCsvDone;
    return check;
}

void DeleteWorkSet(const WorkSetPaths& paths)
{
    for (const QString& p : paths.data)
        QFile::remove(p);
    QFile::remove(paths.header);
}

// Field formats --------------------------------------------------------------

CsvFieldTooWide::CsvFieldTooWide(const QString& f)
    : std::runtime_error(f.toStdString())
    , field(f)
{
}

namespace {
// The value as the mode reads it: 1 and 2 its text, 3 formatted by the pattern.
QString valueText(const Value& v, int mode, const QString& pattern)
{
    if (v.isNull())
        return {};
    if (mode == kFmtPattern) {
        // The claim records format dates as "yyyymm" or "yyyymmdd".
        if (const std::optional<DateTime> d = v.toDate()) {
            QString qt = pattern;
            qt.replace(QStringLiteral("mm"), QStringLiteral("MM"));
            return d->date().toString(qt);
        }
        return vbFormat(v, pattern);
    }
    return v.toString();
}

QString csvQuoted(const QString& s)
{
    QString out = s;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

bool isVoicingMark(QChar c)
{
    return c.unicode() == 0xFF9E || c.unicode() == 0xFF9F;
}

// The characters of s in their narrow forms, only those of one CP932 byte;
// a voiced kana gives its kana and its voicing mark.
QString narrowOneByte(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7F) {
            out += c; // printable ASCII is its own narrow form and one CP932 byte: no lookups
            continue;
        }
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            continue; // hiragana has no narrow form
        const QString n = masters::ToHalfWidthKatakana(QString(c));
        bool one = true;
        for (const QChar nc : n) {
            const QByteArray b = toCp932(QString(nc));
            one = one && b.size() == 1 && (nc == u'?' || b != "?");
        }
        if (one)
            out += n;
    }
    return out;
}

// The first n characters of s, without parting a kana from its voicing mark.
QString leftKeepingMarks(const QString& s, int n)
{
    if (s.size() <= n)
        return s;
    qsizetype cut = n;
    while (cut > 0 && isVoicingMark(s[cut]))
        --cut; // the mark would be cut off its kana: leave out the kana too
    return s.left(cut);
}
} // namespace

QString FmtNum(const Value& v, int mode, int width, const QString& field, const QString& pattern)
{
    Currency n;
    if (mode == kFmtValue) {
        if (v.isNull())
            return {};
        if (v.isText()) {
            if (v.toString().trimmed().isEmpty())
                return {};
            n = ValCur(v.toString());
        } else {
            n = v.toCurrency();
        }
    } else {
        const QString text = valueText(v, mode, pattern);
        if (text.isEmpty())
            return {};
        n = ValCur(text);
    }
    const std::int64_t whole = n.rounded(Rounding::HalfAwayFromZero).wholePart();
    QString out;
    if (whole < 0)
        out = u'-' + QString::number(-whole).rightJustified(width - 1, u'0');
    else
        out = QString::number(whole).rightJustified(width, u'0');
    if (out.size() > width)
        throw CsvFieldTooWide(field);
    return out;
}

QString FmtHan(const Value& v, int mode, int width, const QString& pattern)
{
    const QString kept = leftKeepingMarks(narrowOneByte(valueText(v, mode, pattern)), width);
    return csvQuoted(kept.trimmed());
}

QString FmtHanPart(const Value& v, int mode, int start, int width, const QString& pattern)
{
    const QString part = valueText(v, mode, pattern).mid(start - 1, width);
    const QString kept = leftKeepingMarks(narrowOneByte(part), width);
    return csvQuoted(kept.leftJustified(width, u' '));
}

QString FmtZen(const Value& v, int mode, int widthBytes, const QString& pattern)
{
    const int chars = widthBytes / 2;
    QString wide = ToWide(valueText(v, mode, pattern) + u' ');
    wide = wide.left(chars);
    while (wide.size() < chars)
        wide += QChar(0x3000);
    return u'"' + wide + u'"';
}

QString FmtUnitPrice(const Value& v, const QString& field)
{
    const Currency price = v.isNull() ? Currency() : v.toCurrency();
    const std::int64_t hundredths = price.rounded(2, Rounding::HalfAwayFromZero).raw() / 100;
    if (hundredths < 0 || hundredths > 9999)
        throw CsvFieldTooWide(field);
    return QString::number(hundredths).rightJustified(4, u'0');
}

namespace {
bool noRow(const dao::Recordset* rs)
{
    return !rs || rs->Eof();
}
} // namespace

QString basFncFmtNum(
    const dao::Recordset* rs, int mode, int width, const QString& column, const QString& pattern)
{
    return noRow(rs) ? QStringLiteral("0") : FmtNum(rs->value(column), mode, width, column, pattern);
}

QString basFncFmtHan(
    const dao::Recordset* rs, int mode, int width, const QString& column, const QString& pattern)
{
    return noRow(rs) ? QStringLiteral("\"\"") : FmtHan(rs->value(column), mode, width, pattern);
}

QString basFncFmtHanPart(
    const dao::Recordset* rs, int mode, int start, int width, const QString& column, const QString& pattern)
{
    return noRow(rs) ? QStringLiteral("\"\"") : FmtHanPart(rs->value(column), mode, start, width, pattern);
}

QString basFncFmtZen(
    const dao::Recordset* rs, int mode, int widthBytes, const QString& column, const QString& pattern)
{
    return noRow(rs) ? QStringLiteral("\"\"") : FmtZen(rs->value(column), mode, widthBytes, pattern);
}

} // namespace tvn::claimout
