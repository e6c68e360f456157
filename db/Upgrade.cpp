#include "db/Upgrade.h"

#include "db/MainDatabase.h"
#include "db/UpgradeSteps.h"
#include "db/UpgradeSupport.h"
#include "platform/win/MsgBox.h"

#include <QDate>

namespace tvn::db {

namespace {
UpgradeHooks g_hooks;
QString g_lastVersion;

// The stored version as the steps compare it: the trimmed value of the
// version row ("" for a null value), or "ﾊﾞｰｼﾞｮﾝ不明" when there is no
// readable row. That text begins with a half-width katakana letter, whose
// code lies above every digit, so it compares above every version.
QString storedVersion(dao::Database& db)
{
    QString display;
    GetDBVersion(db, &display);
    return display;
}

using Step = bool (*)(DatabasePtr&, const QString&);

bool setPvdSvc43Flag(DatabasePtr& db, const QString&)
{
    return SetPvdSvc43Flag(db);
}
bool setPvdSvc31Flag(DatabasePtr& db, const QString&)
{
    return SetPvdSvc31Flag(db);
}

// Run only while the stored version is below "3.".
constexpr Step kOldSteps[] = {
    UpdateDB_1_00_02a,
    UpdateDB_1_00_02b,
    FixWeeklyPlanViewIndex,
    UpdateDB_1_00_03,
    UpdateDB_1_00_04,
    setPvdSvc43Flag,
    setPvdSvc31Flag,
    UpdateDB_2_00_00,
    UpdateDB_2_00_09,
    UpdateDB_2_00_10,
    UpdateDB_2_01_00,
    UpdateDB_2_01_03b,
    UpdateDB_2_01_04,
};

// Run whatever the stored version; each has its own test.
constexpr Step kSteps[] = {
    UpdateDB_3_00_00,
    UpdateDB_3_01_00,
    UpdateDB_3_02_01,
    UpdateDB_3_02_05,
    UpdateDB_3_02_10,
    UpdateDB_3_02_11,
    UpdateDB_4_00_00,
    UpdateDB_4_00_01a,
    UpdateDB_4_00_02,
    UpdateDB_4_00_07,
    UpdateDB_4_01_00,
    UpdateDB_4_01_06,
    UpdateDB_5_00_00,
    UpdateDB_5_00_04,
    UpdateDB_5_00_07,
};

// Runs one step; false when a compaction inside it failed.
bool runStep(Step step, DatabasePtr& db, const QString& stored)
{
    if (!db)
        return false;
    try {
        step(db, stored);
    } catch (const upgrade::CompactionFailed&) {
        return false;
    } catch (const std::exception&) {
        // An error the step does not handle ends that step only.
    }
    return db != nullptr;
}

// After a failed compaction the connection is gone; the file itself is
// whole. Reopen it quietly so that the caller and the version read go on.
void reopenAfterFailure(DatabasePtr& db)
{
    if (db)
        return;
    try {
        db = dao::DBEngine::defaultWorkspace().OpenDatabase(DbFilePath, false, false);
    } catch (const std::exception&) {
        db.reset();
    }
}
}

UpgradeHooks setUpgradeHooks(UpgradeHooks hooks)
{
    UpgradeHooks old = std::move(g_hooks);
    g_hooks = std::move(hooks);
    return old;
}

const UpgradeHooks& upgradeHooks()
{
    return g_hooks;
}

QString LastUpgradedDBVersion()
{
    return g_lastVersion;
}

QString UpgradeDataBase(DatabasePtr& db)
{
    QString result;
    if (db) {
        const QString stored = storedVersion(*db);
        bool going = true;
        if (versionBelow(stored, QStringLiteral("3."))) {
            for (Step step : kOldSteps)
                if (!(going = runStep(step, db, stored)))
                    break;
        }
        if (going) {
            for (Step step : kSteps)
                if (!(going = runStep(step, db, stored)))
                    break;
        }
        reopenAfterFailure(db);
        result = db ? storedVersion(*db) : QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明");
    } else {
        result = QStringLiteral("ﾊﾞｰｼﾞｮﾝ不明");
    }
    g_lastVersion = result;
    if (g_hooks.showVersion)
        g_hooks.showVersion(result);
    return result;
}

namespace upgrade {

void compact(dao::DatabasePtr& db)
{
    try {
        if (g_hooks.compact)
            g_hooks.compact(db);
        else
            CompactMainDataBase(db);
    } catch (const dao::Error& e) {
        // Refused while another user has the file open: say who; the next
        // start tries again.
        if (e.number() == dao::errDatabaseLocked || e.number() == dao::errTableLocked)
            showError(e);
        throw CompactionFailed {};
    } catch (const std::exception&) {
        throw CompactionFailed {};
    }
    if (!db)
        throw CompactionFailed {};
}

std::optional<dao::TableDef> findTable(dao::Database& db, const QString& name)
{
    try {
        auto& defs = db.TableDefs();
        if (!defs.contains(name))
            return std::nullopt;
        return defs[name];
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool hasTable(dao::Database& db, const QString& name)
{
    try {
        return db.TableDefs().contains(name);
    } catch (const std::exception&) {
        return false;
    }
}

dao::Field textField(const QString& name, int size, bool allowZeroLength)
{
    dao::Field f = dao::TableDef::CreateField(name, dao::dbText, size);
    f.Required = false;
    f.AllowZeroLength = allowZeroLength;
    return f;
}

dao::Field memoField(const QString& name, bool allowZeroLength)
{
    dao::Field f = dao::TableDef::CreateField(name, dao::dbMemo);
    f.Required = false;
    f.AllowZeroLength = allowZeroLength;
    return f;
}

static dao::Field plainField(const QString& name, int type)
{
    dao::Field f = dao::TableDef::CreateField(name, type);
    f.Required = false;
    f.AllowZeroLength = false;
    return f;
}

dao::Field integerField(const QString& name)
{
    return plainField(name, dao::dbInteger);
}
dao::Field longField(const QString& name)
{
    return plainField(name, dao::dbLong);
}
dao::Field currencyField(const QString& name)
{
    return plainField(name, dao::dbCurrency);
}
dao::Field dateField(const QString& name)
{
    return plainField(name, dao::dbDate);
}

dao::Field autoNumberField(const QString& name)
{
    dao::Field f = plainField(name, dao::dbLong);
    f.Attributes = dao::dbAutoIncrField;
    return f;
}

dao::Field required(dao::Field f)
{
    f.Required = true;
    return f;
}

dao::Field withDefault(dao::Field f, const QString& value)
{
    f.DefaultValue = value;
    return f;
}

dao::Field fieldByPrefix(const QString& name)
{
    const QChar first = name.isEmpty() ? QChar() : name.at(0).toUpper();
    if (first == u'D')
        return dateField(name);
    if (first == u'N')
        return longField(name);
    return textField(name, 255, true);
}

bool addIfMissing(dao::TableDef& table, const dao::Field& field)
{
    if (table.Fields().contains(field.Name))
        return false;
    table.Fields().Append(field);
    return true;
}

int errorNumber(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        return d->number();
    return 0;
}

QString errorDescription(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        return d->description();
    return QString::fromLocal8Bit(e.what());
}

void showError(const std::exception& e, const QString& firstLine)
{
    QString text = QString::number(errorNumber(e)) + u':' + errorDescription(e);
    if (!firstLine.isEmpty())
        text = firstLine + u'\n' + text;
    win::MsgBox(text, win::vbCritical | win::vbOKOnly);
}

void writeVersion(dao::Database& db, const QString& version)
{
    SetDBVersion(db, version);
}

tvn::DateTime farFutureEnd()
{
    return tvn::DateTime::fromDate(QDate(2087, 12, 31));
}

} // namespace upgrade

} // namespace tvn::db
