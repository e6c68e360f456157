#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tvn::app {

// Settings key (section "tvn" of the ini file) naming the update server's
// host, optionally with ":port". Empty by default: the check then fails with
// its own status and never touches the network.
inline constexpr char kUpdateServerHostKey[] = "UpdateServerHost";
// Path of the version file on the update server.
inline constexpr char kVersionFilePath[] = "/pub/zrb/tavenna/tavenna5.txt";
// The updater's file name in the program's folder, and the name its
// download waits under until its digest is checked.
inline constexpr char kUpdaterFileName[] = "tvupdate.exe";
inline constexpr char kUpdaterDownloadName[] = "tvupdate.exe.download";
// The most each download may hold, decoded: the version file is a few lines,
// the updater an installer of some tens of MiB.
inline constexpr qint64 kVersionFileMaxBytes = 4 * 1024 * 1024;
inline constexpr qint64 kUpdaterMaxBytes = 256 * 1024 * 1024;

// The name of the version file's copy made at a moment: "$", the time as
// yyMMddHHmmss and ".$$$" ("$251217013000.$$$").
QString versionCopyName(const QDateTime& at);
// True when name has the form versionCopyName gives: its characters, with
// any ASCII digit where it puts the time's digits.
bool isVersionCopyName(const QString& name);

// Test seam: the most the version file's download may take, in
// milliseconds (above 0); 30 s unless a test sets it.
void setVersionFileTimeoutForTests(int ms);

// The address of the version file made of the host setting ("" host gives
// "http:///pub/...", which the check refuses as unresolvable).
QString versionFileUrl(const QString& host);
// The host setting read from the context's IniFilePath ("" when unset).
QString updateServerHost();

// One update check: asks the server's version file whether a newer version
// exists and, on request, downloads and starts the updater. The local copy
// of the version file lives as long as the object.
class clsDownloadUpdater {
public:
    clsDownloadUpdater();
    ~clsDownloadUpdater(); // deletes the local copy of the version file
    clsDownloadUpdater(const clsDownloadUpdater&) = delete;
    clsDownloadUpdater& operator=(const clsDownloadUpdater&) = delete;

    // -1 never check, 0 standard (connection and name test), 1 connection
    // test only, 2 no test; other values act as 0.
    int UpdateCheckMode() const { return mode_; }
    void setUpdateCheckMode(int mode) { mode_ = mode; }

    // True when the version file names a newer version than curVerFile's
    // first line (or "v" and the program version when curVerFile is "" or
    // missing). A version file whose first line other than comments is not
    // "v" and a digit is a failed check. Every outcome leaves its text in
    // Status().
    bool CheckUpdate(const QString& verFileUrl, const QString& curVerFile);

    // Downloads the updater named by the version file, checks it against the
    // SHA-256 digest the version file gives beside its address and starts it.
    // True when the verified updater was started. A download that cannot be
    // verified is deleted and reported; a missing connection answers false
    // silently.
    bool DownloadUpdater();

    // The program's folder and versionCopyName of the time; "" when a file of
    // that name exists.
    QString GetTempFileName() const;

    const QString& Status() const { return status_; }
    const QString& VerFileName() const { return verFileName_; }
    const QString& VerStrNew() const { return verStrNew_; }
    const QString& URL() const { return url_; }
    int URLCount() const { return static_cast<int>(urlStrs_.size()); }
    QString URLStrs(int index) const;

    // Host part of url: after the first "://", before the first "/" and
    // then before a ":"; "" when there is none.
    static QString GetHostName(const QString& url);

private:
    QString ResolveHostName(const QString& host) const;
    bool CompareVersionFile(const QString& curFile, const QString& newFile);

    int mode_ = 0;
    QString status_;
    QString verFileName_;
    QString verStrNew_;
    // Why the version file read last holds no version line, for the log; ""
    // when it has one.
    QString versionFileFault_;
    QString url_;
    QStringList urlStrs_;
};

// Removes what a killed update check leaves in the program's folder: the
// version file's copy (isVersionCopyName) and the updater's
// unverified download (kUpdaterDownloadName), and nothing else. The start
// calls it before its own check, once it holds the lock that keeps any other
// program of this computer from running, so no check is using them. Logs
// and answers the files removed.
QStringList RemoveLeftoverUpdateFiles();

// What the splash does after the check.
enum class UpdateOutcome { Continue, EndProgram };

// The splash's check: runs clsDownloadUpdater with the setting UpdateCheckMode
// against the version file on the configured server, asks whether to install
// a newer version (bringToFront is called before the question), and hands
// the final status to showStatus (the caller keeps it as the update status
// and refreshes its label). EndProgram when the updater has been started.
UpdateOutcome CheckUpdate(
    const std::function<void(const QString&)>& showStatus, const std::function<void()>& bringToFront = {});

} // namespace tvn::app
