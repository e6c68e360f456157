/*
 * Checks whether the server offers a newer version and, if the user agrees, fetches and starts the
 * updater. The free function CheckUpdate drives one clsDownloadUpdater: its CheckUpdate downloads
 * the version file to a temporary copy, CompareVersionFile reads that copy, and DownloadUpdater
 * reads it again for the address and digest. The copy therefore has to outlive the question to the
 * user; the destructor removes it. Failures come back as false with a status text, a message box
 * or a log line. RemoveLeftoverUpdateFiles clears what a check that was cut short left in the
 * program's folder.
 */
#include "app/update/UpdateCheck.h"

#include "app/update/Log.h"
#include "common/DbHelpers.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/net/Http.h"
#include "platform/types/DateTime.h"
#include "platform/types/Seams.h"
#include "platform/win/FileOps.h"
#include "platform/win/MsgBox.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace tvn::app {

namespace {

constexpr int kVersionFileTimeoutMs = 30'000;
constexpr int kUpdaterTimeoutMs = 600'000;

int g_versionFileTimeoutMs = kVersionFileTimeoutMs;
const SeamReset resetVersionFileTimeout([] { g_versionFileTimeoutMs = kVersionFileTimeoutMs; });

// The lines of a text file without their line ends; a last line end adds no
// empty line. Empty when the file cannot be read.
QStringList readLines(const QString& path, bool* readable = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (readable)
            *readable = false;
        return {};
    }
    if (readable)
        *readable = true;
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // Text that ends in a line end splits into one piece too many: two ended lines give three
    // pieces, the last one empty. An empty file gives a single empty piece, so it comes out as no
    // lines at all, which CompareVersionFile reports as a fault.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A download line: the address, and beside it (after a blank) the digest
// "sha256=<64 hexadecimal digits>" that the updater must match.
struct DownloadLine {
    QString address;
    QByteArray sha256; // lower-case hex; empty when the line gives none
};

// The program's own form of a version: "v" and a digit ("v5.00.10").
bool isVersionLine(const QString& line)
{
    // v5 passes; V5, 5.00 and a v after a blank do not.
    return line.size() >= 2 && line[0] == u'v' && line[1] >= u'0' && line[1] <= u'9';
}

// Parts after the address that are not a full digest are passed over; with several digests the
// last one counts. The digest is put in lower case because toHex in sha256OfFile gives lower case
// and the two are compared byte by byte.
DownloadLine parseDownloadLine(const QString& line)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression digest(QStringLiteral("^sha256=([0-9a-fA-F]{64})$"));
    DownloadLine result;
    const QStringList parts = line.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return result;
    result.address = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const auto m = digest.match(parts[i]);
        if (m.hasMatch())
            result.sha256 = m.captured(1).toLatin1().toLower();
    }
    return result;
}

// Empty on a read failure, which can never equal the 64-digit value DownloadUpdater compares it
// with.
QByteArray sha256OfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f))
        return {};
    return hash.result().toHex();
}

void showDownloadError(const QString& address, int number, const QString& description)
{
    win::MsgBox(QStringLiteral("ファイル '") + net::shortened(address)
            + QStringLiteral("' をダウンロード中にエラーが発生しました") + u'\n' + QString::number(number)
            + u':' + description,
        win::vbInformation);
}

void showNotVerified(const QString& address, const QString& reason)
{
    win::MsgBox(QStringLiteral("ダウンロードしたファイル '") + net::shortened(address)
            + QStringLiteral("' を検証できないため、実行しません。") + u'\n' + reason,
        win::vbCritical);
}

} // namespace

void setVersionFileTimeoutForTests(int ms)
{
    g_versionFileTimeoutMs = ms;
}

QString versionFileUrl(const QString& host)
{
    return QStringLiteral("http://") + host + QLatin1String(kVersionFilePath);
}

QString updateServerHost()
{
    return db::ReadIniValue(
        db::programContext().IniFilePath, QLatin1String(kUpdateServerHostKey), QStringLiteral(" "))
        .value_or(QString())
        .trimmed();
}

clsDownloadUpdater::clsDownloadUpdater() = default;

