#include "db/Settings.h"

#include "db/Log.h"
#include "db/MainDatabase.h"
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

QString IniFilePath;

Currency DailyFee;
Currency DailyFeeMaxDays;
Currency DailyFeeMaxFee;
int PrintFormID = 0;
bool PrintKasan = false;
int PrintPvdNmOnMedBill = 1;
bool PrintFurikomisakiwaku = true;
bool ShowSplashWindow = true;
bool RepairDBOnStartUp = true;
bool SearchByInsdNo = false;
int SvcPtnMode = 1;
bool UseTempSvcUsePtn = false;
int SvcUseListLineType = 2;
qint32 BackupFileCutSize = 1440000;
bool KouhiKingakuHyouji = true;
bool MeisaishoShahoWariai = false;
Currency VelboDaySvcMeal;
Currency VelboDayCareMeal;
Currency VelboShortMeal;
float VelboShokujiFontSize = 9;
QString VelboServiceCodes;
qint32 UpdateCheckMode = 0;

namespace {

const QString kSection = QStringLiteral("tvn");
// The profile-string call reads into a 255-byte buffer.
constexpr int kIniBufferSize = 255;

QString g_iniPathForTests;
std::function<void()> g_beep;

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

// Rounds half to even, as VB's CInt and CLng; nullopt outside [lo, hi].
std::optional<qint64> roundedInRange(double v, qint64 lo, qint64 hi)
{
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < double(lo) || r > double(hi))
        return std::nullopt;
    return qint64(r);
}

std::optional<int> toInteger16(double v)
{
    const auto r = roundedInRange(v, -32768, 32767);
    return r ? std::optional<int>(int(*r)) : std::nullopt;
}

