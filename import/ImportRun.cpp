#include "import/ImportRun.h"

#include "db/MainDatabase.h"
#include "platform/dao/Error.h"

#include <QFileInfo>

namespace tvn::import {

QList<ListColumn> ResultListColumns(int mode)
{
    switch (mode) {
    case 0:
        return { { QStringLiteral("番号"), 1000 }, { QStringLiteral("名前"), 3000 },
            { QStringLiteral("自/他"), 600 }, { QStringLiteral("種別"), 0 }, { QStringLiteral("処理"), 600 },
            { QStringLiteral("結果"), 2400 } };
    case 1:
        return { { QStringLiteral("番号"), 1000 }, { QStringLiteral("名前"), 3000 },
            { QStringLiteral("処理"), 600 }, { QStringLiteral("結果"), 2000 } };
    case 2:
        return { { QStringLiteral("患者番号"), 1000 }, { QStringLiteral("名前"), 1800 },
            { QStringLiteral("処理"), 600 }, { QStringLiteral("結果"), 2000 } };
    default:
        return {};
    }
}

QString FailureMark(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        return QStringLiteral("× %1:%2").arg(d->number()).arg(d->description());
    return QStringLiteral("× 0:") + QString::fromLocal8Bit(e.what());
}

QString MissingForRun(OldDatabase& source, const QString& table, const QString& key)
{
    if (source.hasColumn(table, key))
        return {};
    return QStringLiteral("選択されたファイルには %1 (%2) がありません。\n"
                          "TavennaVer.4のデータベースファイルを選択してください。")
        .arg(table, key);
}

RunEnd RefusedRun(const QString& message)
{
    RunEnd end;
    end.kind = RunEnd::Kind::Refused;
    end.fault = db::DbFault(0, message);
    return end;
}

void RollbackSavepoint(dao::Database& db) noexcept
{
    try {
        db.Rollback();
    } catch (const std::exception&) {
        // The commit of the run fails in its turn.
    }
}

RunEnd FailedRun(const std::exception& e, ImportList& list, const std::vector<int>& taken, int resultCol)
{
    for (int r : taken)
        list.setText(r, resultCol, FailureMark(e));
    list.setState(texts::kDbError);
    RunEnd end;
    end.kind = RunEnd::Kind::Failed;
    end.fault = db::DbFaultOf(e);
    return end;
}

bool IsCurrentDatabase(const QString& path)
{
    const QString current = QFileInfo(db::DbFilePath).canonicalFilePath();
    return !current.isEmpty() && QFileInfo(path).canonicalFilePath() == current;
}

bool HasTable(dao::Database& db, const QString& table)
{
    return db.TableDefs().contains(table);
}

ColumnCopy::ColumnCopy(const OldRows& source, const dao::Recordset& target, const QStringList& excluded)
{
    for (int s = 0; s < source.columnCount(); ++s) {
        const QString name = source.columnName(s);
        if (excluded.contains(name, Qt::CaseInsensitive))
            continue;
        const int t = target.fieldIndex(name);
        if (t >= 0)
            pairs_.emplace_back(s, t);
    }
}

void ColumnCopy::copy(const OldRows& source, dao::Recordset& target) const
{
    for (const auto& [s, t] : pairs_) {
        const Value& v = source.value(s);
        const dao::Field& f = target.fieldInfo(t);
        if (!v.isNull() && (f.Type == dao::dbText || f.Type == dao::dbMemo)) {
            const QString text = v.toString();
            if ((f.Type == dao::dbText && text.size() > f.Size) || (text.isEmpty() && !f.AllowZeroLength))
                continue;
        }
        try {
            target.setValue(t, v);
        } catch (const std::exception&) {
            // The column keeps what it had.
        }
    }
}

} // namespace tvn::import
