#include "db/Settings.h"

#include "db/Log.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/types/Sjis.h"
#include "platform/types/Value.h"
#include "platform/win/FileOps.h"
#include "platform/win/Profile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tvn::db {

namespace {

// The readings of the settings.
namespace ini {

// The whole text as a number (blanks around, sign, "," between digits,
// ".", exponent; "&H"/"&O"); nullopt when it is not wholly numeric.
std::optional<double> readNumber(const QString& text)
{
    static const QRegularExpression decimal(
        QStringLiteral(R"(^\s*[+-]?\s*(?:\d{1,3}(?:,\d{3})+|\d+)?(?:\.\d*)?(?:[eEdD][+-]?\d+)?\s*$)"));
    static const QRegularExpression based(QStringLiteral(R"(^\s*&([hHoO])([0-9A-Fa-f]+)\s*$)"));
    static const QRegularExpression exponentMark(QStringLiteral("[eEdD]"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    if (const auto m = based.match(text); m.hasMatch()) {
        bool ok = false;
        const bool hex = m.captured(1).compare(u"h", Qt::CaseInsensitive) == 0;
        const qint64 v = m.captured(2).toLongLong(&ok, hex ? 16 : 8);
        return ok ? std::optional<double>(double(v)) : std::nullopt;
    }
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // At least one digit before the exponent.
    const QString mantissa = text.section(exponentMark, 0, 0);
    if (!mantissa.contains(digit))
        return std::nullopt;
    QString plain = text;
    plain.remove(u',');
    return Val(plain);
}

// Yes/no: a number (non-zero is yes) or True/False in any case; nullopt otherwise.
std::optional<bool> readBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    if (const auto v = readNumber(t))
        return *v != 0;
    return std::nullopt;
}

} // namespace ini

const QString kSection = QStringLiteral("tvn");
// The profile-string call reads into a 255-byte buffer.
constexpr int kIniBufferSize = 255;

// VB's Trim: blanks only, tabs stay.
QString trimBlanks(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

QByteArray trimBlankBytes(QByteArrayView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.sliced(b, e - b).toByteArray();
}

// Lines ended by CRLF, CR or LF, without their breaks.
QList<QByteArray> splitLines(const QByteArray& c)
{
    QList<QByteArray> lines;
    qsizetype i = 0;
    while (i < c.size()) {
        qsizetype j = i;
        while (j < c.size() && c[j] != '\r' && c[j] != '\n')
            ++j;
        lines.append(c.mid(i, j - i));
        if (j < c.size())
            j += (c[j] == '\r' && j + 1 < c.size() && c[j + 1] == '\n') ? 2 : 1;
        i = j;
    }
    return lines;
}

// Rounded half to even, as VB's CInt and CLng; nullopt outside the type.
std::optional<int> toInteger16(double v)
{
    return WholeNumber<qint16>(std::nearbyint(v));
}

std::optional<qint32> toLong(double v)
{
    return WholeNumber<qint32>(std::nearbyint(v));
}

// The text as a currency amount when it is wholly numeric.
std::optional<Currency> readCurrency(const QString& text)
{
    const auto v = ini::readNumber(text);
    if (!v)
        return std::nullopt;
    QString plain = text.trimmed();
    plain.remove(u',');
    if (const auto exact = Currency::parse(plain))
        return exact;
    try {
        return Currency::fromDouble(*v); // exponent or &H forms
    } catch (const std::overflow_error&) {
        return std::nullopt;
    }
}

// The settings file read once: its bytes and lines, for every key looked up
// in it. A file that is missing or cannot be read has no values.
class IniFile {
public:
    explicit IniFile(const QString& path)
    {
        QFile f(path);
        readable_ = !QFileInfo(path).isDir() && f.open(QIODevice::ReadOnly);
        if (readable_)
            text_ = win::profile::Text(f.readAll());
    }

    // ReadIniValue's value of key in this file.
    std::optional<QString> value(const QString& key, const QString& separator) const;

private:
    bool readable_ = false;
    win::profile::Text text_;
};

// Whether the line (given without the blanks and tabs before it), as the
// older format reads it (tabs as blanks, blanks trimmed), can begin with
// head. It decides on the few bytes that can hold head, so that a long line
// is not decoded whole for every key: head.size() characters take at most
// twice as many bytes, and decoding a prefix gives the line's own characters
// but for the last one, which a cut may split.
bool mayBeginWith(QByteArrayView line, const QString& head)
{
    const qsizetype enough = 2 * head.size() + 2;
    if (line.size() <= enough)
        return true; // short: the whole line decides
    QString start = fromCp932(line.first(enough));
    start.replace(u'\t', u' ');
    return QStringView(start).first(head.size()).compare(head, Qt::CaseInsensitive) == 0;
}

std::optional<QString> IniFile::value(const QString& key, const QString& separator) const
{
    const QString fromSection = win::GetPrivateProfileString(kSection, key, QString(), kIniBufferSize, text_);
    if (!fromSection.isEmpty())
        return fromSection;
    if (!readable_)
        return std::nullopt;

    const QString head = key + separator;
    for (const win::profile::Text::Line& l : text_.lines()) {
        const QByteArrayView raw = text_.text(l);
        if (!mayBeginWith(raw.sliced(l.trimBegin - l.begin), head))
            continue;
        QString line = fromCp932(raw);
        line.replace(u'\t', u' ');
        line = trimBlanks(line);
        if (line.startsWith(head, Qt::CaseInsensitive)) {
            const QString value = trimBlanks(line.mid(head.size()));
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        }
    }
    return std::nullopt;
}

std::optional<QString> readKey(const QString& key)
{
    return IniFile(programContext().IniFilePath).value(key, QStringLiteral(" "));
}

// Reads key and, when it has a value that convert accepts, stores it; a value
// it refuses leaves the setting as it was and is logged.
template <typename T, typename Convert>
void load(const IniFile& file, const char* key, T& setting, Convert convert)
{
    const std::optional<QString> text = file.value(QString::fromLatin1(key), QStringLiteral(" "));
    if (!text)
        return;
    if (const auto v = convert(*text))
        setting = *v;
    else
        qCWarning(lcDb) << "settings:" << key << "=" << *text << "cannot be read; the default stays";
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// The keys the settings screen writes, with their texts, in the order written.
QList<std::pair<QString, QString>> savedSettings(const QString& tvnPath, const Settings& s)
{
    return {
        { QStringLiteral("TvnPath"), tvnPath },
        { QStringLiteral("DailyFee"), s.DailyFee.toString() },
        { QStringLiteral("DailyFeeMaxDays"), s.DailyFeeMaxDays.toString() },
        { QStringLiteral("DailyFeeMaxFee"), s.DailyFeeMaxFee.toString() },
        { QStringLiteral("PrintFormID"), flag(s.PrintFormID != 0) },
        { QStringLiteral("PrintPvdNmOnMedBill"), flag(s.PrintPvdNmOnMedBill != 0) },
        { QStringLiteral("PrintFurikomisakiwaku"), flag(s.PrintFurikomisakiwaku) },
        { QStringLiteral("ShowSplashWindow"), flag(s.ShowSplashWindow) },
        { QStringLiteral("RepairDBOnStartUp"), flag(s.RepairDBOnStartUp) },
        { QStringLiteral("SvcUseListLineType"), QString::number(s.SvcUseListLineType) },
        { QStringLiteral("BackupFileCutSize"), QString::number(s.BackupFileCutSize) },
        { QStringLiteral("KouhiKingakuHyouji"), flag(s.KouhiKingakuHyouji) },
        { QStringLiteral("UpdateCheckMode"), QString::number(s.UpdateCheckMode) },
        { QStringLiteral("PrintKasan"), flag(s.PrintKasan) },
        { QStringLiteral("MeisaishoShahoWariai"), flag(s.MeisaishoShahoWariai) },
    };
}

} // namespace

void GetIniFileName()
{
    ProgramContext& c = programContext();
    if (!c.iniFilePathForTests.isEmpty()) {
        c.IniFilePath = c.iniFilePathForTests;
        return;
    }
    QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("tavenna");
    QString dir = AppPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    c.IniFilePath = dir + base + QStringLiteral(".ini");
}

QString GetIniString(const QString& section, const QString& key, const QString& file)
{
    return win::GetPrivateProfileString(section, key, QString(), kIniBufferSize, file);
}

std::optional<QString> ReadIniValue(const QString& path, const QString& key, const QString& separator)
{
    return IniFile(path).value(key, separator);
}

bool WriteIniValue(const QString& path, const QString& key, const QString& value)
{
    QByteArray content;
    QFile f(path);
    if (f.exists()) {
        if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly))
            return false;
        content = f.readAll();
        f.close();
    }
    // The cleaned lines and the key go into the file in one replacement, so
    // a failed write (a full disk) leaves every setting where it was.
    const QString oldLine = key + u'\t';
    QByteArray cleaned;
    for (const QByteArray& raw : splitLines(content)) {
        const QByteArray line = trimBlankBytes(raw);
        if (line.isEmpty() || line == "\t" || fromCp932(line).startsWith(oldLine, Qt::CaseInsensitive))
            continue;
        cleaned += line;
        cleaned += "\r\n";
    }
    const std::optional<QByteArray> out = win::profile::write(cleaned, kSection, key, value);
    if (!out)
        return false;
    QString error;
    if (!win::writeFileAtomically(path, *out, &error)) {
        qCWarning(lcDb) << "cannot write the settings file" << path << ":" << error;
        return false;
    }
    return true;
}

Settings ReadSettings(const QString& path)
{
    Settings s;
    if (QFileInfo(path).isDir() || (QFileInfo::exists(path) && !QFileInfo(path).isReadable()))
        qCWarning(lcDb) << "settings: cannot read" << path << "; every setting keeps its default";

    // Only a wholly numeric text counts.
    const auto numericCurrency = [](const QString& t) { return readCurrency(t); };
    const auto numericRounded = [](const QString& t) -> std::optional<int> {
        const auto v = ini::readNumber(t);
        return v ? toInteger16(*v) : std::nullopt;
    };
    // The leading number, 0 for a text without one.
    const auto leadingRounded = [](const QString& t) { return toInteger16(Val(t)); };
    const auto yesNo = [](const QString& t) { return ini::readBool(t); };

    // The file is read once for all the keys.
    const IniFile file(path);

    load(file, "DailyFee", s.DailyFee, numericCurrency);
    load(file, "DailyFeeMaxDays", s.DailyFeeMaxDays, numericCurrency);
    load(file, "DailyFeeMaxFee", s.DailyFeeMaxFee, numericCurrency);
    load(file, "PrintFormID", s.PrintFormID, numericRounded);
    load(file, "PrintKasan", s.PrintKasan, yesNo);
    load(file, "PrintPvdNmOnMedBill", s.PrintPvdNmOnMedBill, leadingRounded);
    load(file, "PrintFurikomisakiwaku", s.PrintFurikomisakiwaku, yesNo);
    load(file, "ShowSplashWindow", s.ShowSplashWindow,
        [](const QString& t) { return std::optional<bool>(Val(t) != 0); });
    load(file, "RepairDBOnStartUp", s.RepairDBOnStartUp, yesNo);
    load(file, "SearchByInsdNo", s.SearchByInsdNo, yesNo);
    load(file, "SvcPtnMode", s.SvcPtnMode, leadingRounded);
    load(file, "UseTempSvcUsePtn", s.UseTempSvcUsePtn, yesNo);
    load(file, "SvcUseListLineType", s.SvcUseListLineType, leadingRounded);
    load(file, "BackupFileCutSize", s.BackupFileCutSize, [](const QString& t) -> std::optional<qint32> {
        if (Val(t) <= 0)
            return std::nullopt;
        const auto v = ini::readNumber(t);
        return v ? toLong(*v) : std::nullopt;
    });
    load(file, "KouhiKingakuHyouji", s.KouhiKingakuHyouji, yesNo);
    load(file, "MeisaishoShahoWariai", s.MeisaishoShahoWariai, yesNo);
    load(file, "VelboDaySvcMeal", s.VelboDaySvcMeal, numericCurrency);
    load(file, "VelboDayCareMeal", s.VelboDayCareMeal, numericCurrency);
    load(file, "VelboShortMeal", s.VelboShortMeal, numericCurrency);
    load(file, "VelboShokujiFontSize", s.VelboShokujiFontSize, [](const QString& t) -> std::optional<float> {
        const auto v = ini::readNumber(t);
        if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return float(*v);
    });
    load(file, "VelboServiceCodes", s.VelboServiceCodes,
        [](const QString& t) { return std::optional<QString>(t); });
    load(file, "UpdateCheckMode", s.UpdateCheckMode, [](const QString& t) { return toLong(Val(t)); });
    return s;
}

void LoadSettings()
{
    GetIniFileName();
    ProgramContext& c = programContext();
    c.settings = ReadSettings(c.IniFilePath);
}

bool SaveSettings(const QString& path, const QString& tvnPath, const Settings& settings)
{
    bool ok = true;
    for (const auto& [key, value] : savedSettings(tvnPath, settings)) {
        if (!WriteIniValue(path, key, value)) {
            qCWarning(lcDb) << "settings: writing" << key << "into" << path << "failed";
            ok = false;
        }
    }
    return ok;
}

bool ReadIniBool(const QString& key)
{
    const std::optional<QString> text = readKey(key);
    return text ? ini::readBool(*text).value_or(false) : false;
}

int ReadIniInt(const QString& key)
{
    const std::optional<QString> text = readKey(key);
    return text ? toInteger16(Val(*text)).value_or(0) : 0;
}

void WriteIniBool(const QString& key, bool value)
{
    if (!WriteIniValue(programContext().IniFilePath, key, flag(value)))
        qCWarning(lcDb) << "the setting" << key << "could not be written";
}

void WriteIniInt(const QString& key, int value)
{
    if (!WriteIniValue(programContext().IniFilePath, key, QString::number(value)))
        qCWarning(lcDb) << "the setting" << key << "could not be written";
}

int LoadBlankIssueDate()
{
    return ReadIniInt(QStringLiteral("BlankIssueDate"));
}
void SaveBlankIssueDate(int value)
{
    WriteIniInt(QStringLiteral("BlankIssueDate"), value);
}
bool LoadSeikyuuRyoushuuBetu()
{
    return ReadIniBool(QStringLiteral("SeikyuuRyoushuuBetu"));
}
void SaveSeikyuuRyoushuuBetu(bool value)
{
    WriteIniBool(QStringLiteral("SeikyuuRyoushuuBetu"), value);
}

QString SetSearchByInsdNo(std::optional<bool> value)
{
    ProgramContext& c = programContext();
    const bool next = value.value_or(!c.settings.SearchByInsdNo);
    if (next != c.settings.SearchByInsdNo) {
        if (!WriteIniValue(c.IniFilePath, QStringLiteral("SearchByInsdNo"), flag(next)))
            qCWarning(lcDb) << "the setting SearchByInsdNo could not be written";
        if (next && c.beep)
            c.beep();
    }
    c.settings.SearchByInsdNo = next;
    return next ? QStringLiteral("利用者IDまたは被保険者番号で検索します") : QString();
}

} // namespace tvn::db
