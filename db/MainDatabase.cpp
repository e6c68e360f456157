/*
 * Settles which file is the live database, opens it, and compacts, repairs and versions it.
 * DbFilePath is the shared state: OpenAndUpgradeDB fills it from the settings file, and opening,
 * compaction and repair work on whatever it names at that moment. A failed opening goes to
 * ShowDBError, whose answer decides between another round and giving up; the settings screen may
 * change the path in between. Compaction and repair call NoteLiveDatabaseReplaced so that rows
 * held in memory are read again.
 */
#include "db/MainDatabase.h"

#include "common/DbHelpers.h"
#include "common/MainDatabaseOpener.h"
#include "db/DbSession.h"
#include "db/LiveDatabase.h"
#include "db/Log.h"
#include "db/ProgramContext.h"
#include "db/Settings.h"
#include "db/Upgrade.h"
#include "platform/types/Seams.h"
#include "platform/win/FileOps.h"
#include "platform/win/MsgBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tvn::db {

using namespace tvn::win;

// Empty means not settled yet: OpenMainDataBase then runs OpenAndUpgradeDB before it opens
// anything.
QString DbFilePath;
int UserFacTypeFlag = 1;

namespace {
QString g_appPathForTests;
std::function<void()> g_settingsOpener;
// Clearing DbFilePath makes the next opening settle the path again, so no test inherits the file
// of the one before.
const SeamReset resetOpening([] {
    g_appPathForTests.clear();
    g_settingsOpener = nullptr;
    DbFilePath.clear();
    UserFacTypeFlag = 1;
});
// The screen helpers of common/ (RunOnMainDatabase) open through the one
// opening routine below; common/ cannot include db/, so it is installed
// there when the program loads, as the seam resets above register.
[[maybe_unused]] const bool screensOpenThroughThis = [] {
    setMainDatabaseOpener([] { return OpenMainDataBase(); });
    return true;
}();

bool isNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

QString stamp()
{
    // Year to second gives 4+2+2+2+2+2 = 14 digits, the count that the pattern in
    // RemoveLeftoverDatabaseCopies expects; change both together.
    return DateTime::now().toQDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}
}

QStringList RemoveLeftoverDatabaseCopies()
{
    try {
        // The pattern fits the temporary name that CompactMainDataBase builds. The ".damaged"
        // files of a repair do not match it, since the user is told that they are kept.
        return dao::DBEngine::RemoveLeftoverCopies(DbFilePath, { QStringLiteral("_[0-9]{14}\\.tmp") });
    } catch (const std::exception& e) {
        qCWarning(lcDb) << "copies left beside" << DbFilePath << "cannot be checked:" << failureText(e);
        return {};
    }
}

QString AppPath()
{
    if (!g_appPathForTests.isEmpty())
        return g_appPathForTests;
    return QCoreApplication::applicationDirPath();
}

void setAppPathForTests(const QString& path)
{
    g_appPathForTests = path;
}

void setSettingsScreenOpener(std::function<void()> opener)
{
    g_settingsOpener = std::move(opener);
}

void OpenAndUpgradeDB()
{
    GetIniFileName();
    const QString tvnPath
        = ReadIniValue(programContext().IniFilePath, QStringLiteral("TvnPath"), QStringLiteral(" "))
              .value_or(QString());
    // The path must be set before OpenMainDataBase is called below: that routine calls back here
    // while it is empty, and the two would recurse.
    DbFilePath = tvnPath.isEmpty() ? JoinPath(AppPath(), QStringLiteral("data.tvn")) : tvnPath;
    UserFacTypeFlag = 1;
    if (!isExistingFile(DbFilePath)) {
        qCWarning(lcDb) << "opening: no database file at" << DbFilePath << "; the schema is not upgraded";
        return;
    }
    // Done before this process opens its own connection, because copies are not removed while the
    // file is open.
    RemoveLeftoverDatabaseCopies();
    try {
        dao::DatabasePtr db = OpenMainDataBase();
        if (!db) {
            qCWarning(lcDb) << "opening:" << DbFilePath << "could not be opened; the schema is not upgraded";
            return;
        }
        {
            // The inner block lets go of the recordset before the upgrade, which may close this
            // connection and replace it. An empty table, or a fac_type other than 2, leaves the
            // flag at 1; an exception here skips the upgrade as well.
            auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM m_user_fac_type"), dao::dbOpenSnapshot);
            if (!rs->Eof() && Val(rs->value(QStringLiteral("fac_type")).toString()) == 2)
                UserFacTypeFlag = 0;
        }
        UpgradeDataBase(db); // may hand back another connection after a compaction
        if (db)
            db->Close();
    } catch (const std::exception& e) {
        // The start goes on; the next opening reports what is wrong.
        qCWarning(lcDb) << "opening and upgrade of" << DbFilePath << "failed:" << failureText(e);
    }
}