clsDownloadUpdater::~clsDownloadUpdater()
{
    // The name is set only once a download has succeeded. CompareVersionFile may have removed the
    // file already, hence the test that it exists.
    if (!verFileName_.isEmpty() && QFileInfo::exists(verFileName_))
        QFile::remove(verFileName_);
}

QString clsDownloadUpdater::URLStrs(int index) const
{
    if (index < 0 || index >= urlStrs_.size())
        return {};
    return urlStrs_[index];
}

QString clsDownloadUpdater::GetHostName(const QString& url)
{
    if (url.isEmpty())
        return {};
    const qsizetype at = url.indexOf(QLatin1String("://"));
    if (at < 0)
        return {};
    QString host = url.mid(at + 3);
    const qsizetype slash = host.indexOf(u'/');
    if (slash >= 0)
        host.truncate(slash);
    const qsizetype colon = host.indexOf(u':');
    if (colon >= 0)
        host.truncate(colon);
    return host;
}

// No addresses join to an empty string, which CheckUpdate takes as a failed lookup.
QString clsDownloadUpdater::ResolveHostName(const QString& host) const
{
    // Within the check's own limit, which the version file's GET shares: a
    // lookup that hangs ends the check as a failed lookup at that limit.
    return net::resolveIPv4(host, g_versionFileTimeoutMs).join(u' ');
}

// Midnight on 1 January 2000 gives $000101000000.$$$: twelve digits between fixed characters.
QString versionCopyName(const QDateTime& at)
{
    return u'$' + at.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral(".$$$");
}

bool isVersionCopyName(const QString& name)
{
    // The form is read off the name of one moment, so the two cannot part:
    // where that name has a digit, any digit will do.
    static const QString form = versionCopyName(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    if (name.size() != form.size())
        return false;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    for (qsizetype i = 0; i < form.size(); ++i)
        if (isDigit(form[i]) ? !isDigit(name[i]) : name[i] != form[i])
            return false;
    return true;
}

QString clsDownloadUpdater::GetTempFileName() const
{
    // Names differ by the second, so two checks within one second meet on the same name. If the
    // first copy is still there, the second check gets an empty string and fails rather than
    // overwriting it.
    const QString name = tvn::JoinPath(db::AppPath(), versionCopyName(Clock::now()));
    return QFileInfo::exists(name) ? QString() : name;
}

// True only when newFile has no fault and its version text is higher than the current one. As
// text, v5.00.10 is above v5.00.09, but v5.00.9 is above both, so the parts of a version need a
// constant number of digits. A fault also gives false; the caller tells it from an up-to-date
// program by versionFileFault_.
bool clsDownloadUpdater::CompareVersionFile(const QString& curFile, const QString& newFile)
{
    QString current;
    if (!curFile.isEmpty() && QFileInfo::exists(curFile)) {
        const QStringList lines = readLines(curFile);
        current = lines.isEmpty() ? QString() : lines.first();
    } else {
        // The v matches the form of the version lines. Without it a version that starts with a
        // digit would sort below every valid line, as v comes after the digits, and each file
        // would look newer.
        current = u'v' + db::GetAppVersion();
    }

    QString versionLine;
    urlStrs_.clear();
    url_.clear();
    versionFileFault_.clear();
    bool newFileRead = false;
    if (!newFile.isEmpty() && QFileInfo::exists(newFile)) {
        const QStringList lines = readLines(newFile, &newFileRead);
        bool haveVersion = false;
        for (const QString& line : lines) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(u'#'))
                continue;
            if (!haveVersion) {
                versionLine = line;
                haveVersion = true;
                continue;
            }
            if (trimmed.startsWith(QLatin1String("/*")))
                break;
            urlStrs_ << trimmed;
        }
        if (!urlStrs_.isEmpty())
            url_ = urlStrs_.first();
        // A file whose first line other than comments is no version (a login
        // page a network put in its place, an empty answer) tells nothing
        // about the versions.
        if (!newFileRead)
            versionFileFault_ = QStringLiteral("the version file cannot be read");
        else if (lines.isEmpty())
            versionFileFault_ = QStringLiteral("the version file is empty");
        else if (!haveVersion)
            versionFileFault_ = QStringLiteral("the version file holds only comments");
        else if (!isVersionLine(versionLine))
            versionFileFault_ = QStringLiteral("the version file has no version line (v and a digit); its "
                                               "first line other than comments reads: [%1]")
                                    .arg(net::shortenedAsSent(versionLine));
    }
    verStrNew_ = versionLine;
    // Versions compare as texts, character code by character code.
    const bool newer
        = versionFileFault_.isEmpty() && QString::compare(versionLine, current, Qt::CaseSensitive) > 0;
    // A newer file is kept, since DownloadUpdater reads it again.
    if (newFileRead && !newer)
        QFile::remove(newFile);
    return newer;
}