std::optional<qint32> toLong(double v)
{
    const auto r = roundedInRange(v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return r ? std::optional<qint32>(qint32(*r)) : std::nullopt;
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

std::optional<QString> readKey(const QString& key)
{
    return ReadIniValue(IniFilePath, key, QStringLiteral(" "));
}

// Reads key and, when it has a value that convert accepts, stores it.
template <typename T, typename Convert> void load(const char* key, T& setting, Convert convert)
{
    const std::optional<QString> text = readKey(QString::fromLatin1(key));
    if (!text)
        return;
    if (const auto v = convert(*text))
        setting = *v;
}

} // namespace

namespace ini {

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

std::optional<double> readNumber(const QString& text)
{
    static const QRegularExpression decimal(
        QStringLiteral(R"(^\s*[+-]?\s*(?:\d{1,3}(?:,\d{3})+|\d+)?(?:\.\d*)?(?:[eEdD][+-]?\d+)?\s*$)"));
    static const QRegularExpression based(QStringLiteral(R"(^\s*&([hHoO])([0-9A-Fa-f]+)\s*$)"));
    if (const auto m = based.match(text); m.hasMatch()) {
        bool ok = false;
        const bool hex = m.captured(1).compare(u"h", Qt::CaseInsensitive) == 0;
        const qint64 v = m.captured(2).toLongLong(&ok, hex ? 16 : 8);
        return ok ? std::optional<double>(double(v)) : std::nullopt;
    }
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // At least one digit before the exponent.
    const QString mantissa = text.section(QRegularExpression(QStringLiteral("[eEdD]")), 0, 0);
    if (!mantissa.contains(QRegularExpression(QStringLiteral("\\d"))))
        return std::nullopt;
    QString plain = text;
    plain.remove(u',');
    return Val(plain);
}

} // namespace ini

void GetIniFileName()
{
    if (!g_iniPathForTests.isEmpty()) {
        IniFilePath = g_iniPathForTests;
        return;
    }
    QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("tavenna");
    QString dir = AppPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    IniFilePath = dir + base + QStringLiteral(".ini");
}

void setIniFilePathForTests(const QString& path)
{
    g_iniPathForTests = path;
}

QString GetIniString(const QString& section, const QString& key, const QString& file)
{
    return win::GetPrivateProfileString(section, key, QString(), kIniBufferSize, file);
}

bool PutIniString(const QString& section, const QString& key, const QString& value, const QString& file)
{
    return win::WritePrivateProfileString(section, key, value, file);
}

std::optional<QString> ReadIniValue(const QString& path, const QString& key, const QString& separator)
{
    const QString fromSection = GetIniString(kSection, key, path);
    if (!fromSection.isEmpty())
        return fromSection;

    QFile f(path);
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString head = key + separator;
    for (const QByteArray& raw : splitLines(f.readAll())) {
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

void LoadSettings()
{
    GetIniFileName();

    DailyFee = Currency::fromInt(640);
    DailyFeeMaxDays = Currency::fromInt(5);
    DailyFeeMaxFee = Currency::fromInt(3200);
    PrintFormID = 0;
    PrintKasan = false;
    PrintPvdNmOnMedBill = 1;
    PrintFurikomisakiwaku = true;
    ShowSplashWindow = true;
    RepairDBOnStartUp = true;
    SearchByInsdNo = false;
    SvcPtnMode = 1;
    UseTempSvcUsePtn = false;
    SvcUseListLineType = 2;
    BackupFileCutSize = 1440000;
    KouhiKingakuHyouji = true;
    MeisaishoShahoWariai = false;
    VelboDaySvcMeal = Currency();
    VelboDayCareMeal = Currency();
    VelboShortMeal = Currency();
    VelboShokujiFontSize = 9;
    VelboServiceCodes.clear();
    UpdateCheckMode = 0;

    // Only a wholly numeric text counts.
    const auto numericCurrency = [](const QString& t) { return readCurrency(t); };
    const auto numericRounded = [](const QString& t) -> std::optional<int> {
        const auto v = ini::readNumber(t);
        return v ? toInteger16(*v) : std::nullopt;
    };
    // The leading number, 0 for a text without one.
    const auto leadingRounded = [](const QString& t) { return toInteger16(Val(t)); };
    const auto yesNo = [](const QString& t) { return ini::readBool(t); };

    load("DailyFee", DailyFee, numericCurrency);
    load("DailyFeeMaxDays", DailyFeeMaxDays, numericCurrency);
    load("DailyFeeMaxFee", DailyFeeMaxFee, numericCurrency);
    load("PrintFormID", PrintFormID, numericRounded);
    load("PrintKasan", PrintKasan, yesNo);
    load("PrintPvdNmOnMedBill", PrintPvdNmOnMedBill, leadingRounded);
    load("PrintFurikomisakiwaku", PrintFurikomisakiwaku, yesNo);
    load("ShowSplashWindow", ShowSplashWindow,
        [](const QString& t) { return std::optional<bool>(Val(t) != 0); });
    load("RepairDBOnStartUp", RepairDBOnStartUp, yesNo);
    load("SearchByInsdNo", SearchByInsdNo, yesNo);
    load("SvcPtnMode", SvcPtnMode, leadingRounded);
    load("UseTempSvcUsePtn", UseTempSvcUsePtn, yesNo);
    load("SvcUseListLineType", SvcUseListLineType, leadingRounded);
    load("BackupFileCutSize", BackupFileCutSize, [](const QString& t) -> std::optional<qint32> {
        if (Val(t) <= 0)
            return std::nullopt;
        const auto v = ini::readNumber(t);
        return v ? toLong(*v) : std::nullopt;
    });
    load("KouhiKingakuHyouji", KouhiKingakuHyouji, yesNo);
    load("MeisaishoShahoWariai", MeisaishoShahoWariai, yesNo);
    load("VelboDaySvcMeal", VelboDaySvcMeal, numericCurrency);
    load("VelboDayCareMeal", VelboDayCareMeal, numericCurrency);
    load("VelboShortMeal", VelboShortMeal, numericCurrency);
    load("VelboShokujiFontSize", VelboShokujiFontSize, [](const QString& t) -> std::optional<float> {
        const auto v = ini::readNumber(t);
        if (!v || std::fabs(*v) > double(std::numeric_limits<float>::max()))
            return std::nullopt;
        return float(*v);
    });
    load("VelboServiceCodes", VelboServiceCodes, [](const QString& t) { return std::optional<QString>(t); });
    load("UpdateCheckMode", UpdateCheckMode, [](const QString& t) { return toLong(Val(t)); });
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
    WriteIniValue(IniFilePath, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteIniInt(const QString& key, int value)
{
    WriteIniValue(IniFilePath, key, QString::number(value));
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
    const bool next = value.value_or(!SearchByInsdNo);
    if (next != SearchByInsdNo) {
        WriteIniValue(
            IniFilePath, QStringLiteral("SearchByInsdNo"), next ? QStringLiteral("1") : QStringLiteral("0"));
        if (next && g_beep)
            g_beep();
    }
    SearchByInsdNo = next;
    return next ? QStringLiteral("利用者IDまたは被保険者番号で検索します") : QString();
}

void setBeeper(std::function<void()> beep)
{
    g_beep = std::move(beep);
}

} // namespace tvn::db
