/*
 * Hands the settings screen a copy of the stored values and writes its edits back, translating
 * between list rows and stored numbers on the way. Each lookup searches the same static list the
 * screen shows, so captions, order and numbers stay in step. Compaction of the database file is
 * separate from this.
 */
#include "db/SettingValues.h"

#include "db/LiveDatabase.h"
#include "db/MainDatabase.h"
#include "db/ProgramContext.h"
#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"

#include <QFile>

namespace tvn::db {

SettingValues CurrentSettingValues()
{
    return { DbFilePath, settings() };
}

bool WriteSettingValues(const SettingValues& v)
{
    ProgramContext& c = programContext();
    // Set before the file is written, so the new mode holds in memory even when saving returns
    // false; the other edited fields are not copied into the context here.
    c.settings.UpdateCheckMode = v.settings.UpdateCheckMode;
    return SaveSettings(c.IniFilePath, v.TvnPath, v.settings);
}

const QList<LineTypeItem>& lineTypeItems()
{
    // Row and value differ: row 0 stores 2, row 1 stores 3.
    static const QList<LineTypeItem> items = {
        { QStringLiteral("鎖線"), 2 },
        { QStringLiteral("点線"), 3 },
        { QStringLiteral("実線"), 1 },
        { QStringLiteral("一点鎖線"), 4 },
        { QStringLiteral("二点鎖線"), 5 },
        { QStringLiteral("線なし"), 0 },
    };
    return items;
}

int lineTypeIndexOf(int lineType)
{
    const auto& items = lineTypeItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).value == lineType)
            return i;
    return 0;
}

const QList<UpdateCheckItem>& updateCheckItems()
{
    static const QList<UpdateCheckItem> items = {
        { QStringLiteral("名前解決不可 [※標準]"), 0 },
        { QStringLiteral("ネットワーク非接続"), 1 },
        { QStringLiteral("常に更新チェックを行わない"), -1 },
    };
    return items;
}

UpdateCheckState updateCheckStateOf(int mode)
{
    // Mode -1 gives a ticked box and row 2; mode 5 gives a clear box and row -1, which
    // updateCheckModeOf turns into 2.
    UpdateCheckState s { mode == -1 || mode == 0 || mode == 1, -1 };
    const auto& items = updateCheckItems();
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).mode == mode)
            s.listIndex = i;
    return s;
}

int updateCheckModeOf(bool checked, int listIndex)
{
    if (!checked)
        return 2;
    const auto& items = updateCheckItems();
    if (listIndex < 0 || listIndex >= items.size())
        return 0;
    return items.at(listIndex).mode;
}

bool isNetworkDbPath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

void CompactDatabaseFile(const QString& path)
{
    const QString temp
        = path + u'_' + Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".tmp");
    QFile::remove(temp);
    dao::DBEngine::CompactDatabaseInPlace(path, temp);
    // Not reached when compaction throws.
    NoteLiveDatabaseReplaced();
}

} // namespace tvn::db