// The mode decides which tests come before the download: 0 tests the connection and looks up the
// host, 1 only tests the connection, 2 does neither, and -1 skips the check with no request at
// all. Other values count as 0. True means a newer version was read; false covers no newer
// version, a skip and a failure alike, told apart by the status text.
bool clsDownloadUpdater::CheckUpdate(const QString& verFileUrl, const QString& curVerFile)
{
    int mode = mode_;
    if (mode != -1 && mode != 1 && mode != 2)
        mode = 0;
    if (mode == -1) {
        status_ = QStringLiteral("更新チェックをスキップ");
        return false;
    }
    // The splash and the About box show the reason; the log keeps the detail.
    const auto fail = [&](const QString& reason, const QString& detail = {}) {
        status_ = QStringLiteral("更新チェック失敗 (") + reason + u')';
        if (GetHostName(verFileUrl).isEmpty())
            qCWarning(lcUpdate) << "update check failed:" << reason
                                << "- no update server is set (UpdateServerHost in the settings file)";
        else
            qCWarning(lcUpdate) << "update check of" << verFileUrl << "failed:" << reason << detail;
        return false;
    };
    try {
        if (mode != 2 && !net::isConnected())
            return fail(QStringLiteral("ネットワーク非接続"));
        // The name test and the version file share the check's one limit;
        // the name's answer serves the GET, which asks the system nothing.
        qint64 named = 0;
        if (mode == 0) {
            QElapsedTimer clock;
            clock.start();
            if (ResolveHostName(GetHostName(verFileUrl)).isEmpty())
                return fail(QStringLiteral("名前解決失敗"));
            named = clock.elapsed();
        }
        const QString local = GetTempFileName();
        if (local.isEmpty())
            return fail(QStringLiteral("一時ファイル作成失敗"));
        // A url without a host (no server configured) fails here without a
        // request.
        QString error;
        // With the limit at 30000 ms and 4200 ms spent on the name, 25800 remain. The floor of 1
        // keeps a used-up limit from becoming a zero or negative timeout.
        const int left = int(std::max<qint64>(1, g_versionFileTimeoutMs - named));
        if (!net::downloadToFile(QUrl(verFileUrl), local, left, kVersionFileMaxBytes, &error))
            return fail(QStringLiteral("更新情報取得失敗"), error);
        verFileName_ = local;
        const bool newer = CompareVersionFile(curVerFile, local);
        if (!versionFileFault_.isEmpty())
            return fail(QStringLiteral("更新情報取得失敗"), versionFileFault_);
        status_
            = (newer ? QStringLiteral("新しいバージョンが存在します") : QStringLiteral("最新バージョンです"))
            + QStringLiteral(" (") + net::shortened(verStrNew_) + u')';
        return newer;
    } catch (const std::exception& e) {
        return fail(QStringLiteral("エラー発生:0:") + QString::fromLocal8Bit(e.what()));
    }
}