dao::DatabasePtr OpenMainDataBase(
    const QString& /*fileName*/, bool exclusive, bool readOnly, dao::Workspace* workspace)
{
    // The nested call that OpenAndUpgradeDB makes finds the path set and goes straight to the
    // loop.
    if (DbFilePath.isEmpty())
        OpenAndUpgradeDB();
    for (;;) {
        int number = 0;
        QString description;
        try {
            // The error box ends the program or lets the user name another
            // file in the settings screen; ask until a file exists.
            while (!isExistingFile(DbFilePath)) {
                // The answer is not used: the loop looks at the file itself, so giving up without
                // ending the program brings the box again.
                ShowDBError(dao::errFileNotFound, QString());
                if (ProgramEnding())
                    return nullptr;
            }
            dao::Workspace& ws = workspace ? *workspace : dao::DBEngine::defaultWorkspace();
            return ws.OpenDatabase(DbFilePath, exclusive, readOnly);
        } catch (const dao::Error& e) {
            // Number and text are copied out so that the box is shown after the handler has ended
            // and the exception is gone.
            number = e.number();
            description = e.description();
        }
        // Retry alone is not enough: EndProgram can return when a test's ender or none is
        // installed, and the loop must then stop without further boxes.
        if (ShowDBError(number, QStringLiteral("OpenMainDataBase"), description) == vbRetry
            && !ProgramEnding())
            continue;
        if (!ProgramEnding())
            MsgBox(QStringLiteral("データベースが開けません。"), vbCritical,
                QStringLiteral("データベースが開けません"));
        return nullptr;
    }
}

int ShowDBError(int errNumber, const QString& title, const QString& description)
{
    const QString boxTitle = title.isEmpty() ? QStringLiteral("データベースエラー") : title;
    const QString prompt = DbFaultText(errNumber, description);
    // These three faults concern the path, which the settings screen can correct; for others the
    // user can only try again or cancel.
    const bool settingsOffer = errNumber == dao::errInvalidPath || errNumber == dao::errFileNotFound
        || errNumber == dao::errBadFileName;
    if (!settingsOffer)
        return MsgBox(prompt, vbRetryCancel, boxTitle) == vbRetry ? vbRetry : vbCancel;

    if (MsgBox(prompt + u'\n' + QStringLiteral("設定画面を表示しますか?"), vbCritical | vbYesNo, boxTitle)
        == vbYes) {
        if (g_settingsOpener)
            g_settingsOpener();
        // What counts is whether DbFilePath names an existing file now, not what was done in the
        // settings screen, so a missing opener ends up here too.
        return isExistingFile(DbFilePath) ? vbRetry : vbCancel;
    }
    MsgBox(QStringLiteral("データベースが開けないため終了します。"), vbCritical);
    EndProgram();
    return vbCancel;
}

QString GetDBVersion(dao::Database& db, QString* displayText)
{
    if (displayText)
        displayText->clear();
    QString version;
    bool found = false;
    // A failed query and a missing row come to the same result, version unknown. A row with an
    // empty value counts as found, and displayText is then empty as well.
    try {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT [_value] FROM m_db_info WHERE [_section]='db' AND [_key]='version'"),
            dao::dbOpenSnapshot);
        if (!rs->Eof()) {
            version = rs->value(0).toString().trimmed();
            found = true;
        }
    } catch (const dao::Error&) {
    }
    if (!found) {
        if (displayText)
            *displayText = QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明");
        return {};
    }
    if (displayText)
        *displayText = version;
    return version;
}

bool SetDBVersion(dao::Database& db, const QString& version)
{
    for (;;) {
        try {
            // With several version rows, descending order puts the highest first, and only that
            // one is compared and changed.
            auto rs = db.OpenRecordset(
                QStringLiteral("SELECT * FROM m_db_info WHERE [_section]='db' AND [_key]='version' "
                               "ORDER BY [_value] DESC"),
                dao::dbOpenDynaset);
            if (rs->Eof()) {
                rs->AddNew();
                rs->setValue(QStringLiteral("_section"), QStringLiteral("db"));
                rs->setValue(QStringLiteral("_key"), QStringLiteral("version"));
                rs->setValue(QStringLiteral("_value"), version);
                rs->Update();
                return true;
            }
            // The comparison is between texts, character by character: "5.00.09" is below
            // "5.00.10" because the padded zeros line the digits up. An equal version is not
            // written and answers false.
            if (rs->value(QStringLiteral("_value")).toString() < version) {
                rs->Edit();
                rs->setValue(QStringLiteral("_value"), version);
                rs->Update();
                return true;
            }
            return false;
        } catch (const dao::Error& e) {
            const int answer = MsgBox(QString::number(e.number()) + u':' + e.description(),
                vbCritical | vbAbortRetryIgnore, QStringLiteral("DBバージョン更新"));
            // Abort and Ignore both give up with false; Retry runs the query again from the start.
            if (answer != vbRetry)
                return false;
        }
    }
}