// Needs the copy left by a CheckUpdate that returned true. It returns true only once the updater
// process has been started; each refusal or failure on the way returns false after a message box
// or a log line.
bool clsDownloadUpdater::DownloadUpdater()
{
    if (!net::isConnected()) {
        qCWarning(lcUpdate) << "updater download: no network connection";
        return false;
    }

    // The downloader's reading: the first line is skipped whatever it holds;
    // the address is the first later line that is not empty or a comment.
    QString addressLine;
    const QStringList lines = readLines(verFileName_);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(QLatin1String("--"))
            || t.startsWith(QLatin1String("//")))
            continue;
        addressLine = t;
        break;
    }
    if (addressLine.isEmpty()) {
        qCWarning(lcUpdate) << "updater download: the version file names no address";
        return false;
    }
    const DownloadLine line = parseDownloadLine(addressLine);
    // Refused before anything is fetched: without a digest there is nothing to check the file
    // against.
    if (line.sha256.isEmpty()) {
        showNotVerified(line.address, QStringLiteral("更新情報にファイルのSHA-256値がありません。"));
        return false;
    }

    // The download waits under a name of its own and takes the updater's name
    // only once its digest matches.
    const QString target = tvn::JoinPath(db::AppPath(), QLatin1String(kUpdaterFileName));
    const QString pending = tvn::JoinPath(db::AppPath(), QLatin1String(kUpdaterDownloadName));
    QString error;
    if (!net::downloadToFile(QUrl(line.address), pending, kUpdaterTimeoutMs, kUpdaterMaxBytes, &error)) {
        QFile::remove(pending);
        showDownloadError(line.address, 0, error);
        return false;
    }
    if (sha256OfFile(pending) != line.sha256) {
        QFile::remove(pending);
        showNotVerified(line.address,
            QStringLiteral(
                "ファイルのSHA-256値が更新情報と一致しません。ダウンロードしたファイルは削除しました。"));
        return false;
    }
    // Set before the move, so that the file can be executed from the moment it has the updater's
    // name.
    QFile::setPermissions(pending,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    if (!win::replaceFile(pending, target)) {
        QFile::remove(pending);
        showDownloadError(line.address, 0, QStringLiteral("ファイル '%1' を書き込めません").arg(target));
        return false;
    }
    if (!QProcess::startDetached(target, {}, db::AppPath())) {
        showDownloadError(line.address, 0, QStringLiteral("ファイル '%1' を起動できません").arg(target));
        return false;
    }
    return true;
}

// Picks files by name alone: the pending download and the form of versionCopyName. A check under
// way uses the same names, so this must not run during one. The updater under its final name
// stays.
QStringList RemoveLeftoverUpdateFiles()
{
    QStringList removed;
    const QFileInfoList entries
        = QDir(db::AppPath())
              .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name != QLatin1String(kUpdaterDownloadName) && !isVersionCopyName(name))
            continue;
        const QString path = entry.absoluteFilePath();
        if (QFile::remove(path)) {
            qCInfo(lcUpdate) << "removed" << path << "left behind by a killed update check";
            removed << path;
        } else {
            qCWarning(lcUpdate) << path << "left behind by a killed update check cannot be removed";
        }
    }
    return removed;
}

// EndProgram is returned only when the user said yes and the updater started. With a no or a
// failed download the program goes on, and the status shown is still that of the check. Both
// callbacks may be empty.
UpdateOutcome CheckUpdate(
    const std::function<void(const QString&)>& showStatus, const std::function<void()>& bringToFront)
{
    clsDownloadUpdater updater;
    updater.setUpdateCheckMode(db::settings().UpdateCheckMode);
    if (updater.CheckUpdate(versionFileUrl(updateServerHost()), QString())) {
        if (bringToFront)
            bringToFront();
        const QString prompt = QStringLiteral("新しいバージョン(") + net::shortened(updater.VerStrNew())
            + QStringLiteral(")がアップロードされています。ダウンロードしてインストールしますか？") + u'\n'
            + QStringLiteral("ダウンロードには時間がかかることがあります。") + u'\n'
            + QStringLiteral("※ダウンロード時間の目安：ISDN:2～3分、ADSL/光:10～20秒");
        if (win::MsgBox(prompt, win::vbQuestion | win::vbYesNo) == win::vbYes && updater.DownloadUpdater())
            return UpdateOutcome::EndProgram;
    }
    if (showStatus)
        showStatus(updater.Status());
    return UpdateOutcome::Continue;
}

} // namespace tvn::app