QString FormatAppVersion(int major, int minor, int revision, const QString& fileDescription)
{
    QString text = QStringLiteral("%1.%2.%3")
                       .arg(major)
                       .arg(minor, 2, 10, QLatin1Char('0'))
                       .arg(revision, 2, 10, QLatin1Char('0'));
    // The digits in the description are dropped in favour of the numbers passed in: 5, 0, 9 with
    // "v5.00.08b" gives "5.00.09b". A description without the leading v adds nothing.
    if (fileDescription.startsWith(u'v')) {
        static const QString versionChars = QStringLiteral("v0123456789.");
        qsizetype i = 0;
        while (i < fileDescription.size() && versionChars.contains(fileDescription[i]))
            ++i;
        text += fileDescription.mid(i);
    }
    return text;
}

QString GetAppVersion()
{
    return FormatAppVersion(TVN_VERSION_MAJOR, TVN_VERSION_MINOR, TVN_VERSION_PATCH, QString());
}

void CompactMainDataBase(dao::DatabasePtr& db)
{
    // The caller's connection belongs to the file about to be replaced, so it is closed and
    // released first; db therefore stays null if the compaction throws.
    if (db)
        db->Close();
    db.reset();
    // The compacted copy is written beside the file and renamed over it in
    // one step, so a failure at any point leaves the original file whole; it
    // is refused while another process has the file open.
    const QString temp = DbFilePath + u'_' + stamp() + QStringLiteral(".tmp");
    QFile::remove(temp);
    dao::DBEngine::CompactDatabaseInPlace(DbFilePath, temp);
    // Noted before reopening, since the file has been replaced even if the opening then fails.
    NoteLiveDatabaseReplaced();
    db = OpenMainDataBase(QString(), false, false);
    if (!db)
        throw dao::Error(
            dao::errCannotOpenFile, QStringLiteral("最適化したデータベースファイルを開けませんでした。"));
}

bool RepairMainDataBase(dao::DBEngine::RepairOutcome* outcome)
{
    try {
        QFile file(DbFilePath);
        // The owner's read and write bits are added to the existing permissions, and the others
        // stay as they are.
        if (!file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner)) {
            qCWarning(lcDb) << "repair: cannot make" << DbFilePath << "writable:" << file.errorString();
            return false;
        }
        // On a network path the check is skipped, outcome is left untouched and the answer is
        // still true.
        if (!isNetworkPath(DbFilePath)) {
            const dao::DBEngine::RepairOutcome done = RepairDatabaseFile(DbFilePath);
            if (outcome)
                *outcome = done;
        }
        // Moves the generation even when nothing was rebuilt. After a rebuild it moves a second
        // time, which does no harm because holders of rows only compare for a difference.
        NoteLiveDatabaseReplaced();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcDb) << "repair of" << DbFilePath << "failed:" << failureText(e);
        return false;
    }
}

dao::DBEngine::RepairOutcome RepairDatabaseFile(const QString& path)
{
    const dao::DBEngine::RepairOutcome outcome
        = dao::DBEngine::RepairDatabase(path, path + u'_' + stamp() + QStringLiteral(".damaged"));
    // Canonical paths are compared so that another spelling of the live file's path still counts
    // as the live file. Rebuilding some other file leaves the held rows valid.
    if (outcome.rebuilt && QFileInfo(path).canonicalFilePath() == QFileInfo(DbFilePath).canonicalFilePath())
        NoteLiveDatabaseReplaced();
    if (outcome.rebuilt)
        qCWarning(lcDb) << "repair: rebuilt the damaged file" << path << "kept the damaged file as"
                        << outcome.keptAs << (outcome.rowsLost ? "rows could not be read back" : "");
    return outcome;
}

QString RepairOutcomeText(const dao::DBEngine::RepairOutcome& outcome)
{
    if (!outcome.rebuilt)
        return {};
    return QStringLiteral("データベースファイルが壊れていたため修復しました。\r\n")
        + (outcome.rowsLost ? QStringLiteral("壊れていた部分の行は読み出せず、復元できませんでした。\r\n")
                            : QStringLiteral("読み出せる行はすべて復元しました。\r\n"))
        + QStringLiteral("修復前のファイルは「%1」として残してあります。").arg(outcome.keptAs);
}

bool StartUpCheckDue()
{
    // Taken whatever the setting says, so that the answer belongs to this start.
    const bool unclean = dao::DBEngine::TakeUncleanEnd(DbFilePath);
    // The mark is taken above because && would skip that call while the setting is off.
    return settings().RepairDBOnStartUp && unclean;
}

} // namespace tvn::db
